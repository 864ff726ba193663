/*
 * Tests the PDF writer end to end. Documents are built page by page and saved to bytes, then
 * checked with qpdf --check. They are then reopened with the engine for page sizes, rendered to
 * BGRA pixels for colour checks, or read back as positioned words. Further cases cover one JPEG
 * shared by pages, invisible text fitted to boxes, fixed and random document ids, and a fake
 * PdfEncryption that records what the writer hands it. The rest cover rejected input, saving on a
 * worker, Helvetica widths with WinAnsi conversion, and readJpegInfo's frame header.
 */
#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "pdf/jpeginfo.h"
#include "pdf/pdffont.h"
#include "pdf/pdfwriterdocument.h"
#include "pdf/pdfwriterpage.h"
#include "support/fixtures.h"
#include "support/testing.h"
#include "support/tools.h"

#include "features/pdf_tools/domain/pagerendering.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <zlib.h>

using namespace zuvo::pdf;

namespace {

// qpdf --check passes and says nothing is wrong.
void expectQpdfAccepts(const QByteArray &pdf, const QStringList &extra = {})
{
    // Holds the file qpdf reads; the directory and file are removed when this function returns.
    QTemporaryDir dir;
    // Extra options go between --check and the file name.
    const tools::Run r = tools::run(QStringLiteral("qpdf"),
                                    QStringList{QStringLiteral("--check")} << extra
                                        << tools::writeFile(dir, QStringLiteral("out.pdf"), pdf));
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    // Both the exit status and qpdf's summary line must say the file is clean of syntax and stream
    // errors.
    EXPECT_TRUE(r.out.contains("No syntax or stream encoding errors found")) << r.out.toStdString();
}

// Maps a point to the pixel it falls in by the ratio of pixels to points. A 200-point-wide page
// rendered 400 pixels wide sends x 30 to pixel 60, so callers need not know the render scale.
QRgb pixel(const zuvo::RenderedPage &page, double xPt, double yPt)
{
    const int px = int(xPt / page.widthPt * page.widthPx);
    const int py = int(yPt / page.heightPt * page.heightPx);
    const auto *bgra = reinterpret_cast<const uchar *>(page.pixels.constData())
                       + (qsizetype(py) * page.widthPx + px) * 4;
    // Each pixel is stored as blue, green, red, alpha, so bytes 2, 1 and 0 give red, green and
    // blue; alpha is ignored.
    return qRgb(bgra[2], bgra[1], bgra[0]);
}

// Every channel may be off by up to tolerance, so a compressed red of 250, 5, 3 still matches 255,
// 0, 0 at the default of 24.
bool near(QRgb a, QRgb b, int tolerance = 24)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Records what the writer hands to its encryption object and marks the data
// so a test can see it was replaced.
class RecordingEncryption : public PdfEncryption {
public:
    // One encrypt call: the bytes the writer passed and the number of the object they belong to.
    struct Call {
        QByteArray data;
        int object;
    };
    explicit RecordingEncryption(std::vector<Call> *calls) : m_calls(calls)
    {
        // Strings in this dictionary are marked unencrypted, and the last encryption test looks
        // for them unchanged in the saved file.
        m_dictionary.set("Filter", name("Test")).set("O", PdfString::unencrypted("\x01\x02"));
    }
    // The output is a marker, the object number and the input in hex. From it the test can rebuild
    // the exact bytes and length expected in the file, and plaintext such as "secret" cannot
    // appear there.
    QByteArray encrypt(const QByteArray &data, PdfRef object) const override
    {
        m_calls->push_back({data, object.number});
        return "ENC" + QByteArray::number(object.number) + ":" + data.toHex();
    }

private:
    // Owned by the test, which must keep the vector alive as long as this object.
    std::vector<Call> *m_calls;
};

// Inflates zlib data into a 1 MiB buffer and returns empty on any zlib error, including output
// that would not fit.
QByteArray inflate(const QByteArray &data)
{
    QByteArray out(1 << 20, Qt::Uninitialized);
    uLongf size = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &size,
                   reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()))
        != Z_OK)
        return {};
    // uncompress leaves in size the number of bytes it actually wrote.
    out.truncate(qsizetype(size));
    return out;
}

} // namespace

