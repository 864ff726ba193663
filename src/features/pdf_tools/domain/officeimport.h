#pragma once

#include "concurrency/workerfuture.h"
#include "officepackage.h"

#include "pdf/pdfwriterdocument.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <exception>
#include <optional>

namespace zuvo {

// The one failure of officeToPdf(): the file could not be turned into a PDF.
// It carries nothing; the reason goes to no one (the tool has its own words).
class OfficeImportException : public std::exception {
public:
    const char *what() const noexcept override { return "office import failed"; }
};

// A file the user chose: its name and its bytes.
struct OfficeFile {
    QString name;
    QByteArray bytes;
};

// A simple PDF of the text of a plain-text, Markdown, DOCX, XLSX or PPTX
// file, chosen by the file name's extension. Reading and layout run on the
// calling thread, the PDF is serialised on a background worker. Every
// failure, whatever its cause, fails the future with OfficeImportException.
WorkerFuture<QByteArray> officeToPdf(const OfficeFile &file);

// The format readers. Each throws on a damaged or unusable file (its own
// format errors as std::runtime_error, "empty", "missing part", "no sheets",
// "no slides") and otherwise returns the PDF being serialised (_finish).
WorkerFuture<QByteArray> _text(const QString &text, bool markdown);
WorkerFuture<QByteArray> _docx(const QByteArray &bytes);
WorkerFuture<QByteArray> _xlsx(const QByteArray &bytes);
WorkerFuture<QByteArray> _pptx(const QByteArray &bytes);

// The text in the characters the writer's Helvetica can show: typographic
// quotes, dashes, bullet, ellipsis, no-break space, arrow, check mark and
// euro sign get Latin-1 stand-ins; any other character above U+00FF is "?".
QString _latin(const QString &text);

// A new writer document with the writer's defaults.
pdf::PdfWriterDocument _doc();
// The document's bytes, serialised on a background worker; a document the
// writer refuses (no pages) fails the future with OfficeImportException.
// Nothing is chained onto the future here: the caller gets it as it runs.
WorkerFuture<QByteArray> _finish(pdf::PdfWriterDocument document);
// The first entry of exactly that name.
std::optional<qint64> _find(const ZipReader &archive, const QString &name);

// Caps on what one spreadsheet may lay out: table cells (rows times the
// widest row, over all sheets) and characters of cell text.
inline constexpr qint64 kMaxSheetCells = 1'000'000;
inline constexpr qint64 kMaxSheetText = 16 * 1024 * 1024;
// Spreadsheets end at column XFD.
inline constexpr int kMaxColumns = 16384;
// Entries in one shared-string table.
inline constexpr qint64 kMaxSharedStrings = 2'000'000;
// Elements open at once in one XML part; real documents nest a few dozen.
inline constexpr int kMaxXmlDepth = 256;
// Characters of paragraph or string text one part may hand out (an outer
// paragraph counts the text of those nested in it again).
inline constexpr qint64 kMaxImportText = 16 * 1024 * 1024;

} // namespace zuvo
