/*
 * Tests import from text, Markdown, DOCX, XLSX and PPTX into PDF through officeToPdf. Inputs are
 * built here: zipOf writes raw ZIP bytes, and docx, para, sheet and slide wrap minimal OOXML
 * markup in the namespaces declared below. Results are read back as per-page words and word
 * heights, which show order, pagination and relative font sizes. Bad inputs must fail with
 * OfficeImportException, and many imports at once from many threads must each end exactly once.
 */
#include "features/pdf_tools/domain/officeimport.h"

#include "support/pdftools.h"
#include "support/tools.h"

#include <QLoggingCategory>
#include <QScopeGuard>

#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

using namespace zuvo;

namespace {

using Entries = std::vector<std::pair<QByteArray, QByteArray>>;

// A ZIP archive written with libzip directly, entries as given.
QByteArray zipOf(const Entries &entries)
{
    // Writes the archive into a growing memory buffer and then reads the finished bytes back out
    // of that buffer.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    // Without the extra reference, zip_close would free the target along with the archive, and the
    // bytes could not be read back.
    zip_source_keep(target);
    for (const auto &[name, data] : entries) {
        // The buffer source does not own data, so the entries must stay alive until zip_close has
        // written them.
        zip_source_t *source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
    }
    // Closing is what writes the whole archive into the target buffer.
    zip_close(archive);
    zip_source_open(target);
    zip_stat_t stat;
    zip_source_stat(target, &stat);
    QByteArray out(qsizetype(stat.size), Qt::Uninitialized);
    zip_source_read(target, out.data(), stat.size);
    zip_source_close(target);
    zip_source_free(target);
    return out;
}

// Namespace declarations pasted into hand-written parts: w for Word, the default SpreadsheetML
// namespace, and a and p for slides.
const QByteArray kW = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
const QByteArray kS = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
const QByteArray kP = R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
                      R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main")";

// A one-part DOCX holding only word/document.xml, with no content types or relationships.
QByteArray docx(const QByteArray &body)
{
    return zipOf({{"word/document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " + kW
                                            + "><w:body>" + body + "</w:body></w:document>"}});
}

// With a style, the paragraph gets a pStyle with that value; with none, it has no properties.
QByteArray para(const QByteArray &text, const QByteArray &style = {})
{
    const QByteArray properties = style.isEmpty() ? QByteArray() : "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>";
    return "<w:p>" + properties + "<w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

QByteArray sheet(const QByteArray &rows) { return "<worksheet " + kS + "><sheetData>" + rows + "</sheetData></worksheet>"; }

// Each text becomes its own shape with one paragraph, in the order given.
QByteArray slide(const QList<QByteArray> &texts)
{
    QByteArray body;
    for (const QByteArray &t : texts)
        body += "<p:sp><p:txBody><a:p><a:r><a:t>" + t + "</a:t></a:r></a:p></p:txBody></p:sp>";
    return "<p:sld " + kP + "><p:cSld><p:spTree>" + body + "</p:spTree></p:cSld></p:sld>";
}

QByteArray import(const QString &name, const QByteArray &bytes)
{
    // result() blocks until the import ends and lets its exception through.
    return officeToPdf({name, bytes}).result();
}

// The words of every page, each page's words joined by spaces.
QStringList pageTexts(const QByteArray &pdf)
{
    QStringList pages;
    // Pages and words come in the order tools::wordsOf reports them, so a blank page gives an
    // empty string.
    for (const tools::PageWords &page : tools::wordsOf(pdf)) {
        QStringList words;
        for (const tools::Word &w : page.words)
            words.append(w.text);
        pages.append(words.join(QLatin1Char(' ')));
    }
    return pages;
}

// The height pdftotext gives a word: in proportion to its font size.
double heightOf(const QByteArray &pdf, const QString &word)
{
    for (const tools::PageWords &page : tools::wordsOf(pdf)) {
        for (const tools::Word &w : page.words) {
            if (w.text == word)
                return w.box.height();
        }
    }
    ADD_FAILURE() << "no word " << word.toStdString();
    // After the failure is recorded, 0 is returned, which makes any ratio that uses it fail too.
    return 0;
}

TEST(OfficeImport, LatinMapsWhatHelveticaCannotShow)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("caf\u00E9 \u2014 10 \u20AC"), QStringLiteral("caf\u00E9 - 10 EUR")},
        {QStringLiteral("\u2018a\u2019 \u201Cb\u201D \u2013 \u2022 \u2026"), QStringLiteral("'a' \"b\" - - ...")},
        {QStringLiteral("a\u00A0b \u2192 \u2713"), QStringLiteral("a b -> v")},
        {QStringLiteral("\u4E2D \U0001F600 \u00FF"), QStringLiteral("? ? \u00FF")}, // a surrogate pair is one "?"
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(_latin(in), out) << in.toStdString();
}

