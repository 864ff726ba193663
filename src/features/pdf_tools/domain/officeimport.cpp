/*
 * Turns DOCX, XLSX and PPTX files, and any other file read as UTF-8 plain text or Markdown, into
 * PDF bytes. officeToPdf picks a reader by file extension. Each reader opens the ZIP package and
 * streams its XML parts through scanXml into a collector: TextCollector for paragraphs, shared
 * strings and slide text, SheetCollector for worksheet rows. The collectors add text blocks, gaps
 * and tables to a PdfFlow over one PdfWriterDocument. _finish then saves that document in a job on
 * the codec worker pool. Failures while reading are logged and returned as an already failed
 * future, failures while saving inside the job, both as OfficeImportException.
 */
#include "officeimport.h"

#include "concurrency/workerpool.h"
#include "pdf/pdflayout.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zuvo {
namespace {

Q_LOGGING_CATEGORY(lcOfficeImport, "zuvo.office.import", QtWarningMsg)

using pdf::PdfBlock;
using pdf::PdfFlow;
using pdf::PdfFont;
using pdf::PdfGap;
using pdf::PdfPageFormat;
using pdf::PdfTable;
using pdf::PdfTextBlock;

// A4 size in points, 210 by 297 mm at 72 points per inch.
constexpr double kA4Width = 595.275590551181;
constexpr double kA4Height = 841.8897637795275;

// The margin is the same on all four sides; the landscape format only swaps width and height.
PdfPageFormat a4(double margin) { return {kA4Width, kA4Height, {margin, margin, margin, margin}}; }
PdfPageFormat a4Landscape(double margin) { return {kA4Height, kA4Width, {margin, margin, margin, margin}}; }

// Namespace processing is off, so names keep the prefix as written: "w:p" gives "p", and a name
// without a colon is returned whole.
QStringView localName(QStringView qualified)
{
    const qsizetype colon = qualified.lastIndexOf(u':');
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

// Streams one part to `handler` by local element names, prefixes ignored.
// Throws std::runtime_error for XML that is not well-formed.
template <class Handler>
void scanXml(const QString &xml, Handler &handler)
{
    QXmlStreamReader reader(xml);
    // Without namespace resolution the handlers match "p", "t", "row" and the like whatever prefix
    // a part uses, and attributes keep qualified names such as "w:val".
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // The collectors keep one range per open element: deep nesting
            // from a few KB would multiply their work.
            if (++depth > kMaxXmlDepth)
                throw std::runtime_error("XML nested too deeply");
            handler.start(localName(reader.qualifiedName()), reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            handler.end(localName(reader.qualifiedName()));
            break;
        case QXmlStreamReader::Characters:
            handler.text(reader.text());
            break;
        default:
            break;
        }
    }
    // atEnd() also turns true when the reader stops on an error, so the error is only known after
    // the loop.
    if (reader.hasError())
        throw std::runtime_error("malformed XML: " + reader.errorString().toStdString());
}

// The text of every element named `element` (its `t` texts joined), handed
// out in document order. An element nested in another also counts in the
// outer one's text, so texts are collected once, kept as ranges of one
// buffer until the outermost element ends; what is handed out in all may not
// pass kMaxImportText characters.
class TextCollector {
public:
    using HandOut = std::function<void(const QString &text, const QString &style)>;

    // m_element is a view, so the string passed in must outlive the collector; the callers here
    // pass literals.
    TextCollector(QStringView element, HandOut handOut) : m_element(element), m_handOut(std::move(handOut)) {}

    void start(QStringView name, const QXmlStreamAttributes &attributes)
    {
        if (name == m_element) {
            // m_open is a stack of indices into m_found for elements not yet ended; their end
            // offsets stay -1 until end().
            m_open.push_back(m_found.size());
            m_found.push_back({m_text.size(), -1, m_styles.size(), -1});
        } else if (name == u"t") {
            // A counter rather than a flag, so text stays collected inside nested t elements;
            // characters outside any t are dropped.
            ++m_inT;
        } else if (name == u"pStyle" && !m_open.empty()) {
            // The attribute is looked up by its qualified name "w:val", with a plain "val" as
            // fallback. Every pStyle inside an open element extends the style range of all open
            // ones, so an outer paragraph's style text also holds its inner ones' styles.
            m_styles += attributes.hasAttribute(QStringLiteral("w:val")) ? attributes.value(QStringLiteral("w:val"))
                                                                         : attributes.value(QStringLiteral("val"));
        }
    }