TEST(PdfWriter, PagesOfAnySizeReopenWithTheirSizesAndPassQpdf)
{
    const std::vector<PdfPageFormat> formats = {
        {595.28, 841.89, {}},                // A4
        {842, 595, {36, 36, 36, 36}},        // landscape, with margins
        {3, 3, {}},                          // the smallest page readers accept
        {14400, 200.5, {0, 10, 0, 10}},      // a long banner
    };
    PdfWriterDocument doc;
    for (const PdfPageFormat &format : formats) {
        PdfWriterPage &page = doc.addPage(format);
        page.fillRect(page.contentRect(), Qt::yellow);
        page.strokeRect(page.contentRect(), 0.5, Qt::black);
        page.drawLine({0, 0}, {page.width(), page.height()}, 1, Qt::red);
        // Parentheses and a backslash have to come out as valid PDF string syntax, or the qpdf
        // check below fails.
        page.drawText(QStringLiteral("Hello (world) \\ 100%"), {1, 2}, PdfFont::helveticaBold, 1);
    }
    EXPECT_EQ(doc.pageCount(), 4);
    // Margins 10, 20, 30, 40 on a 100 by 200 page give a rect at 10, 20 sized 100-10-30 = 60 by
    // 200-20-40 = 140, so margins are left, top, right, bottom.
    EXPECT_EQ(doc.addPage({100, 200, {10, 20, 30, 40}}).contentRect(), QRectF(10, 20, 60, 140));

    const QByteArray pdf = doc.save();
    expectQpdfAccepts(pdf);
    // The fifth page, added by the check above with nothing drawn, counts toward the total but is
    // not size-checked.
    const EngineDocument reopened = EngineDocument::openBytes(ctx(), pdf, QStringLiteral("writer"));
    ASSERT_EQ(reopened.pageCount(), 5);
    for (size_t i = 0; i < formats.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(reopened.pageSize(int(i)).width(), formats[i].width, 0.01);
        EXPECT_NEAR(reopened.pageSize(int(i)).height(), formats[i].height, 0.01);
    }
}