TEST(OfficeImport, TextAndMarkdownBecomeLinesAndHeadings)
{
    struct Case {
        const char *why;
        QString name;
        QByteArray bytes;
        QString text;
    };
    // Extensions match case-insensitively. A BOM is dropped, bad UTF-8 becomes "?", CR LF and a
    // lone CR both end a line, and only .md files get Markdown handling.
    const Case cases[] = {
        {"characters mapped to Latin-1", QStringLiteral("a.txt"), "caf\xC3\xA9 \xE2\x80\x94 10 \xE2\x82\xAC\n\xE4\xB8\xAD",
         QStringLiteral("caf\u00E9 - 10 EUR ?")},
        {"a byte-order mark is no character", QStringLiteral("b.TXT"), "\xEF\xBB\xBFstart", QStringLiteral("start")},
        {"malformed UTF-8 shows as ?", QStringLiteral("c.txt"), "a\xFF" "b", QStringLiteral("a?b")},
        {"one line feed is one empty page", QStringLiteral("d.txt"), "\n", QString()},
        {"any other extension is plain text", QStringLiteral("e.csv"), "# x\r\n* y\rz", QStringLiteral("# x * y z")},
        {"markdown bullets", QStringLiteral("f.md"), "* star\n-\tdash\n*bold*", QStringLiteral("- star - dash *bold*")},
    };
    for (const Case &c : cases) {
        const QByteArray pdf = import(c.name, c.bytes);
        EXPECT_EQ(pageTexts(pdf), QStringList{c.text}) << c.why;
    }

    // One to six # marks followed by a space make a heading; #Hash has no space and stays plain.
    const QByteArray pdf = import(QStringLiteral("notes.MD"), "# One\n### Three\n###### Six\n#Hash\nplain\n");
    EXPECT_EQ(pdftools::qpdfProblems(pdf), QString());
    EXPECT_EQ(pageTexts(pdf), QStringList{QStringLiteral("One Three Six #Hash plain")});
    const double plain = heightOf(pdf, QStringLiteral("plain"));
    // Word heights scale with font size, so each ratio against the 11-point body gives the heading
    // size: 20 for #, 16 for ### and 10 for ######.
    EXPECT_NEAR(heightOf(pdf, QStringLiteral("One")) / plain, 20.0 / 11, 0.05);
    EXPECT_NEAR(heightOf(pdf, QStringLiteral("Three")) / plain, 16.0 / 11, 0.05);
    EXPECT_NEAR(heightOf(pdf, QStringLiteral("Six")) / plain, 10.0 / 11, 0.05);
    EXPECT_NEAR(heightOf(pdf, QStringLiteral("#Hash")) / plain, 1, 0.01);
}

TEST(OfficeImport, LongTextFlowsOverA4Pages)
{
    QByteArray text;
    // 120 lines are more than one A4 page holds, so the text must flow onto a second page.
    for (int i = 0; i < 120; ++i)
        text += "line" + QByteArray::number(i) + "\n";
    const QList<tools::PageWords> pages = tools::wordsOf(import(QStringLiteral("long.txt"), text));
    ASSERT_GE(pages.size(), 2);
    // A4 in PDF points, with text starting 48 points from the left edge.
    EXPECT_NEAR(pages[0].size.width(), 595.28, 0.01);
    EXPECT_NEAR(pages[0].size.height(), 841.89, 0.01);
    EXPECT_NEAR(pages[0].words[0].box.left(), 48, 0.5);
    EXPECT_EQ(pages.last().words.last().text, QStringLiteral("line119"));
}

