#include "features/editor/domain/overlaypainting.h"
#include "features/editor/domain/textreplacement.h"
#include "features/editor/helveticapages.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "features/pdf_tools/domain/pagetext.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::test::HelveticaLine;
using zuvo::test::helveticaPages;

namespace {

// A raster of one colour; `paint` then draws on it (pixel coordinates).
RenderedPage raster(int w, int h, QRgb fill, const std::function<void(QImage &)> &paint = {})
{
    QImage image(w, h, QImage::Format_ARGB32); // BGRA bytes on this machine
    image.fill(fill);
    if (paint)
        paint(image);
    RenderedPage page;
    page.widthPx = w;
    page.heightPx = h;
    page.pixels = QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    return page;
}

const QSizeF kA4(595, 842);

TextRect rect(double left, double top, double right, double bottom) { return TextRect{bottom, left, right, top}; }

QImage imageOf(RenderedPage &page)
{
    return QImage(reinterpret_cast<uchar *>(page.pixels.data()), page.widthPx, page.heightPx, page.widthPx * 4,
                  QImage::Format_ARGB32);
}

double luma(QRgb c) { return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c); }

} // namespace

TEST(TextReplacement, SamplingTakesTheDarkestPixelAndTheCommonestRingBucket)
{
    // Black text on white paper: bucket 31 of each channel, centre 31 x 8 + 4.
    RenderedPage page = raster(100, 50, 0xFFFFFFFF, [](QImage &i) { i.setPixel(40, 20, 0xFF000000); });
    SampledColors c = _sampleColors(&page, QRectF(QPointF(0.3, 0.3), QPointF(0.6, 0.6)));
    EXPECT_EQ(c.text, 0xFF000000u);
    EXPECT_EQ(c.paper, qRgb(252, 252, 252));

    // The darkest pixel inside the box wins; the paper's bucket is the most
    // common one of the ring, as its centre.
    page = raster(100, 50, qRgb(200, 100, 50), [](QImage &i) {
        i.setPixel(50, 20, qRgb(30, 30, 30));
        i.setPixel(35, 21, qRgb(30, 30, 31)); // lighter by a hair
        i.setPixel(20, 10, qRgb(0, 0, 0));    // outside the box
    });
    c = _sampleColors(&page, QRectF(QPointF(0.3, 0.3), QPointF(0.6, 0.6)));
    EXPECT_EQ(c.text, qRgb(30, 30, 30));
    EXPECT_EQ(c.paper, qRgb(25 * 8 + 4, 12 * 8 + 4, 6 * 8 + 4));

    // No raster: the defaults.
    c = _sampleColors(nullptr, QRectF(0.1, 0.1, 0.2, 0.2));
    EXPECT_EQ(c.text, kDefaultTextColor);
    EXPECT_EQ(c.paper, kDefaultPaperColor);
    RenderedPage empty;
    EXPECT_EQ(_sampleColors(&empty, QRectF(0.1, 0.1, 0.2, 0.2)).paper, kDefaultPaperColor);

    // A ring half outside the raster counts the pixels inside: a box at the
    // top-left corner sees only the ring's bottom row and right column, grey.
    page = raster(40, 40, qRgb(90, 90, 90), [](QImage &i) {
        for (int x = 0; x < 40; ++x)
            for (int y = 0; y < 40; ++y)
                if (x <= 5 && y <= 5)
                    i.setPixel(x, y, qRgb(10, 200, 10));
    });
    c = _sampleColors(&page, QRectF(QPointF(-0.2, -0.2), QPointF(0.125, 0.125)));
    EXPECT_EQ(c.paper, qRgb(11 * 8 + 4, 11 * 8 + 4, 11 * 8 + 4));
    EXPECT_EQ(c.text, qRgb(10, 200, 10)) << "the box is clamped to the raster";

    // A ring wholly outside a one-pixel raster: white paper.
    page = raster(1, 1, qRgb(200, 0, 0));
    c = _sampleColors(&page, QRectF(0, 0, 1, 1));
    EXPECT_EQ(c.text, qRgb(200, 0, 0));
    EXPECT_EQ(c.paper, kDefaultPaperColor);
}

