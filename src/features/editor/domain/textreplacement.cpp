#include "textreplacement.h"

#include "features/pdf_tools/domain/pagerendering.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zuvo {
namespace {

constexpr double kCoverGrow = 0.0015;
constexpr double kCoverRise = 0.2;  // of the rectangle's height
// Kept clear below the line above: an edge drawn within its last pixel row
// would lighten the tips of its descenders there.
constexpr double kCoverClearance = 0.0005;
constexpr double kTapGrow = 0.004;
constexpr double kWrapSlack = 0.004;

// The share of a line box above the baseline in the replacement's font: the
// painter centres the glyphs in each line box that way.
double ascentShare()
{
    QFont font;
    font.setFamilies({QStringLiteral("Roboto")});
    font.setPixelSize(100);
    font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(font);
    const double glyphs = metrics.ascent() + metrics.descent();
    return glyphs > 0 ? metrics.ascent() / glyphs : 0.8;
}

double luma(QRgb c) { return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c); }

} // namespace

SampledColors _sampleColors(const RenderedPage *raster, const QRectF &box)
{
    SampledColors result;
    if (!raster || raster->widthPx <= 0 || raster->heightPx <= 0
        || raster->pixels.size() < qsizetype(raster->widthPx) * raster->heightPx * 4)
        return result;
    const int w = raster->widthPx;
    const int h = raster->heightPx;
    // BGRA bytes read as one 32-bit value on a little-endian machine are
    // 0xAARRGGBB, what QRgb holds; read the bytes to stay endian-free.
    const auto *bytes = reinterpret_cast<const uchar *>(raster->pixels.constData());
    auto pixel = [&](int x, int y) {
        const uchar *p = bytes + (qsizetype(y) * w + x) * 4;
        return qRgb(p[2], p[1], p[0]);
    };
    const int x0 = std::clamp(int(std::lround(box.left() * w)), 0, w - 1);
    const int x1 = std::clamp(int(std::lround(box.right() * w)), 0, w - 1);
    const int y0 = std::clamp(int(std::lround(box.top() * h)), 0, h - 1);
    const int y1 = std::clamp(int(std::lround(box.bottom() * h)), 0, h - 1);

    double darkest = 1e9;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const QRgb c = pixel(x, y);
            if (const double l = luma(c); l < darkest) {
                darkest = l;
                result.text = c | 0xFF000000;
            }
        }

    QHash<int, int> counts;
    std::vector<int> firstMet; // bucket keys in the order they were first met
    auto count = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        const QRgb c = pixel(x, y);
        const int key = (qRed(c) / 8) * 65536 + (qGreen(c) / 8) * 256 + qBlue(c) / 8;
        if (++counts[key] == 1)
            firstMet.push_back(key);
    };
    for (int x = x0 - 2; x <= x1 + 2; ++x) {
        count(x, y0 - 2);
        count(x, y1 + 2);
    }
    for (int y = y0 - 2; y <= y1 + 2; ++y) {
        count(x0 - 2, y);
        count(x1 + 2, y);
    }
    if (firstMet.empty()) {
        result.paper = kDefaultPaperColor;
        return result;
    }
    int best = firstMet.front();
    for (int key : firstMet)
        if (counts.value(key) > counts.value(best))
            best = key;
    result.paper = qRgb(((best >> 16) & 0xFF) * 8 + 4, ((best >> 8) & 0xFF) * 8 + 4, (best & 0xFF) * 8 + 4);
    return result;
}

QRectF rectOf(const TextRect &r) { return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)); }

QRectF blockBox(const TextBlock &b) { return QRectF(QPointF(b.left(), b.top()), QPointF(b.right(), b.bottom())); }

bool blockHolds(const TextBlock &b, QPointF at)
{
    return b.left() - kTapGrow <= at.x() && at.x() < b.right() + kTapGrow && b.top() - kTapGrow <= at.y()
           && at.y() < b.bottom() + kTapGrow;
}

double replacementFontSize(double blockLineHeight)
{
    return std::clamp(blockLineHeight / kBlockHeightPerFontSize, 0.006, 0.12);
}

