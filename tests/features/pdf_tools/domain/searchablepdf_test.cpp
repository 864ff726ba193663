/*
 * Tests buildSearchablePdf, which turns a list of pages into PDF bytes through a future. Each page
 * has a picture, a size in points, and lines of text whose boxes are fractions of the page. The
 * first test checks the output with qpdf, reopens it with the engine to compare page sizes, reads
 * the words back with their boxes, and renders pages to see that the picture fills each page. The
 * other tests check how line boxes are clamped, which inputs raise std::invalid_argument, and that
 * a fixed document id gives byte-identical output.
 */
#include "features/pdf_tools/domain/searchablepdf.h"

#include "features/pdf_tools/domain/pagerendering.h"
#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "pdf/pdfwriterdocument.h"
#include "support/fixtures.h"
#include "support/testing.h"
#include "support/tools.h"

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::pdf::EngineContext;
using zuvo::pdf::EngineDocument;

namespace {

// Maps a position in points to the nearest pixel of a BGRA render, clamping to the last row and
// column so that a point on the far edge (x = 399.9 on a 400 pt page) still reads a pixel. Each
// pixel is four bytes in blue, green, red, alpha order, hence indexes 2, 1, 0.
QRgb pixel(const RenderedPage &page, double xPt, double yPt)
{
    const int px = std::min(int(xPt / page.widthPt * page.widthPx), page.widthPx - 1);
    const int py = std::min(int(yPt / page.heightPt * page.heightPx), page.heightPx - 1);
    const auto *bgra = reinterpret_cast<const uchar *>(page.pixels.constData())
                       + (qsizetype(py) * page.widthPx + px) * 4;
    return qRgb(bgra[2], bgra[1], bgra[0]);
}

// The loose thresholds leave room for JPEG blur around the pure fixture colours.
bool isRed(QRgb c) { return qRed(c) > 220 && qGreen(c) < 40 && qBlue(c) < 40; }
bool isBlue(QRgb c) { return qBlue(c) > 220 && qRed(c) < 40 && qGreen(c) < 40; }

// Scales a fractional line box to points; for example, left 0.1 on a 400 pt page gives x = 40.
QRectF lineBox(const SearchableLine &line, const SearchablePage &page)
{
    return {line.left * page.widthPt, line.top * page.heightPt, line.width * page.widthPt,
            line.height * page.heightPt};
}

// Passes only when buildSearchablePdf throws std::invalid_argument, and the text is checked only
// when a message is given. Any other exception type escapes and fails the test.
void expectFails(const QList<SearchablePage> &pages, const char *message = nullptr)
{
    try {
        buildSearchablePdf(pages).waitForFinished();
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument &e) {
        if (message) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

} // namespace

TEST(SearchablePdf, EachPageShowsItsPictureAndCarriesItsLinesInsideTheirBoxes)
{
    const QByteArray picture = fixtures::jpeg({120, 90}, Qt::red, Qt::blue);
    // The pages cover a whitespace-only line, leading and trailing spaces with a non-ASCII letter,
    // a page with no lines, and fractional page sizes with a second picture.
    const QList<SearchablePage> input = {
        {picture, 400, 300,
         {{QStringLiteral("Invoice number 42"), 0.1, 0.1, 0.5, 0.06},
          {QStringLiteral("   "), 0.1, 0.3, 0.5, 0.06}, // blank: skipped
          {QStringLiteral("  Total due: café "), 0.55, 0.8, 0.3, 0.05}}},
        {picture, 595.28, 841.89, {}},
        {fixtures::jpeg({10, 10}, Qt::blue, Qt::blue), 200.5, 100.25,
         {{QStringLiteral("last"), 0.0, 0.0, 0.2, 0.2}}},
    };
    const QByteArray pdf = buildSearchablePdf(input).result();

    QTemporaryDir dir;
    // qpdf --check must exit with 0 on the written file, and its output is printed on failure.
    const tools::Run check = tools::run(QStringLiteral("qpdf"),
                                        {QStringLiteral("--check"),
                                         tools::writeFile(dir, QStringLiteral("s.pdf"), pdf)});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();

    const EngineDocument doc = EngineDocument::openBytes(ctx(), pdf, QStringLiteral("searchable"));
    ASSERT_EQ(doc.pageCount(), 3);
    const QList<tools::PageWords> words = tools::wordsOf(pdf);
    ASSERT_EQ(words.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const SearchablePage &page = input[i];
        EXPECT_NEAR(doc.pageSize(i).width(), page.widthPt, 0.01);
        EXPECT_NEAR(doc.pageSize(i).height(), page.heightPt, 0.01);
        // Expected words are each line split on single spaces with empty parts dropped, so the
        // blank line adds none and "  Total due: café " gives three words.
        QStringList expected;
        for (const SearchableLine &line : page.lines)
            expected += line.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList found;
        for (const tools::Word &word : words[i].words) {
            found << word.text;
            // Every extracted word must belong to a line whose text contains it, and its box must
            // lie inside that line's box widened by half a point on every side.
            const auto line = std::find_if(page.lines.begin(), page.lines.end(), [&](const auto &l) {
                return l.text.split(QLatin1Char(' ')).contains(word.text);
            });
            ASSERT_NE(line, page.lines.end());
            EXPECT_TRUE(lineBox(*line, page).adjusted(-0.5, -0.5, 0.5, 0.5).contains(word.box))
                << word.text.toStdString();
        }
        EXPECT_EQ(found, expected);
    }

    // The picture fills the whole page, stretched, under invisible text.
    const RenderedPage first = renderPageBgra(ctx(), {QStringLiteral("s.pdf"), pdf}, 1, 1);
    // Page 1 is rendered at one pixel per point. pixel() converts through widthPt, so the
    // half-scale render of page 2 can be probed in points too.
    EXPECT_TRUE(isRed(pixel(first, 1, 1)));
    EXPECT_TRUE(isRed(pixel(first, 60, 40))); // under "Invoice"
    EXPECT_TRUE(isBlue(pixel(first, 399, 299)));
    EXPECT_TRUE(isBlue(pixel(first, 300, 250))); // under "Total due"
    const RenderedPage second = renderPageBgra(ctx(), {QStringLiteral("s.pdf"), pdf}, 2, 0.5);
    // Page 2 is A4 but carries the same 120 x 90 picture, so finding red and blue near opposite
    // corners shows the picture is stretched to the page.
    EXPECT_TRUE(isRed(pixel(second, 10, 830)));
    EXPECT_TRUE(isBlue(pixel(second, 585, 10)));
}

TEST(SearchablePdf, LineBoxesAreClampedToOnePointAndToThePage)
{
    struct {
        const char *why;
        SearchableLine line;
        QRectF box; // what pdftotext reports, in points
    } cases[] = {
        {"zero width: one point", {QStringLiteral("thin"), 0.5, 0.5, 0.0, 0.1}, {150, 100, 1, 20}},
        {"zero height: one point", {QStringLiteral("flat"), 0.1, 0.1, 0.5, 0.0}, {30, 20, 150, 1}},
        {"wider than the page", {QStringLiteral("wide"), 0.0, 0.2, 3.0, 0.1}, {0, 40, 300, 20}},
        {"taller than the page", {QStringLiteral("high"), 0.0, 0.0, 0.2, 9.0}, {0, 0, 60, 200}},
    };
    // Words without a doubled letter: poppler drops a letter squeezed onto
    // the same letter before it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Each case is a 300 x 200 pt page with one line. "wider than the page" asks for 3.0 × 300
        // = 900 pt and expects 300. Zero width at left 0.5 expects x = 150 with a width of 1 pt.
        const QByteArray pdf =
            buildSearchablePdf({{fixtures::jpeg({8, 8}, Qt::red, Qt::blue), 300, 200, {c.line}}}).result();
        const QList<tools::PageWords> pages = tools::wordsOf(pdf);
        // Exactly one word must come back with the line's text, and its box must match the
        // expected one within half a point.
        ASSERT_EQ(pages.value(0).words.size(), 1);
        const QRectF found = pages[0].words[0].box;
        EXPECT_EQ(pages[0].words[0].text, c.line.text);
        EXPECT_NEAR(found.left(), c.box.left(), 0.5);
        EXPECT_NEAR(found.top(), c.box.top(), 0.5);
        EXPECT_NEAR(found.width(), c.box.width(), 0.5);
        EXPECT_NEAR(found.height(), c.box.height(), 0.5);
    }
}

TEST(SearchablePdf, FailsWithArgumentErrors)
{
    const QByteArray picture = fixtures::jpeg({8, 8}, Qt::red, Qt::blue);
    const SearchableLine line{QStringLiteral("word"), 0, 0, 0.5, 0.5};
    expectFails({}, "no pages");
    // Under one point there is no room for the one-point minimum of a line box.
    expectFails({{picture, 0.5, 100, {line}}});
    expectFails({{picture, 100, 0.9, {line}}});
    // A NaN coordinate in a line box is refused.
    expectFails({{picture, 100, 100, {{QStringLiteral("x"), std::nan(""), 0, 0.5, 0.5}}}});
    // The second page's picture is a text file, so the whole list fails even though the first page
    // is valid.
    expectFails({{picture, 100, 100, {line}}, {fixtures::textFile(), 100, 100, {}}});
    // A zero page width fails even when the page has no lines.
    expectFails({{picture, 0, 100, {}}});
    // A small page without lines needs no line box.
    EXPECT_FALSE(buildSearchablePdf({{picture, 0.5, 0.5, {{QStringLiteral(" "), 0, 0, 1, 1}}}})
                     .result()
                     .isEmpty());
}

TEST(SearchablePdf, AFixedDocumentIdGivesTheSameBytes)
{
    const QList<SearchablePage> input = {{fixtures::jpeg({8, 8}, Qt::red, Qt::blue), 100, 100,
                                          {{QStringLiteral("same"), 0.1, 0.1, 0.5, 0.1}}}};
    // While this object is in scope the document id is these 32 bytes, so two builds of the same
    // input must match byte for byte.
    const pdf::ScopedFixedDocumentId fixed(QByteArray(32, '\x5A'));
    EXPECT_EQ(buildSearchablePdf(input).result(), buildSearchablePdf(input).result());
}