TEST(TextReplacement, TheReplacementTakesTheBlocksSizePlaceAndColours)
{
    // The block is exactly as tall as its font size.
    const std::pair<double, double> sizes[] = {{0.0236, 0.0236}, {0.2, 0.12}, {0.001, 0.006}, {0.05, 0.05}};
    for (const auto &[height, expected] : sizes)
        EXPECT_NEAR(replacementFontSize(height), expected, 1e-12) << height;

    const SampledColors colors{0xFF102030, 0xFFF0F0E0};
    const TextBlock line{"  Quarterly report \n", {rect(0.1, 0.2, 0.5, 0.2236)}};
    const Replacement one = makeReplacement(line, colors, 7, {line}, kA4);
    EXPECT_EQ(one.text.kind, OverlayKind::text);
    EXPECT_EQ(one.text.text, "Quarterly report");
    EXPECT_NEAR(one.text.fontSize, 0.0236, 1e-12);
    EXPECT_DOUBLE_EQ(one.text.rect.left(), 0.1);
    EXPECT_LT(one.text.rect.top(), 0.2) << "raised: the first baseline on the printed one";
    EXPECT_GT(one.text.rect.top(), 0.2 - 0.15 * 0.0236);
    EXPECT_TRUE(one.text.rect.size().isNull());
    EXPECT_EQ(one.text.color, 0xFF102030u);
    EXPECT_EQ(one.text.boxWidth, 0) << "one line does not wrap";
    EXPECT_DOUBLE_EQ(one.text.lineHeight, 1.15);
    EXPECT_FALSE(one.text.bold);
    EXPECT_FALSE(one.text.fontFamily.has_value());
    EXPECT_EQ(one.text.groupId, 7);
    ASSERT_EQ(one.covers.size(), 1);
    const PageOverlay &cover = one.covers.first();
    EXPECT_EQ(cover.kind, OverlayKind::rect);
    EXPECT_TRUE(cover.filled);
    EXPECT_EQ(cover.color, 0xFFF0F0E0u);
    EXPECT_DOUBLE_EQ(cover.strokeWidth, 0.001);
    EXPECT_EQ(cover.groupId, 7);

    // Three lines, tops 0.10, 0.13, 0.16, each 0.02 high: pitch 0.03 over a
    // font size of 0.02 is a line height of 1.5; it wraps at its width + 0.004.
    const TextBlock paragraph{"The first line goes on and ends here",
                              {rect(0.1, 0.10, 0.5, 0.12), rect(0.1, 0.13, 0.48, 0.15), rect(0.1, 0.16, 0.3, 0.18)}};
    const Replacement three = makeReplacement(paragraph, colors, 8, {}, kA4);
    EXPECT_NEAR(three.text.fontSize, 0.02, 1e-12);
    EXPECT_NEAR(three.text.lineHeight, 1.5, 1e-9);
    EXPECT_NEAR(three.text.boxWidth, 0.404, 1e-12);
    EXPECT_EQ(three.covers.size(), 3);
}

