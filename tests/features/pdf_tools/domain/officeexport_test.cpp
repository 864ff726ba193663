/*
 * Tests the export of extracted page text to plain text, Markdown, XLSX, DOCX and PPTX, and of
 * page images to PPTX. The text helpers are checked directly on strings. Each archive goes through
 * unzip, which also checks how every entry is stored. Its XML parts go through elementsOf, which
 * checks well-formedness and the one-line UTF-8 form, and the tests then pick elements by name
 * with named and read them with attr.
 */
#include "features/pdf_tools/domain/officeexport.h"

#include "support/fixtures.h"
#include "support/tools.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>

using namespace zuvo;

namespace {

// One archive's contents: names keeps the entries in archive order so tests can check that order,
// and parts maps each name to its inflated bytes.
struct Package {
    QStringList names;
    QHash<QString, QByteArray> parts;
};

// Reads the archive with libzip directly and checks what every entry must
// be: deflated, a regular file with mode 0644 from a Unix host.
Package unzip(const QByteArray &bytes)
{
    Package package;
    zip_error_t error;
    zip_error_init(&error);
    // The buffer source only points at bytes, so bytes must outlive the archive; ZIP_CHECKCONS
    // below makes libzip also check the central directory against the local headers.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        // On failure the archive never took ownership of the source, so it is freed here, and the
        // test goes on with an empty Package.
        zip_source_free(source);
        ADD_FAILURE() << "not a ZIP archive: " << zip_error_strerror(&error);
        return package;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        const QString name = QString::fromUtf8(stat.name);
        EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE) << stat.name;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive, zip_uint64_t(i), 0, &system, &attributes);
        EXPECT_EQ(system, ZIP_OPSYS_UNIX) << stat.name;
        // In Unix-made entries the upper 16 bits of the external attributes hold the st_mode;
        // masking with 0777 keeps only the permission bits.
        EXPECT_EQ((attributes >> 16) & 0777, 0644u) << stat.name;
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        // A short read leaves part of the array uninitialized but is caught by this expectation.
        EXPECT_EQ(zip_fread(file, data.data(), stat.size), zip_int64_t(stat.size));
        zip_fclose(file);
        package.names.append(name);
        package.parts.insert(name, data);
    }
    // The archive was opened read-only, so it is discarded rather than closed, which also frees
    // the buffer source.
    zip_discard(archive);
    return package;
}

// One start tag with its attributes and only the text directly inside it, not that of its
// children.
struct Element {
    QString name; // qualified
    QXmlStreamAttributes attributes;
    QString text; // its own character data
};