    void end(QStringView name)
    {
        if (name == m_element) {
            // Ranges overlap for nested elements: for <p><t>a</t><p><t>b</t></p></p> the buffer is
            // "ab", the inner range [1,2) and the outer [0,2), and the outer one is handed out
            // first as "ab", then "b".
            Found &found = m_found[m_open.back()];
            found.textEnd = m_text.size();
            found.styleEnd = m_styles.size();
            m_open.pop_back();
            // Only once the outermost element closes are all ranges final, so the buffers can be
            // handed out and cleared.
            if (m_open.empty())
                flush();
        } else if (name == u"t" && m_inT > 0) {
            --m_inT;
        }
    }

    void text(QStringView text)
    {
        if (m_inT > 0 && !m_open.empty())
            m_text += text;
    }

    // The number of elements handed out so far, counting those with empty text.
    qint64 count() const { return m_count; }

private:
    struct Found {
        qsizetype textBegin, textEnd, styleBegin, styleEnd;
    };

    void flush()
    {
        // The whole batch is checked before any of it is handed out, so a batch over the limit
        // adds nothing. m_handedOut grows across batches, and text of nested elements counts once
        // per element holding it.
        for (const Found &f : m_found) {
            m_handedOut += (f.textEnd - f.textBegin) + (f.styleEnd - f.styleBegin);
            if (m_handedOut > kMaxImportText)
                throw std::runtime_error("too much text");
        }
        for (const Found &f : m_found)
            m_handOut(m_text.mid(f.textBegin, f.textEnd - f.textBegin),
                   m_styles.mid(f.styleBegin, f.styleEnd - f.styleBegin));
        m_count += qint64(m_found.size());
        m_found.clear();
        m_text.clear();
        m_styles.clear();
    }

    QStringView m_element;
    HandOut m_handOut;
    std::vector<Found> m_found;
    std::vector<size_t> m_open;
    QString m_text;
    QString m_styles;
    int m_inT = 0;
    qint64 m_count = 0;
    qint64 m_handedOut = 0;
};

QString mappedTrimmed(const QString &text) { return _latin(text).trimmed(); }

// ---- spreadsheets

// Column index from the leading upper-case letters of a cell reference, or
// -1 without any. Throws beyond the last column a spreadsheet can have.
int columnOf(QStringView reference)
{
    // Letters read as bijective base 26: "A" gives 1-1=0, "Z" 25, "AA" 26*1+1-1=26, and "B12"
    // stops at the digit, giving 1. Checking the limit after each letter keeps a long run of
    // letters from overflowing.
    long column = 0;
    for (const QChar c : reference) {
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c.unicode() - u'A' + 1);
        if (column > kMaxColumns)
            throw std::runtime_error("cell beyond the last column");
    }
    return int(column) - 1;
}

// Shared by all sheets of one import, so the cell and character limits count the whole workbook.
struct Workbook {
    QStringList sharedStrings;
    qint64 cells = 0; // laid-out cells of all sheets so far
    qint64 characters = 0;
};

// The rows of one worksheet, each from column 0 to its last cell.
class SheetCollector {
public:
    explicit SheetCollector(Workbook &book) : m_book(book) {}