// A turned block is shaped as it reads and turned back: the same sizes in
// points, the same line pitch and wrap width along its lines, the anchor at
// the corner where its first line starts, the covers over its own lines.
TEST(TextReplacement, ATurnedBlockIsShapedAsItReadsAndTurnedBack)
{
    const SampledColors colors{0xFF102030, 0xFFF0F0E0};
    const TextBlock paragraph{"The first line goes on and ends here",
                              {rect(0.1, 0.10, 0.5, 0.12), rect(0.1, 0.13, 0.48, 0.15), rect(0.1, 0.16, 0.3, 0.18)}};
    const Replacement upright = makeReplacement(paragraph, colors, 1, {}, kA4);
    for (int turn = 0; turn < 4; ++turn) {
        SCOPED_TRACE(turn);
        const QSizeF page = turn % 2 ? kA4.transposed() : kA4;
        TextBlock shown{paragraph.text, {}, turn};
        for (const TextRect &r : paragraph.rects)
            shown.rects << displayedRect(r, turn);
        const Replacement turned = makeReplacement(shown, colors, 1, {}, page);
        EXPECT_EQ(turned.text.turn, turn);
        EXPECT_NEAR(turned.text.fontSize * page.height(), upright.text.fontSize * kA4.height(), 1e-9);
        EXPECT_NEAR(turned.text.boxWidth * page.width(), upright.text.boxWidth * kA4.width(), 1e-9);
        EXPECT_NEAR(turned.text.lineHeight, upright.text.lineHeight, 1e-9);
        const QPointF anchor = uprightPoint(turned.text.rect.topLeft(), turn);
        EXPECT_NEAR(anchor.x(), upright.text.rect.left(), 1e-12);
        EXPECT_NEAR(anchor.y(), upright.text.rect.top(), 1e-12);
        ASSERT_EQ(turned.covers.size(), upright.covers.size());
        for (qsizetype i = 0; i < turned.covers.size(); ++i) {
            const QRectF c = turned.covers[i].rect;
            const TextRect back = uprightRect({c.bottom(), c.left(), c.right(), c.top()}, turn);
            EXPECT_NEAR(back.left, upright.covers[i].rect.left(), 1e-12);
            EXPECT_NEAR(back.top, upright.covers[i].rect.top(), 1e-12);
            EXPECT_NEAR(back.right, upright.covers[i].rect.right(), 1e-12);
            EXPECT_NEAR(back.bottom, upright.covers[i].rect.bottom(), 1e-12);
        }
    }
}

TEST(TextReplacement, CoversRiseForAccentsButStopAtTheLineAbove)
{
    // A line 0.02 high at top 0.5: grown by 0.0015, raised by up to 0.004.
    const TextBlock line{"x", {rect(0.2, 0.5, 0.6, 0.52)}};
    const struct {
        const char *why;
        QList<TextBlock> lines;
        double top;
    } cases[] = {
        {"nothing above: the full rise", {line}, 0.5 - 0.0015 - 0.004},
        {"a line far above", {TextBlock{"a", {rect(0.2, 0.40, 0.6, 0.42)}}, line}, 0.5 - 0.0015 - 0.004},
        {"a line close above: up to just below it", {TextBlock{"a", {rect(0.1, 0.474, 0.3, 0.496)}}, line}, 0.4965},
        {"a line overlapping the plain growth: no rise", {TextBlock{"a", {rect(0.1, 0.478, 0.3, 0.4995)}}, line},
         0.5 - 0.0015},
        {"a line above in other columns", {TextBlock{"a", {rect(0.7, 0.474, 0.9, 0.496)}}, line},
         0.5 - 0.0015 - 0.004},
    };
    // The same page shown turned gives the same covers turned with it: they
    // rise towards the tops of the glyphs and stop below the line before.
    const auto turned = [](const TextBlock &block, int turn) {
        TextBlock shown{block.text, {}, turn};
        for (const TextRect &r : block.rects)
            shown.rects << displayedRect(r, turn);
        return shown;
    };
    for (int turn = 0; turn < 4; ++turn) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.why << ", turned " << turn);
            QList<TextBlock> lines;
            for (const TextBlock &l : c.lines)
                lines << turned(l, turn);
            const QList<QRectF> covers = coverRects(turned(line, turn), lines);
            ASSERT_EQ(covers.size(), 1);
            const TextRect cover = uprightRect({covers[0].bottom(), covers[0].left(), covers[0].right(), covers[0].top()},
                                               turn);
            EXPECT_NEAR(cover.top, c.top, 1e-12);
            EXPECT_NEAR(cover.bottom, 0.5215, 1e-12);
            EXPECT_NEAR(cover.left, 0.1985, 1e-12);
            EXPECT_NEAR(cover.right, 0.6015, 1e-12);
        }
    }
}

