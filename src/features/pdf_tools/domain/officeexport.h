#pragma once

#include "officepackage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zuvo {

// One page for buildPptx(): its picture as JPEG bytes and its size in points.
struct SlideImage {
    QByteArray jpeg;
    double widthPt = 0;
    double heightPt = 0;
};

// Builders of the conversion tool's text and Office outputs from page texts
// (one text per page, lines separated by "\n" or "\r\n"). Pure functions;
// they run on the calling thread.

// Paragraphs joined by a blank line, pages by another.
QString buildPlainText(const QStringList &pages);
// Headings, bullet items and paragraphs, pages separated by a rule.
QString buildMarkdown(const QStringList &pages);
// One row per non-blank line, cells split at tabs or runs of two or more
// whitespace characters.
QList<QStringList> tableRowsFrom(const QStringList &pages);
// One worksheet named "PDF" holding the rows; number-like cells as numbers.
QByteArray buildXlsx(const QList<QStringList> &rows);
// One paragraph per paragraph of each page, a page break between pages; A4.
QByteArray buildDocx(const QStringList &pages);
// One picture slide per page, fitted and centred on the first page's size.
// Throws std::invalid_argument "no slides" for an empty list, and for a page
// size that is not a positive finite number.
QByteArray buildPptx(const QList<SlideImage> &slides);

// The page's wrapped lines joined into paragraphs.
QStringList paragraphsOf(const QString &pageText);

// The text without the characters XML 1.0 does not allow (controls other
// than tab, line feed and carriage return; U+FFFE, U+FFFF).
QString _clean(const QString &text);
// The text with & < > and double quotes escaped: the escaping the parts'
// XML writer applies to every text it writes.
QString _xml(const QString &text);
// A package entry holding the UTF-8 of `text`.
ZipEntry _file(const QString &name, const QString &text);

// Spreadsheet column letters of a column index from 0: 0 "A", 26 "AA".
QString columnLetters(int index);
// The number an XLSX cell holds for `text`, as written, or nothing when the
// text is not a number: "1,5" gives "1.5", "007" gives "7.0".
std::optional<QString> cellNumber(const QString &text);
// The shortest text that reads back as `value`, in the form of "7.0",
// "0.001", "1e+21" and "1e-7".
QString shortestNumber(double value);

} // namespace zuvo