    void start(QStringView name, const QXmlStreamAttributes &attributes)
    {
        if (name == u"row") {
            // Rows are kept on a stack like TextCollector's elements; a cell is only recorded
            // inside an open row, with its "t" type and "r" reference.
            m_openRows.push_back(m_rows.size());
            m_rows.push_back({m_cells.size(), 0});
        } else if (name == u"c" && !m_openRows.empty()) {
            m_openCells.push_back(m_cells.size());
            m_cells.push_back({attributes.value(QStringLiteral("t")).toString(),
                               attributes.value(QStringLiteral("r")).toString(), m_v.size(), -1,
                               m_t.size(), -1});
        } else if (name == u"v") {
            ++m_inV;
        } else if (name == u"t") {
            ++m_inT;
        }
    }

    void end(QStringView name)
    {
        if (name == u"row") {
            // For nested rows the outer row's cell range spans the inner rows' cells too.
            m_rows[m_openRows.back()].cellEnd = m_cells.size();
            m_openRows.pop_back();
            if (m_openRows.empty())
                flush();
        } else if (name == u"c" && !m_openCells.empty()) {
            Cell &cell = m_cells[m_openCells.back()];
            cell.vEnd = m_v.size();
            cell.tEnd = m_t.size();
            m_openCells.pop_back();
        } else if (name == u"v" && m_inV > 0) {
            --m_inV;
        } else if (name == u"t" && m_inT > 0) {
            --m_inT;
        }
    }

    void text(QStringView text)
    {
        // Text outside any cell is dropped; text inside v and t goes to separate buffers, whose
        // ranges each Cell records.
        if (m_openCells.empty())
            return;
        if (m_inV > 0)
            m_v += text;
        if (m_inT > 0)
            m_t += text;
    }

    // The rows, padded to the widest one.
    QList<QStringList> table()
    {
        // Earlier rows can be narrower than the final width, so every row is padded here. The
        // table is moved out, leaving the collector empty: call this once, after the scan.
        for (QStringList &row : m_table) {
            while (row.size() < m_width)
                row.append(QString());
        }
        return std::move(m_table);
    }

private:
    struct Cell {
        QString type, reference;
        qsizetype vBegin, vEnd, tBegin, tEnd;
    };
    struct Row {
        size_t cellBegin, cellEnd;
    };

    QString valueOf(const Cell &cell) const
    {
        const QString v = m_v.mid(cell.vBegin, cell.vEnd - cell.vBegin);
        // A shared string index that is not a number or falls outside the list gives an empty
        // cell. Any type but "s" and "inlineStr" gives the v text as written.
        if (cell.type == u"s") {
            bool ok = false;
            const qlonglong index = v.trimmed().toLongLong(&ok);
            return ok && index >= 0 && index < m_book.sharedStrings.size() ? m_book.sharedStrings[index]
                                                                            : QString();
        }
        if (cell.type == u"inlineStr")
            return m_t.mid(cell.tBegin, cell.tEnd - cell.tBegin);
        return v;
    }

    void flush()
    {
        for (const Row &row : m_rows) {
            // Rows without cells are skipped and add no line to the table.
            if (row.cellBegin == row.cellEnd)
                continue;
            // Ordered by column, so gaps can be filled in order; a second cell with the same
            // column replaces the first.
            std::map<int, QString> values;
            for (size_t i = row.cellBegin; i < row.cellEnd; ++i) {
                const int column = columnOf(m_cells[i].reference);
                if (column < 0)
                    continue;
                const QString value = valueOf(m_cells[i]);
                // Shared strings may repeat one long text in every cell.
                m_book.characters += value.size();
                if (m_book.characters > kMaxSheetText)
                    throw std::runtime_error("too much text in the workbook");
                values[column] = _latin(value);
            }
            // Cells B1 and D1 give columns 1 and 3, a width of 4, with A and C left empty.
            const qsizetype width = values.empty() ? 0 : values.rbegin()->first + 1;
            const qint64 newWidth = std::max(m_width, width);
            // The count is that of the padded table: widening replaces rows × old width with (rows
            // + 1) × new width. With 2 rows of width 3 counted (6) and a new row of width 5, the
            // total becomes 6-6+3*5=15. Checking before updating leaves the count unchanged when
            // the row is refused.
            const qint64 before = qint64(m_table.size()) * m_width;
            if (m_book.cells - before + (qint64(m_table.size()) + 1) * newWidth > kMaxSheetCells)
                throw std::runtime_error("too many cells in the workbook");
            m_book.cells += (qint64(m_table.size()) + 1) * newWidth - before;
            m_width = newWidth;
            QStringList cells(width);
            for (auto &[column, value] : values)
                cells[column] = std::move(value);
            m_table.append(cells);
        }
        // Everything up to the outermost row's end is consumed, so the buffers do not grow across
        // rows.
        m_rows.clear();
        m_cells.clear();
        m_openCells.clear();
        m_v.clear();
        m_t.clear();
    }