// Every element of a part in document order; fails the test for XML that
// is not well-formed or not written as one declared UTF-8 line.
QList<Element> elementsOf(const QByteArray &xml)
{
    // Only the first 80 bytes are printed on failure, enough to show the prolog.
    EXPECT_TRUE(xml.startsWith(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)")) << xml.left(80).toStdString();
    EXPECT_FALSE(xml.contains('\n'));
    QList<Element> elements;
    // Stack of indexes into elements for the tags still open; its top is the innermost element,
    // which receives character data.
    QList<qsizetype> open;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            open.append(elements.size());
            elements.append({reader.qualifiedName().toString(), reader.attributes(), {}});
        } else if (token == QXmlStreamReader::EndElement) {
            open.removeLast();
        } else if (token == QXmlStreamReader::Characters && !open.isEmpty()) {
            elements[open.last()].text += reader.text();
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return elements;
}

// Keeps document order, so index 0 is the first match in the part.
QList<Element> named(const QList<Element> &elements, const QString &name)
{
    QList<Element> out;
    for (const Element &e : elements) {
        if (e.name == name)
            out.append(e);
    }
    return out;
}

// An attribute that is absent reads as an empty string, which lets a test check for a missing
// attribute by comparing with QString().
QString attr(const Element &e, const char *name) { return e.attributes.value(QLatin1String(name)).toString(); }

// paragraphsOf cuts a page at line breaks and rejoins with one space only when the next line
// begins in lower case and the previous does not end with final punctuation or a closing quote;
// blank lines, trimmed spaces and characters illegal in XML are handled as the cases show.
TEST(OfficeExport, JoinsWrappedLinesIntoParagraphs)
{
    struct Case {
        const char *why;
        QString page;
        QStringList paragraphs;
    };
    const Case cases[] = {
        {"a lower-case line continues", QStringLiteral("The first line\nand the second"),
         {QStringLiteral("The first line and the second")}},
        {"an upper-case line starts anew", QStringLiteral("The first line\nSecond"),
         {QStringLiteral("The first line"), QStringLiteral("Second")}},
        {"a digit starts anew", QStringLiteral("Total\n42 items"), {QStringLiteral("Total"), QStringLiteral("42 items")}},
        {"final punctuation ends it", QStringLiteral("Done.\nand more"), {QStringLiteral("Done."), QStringLiteral("and more")}},
        {"closing quote ends it", QStringLiteral("He said \u201Chi\u201D\nthen left"),
         {QStringLiteral("He said \u201Chi\u201D"), QStringLiteral("then left")}},
        {"accented lower case continues", QStringLiteral("la casa\n\u00E1rbol"), {QStringLiteral("la casa \u00E1rbol")}},
        {"a blank line ends it, CRLF and spaces trimmed", QStringLiteral("  one \r\n\r\n two  "),
         {QStringLiteral("one"), QStringLiteral("two")}},
        {"XML-illegal controls are removed", QStringLiteral("a\x01" "b\x0B\tc\uFFFF"), {QStringLiteral("ab\tc")}},
        {"nothing but blanks", QStringLiteral("\n \n\t\n"), {}},
    };
    // The why string names the failing case in the test output.
    for (const Case &c : cases)
        EXPECT_EQ(paragraphsOf(c.page), c.paragraphs) << c.why;
}

// _xml escapes &, <, > and the double quote but leaves the apostrophe alone, and an existing
// entity is escaped once more, so &amp; becomes &amp;amp;. _file stores its text as UTF-8, turning
// é into the two bytes C3 A9.
TEST(OfficeExport, EscapesTextAndMakesUtf8Entries)
{
    EXPECT_EQ(_xml(QStringLiteral("a & <b> \"c\" 'd' &amp;")),
              QStringLiteral("a &amp; &lt;b&gt; &quot;c&quot; 'd' &amp;amp;"));
    const ZipEntry entry = _file(QStringLiteral("x.txt"), QStringLiteral("caf\u00E9"));
    EXPECT_EQ(entry.name, QStringLiteral("x.txt"));
    EXPECT_EQ(entry.data, QByteArray("caf\xC3\xA9"));
}

TEST(OfficeExport, PlainTextAndMarkdown)
{
    // Each case feeds the same pages to both builders so the two formats can be compared side by
    // side.
    struct Case {
        const char *why;
        QStringList pages;
        QString plain;
        QString markdown;
    };
    // 70 is the longest paragraph the Markdown builder still marks as a heading; these two strings
    // sit on either side of that limit.
    const QString long71 = QStringLiteral("x").repeated(71);
    const QString short70 = QStringLiteral("x").repeated(70);
    // A page that is empty still adds its separator. In Markdown, • bullets become "- ", and a
    // short paragraph without final punctuation or a comma gets "## ". The Markdown output always
    // ends in a line feed, so one empty page gives "\n".
    const Case cases[] = {
        {"one empty page", {QString()}, QString(), QStringLiteral("\n")},
        {"an empty page still takes its separator", {QStringLiteral("A."), QString(), QStringLiteral("B.")},
         QStringLiteral("A.\n\n\n\nB."), QStringLiteral("A.\n\n\n\n---\n\n\n\n---\n\nB.\n")},
        {"bullets, headings and sentences", {QStringLiteral("\u2022 first\n\n- second\n\nTitle\n\nA sentence.\n\nA list,")},
         QStringLiteral("\u2022 first\n\n- second\n\nTitle\n\nA sentence.\n\nA list,"),
         QStringLiteral("- first\n\n- second\n\n## Title\n\nA sentence.\n\nA list,\n")},
        {"70 characters make a heading, 71 do not", {short70 + QStringLiteral("\n\n") + long71},
         short70 + QStringLiteral("\n\n") + long71, QStringLiteral("## ") + short70 + QStringLiteral("\n\n") + long71 + QStringLiteral("\n")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(buildPlainText(c.pages), c.plain) << c.why;
        EXPECT_EQ(buildMarkdown(c.pages), c.markdown) << c.why;
    }
}

// Two pages feed one list of rows. A tab or a run of two or more spaces ends a cell, blank lines
// give no row, single spaces stay inside a cell, and a control character such as \x01 is dropped.
TEST(OfficeExport, TableRowsSplitAtTabsAndWideGaps)
{
    const QList<QStringList> rows = tableRowsFrom(
        {QStringLiteral("Name\tQty\nApple    3\n\n  just single spaces here  "), QStringLiteral("a \t b\x01")});
    const QList<QStringList> expected = {
        {QStringLiteral("Name"), QStringLiteral("Qty")},
        {QStringLiteral("Apple"), QStringLiteral("3")},
        {QStringLiteral("just single spaces here")},
        {QStringLiteral("a"), QStringLiteral("b")},
    };
    EXPECT_EQ(rows, expected);
}

TEST(OfficeExport, TableRowsSplitTrickyLines)
{
    struct Case {
        const char *why;
        QString line;
        QStringList cells;
    };
    const Case cases[] = {
        {"a tab, then spaces", QStringLiteral("a\t  b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"a space, then a tab", QStringLiteral("a \tb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"one space stays inside a cell", QStringLiteral("a b\tc"), {QStringLiteral("a b"), QStringLiteral("c")}},
        {"a carriage return inside a gap", QStringLiteral("a \r b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"trailing tabs before a CRLF", QStringLiteral("a\t\t\r"), {QStringLiteral("a")}},
        {"one no-break space stays", QStringLiteral("1\u00A0000"), {QStringLiteral("1\u00A0000")}},
        {"two no-break spaces cut", QStringLiteral("x\u00A0\u00A0y"), {QStringLiteral("x"), QStringLiteral("y")}},
        {"ideographic spaces cut", QStringLiteral("x\u3000\u3000y"), {QStringLiteral("x"), QStringLiteral("y")}},
        {"U+180E counts as a space in a gap", QStringLiteral("x\u180E\u180Ey"), {QStringLiteral("x"), QStringLiteral("y")}},
        {"zero-width spaces are no gap", QStringLiteral("x\u200B\u200By"), {QStringLiteral("x\u200B\u200By")}},
        {"an emoji beside a gap", QStringLiteral("\U0001F600  z"), {QStringLiteral("\U0001F600"), QStringLiteral("z")}},
    };
    for (const Case &c : cases) {
        // The added "\nb" line forces a second row, so the tested line is never the last one and
        // each case must give exactly two rows.
        const QList<QStringList> rows = tableRowsFrom({c.line + QStringLiteral("\nb")});
        ASSERT_EQ(rows.size(), 2) << c.why;
        EXPECT_EQ(rows[0], c.cells) << c.why;
    }
}

TEST(OfficeExport, ColumnLettersAndCellNumbers)
{
    // Letters count in bijective base 26: 25 is Z, and 26 wraps to AA rather than BA. 701 = 26 ×
    // 26 + 25 is ZZ, and 16383 is XFD, the last column a sheet allows.
    const std::pair<int, const char *> columns[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"},
                                                    {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
    for (const auto &[index, letters] : columns)
        EXPECT_EQ(columnLetters(index), QLatin1String(letters)) << index;

    // A single comma is read as a decimal point, so "1,234" is 1.234 and not a thousand. Whole
    // numbers gain ".0", and plain notation runs from 1e-6 up to below 1e21 before switching to
    // exponent form. The value is rounded to a double, so 21 digits end in "80000.0". Grouping, a
    // plus sign, a bare dot or minus, and trailing letters all keep the cell as text (nullopt).
    const std::pair<const char *, std::optional<QString>> numbers[] = {
        {"1,5", QStringLiteral("1.5")},      {"1,234", QStringLiteral("1.234")},
        {"007", QStringLiteral("7.0")},      {"-3", QStringLiteral("-3.0")},
        {"0.1", QStringLiteral("0.1")},      {".5", QStringLiteral("0.5")},
        {"123456789012345678901", QStringLiteral("123456789012345680000.0")},
        {"1000000000000000000000", QStringLiteral("1e+21")},
        {"0.000001", QStringLiteral("0.000001")}, {"0.0000001", QStringLiteral("1e-7")},
        {"0.00000012345", QStringLiteral("1.2345e-7")},
        {"1.234,56", std::nullopt},           {"12a", std::nullopt},
        {".", std::nullopt},                  {"-", std::nullopt},
        {"1 000", std::nullopt},              {"+1", std::nullopt},
    };
    for (const auto &[text, number] : numbers)
        EXPECT_EQ(cellNumber(QLatin1String(text)), number) << text;
    // Too large for a double: kept as text, never "inf".
    EXPECT_EQ(cellNumber(QStringLiteral("9").repeated(400)), std::nullopt);
}

TEST(OfficeExport, XlsxIsAValidWorkbookWithOneSheet)
{
    // A row of 28 cells reaches past Z into AA and AB.
    QStringList wide;
    for (int i = 0; i < 28; ++i)
        wide.append(QString::number(i));
    // The first row holds text, a comma number and text that needs escaping; the second is the
    // wide row.
    const Package xlsx = unzip(buildXlsx({{QStringLiteral("Name"), QStringLiteral("1,5"), QStringLiteral("a<b & \"c\"")}, wide}));
    EXPECT_EQ(xlsx.names, (QStringList{QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
                                       QStringLiteral("xl/workbook.xml"), QStringLiteral("xl/_rels/workbook.xml.rels"),
                                       QStringLiteral("xl/worksheets/sheet1.xml")}));
    // Run only for its checks: every part must be well-formed one-line UTF-8 XML.
    for (const QString &name : xlsx.names)
        elementsOf(xlsx.parts[name]);

    const QList<Element> types = elementsOf(xlsx.parts[QStringLiteral("[Content_Types].xml")]);
    EXPECT_EQ(named(types, QStringLiteral("Override")).size(), 2);
    const QList<Element> sheet = named(elementsOf(xlsx.parts[QStringLiteral("xl/workbook.xml")]), QStringLiteral("sheet"));
    ASSERT_EQ(sheet.size(), 1);
    EXPECT_EQ(attr(sheet[0], "name"), QStringLiteral("PDF"));
    EXPECT_EQ(attr(sheet[0], "r:id"), QStringLiteral("rId1"));

    const QList<Element> part = elementsOf(xlsx.parts[QStringLiteral("xl/worksheets/sheet1.xml")]);
    const QList<Element> cells = named(part, QStringLiteral("c"));
    // Three cells in row 1 plus 28 in row 2 gives 31.
    ASSERT_EQ(cells.size(), 31);
    EXPECT_EQ(attr(cells[0], "r"), QStringLiteral("A1"));
    EXPECT_EQ(attr(cells[0], "t"), QStringLiteral("inlineStr"));
    // A number cell has no t attribute at all, and attr reads that as an empty string.
    EXPECT_EQ(attr(cells[1], "t"), QString()); // a number
    // The first v element is B1's number, with its comma turned into a dot.
    EXPECT_EQ(named(part, QStringLiteral("v"))[0].text, QStringLiteral("1.5"));
    // The second t element is C1's text, read back unescaped by the XML reader.
    EXPECT_EQ(named(part, QStringLiteral("t"))[1].text, QStringLiteral("a<b & \"c\""));
    // Row 2 starts at index 3; its 27th cell (index 26) is column AA, and the 28th is AB.
    EXPECT_EQ(attr(cells[3 + 26], "r"), QStringLiteral("AA2"));
    EXPECT_EQ(attr(cells[3 + 27], "r"), QStringLiteral("AB2"));
    EXPECT_EQ(attr(named(part, QStringLiteral("row"))[1], "r"), QStringLiteral("2"));
}

// The sheet part byte for byte: empty elements closed in their start tag, an
// empty text as a start and an end tag, markup escaped, UTF-8 throughout.
TEST(OfficeExport, XlsxSheetIsWrittenExactly)
{
    // The empty third cell shows that an empty string still gets a t element written with separate
    // start and end tags, and row 2 carries multi-byte UTF-8 and a tab.
    const Package xlsx = unzip(buildXlsx({{QStringLiteral("a<b & \"c\" 'd'"), QStringLiteral("1,5"), QString()},
                                          {QStringLiteral("caf\u00E9 \u20AC \U0001F600\tx")}}));
    EXPECT_EQ(xlsx.parts[QStringLiteral("xl/worksheets/sheet1.xml")],
              QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                         R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
                         R"(<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">a&lt;b &amp; &quot;c&quot; 'd'</t></is></c>)"
                         R"(<c r="B1"><v>1.5</v></c><c r="C1" t="inlineStr"><is><t xml:space="preserve"></t></is></c></row>)"
                         R"(<row r="2"><c r="A2" t="inlineStr"><is><t xml:space="preserve">caf)" "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\tx"
                         R"(</t></is></c></row></sheetData></worksheet>)"));
    EXPECT_EQ(xlsx.parts[QStringLiteral("xl/workbook.xml")],
              QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                         R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                         R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                         R"(<sheets><sheet name="PDF" sheetId="1" r:id="rId1"/></sheets></workbook>)"));
    // An unpaired surrogate cannot be written as UTF-8.
    EXPECT_THROW(buildXlsx({{QStringLiteral("a") + QChar(0xD800)}}), std::runtime_error);
}

TEST(OfficeExport, DocxHoldsParagraphsAndOnePageBreakBetweenPages)
{
    // Three pages, the first with a wrapped line, so the document should hold three paragraphs and
    // two page breaks.
    const Package docx = unzip(buildDocx({QStringLiteral("First page\nwraps here."), QStringLiteral("Second"),
                                          QStringLiteral("Third & last")}));
    EXPECT_EQ(docx.names, (QStringList{QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
                                       QStringLiteral("word/document.xml")}));
    const QList<Element> rels = named(elementsOf(docx.parts[QStringLiteral("_rels/.rels")]), QStringLiteral("Relationship"));
    ASSERT_EQ(rels.size(), 1);
    EXPECT_EQ(attr(rels[0], "Target"), QStringLiteral("word/document.xml"));
    EXPECT_EQ(attr(rels[0], "Type"), QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"));

    const QList<Element> document = elementsOf(docx.parts[QStringLiteral("word/document.xml")]);
    const QList<Element> breaks = named(document, QStringLiteral("w:br"));
    // One break between each pair of neighbouring pages, none after the last.
    ASSERT_EQ(breaks.size(), 2);
    EXPECT_EQ(attr(breaks[0], "w:type"), QStringLiteral("page"));
    QStringList texts;
    for (const Element &t : named(document, QStringLiteral("w:t")))
        texts.append(t.text);
    // The wrapped line comes back as one paragraph, and & round-trips through escaping.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("First page wraps here."), QStringLiteral("Second"), QStringLiteral("Third & last")}));
    const QList<Element> size = named(document, QStringLiteral("w:pgSz"));
    ASSERT_EQ(size.size(), 1);
    EXPECT_EQ(attr(size[0], "w:w"), QStringLiteral("11906"));
    EXPECT_EQ(attr(size[0], "w:h"), QStringLiteral("16838"));
    EXPECT_EQ(attr(named(document, QStringLiteral("w:pgMar"))[0], "w:header"), QStringLiteral("708"));
}

TEST(OfficeExport, PptxFitsLaterPagesIntoTheFirstPagesSlide)
{
    // With no pages there is no first page to size the slides from, so the call throws
    // invalid_argument.
    EXPECT_THROW(buildPptx({}), std::invalid_argument);
    const QByteArray jpeg1 = fixtures::jpeg({20, 10}, Qt::red, Qt::blue);
    const QByteArray jpeg2 = fixtures::jpeg({10, 20}, Qt::green, Qt::white);
    // A landscape first page, then a portrait page twice as tall as wide.
    const Package pptx = unzip(buildPptx({{jpeg1, 800, 600}, {jpeg2, 300, 600}}));
    const QStringList expected = {
        QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"), QStringLiteral("ppt/presentation.xml"),
        QStringLiteral("ppt/_rels/presentation.xml.rels"), QStringLiteral("ppt/slideMasters/slideMaster1.xml"),
        QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"), QStringLiteral("ppt/slideLayouts/slideLayout1.xml"),
        QStringLiteral("ppt/slideLayouts/_rels/slideLayout1.xml.rels"), QStringLiteral("ppt/theme/theme1.xml"),
        QStringLiteral("ppt/slides/slide1.xml"), QStringLiteral("ppt/slides/_rels/slide1.xml.rels"), QStringLiteral("ppt/media/image1.jpeg"),
        QStringLiteral("ppt/slides/slide2.xml"), QStringLiteral("ppt/slides/_rels/slide2.xml.rels"), QStringLiteral("ppt/media/image2.jpeg"),
    };
    EXPECT_EQ(pptx.names, expected);
    for (const QString &name : pptx.names) {
        if (!name.endsWith(QStringLiteral(".jpeg")))
            elementsOf(pptx.parts[name]);
    }
    // The page image is stored byte for byte, without re-encoding.
    EXPECT_EQ(pptx.parts[QStringLiteral("ppt/media/image2.jpeg")], jpeg2);

    const QList<Element> presentation = elementsOf(pptx.parts[QStringLiteral("ppt/presentation.xml")]);
    const Element size = named(presentation, QStringLiteral("p:sldSz"))[0];
    // Slide size comes from the first page at 12700 EMU per point: 800 × 12700 = 10160000 and 600
    // × 12700 = 7620000.
    EXPECT_EQ(attr(size, "cx"), QStringLiteral("10160000"));
    EXPECT_EQ(attr(size, "cy"), QStringLiteral("7620000"));
    const QList<Element> ids = named(presentation, QStringLiteral("p:sldId"));
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(attr(ids[1], "id"), QStringLiteral("257"));
    EXPECT_EQ(attr(ids[1], "r:id"), QStringLiteral("rId4"));

    const QList<Element> slide2 = elementsOf(pptx.parts[QStringLiteral("ppt/slides/slide2.xml")]);
    const QList<Element> offsets = named(slide2, QStringLiteral("a:off"));
    const QList<Element> extents = named(slide2, QStringLiteral("a:ext"));
    // The first a:off and a:ext belong to the shape tree, so index 1 is the picture's.
    ASSERT_EQ(offsets.size(), 2); // the shape tree's, then the picture's
    // 300 x 600 scaled by 1 (height limits) into 800 x 600: centred across.
    EXPECT_EQ(attr(extents[1], "cx"), QStringLiteral("3810000"));
    EXPECT_EQ(attr(extents[1], "cy"), QStringLiteral("7620000"));
    EXPECT_EQ(attr(offsets[1], "x"), QStringLiteral("3175000"));
    EXPECT_EQ(attr(offsets[1], "y"), QStringLiteral("0"));
    // The picture's description names the page by its 1-based number.
    EXPECT_EQ(attr(named(slide2, QStringLiteral("p:cNvPr"))[1], "descr"), QStringLiteral("Page 2"));
    const QList<Element> slideRels =
        named(elementsOf(pptx.parts[QStringLiteral("ppt/slides/_rels/slide2.xml.rels")]), QStringLiteral("Relationship"));
    EXPECT_EQ(attr(slideRels[1], "Target"), QStringLiteral("../media/image2.jpeg"));

    const QList<Element> theme = elementsOf(pptx.parts[QStringLiteral("ppt/theme/theme1.xml")]);
    EXPECT_EQ(attr(named(theme, QStringLiteral("a:srgbClr"))[4], "val"), QStringLiteral("E62129"));
    EXPECT_EQ(named(theme, QStringLiteral("a:ln")).size(), 3);
}

TEST(OfficeExport, PptxSlideSizeStaysInTheRangePresentationsAllow)
{
    const QByteArray jpeg = fixtures::jpeg({10, 10}, Qt::red, Qt::blue);
    struct Case {
        double width, height;
        const char *cx, *cy;
    };
    // The 10-point page becomes 914400 EMU on each side, larger than 10 × 12700. The 10000-point
    // width is held at 51206400 EMU, while the 300-point height gives 300 × 12700 = 3810000.
    const Case cases[] = {{10, 10, "914400", "914400"}, {10000, 300, "51206400", "3810000"}};
    for (const Case &c : cases) {
        const QList<Element> presentation = elementsOf(unzip(buildPptx({{jpeg, c.width, c.height}})).parts[QStringLiteral("ppt/presentation.xml")]);
        const Element size = named(presentation, QStringLiteral("p:sldSz"))[0];
        EXPECT_EQ(attr(size, "cx"), QLatin1String(c.cx)) << c.width;
        EXPECT_EQ(attr(size, "cy"), QLatin1String(c.cy)) << c.height;
    }
    // A size of zero, a negative size or NaN cannot give a slide size, so the call throws
    // invalid_argument.
    for (const double bad : {0.0, -5.0, std::nan("")})
        EXPECT_THROW(buildPptx({{jpeg, bad, 100}}), std::invalid_argument) << bad;
}

} // namespace