TEST(OfficeImport, DocxParagraphsWithHeadingStyles)
{
    // Heading1, Title and Titulo2 are all shown as headings, and the blank paragraph gives no
    // words.
    const QByteArray body = para("Chapter", "Heading1") + para("Named", "Title") + para("Capitulo", "Titulo2")
                            + para("Body &amp; text", "Normal") + para("   ")
                            // A paragraph in a text box inside another: both have its text.
                            + "<w:p><w:r><w:t>Outer</w:t><w:txbxContent>" + para("Inner") + "</w:txbxContent></w:r></w:p>"
                            + "<w:tbl><w:tr><w:tc>" + para("Cell") + "</w:tc></w:tr></w:tbl>";
    const QByteArray pdf = import(QStringLiteral("report.DOCX"), docx(body));
    EXPECT_EQ(pdftools::qpdfProblems(pdf), QString());
    // The outer run's text is joined to its text box's paragraph with no space, giving OuterInner,
    // and the inner paragraph then appears again on its own. A table cell's paragraph is kept too.
    EXPECT_EQ(pageTexts(pdf), QStringList{QStringLiteral("Chapter Named Capitulo Body & text OuterInner Inner Cell")});
    const double normal = heightOf(pdf, QStringLiteral("Body"));
    // Each heading style renders at 16 points against the 11-point body.
    for (const char *heading : {"Chapter", "Named", "Capitulo"})
        EXPECT_NEAR(heightOf(pdf, QLatin1String(heading)) / normal, 16.0 / 11, 0.05) << heading;
}

TEST(OfficeImport, XlsxSheetsBecomeLandscapeTablesInNameOrder)
{
    // Shared string 0 is Fruit, and string 1 joins its two runs into Kiwi. Index 99 has no string
    // and the cell gives no word. Row 4 is empty. A cell without an r reference ("dropped") gives
    // no word either.
    Entries entries = {
        {"xl/sharedStrings.xml", "<sst " + kS + "><si><t>Fruit</t></si><si><r><t>Ki</t></r><r><t>wi</t></r></si></sst>"},
        {"xl/worksheets/sheet1.xml",
         sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>Price</t></is></c></row>"
               "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c><c r=\"B3\"><v>2.5</v></c><c r=\"C3\" t=\"s\"><v>99</v></c></row>"
               "<row r=\"4\"/>"
               "<row r=\"5\"><c r=\"C5\"><v>far</v></c><c><v>dropped</v></c></row>")},
    };
    // Sheets 2 to 12 each hold one cell, so the page order shows how sheet names are sorted.
    for (int i = 2; i <= 12; ++i)
        entries.push_back({"xl/worksheets/sheet" + QByteArray::number(i) + ".xml",
                           sheet("<row><c r=\"A1\" t=\"inlineStr\"><is><t>S" + QByteArray::number(i) + "</t></is></c></row>")});
    entries.push_back({"xl/worksheets/sheet13.xml", sheet("")}); // no rows: no page
    entries.push_back({"xl/worksheets/other.xml", sheet("<row><c r=\"A1\"><v>x</v></c></row>")});
    // Names sort as text, so sheet10 to sheet12 come before sheet2. sheet13 has no rows and
    // other.xml shows no page, so the PDF has 12 pages.
    const QByteArray pdf = import(QStringLiteral("book.xlsx"), zipOf(entries));
    EXPECT_EQ(pdftools::qpdfProblems(pdf), QString());

    const QStringList expected = {
        QStringLiteral("Fruit Price Kiwi 2.5 far"), QStringLiteral("S10"), QStringLiteral("S11"), QStringLiteral("S12"),
        QStringLiteral("S2"), QStringLiteral("S3"), QStringLiteral("S4"), QStringLiteral("S5"), QStringLiteral("S6"),
        QStringLiteral("S7"), QStringLiteral("S8"), QStringLiteral("S9")};
    EXPECT_EQ(pageTexts(pdf), expected);

    const tools::PageWords first = tools::wordsOf(pdf).first();
    // Sheets are laid out on landscape A4.
    EXPECT_NEAR(first.size.width(), 841.89, 0.01);
    EXPECT_NEAR(first.size.height(), 595.28, 0.01);
    // Three columns of 262 points from the 28-point margin: C5 is in the third.
    EXPECT_NEAR(first.words.last().box.left(), 28 + 2 * 262.0 + 3, 1);
    EXPECT_NEAR(first.words[0].box.left(), 28 + 3, 1);
}