// The accents of capitals stand above a font-size-tall box; descenders of
// the line above reach down towards it. Covering the accented line must hide
// all of it and leave the ink of the line above (an edge pixel may lighten a
// little).
TEST(TextReplacement, CoveringAnAccentedLineHidesItAndSparesTheLineAbove)
{
    // (font size, leading in font sizes). At a leading of 1.15 the accents'
    // tips come within a pixel row of the descenders above: one can only
    // keep the other.
    const std::pair<double, double> cases[] = {{12, 1.2}, {24, 1.2}, {48, 1.2}, {24, 1.3}};
    for (const auto &[size, leading] : cases) {
        const double below = 600, above = 600 + leading * size;
        const HelveticaLine upper{72, above, size, "gjpqy gjpqy"};
        const HelveticaLine accented{72, below, size, "\xC9\xC1\xD1 gjpqy"};
        const QByteArray pdf = helveticaPages({{upper, accented}, {accented}, {upper}});
        const PdfSource source{"accents.pdf", pdf};

        const PageTextBlocks blocks = readTextBlocks(source, 1).result();
        ASSERT_EQ(blocks.lines.size(), 2) << size;
        const TextBlock &line = blocks.lines[1];
        ASSERT_EQ(line.text, QString::fromUtf8("ÉÁÑ gjpqy")) << size;

        RenderedPage both = renderPageBgra(source, 1, 1.5).result();
        const RenderedPage both0 = both; // before covering
        const RenderedPage alone = renderPageBgra(source, 2, 1.5).result();
        const RenderedPage upperAlone = renderPageBgra(source, 3, 1.5).result();
        const SampledColors colors = _sampleColors(&both, blockBox(line));
        EXPECT_EQ(colors.text, 0xFF000000u) << size;
        EXPECT_EQ(colors.paper, qRgb(252, 252, 252)) << size;

        const Replacement replacement = makeReplacement(line, colors, 1, blocks.lines, kA4);
        QImage covered = imageOf(both);
        {
            QPainter p(&covered);
            paintOverlays(p, QSizeF(both.widthPx, both.heightPx), replacement.covers);
        }
        int shown = 0, lost = 0, inked = 0;
        auto pixel = [](const RenderedPage &r, int x, int y) {
            const auto *b = reinterpret_cast<const uchar *>(r.pixels.constData()) + (qsizetype(y) * r.widthPx + x) * 4;
            return qRgb(b[2], b[1], b[0]);
        };
        for (int y = 0; y < both.heightPx; ++y)
            for (int x = 0; x < both.widthPx; ++x) {
                const double now = luma(covered.pixel(x, y));
                if (luma(pixel(alone, x, y)) < 128) {
                    ++inked;
                    shown += now < 128;
                }
                if (luma(pixel(upperAlone, x, y)) < 128)
                    lost += now - luma(pixel(both0, x, y)) > 64;
            }
        EXPECT_GT(inked, 0) << size;

        EXPECT_EQ(shown, 0) << "dark pixels of the covered line still show at " << size << " pt, leading " << leading;
        EXPECT_EQ(lost, 0) << "dark pixels of the line above were covered at " << size << " pt, leading " << leading;
    }
}

TEST(TextReplacement, SizesReadInPoints)
{
    const std::pair<double, const char *> labels[] = {
        {4, "4.0 pt"}, {9.54, "9.5 pt"}, {10, "10 pt"}, {12.4, "12 pt"}, {97, "97 pt"}};
    for (const auto &[points, label] : labels)
        EXPECT_EQ(pointSizeLabel(points), label) << points;
    EXPECT_NEAR(fontSizeForPoints(97, 842), 97.0 / 842, 1e-12);
    EXPECT_DOUBLE_EQ(fontSizeForPoints(500, 842), 0.2);
    EXPECT_DOUBLE_EQ(fontSizeForPoints(1, 842), 0.004);
}