namespace {

// The page's lines as seen on the page turned back by `turn`.
QList<TextBlock> turnedBack(const QList<TextBlock> &lines, int turn)
{
    QList<TextBlock> upright;
    for (const TextBlock &line : lines)
        upright << TextBlock{line.text, line.rects, turn}.upright();
    return upright;
}

// coverRects of an upright block among upright lines, upright.
QList<TextRect> uprightCovers(const TextBlock &block, const QList<TextBlock> &pageLines)
{
    QList<TextRect> covers;
    for (const TextRect &r : block.rects) {
        TextRect cover{r.bottom + kCoverGrow, r.left - kCoverGrow, r.right + kCoverGrow, r.top - kCoverGrow};
        // The lowest bottom of the lines above that share columns with the cover.
        double ceiling = -1;
        for (const TextBlock &line : pageLines)
            for (const TextRect &l : line.rects) {
                const bool above = (l.top + l.bottom) / 2 < r.top;
                const bool sharesColumns = l.left < cover.right && l.right > cover.left;
                if (above && sharesColumns)
                    ceiling = std::max(ceiling, l.bottom + kCoverClearance);
            }
        const double raised = cover.top - kCoverRise * r.height();
        cover.top = std::min(cover.top, std::max(raised, ceiling));
        covers << cover;
    }
    return covers;
}

} // namespace

QList<QRectF> coverRects(const TextBlock &block, const QList<TextBlock> &pageLines)
{
    // "Above" is above as the block's text reads.
    QList<QRectF> covers;
    for (const TextRect &r : uprightCovers(block.upright(), turnedBack(pageLines, block.turn)))
        covers << rectOf(displayedRect(r, block.turn));
    return covers;
}

Replacement makeReplacement(const TextBlock &block, const SampledColors &colors, int groupId,
                            const QList<TextBlock> &pageLines, QSizeF pageSize)
{
    Replacement result{{}, PageOverlay(OverlayKind::text)};
    for (const QRectF &r : coverRects(block, pageLines)) {
        PageOverlay cover(OverlayKind::rect);
        cover.rect = r;
        cover.filled = true;
        cover.color = colors.paper;
        cover.strokeWidth = 0.001;
        cover.groupId = groupId;
        result.covers << cover;
    }
    // Shaped on the page turned so that the block reads left to right, then
    // turned back with it. Sizes there are fractions of that page's height
    // and width, which swap on odd turns.
    const TextBlock upright = block.upright();
    const QSizeF turned = uprightSize(pageSize, block.turn);
    const double toPageHeight = pageSize.height() > 0 ? turned.height() / pageSize.height() : 1;
    const double toPageWidth = pageSize.width() > 0 ? turned.width() / pageSize.width() : 1;
    const double f = replacementFontSize(upright.lineHeight());
    PageOverlay &text = result.text;
    text.text = block.text.trimmed();
    text.fontSize = f * toPageHeight;
    text.color = colors.text;
    if (upright.rects.size() > 1) {
        text.boxWidth = (upright.width() + kWrapSlack) * toPageWidth;
        text.lineHeight = std::clamp(upright.pitch() / f, 1.0, 2.2);
    } else {
        text.boxWidth = 0;
        text.lineHeight = 1.15;
    }
    // The printed box is one font size tall with the baseline where the
    // font's ascent ends; the painter's first line box is lineHeight times
    // taller. Raised by the difference above the baseline, the first
    // baseline falls on the printed one.
    const double rise = (text.lineHeight - 1) * f * ascentShare();
    const QPointF corner = displayedPoint(QPointF(upright.left(), upright.top() - rise), block.turn);
    text.rect = QRectF(corner, QSizeF(0, 0));
    text.turn = block.turn;
    text.groupId = groupId;
    return result;
}

QString pointSizeLabel(double points)
{
    const QString number = points < 10 ? QString::number(points, 'f', 1) : QString::number(std::lround(points));
    return number + QStringLiteral(" pt");
}

double fontSizeForPoints(double points, double pageHeightPts)
{
    if (!(pageHeightPts > 0))
        return 0.004;
    return std::clamp(points / pageHeightPts, 0.004, 0.2);
}

} // namespace zuvo