// Slides come in number order (1, 2, 10), not archive order. A whitespace-only text gives nothing,
// each later text gets a "-" before it, and the unreadable rels part does not stop the import.
TEST(OfficeImport, PptxSlidesInNumberOrderWithATitle)
{
    const QByteArray pdf = import(QStringLiteral("deck.pptx"),
                                  zipOf({{"ppt/slides/slide10.xml", slide({"Ten", "last point"})},
                                         {"ppt/slides/slide2.xml", slide({})},
                                         {"ppt/slides/slide1.xml", slide({"Welcome", " ", "first &#8594; point"})},
                                         {"ppt/slides/_rels/slide1.xml.rels", "not xml at all"}}));
    EXPECT_EQ(pdftools::qpdfProblems(pdf), QString());
    EXPECT_EQ(pageTexts(pdf), (QStringList{QStringLiteral("Welcome - first -> point"), QString(),
                                           QStringLiteral("Ten - last point")}));
    // The first text on a slide is the title at 26 points, against 16 for the rest.
    EXPECT_NEAR(heightOf(pdf, QStringLiteral("Welcome")) / heightOf(pdf, QStringLiteral("first")), 26.0 / 16, 0.05);
    const tools::PageWords page = tools::wordsOf(pdf).first();
    EXPECT_GT(page.size.width(), page.size.height());
}

TEST(OfficeImport, EveryBadFileFailsWithOfficeImportException)
{
    const QByteArray good = docx(para("fine"));
    // Five levels of entities, each ten of the one before: e expands to 100000 characters, and
    // five of them to 500000. The import must reject this rather than expand it.
    const QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\">"
                              "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                              "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
                              "<w:document " + kW + "><w:p><w:r><w:t>&e;&e;&e;&e;&e;</w:t></w:r></w:p></w:document>";
    Entries many;
    // One entry more than ZipReader allows.
    for (int i = 0; i <= ZipReader::kMaxEntries; ++i)
        many.push_back({"f" + QByteArray::number(i), {}});
    // The first row reaches column XFD, which makes the sheet 16384 columns wide. Padded to that
    // width, the 61 further rows push the sheet past the cell cap.
    QByteArray tallRows = "<row><c r=\"XFD1\"><v>1</v></c></row>";
    for (int i = 0; i < 61; ++i)
        tallRows += "<row><c r=\"A1\"><v>1</v></c></row>";
    struct Case {
        const char *why;
        QString name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"a text file of zero bytes has no lines", QStringLiteral("empty.txt"), {}},
        {"not an archive", QStringLiteral("a.docx"), "PK\x03\x04 certainly not a zip"},
        {"a cut-off archive", QStringLiteral("b.docx"), good.left(good.size() / 2)},
        {"no word/document.xml", QStringLiteral("c.docx"), zipOf({{"word/other.xml", "<x/>"}})},
        {"a document without paragraphs", QStringLiteral("d.docx"), docx("<w:tbl/>")},
        {"malformed XML", QStringLiteral("e.docx"), zipOf({{"word/document.xml", "<w:document " + kW + "><w:p>"}})},
        {"an empty part is no XML", QStringLiteral("f.docx"), zipOf({{"word/document.xml", {}}})},
        {"invalid UTF-8 in a part", QStringLiteral("g.docx"), docx(para("bad \xC3\x28 byte"))},
        {"entities that expand without end", QStringLiteral("h.docx"), zipOf({{"word/document.xml", laughs}})},
        {"a part that inflates past the cap", QStringLiteral("i.docx"),
         zipOf({{"word/document.xml", "<w:document " + kW + ">" + QByteArray(ZipReader::kMaxPartBytes, ' ') + "</w:document>"}})},
        {"too many entries", QStringLiteral("j.docx"), zipOf(many)},
        {"a workbook without sheets", QStringLiteral("k.xlsx"), zipOf({{"xl/workbook.xml", "<workbook/>"}})},
        {"a cell beyond column XFD", QStringLiteral("l.xlsx"),
         zipOf({{"xl/worksheets/sheet1.xml", sheet("<row><c r=\"ZZZZZZZZ1\"><v>1</v></c></row>")}})},
        {"rows padded to a wide row pass the cell cap", QStringLiteral("m.xlsx"),
         zipOf({{"xl/worksheets/sheet1.xml", sheet(tallRows)}})},
        {"a workbook whose sheets have no rows makes no page", QStringLiteral("n.xlsx"),
         zipOf({{"xl/worksheets/sheet1.xml", sheet("")}})},
        {"a presentation without slides", QStringLiteral("o.pptx"), zipOf({{"ppt/presentation.xml", "<p/>"}})},
        {"a slide that is no XML", QStringLiteral("p.pptx"), zipOf({{"ppt/slides/slide1.xml", "<p:sld>"}})},
    };
    for (const Case &c : cases) {
        WorkerFuture<QByteArray> future = officeToPdf({c.name, c.bytes});
        // Failures surface from waitForFinished, so every case must throw OfficeImportException
        // there.
        EXPECT_THROW(future.waitForFinished(), OfficeImportException) << c.why;
    }
}