    Workbook &m_book;
    std::vector<Row> m_rows;
    std::vector<size_t> m_openRows;
    std::vector<Cell> m_cells;
    std::vector<size_t> m_openCells;
    QString m_v, m_t;
    int m_inV = 0, m_inT = 0;
    QList<QStringList> m_table;
    qsizetype m_width = 0;
};

// Up to 6 columns 10 pt, 7 to 10 columns 8 pt, more 6 pt.
double sheetFontSize(qsizetype columns)
{
    if (columns <= 6)
        return 10;
    return columns <= 10 ? 8 : 6;
}

// Splits at "\n", "\r\n" and a lone "\r"; a final line break starts no line.
QStringList textLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "a\r\nb\rc\n" gives "a", "b", "c"; an empty text gives no line, while "\n" gives one
        // empty line.
        if (text[i] == u'\n' || text[i] == u'\r') {
            lines.append(text.mid(start, i - start));
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

// Digits of a slide number compared as a whole number of any length.
bool numberLess(const QString &a, const QString &b)
{
    const auto significant = [](const QString &digits) {
        qsizetype i = 0;
        // Leading zeros are skipped but the last digit kept, so "000" reads as "0". A longer
        // significant part is the larger number, equal lengths compare as text: "9" before "10".
        // Equal numbers such as "01" and "1" are neither less, so a stable sort keeps their
        // archive order.
        while (i + 1 < digits.size() && digits[i] == u'0')
            ++i;
        return QStringView(digits).mid(i);
    };
    const QStringView x = significant(a);
    const QStringView y = significant(b);
    return x.size() != y.size() ? x.size() < y.size() : x.compare(y) < 0;
}

} // namespace

QString _latin(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Read by code point, so a character beyond U+FFFF becomes one "?" rather than two. The result
    // holds only characters up to U+00FF.
    for (const char32_t c : text.toStdU32String()) {
        switch (c) {
        case 0x2018:
        case 0x2019:
            out += u'\'';
            break;
        case 0x201C:
        case 0x201D:
            out += u'"';
            break;
        case 0x2013:
        case 0x2014:
        case 0x2022:
            out += u'-';
            break;
        case 0x2026:
            out += QStringLiteral("...");
            break;
        case 0x00A0:
            out += u' ';
            break;
        case 0x2192:
            out += QStringLiteral("->");
            break;
        case 0x2713:
            out += u'v';
            break;
        case 0x20AC:
            out += QStringLiteral("EUR");
            break;
        default:
            out += c > 0xFF ? QChar(u'?') : QChar(char16_t(c));
        }
    }
    return out;
}

pdf::PdfWriterDocument _doc() { return pdf::PdfWriterDocument(); }

WorkerFuture<QByteArray> _finish(pdf::PdfWriterDocument document)
{
    // The writer's failure is turned into ours inside the job. A continuation
    // (onFailed) attached while the job may be finishing on its pool thread
    // can run twice in Qt 6.4, the second time on a moved-from promise.
    auto shared = std::make_shared<pdf::PdfWriterDocument>(std::move(document));
    // Any exception from save() is logged and replaced by OfficeImportException, so the future
    // fails with that one type.
    return runInBackground(WorkerPool::codec(), [shared]() -> QByteArray {
        try {
            return shared->save();
        } catch (const std::exception &error) {
            qCWarning(lcOfficeImport) << "cannot write the imported PDF:" << error.what();
        } catch (...) {
            qCWarning(lcOfficeImport) << "cannot write the imported PDF";
        }
        throw OfficeImportException();
    });
}