TEST(PdfWriter, JpegsAreEmbeddedUnchangedAndStretchedToTheirBox)
{
    struct {
        const char *why;
        QByteArray jpeg;
        QRgb left, right;
    } cases[] = {
        {"colour", fixtures::jpeg({40, 20}, Qt::red, Qt::blue), qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {"grey", fixtures::jpeg({30, 30}, Qt::black, Qt::white, true), qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {"progressive", fixtures::jpeg({64, 8}, Qt::green, Qt::black, false, true), qRgb(0, 255, 0), qRgb(0, 0, 0)},
        {"CMYK, inverted", fixtures::cmykJpeg({40, 20}, Qt::red, Qt::blue), qRgb(255, 0, 0), qRgb(0, 0, 255)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        PdfWriterDocument doc;
        // Added once to the document; the returned handle can be drawn on any of its pages and any
        // number of times.
        const PdfImage image = doc.addJpeg(c.jpeg);
        // One image, two pages: placed twice on the second.
        doc.addPage({200, 300, {}}).drawImage(image, QRectF(20, 50, 160, 100));
        PdfWriterPage &second = doc.addPage({100, 100, {}});
        second.drawImage(image, QRectF(0, 0, 100, 50));
        second.drawImage(image, QRectF(0, 50, 100, 50));
        const QByteArray pdf = doc.save();
        expectQpdfAccepts(pdf);
        // The exact JPEG bytes occur once in the file, though the image is drawn three times.
        EXPECT_EQ(pdf.count(c.jpeg), 1) << "the JPEG is written once, byte for byte";

        // Page 1 of the saved bytes; pixel() works in points, so the render scale does not change
        // where it samples.
        const auto page = zuvo::renderPageBgra(ctx(), source(pdf), 1, 2);
        // The box spans x 20 to 180 and y 50 to 150: x 30 lies in its left half and 170 in its
        // right, while x 10 and y 160 fall on the white page outside.
        EXPECT_TRUE(near(pixel(page, 30, 100), c.left));   // inside the box, left half
        EXPECT_TRUE(near(pixel(page, 170, 140), c.right)); // right half
        EXPECT_TRUE(near(pixel(page, 10, 100), qRgb(255, 255, 255)));  // left of the box
        EXPECT_TRUE(near(pixel(page, 100, 160), qRgb(255, 255, 255))); // below it
        const auto twice = zuvo::renderPageBgra(ctx(), source(pdf), 2, 2);
        // On the 100 by 100 page the copies fill the top and bottom halves; (5, 90) lies in the
        // lower copy's left side and (95, 10) in the upper copy's right.
        EXPECT_TRUE(near(pixel(twice, 5, 90), c.left));
        EXPECT_TRUE(near(pixel(twice, 95, 10), c.right));
    }
}

TEST(PdfWriter, InvisibleTextIsFoundInsideItsBoxAndNotPainted)
{
    struct Line {
        QString text;
        QRectF box;
        PdfFont font;
    };
    const QList<Line> lines = {
        {QStringLiteral("Stretched wide"), {20, 30, 500, 20}, PdfFont::helvetica},
        {QStringLiteral("squeezed into a narrow box"), {20, 100, 60, 8}, PdfFont::helvetica},
        // Not squeezed much: poppler drops a letter that lands within a tenth
        // of the font size of the same letter (its fake-bold filter).
        {QStringLiteral("Bold tall"), {150, 200, 300, 80}, PdfFont::helveticaBold},
        {QStringLiteral("naïve café"), {20, 400, 200, 15}, PdfFont::helveticaOblique},
    };
    PdfWriterDocument doc;
    PdfWriterPage &page = doc.addPage({595, 842, {}});
    // Each line is drawn to fill its box, wide or narrow, in its font.
    for (const Line &line : lines)
        page.drawInvisibleText(line.text, line.box, line.font);
    const QByteArray pdf = doc.save();
    expectQpdfAccepts(pdf);

    const QList<tools::PageWords> pages = tools::wordsOf(pdf);
    ASSERT_EQ(pages.size(), 1);
    QStringList found;
    // Every word read back must come from one of the lines, matched as a whole word after
    // splitting on spaces.
    for (const tools::Word &word : pages[0].words) {
        found << word.text;
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const Line &l) {
            return l.text.split(QLatin1Char(' ')).contains(word.text);
        });
        ASSERT_NE(line, lines.end()) << word.text.toStdString();
        SCOPED_TRACE(word.text.toStdString());
        const QRectF box = line->box;
        // Inside the line's box (a hair of rounding), and as tall as it.
        EXPECT_TRUE(box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(word.box));
        EXPECT_NEAR(word.box.height(), box.height(), 0.5);
    }
    EXPECT_EQ(found.join(QLatin1Char(' ')),
              QStringLiteral("Stretched wide squeezed into a narrow box Bold tall naïve café"));
    // The last word of a line ends at the box's right edge: the run fills it.
    const tools::Word &wide = pages[0].words[1];
    EXPECT_NEAR(wide.box.right(), 520, 0.5);

    const auto rendered = zuvo::renderPageBgra(ctx(), source(pdf), 1, 1);
    // Every byte 255 means a white, opaque page: none of the text reached the pixels.
    EXPECT_EQ(rendered.pixels, QByteArray(rendered.pixels.size(), char(255))) << "nothing painted";
}

TEST(PdfWriter, AFixedIdGivesTheSameBytesAndARandomOneDiffers)
{
    const QByteArray jpeg = fixtures::jpeg({16, 16}, Qt::red, Qt::blue);
    // Builds the same one-page document each time and returns its id together with its saved
    // bytes.
    auto build = [&] {
        PdfWriterDocument doc;
        PdfWriterPage &page = doc.addPage({300, 200, {}});
        page.drawImage(doc.addJpeg(jpeg), QRectF(0, 0, 300, 200));
        page.drawInvisibleText(QStringLiteral("same"), QRectF(10, 10, 50, 10));
        return std::pair(doc.documentId(), doc.save());
    };
    const QByteArray id = QByteArray::fromHex(
        "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    std::pair<QByteArray, QByteArray> first, second;
    {
        // While this object lives, new documents take id; once the block ends, ids are random
        // again, as the second half checks.
        const ScopedFixedDocumentId fixed(id);
        first = build();
        second = build();
    }
    EXPECT_EQ(first.first, id);
    // Two builds under one fixed id give identical bytes, so nothing else in the output varies
    // between runs.
    EXPECT_EQ(first.second, second.second);
    // The trailer's ID array holds the id twice, written as hex.
    EXPECT_TRUE(first.second.contains("/ID [<" + id.toHex() + "> <" + id.toHex() + ">]"));

    const auto a = build();
    const auto b = build();
    // A random id is 32 bytes, the same length as the fixed one.
    EXPECT_EQ(a.first.size(), 32);
    EXPECT_NE(a.first, b.first);
    EXPECT_NE(a.first, id);
    EXPECT_TRUE(a.second.contains("/ID [<" + a.first.toHex() + "> <" + a.first.toHex() + ">]"));
}

TEST(PdfWriter, EncryptionSeesEveryStreamAfterItsFilterAndKeepsItsOwnStrings)
{
    const QByteArray jpeg = fixtures::jpeg({8, 8}, Qt::red, Qt::blue);
    std::vector<RecordingEncryption::Call> calls;
    PdfWriterDocument doc;
    doc.setEncryption(std::make_unique<RecordingEncryption>(&calls));
    // A document takes one encryption object; a second throws.
    EXPECT_THROW(doc.setEncryption(std::make_unique<RecordingEncryption>(&calls)), std::logic_error);
    PdfWriterPage &page = doc.addPage({100, 100, {}});
    page.drawImage(doc.addJpeg(jpeg), QRectF(0, 0, 100, 100));
    page.drawInvisibleText(QStringLiteral("secret"), QRectF(0, 0, 50, 10));
    const QByteArray pdf = doc.save();

    // Two streams: the image as it is, the content after Flate.
    ASSERT_EQ(calls.size(), 2u);
    // The order of the two calls is not fixed, so the test finds which one received the JPEG.
    const bool imageFirst = calls[0].data == jpeg;
    EXPECT_EQ(calls[imageFirst ? 0 : 1].data, jpeg);
    // The other call carries the page content after compression; inflating it must reveal the text
    // operator.
    EXPECT_TRUE(inflate(calls[imageFirst ? 1 : 0].data).contains("(secret) Tj"));
    for (const auto &call : calls) {
        const QByteArray written = "ENC" + QByteArray::number(call.object) + ":" + call.data.toHex();
        // Finds the object by its "N 0 obj" header and cuts it off at the next endobj.
        const qsizetype at = pdf.indexOf(QByteArray::number(call.object) + " 0 obj\n");
        ASSERT_GE(at, 0);
        const QByteArray object = pdf.mid(at, pdf.indexOf("endobj", at) - at);
        // /Length has to count the encrypted bytes, not the original stream.
        EXPECT_TRUE(object.contains("/Length " + QByteArray::number(written.size()) + " >>"));
        EXPECT_TRUE(object.contains("stream\n" + written + "\nendstream"));
    }
    EXPECT_FALSE(pdf.contains("secret")) << "no stream went out in the clear";

    // The dictionary is an ordinary object, its strings as given, named by the trailer.
    const QRegularExpression encrypt(QStringLiteral(R"(/Encrypt (\d+) 0 R)"));
    // Searches only from the last "trailer", so the match is the trailer's /Encrypt entry and not
    // text elsewhere.
    const auto match = encrypt.match(QString::fromLatin1(pdf.mid(pdf.lastIndexOf("trailer"))));
    ASSERT_TRUE(match.hasMatch());
    // The encryption dictionary is written as an ordinary object, its strings exactly as the
    // encryption object gave them.
    EXPECT_TRUE(pdf.contains(match.captured(1).toLatin1() + " 0 obj\n<< /Filter /Test /O <0102> >>"));
}

TEST(PdfWriter, RejectsWhatItCannotWrite)
{
    const QByteArray jpeg = fixtures::jpeg({8, 8}, Qt::red, Qt::blue);
    PdfWriterDocument doc;
    // Saving with no page throws a logic_error.
    EXPECT_THROW(doc.save(), std::logic_error) << "a document needs a page";
    // Zero, negative, NaN and infinite sizes throw, as do margins that use up the width (60 + 60 >
    // 100) and a negative margin.
    for (const PdfPageFormat &bad : std::initializer_list<PdfPageFormat>{
             {0, 100, {}}, {100, -1, {}}, {std::nan(""), 100, {}}, {100, INFINITY, {}},
             {100, 100, {60, 0, 60, 0}}, {100, 100, {0, -1, 0, 0}}}) {
        EXPECT_THROW(doc.addPage(bad), std::invalid_argument) << bad.width << "x" << bad.height;
    }
    // Empty bytes, a start marker alone, a text file, a cut JPEG, and start and end markers with
    // nothing between are all rejected.
    for (const QByteArray &notJpeg :
         {QByteArray(), QByteArray("\xFF\xD8"), fixtures::textFile(), jpeg.left(20),
          jpeg.left(2) + QByteArray("\xFF\xD9")}) {
        EXPECT_THROW(doc.addJpeg(notJpeg), std::invalid_argument) << notJpeg.toHex().toStdString();
    }

    PdfWriterDocument other;
    // This image belongs to another document, so drawing it on this document's page must throw.
    const PdfImage foreign = other.addJpeg(jpeg);
    PdfWriterPage &page = doc.addPage({100, 100, {}});
    EXPECT_THROW(page.drawImage(foreign, QRectF(0, 0, 1, 1)), std::invalid_argument);
    EXPECT_THROW(page.drawInvisibleText(QStringLiteral("x"), QRectF(0, std::nan(""), 1, 1)),
                 std::invalid_argument);
    std::vector<RecordingEncryption::Call> calls;
    EXPECT_THROW(doc.setEncryption(std::make_unique<RecordingEncryption>(&calls)), std::logic_error)
        << "too late once a page exists";
    // After every rejected call the document still saves and passes qpdf, so the failures left
    // nothing half-written.
    expectQpdfAccepts(doc.save());
}

TEST(PdfWriter, SavesOnABackgroundWorker)
{
    PdfWriterDocument doc;
    doc.addPage({100, 100, {}}).drawText(QStringLiteral("later"), {10, 50}, PdfFont::helvetica, 12);
    const QByteArray id = doc.documentId();
    // The document is moved into the background save, and the future's result is the PDF bytes.
    const QByteArray pdf = PdfWriterDocument::saveInBackground(std::move(doc)).result();
    // The document id shows up in the saved bytes as hex.
    EXPECT_TRUE(pdf.contains(id.toHex()));
    // value(0) returns an empty default when nothing is found, so a missing page or word fails the
    // comparison instead of crashing.
    EXPECT_EQ(tools::wordsOf(pdf).value(0).words.value(0).text, QStringLiteral("later"));
}

// Widths are thousandths of the font size. Hello in regular sums to 2278, times 10 / 1000 gives
// 22.78, and oblique measures the same. Bold sums to 2445, giving 24.45.
TEST(PdfFont, WidthsFollowAdobesMetricsAndTextIsWinAnsi)
{
    // H e l l o: 722 556 222 222 556 regular, 722 556 278 278 611 bold.
    EXPECT_DOUBLE_EQ(textWidth(PdfFont::helvetica, QStringLiteral("Hello"), 10), 22.78);
    EXPECT_DOUBLE_EQ(textWidth(PdfFont::helveticaOblique, QStringLiteral("Hello"), 10), 22.78);
    EXPECT_DOUBLE_EQ(textWidth(PdfFont::helveticaBold, QStringLiteral("Hello"), 10), 24.45);
    // At size 1: é 0.556, space 0.278, ü 0.556.
    EXPECT_DOUBLE_EQ(textWidth(PdfFont::helvetica, QStringLiteral("é ü"), 1), 0.556 + 0.278 + 0.556);
    EXPECT_DOUBLE_EQ(textWidth(PdfFont::helvetica, QString(), 12), 0);
    // A character that becomes '?' is measured as '?'; WinAnsi's own high
    // codes by their glyphs: ’ 222, — 1000, œ 944.
    EXPECT_DOUBLE_EQ(textWidth(PdfFont::helvetica, QStringLiteral("Ω"), 1), 0.556);
    EXPECT_DOUBLE_EQ(textWidth(PdfFont::helvetica, QStringLiteral("’—œ"), 1), 0.222 + 1.0 + 0.944);

    struct {
        QString text;
        QByteArray winAnsi;
    } cases[] = {
        {QStringLiteral("plain ASCII ~"), "plain ASCII ~"},
        {QStringLiteral("café ÿ ¡"), "caf\xE9 \xFF \xA1"},
        {QStringLiteral("don’t “quoted” ‘x’ – — … €"), "don\x92t \x93quoted\x94 \x91x\x92 \x96 \x97 \x85 \x80"},
        {QStringLiteral("‚„†‡ˆ‰Š‹ŒŽ•˜™š›œžŸƒ"),
         "\x82\x84\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x95\x98\x99\x9A\x9B\x9C\x9E\x9F\x83"}, // WinAnsi's 0x80..0x9F
        {QStringLiteral("Ω ‐ ≠ ″"), "? ? ? ?"},                 // outside WinAnsi
        {QStringLiteral("tab\tnew\nline\u0085"), "tab?new?line?"}, // controls
        {QString::fromUtf8("a😀b"), "a?b"},                        // one '?' per code point
        {QStringLiteral("пароль"), "??????"},
    };
    // Each text must convert to exactly the given bytes.
    for (const auto &c : cases)
        EXPECT_EQ(toWinAnsi(c.text), c.winAnsi) << c.text.toStdString();
}

// Also expects bitsPerComponent to be 8 for every sample, and adobeInverted to be set only for the
// four-component one.
TEST(JpegInfo, ReadsTheFrameHeader)
{
    struct {
        const char *why;
        QByteArray jpeg;
        int width, height, components;
    } cases[] = {
        {"baseline colour", fixtures::jpeg({37, 11}, Qt::red, Qt::blue), 37, 11, 3},
        {"grey", fixtures::jpeg({5, 300}, Qt::black, Qt::white, true), 5, 300, 1},
        {"progressive", fixtures::jpeg({640, 480}, Qt::red, Qt::blue, false, true), 640, 480, 3},
        {"CMYK", fixtures::cmykJpeg({40, 20}, Qt::red, Qt::blue), 40, 20, 4},
        {"fill bytes before a marker", fixtures::jpeg({9, 9}, Qt::red, Qt::blue).insert(2, "\xFF\xFF"), 9, 9, 3},
    };
    // The last case inserts extra fill bytes after the start marker, which the reader must skip
    // before reaching the frame header.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const JpegInfo info = readJpegInfo(c.jpeg);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.components, c.components);
        EXPECT_EQ(info.bitsPerComponent, 8);
        EXPECT_EQ(info.adobeInverted, c.components == 4);
    }
}