// Imports from more threads than there are cores, so that jobs finish on
// pool threads while their callers are still handling the futures (a
// continuation attached at that moment ran twice and crashed). Each future
// ends once, with a PDF or the one failure, also when its caller cancels it.
TEST(OfficeImport, ManyImportsAtOnceEachEndWithAPdfOrTheOneFailure)
{
    // A mix of two kinds that succeed and two that fail at different stages.
    const struct {
        QString name;
        QByteArray bytes;
        bool succeeds;
    } kinds[] = {
        {QStringLiteral("a.txt"), "one line", true},
        {QStringLiteral("b.md"), "# Title\n- point", true},
        {QStringLiteral("c.txt"), {}, false},                               // fails before the job
        {QStringLiteral("d.xlsx"), zipOf({{"xl/worksheets/sheet1.xml", sheet("")}}), false}, // the writer refuses
    };
    // Thousands of failures would each log a line.
    QLoggingCategory::setFilterRules(QStringLiteral("zuvo.office.import.warning=false"));
    // An empty rule set puts logging back as it was, even if the test fails early.
    const auto logAgain = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    constexpr int kThreads = 16;
    constexpr int kImports = 400; // each
    std::atomic<int> wrong{0};
    std::atomic<int> cancelled{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < kImports; ++i) {
                // The kind rotates with both i and t, so all four kinds run on every thread at the
                // same moments.
                const auto &kind = kinds[(i + t) % std::size(kinds)];
                WorkerFuture<QByteArray> pdf = officeToPdf({kind.name, kind.bytes});
                // Every fifth import is cancelled right away, before it may have started or while
                // it is already running.
                if (i % 5 == 0) {
                    pdf.cancel();
                    ++cancelled;
                }
                try {
                    pdf.waitForFinished();
                    // A cancelled future is accepted whatever its kind. Otherwise the kind must
                    // succeed and the result must begin with the PDF header.
                    const bool ok = pdf.isCanceled() || (kind.succeeds && pdf.result().startsWith("%PDF-"));
                    wrong += ok ? 0 : 1;
                } catch (const OfficeImportException &) {
                    wrong += kind.succeeds ? 1 : 0;
                } catch (...) {
                    ++wrong;
                }
                // Whichever way waitForFinished ended, the future must now be finished.
                wrong += pdf.isFinished() ? 0 : 1;
            }
        });
    }
    for (std::thread &caller : callers)
        caller.join();
    EXPECT_EQ(wrong.load(), 0);
    // i % 5 == 0 holds for 80 of the 400 values of i, so 16 threads cancel 1280 imports.
    EXPECT_EQ(cancelled.load(), kThreads * kImports / 5);
}

} // namespace