std::optional<qint64> _find(const ZipReader &archive, const QString &name) { return archive.find(name); }

WorkerFuture<QByteArray> _text(const QString &text, bool markdown)
{
    // "## Title" gives level 2 and 22-2*2=18 pt, "#" 20 pt, "######" 10 pt. Whitespace must follow
    // the hashes, so "#tag" stays plain text.
    static const QRegularExpression kHeading(QStringLiteral("^(#{1,6})\\s+(.*)$"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression kBullet(QStringLiteral("^[-*]\\s+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QStringList lines = textLines(text);
    // Only an empty text is refused; a whitespace-only text still gives lines, each becoming a
    // gap.
    if (lines.isEmpty())
        throw std::runtime_error("empty");
    pdf::PdfWriterDocument document = _doc();
    PdfFlow flow(document, a4(48));
    for (const QString &raw : lines) {
        QString line = _latin(raw);
        if (line.trimmed().isEmpty()) {
            flow.add(PdfGap{});
            continue;
        }
        if (markdown) {
            if (const QRegularExpressionMatch m = kHeading.match(line); m.hasMatch()) {
                flow.add(PdfTextBlock{m.captured(2), 22.0 - 2.0 * double(m.capturedLength(1)),
                                      PdfFont::helveticaBold, 0});
                continue;
            }
            // In Markdown a leading "-" or "*" with whitespace becomes "- "; plain text keeps its
            // lines as they are.
            line.replace(kBullet, QStringLiteral("- "));
        }
        flow.add(PdfTextBlock{line, 11, PdfFont::helvetica, 0});
    }
    return _finish(std::move(document));
}

WorkerFuture<QByteArray> _docx(const QByteArray &bytes)
{
    // Matched against the start of the paragraph's joined style text, case-insensitively, so
    // "Heading1" and "Title" both give a heading.
    static const QRegularExpression kHeadingStyle(QStringLiteral("^(heading|titulo|title)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    ZipReader archive(bytes);
    const std::optional<qint64> part = _find(archive, QStringLiteral("word/document.xml"));
    if (!part)
        throw std::runtime_error("missing part");
    const QString xml = archive.readText(*part);
    pdf::PdfWriterDocument document = _doc();
    PdfFlow flow(document, a4(48));
    // Captures the flow by reference; the collector must not outlive this function.
    TextCollector paragraphs(u"p", [&flow](const QString &text, const QString &style) {
        const QString mapped = mappedTrimmed(text);
        if (mapped.isEmpty())
            flow.add(PdfGap{});
        else if (kHeadingStyle.match(style).hasMatch())
            flow.add(PdfTextBlock{mapped, 16, PdfFont::helveticaBold, 6});
        else
            flow.add(PdfTextBlock{mapped, 11, PdfFont::helvetica, 6});
    });
    scanXml(xml, paragraphs);
    // Counts every paragraph, empty ones too, so only a part without any paragraph is refused.
    if (paragraphs.count() == 0)
        throw std::runtime_error("empty");
    return _finish(std::move(document));
}

WorkerFuture<QByteArray> _xlsx(const QByteArray &bytes)
{
    static const QRegularExpression kSheet(QStringLiteral("^xl/worksheets/sheet[0-9]+\\.xml$"));
    ZipReader archive(bytes);
    Workbook book;
    // Read before the sheets, because "s" cells refer to shared strings by index.
    if (const std::optional<qint64> shared = _find(archive, QStringLiteral("xl/sharedStrings.xml"))) {
        TextCollector strings(u"si", [&book](const QString &text, const QString &) {
            if (book.sharedStrings.size() >= kMaxSharedStrings)
                throw std::runtime_error("too many shared strings");
            book.sharedStrings.append(text);
        });
        scanXml(archive.readText(*shared), strings);
    }
    std::vector<qint64> sheets;
    for (qint64 i = 0; i < archive.names().size(); ++i) {
        if (kSheet.match(archive.names()[i]).hasMatch())
            sheets.push_back(i);
    }
    if (sheets.empty())
        throw std::runtime_error("no sheets");
    // Sheets are ordered by entry name compared as text.
    std::stable_sort(sheets.begin(), sheets.end(), [&archive](qint64 a, qint64 b) {
        return archive.names()[a] < archive.names()[b];
    });
    pdf::PdfWriterDocument document = _doc();
    for (const qint64 sheet : sheets) {
        // A collector per sheet, all sharing book, so the cell and character limits run over the
        // whole workbook.
        SheetCollector rows(book);
        scanXml(archive.readText(sheet), rows);
        PdfTable table{rows.table(), 10};
        if (table.rows.isEmpty())
            continue;
        // Rows are padded to one width, so the first row's size is the table's column count.
        table.size = sheetFontSize(table.rows.front().size());
        PdfFlow(document, a4Landscape(28)).add(table);
    }
    // A workbook without any row gives a document without pages, which the
    // writer refuses: that ends as a failed import.
    return _finish(std::move(document));
}

WorkerFuture<QByteArray> _pptx(const QByteArray &bytes)
{
    // The captured slide number is sorted with numberLess, as a whole number rather than as text.
    static const QRegularExpression kSlide(QStringLiteral("^ppt/slides/slide([0-9]+)\\.xml$"));
    ZipReader archive(bytes);
    std::vector<std::pair<QString, qint64>> slides; // number, entry
    for (qint64 i = 0; i < archive.names().size(); ++i) {
        if (const QRegularExpressionMatch m = kSlide.match(archive.names()[i]); m.hasMatch())
            slides.emplace_back(m.captured(1), i);
    }
    if (slides.empty())
        throw std::runtime_error("no slides");
    std::stable_sort(slides.begin(), slides.end(),
                     [](const auto &a, const auto &b) { return numberLess(a.first, b.first); });
    pdf::PdfWriterDocument document = _doc();
    for (const auto &[number, entry] : slides) {
        PdfFlow page(document, a4Landscape(48), PdfFlow::Mode::onePage);
        bool first = true;
        // first is set per slide: the slide's first non-empty paragraph becomes its title, the
        // others bullet items.
        TextCollector texts(u"p", [&](const QString &text, const QString &) {
            const QString mapped = mappedTrimmed(text);
            if (mapped.isEmpty())
                return;
            if (first)
                page.add(PdfTextBlock{mapped, 26, PdfFont::helveticaBold, 10});
            else
                page.add(PdfTextBlock{QStringLiteral("- ") + mapped, 16, PdfFont::helvetica, 10});
            first = false;
        });
        scanXml(archive.readText(entry), texts);
    }
    return _finish(std::move(document));
}

WorkerFuture<QByteArray> officeToPdf(const OfficeFile &file)
{
    WorkerFuture<QByteArray> pdf;
    try {
        // The extension is compared in lower case; any other extension is read as text, and ".md"
        // as Markdown.
        const QString name = file.name.toLower();
        if (name.endsWith(QStringLiteral(".docx"))) {
            pdf = _docx(file.bytes);
        } else if (name.endsWith(QStringLiteral(".xlsx"))) {
            pdf = _xlsx(file.bytes);
        } else if (name.endsWith(QStringLiteral(".pptx"))) {
            pdf = _pptx(file.bytes);
        } else {
            // Malformed sequences become U+FFFD; a byte-order mark is skipped
            // rather than shown as "?".
            QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
            pdf = _text(decoder(file.bytes), name.endsWith(QStringLiteral(".md")));
        }
    } catch (const std::exception &error) {
        // Missing parts, malformed XML and exceeded limits all end here as the same failure.
        qCWarning(lcOfficeImport) << "cannot import" << file.name << error.what();
        return failedFuture(std::make_exception_ptr(OfficeImportException()));
    }
    return pdf; // fails with OfficeImportException itself (_finish)
}

} // namespace zuvo
