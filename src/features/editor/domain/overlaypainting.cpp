/*
 * Paints overlays onto a canvas and measures them. Positions and strokes are page fractions,
 * scaled by the canvas size at paint time, while text is laid out by OverlayText at a fixed
 * 100-pixel font and scaled down. overlayBounds measures text with the same layout as painting, so
 * hit-testing and selection frames match the drawn glyphs. paintOverlays draws the list in order,
 * each overlay within its own save/restore. paintOverlayCanvas draws those overlays, then the
 * block hints and the selection frame and handles over them.
 */
#include "overlaypainting.h"

#include "features/pdf_tools/domain/textblocks.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace zuvo {
namespace {

// Text is laid out at this pixel size and scaled to the page, so wrapping
// never depends on the size it is drawn at.
constexpr int kReferencePixels = 100;
// 153 degrees: each head stroke leans 27 degrees off the shaft.
constexpr double kArrowHeadTurn = 2.670353755551324;

// With a family of its own the overlay gets fallbacks after it, and without one it gets Roboto
// alone. A stamp is extra bold whatever its bold flag. Kerning is on and hinting is off for every
// overlay.
QFont overlayFont(const PageOverlay &o)
{
    QFont font;
    if (o.fontFamily)
        font.setFamilies({*o.fontFamily, QStringLiteral("Helvetica"), QStringLiteral("Arial"),
                          QStringLiteral("sans-serif")});
    else
        font.setFamilies({QStringLiteral("Roboto")});
    font.setPixelSize(kReferencePixels);
    font.setWeight(o.kind == OverlayKind::stamp ? QFont::ExtraBold : o.bold ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

// The round cap and join defaults suit freehand strokes and lines, while rectangle outlines pass a
// flat cap and a miter join for square corners.
QPen strokePen(QRgb color, double width, Qt::PenCapStyle cap = Qt::RoundCap,
               Qt::PenJoinStyle join = Qt::RoundJoin)
{
    QPen pen(QColor::fromRgba(color), width, Qt::SolidLine, cap, join);
    return pen;
}

// Four layers at alpha 16, moved 1.5 px down and grown by 0.5, 1.25, 2.0 and 2.75 px, overlap so
// the shadow is darkest near the box. It is drawn before the note, which then covers its centre.
void paintShadow(QPainter &p, const QRectF &box, double radius)
{
    // A soft shadow below the box from a few stacked translucent boxes.
    constexpr int kLayers = 4;
    p.setPen(Qt::NoPen);
    for (int k = 0; k < kLayers; ++k) {
        const double grow = 0.5 + k * 0.75;
        p.setBrush(QColor(0, 0, 0, 16));
        p.drawRoundedRect(box.translated(0, 1.5).adjusted(-grow, -grow, grow, grow), radius + grow,
                          radius + grow);
    }
}

void paintOne(QPainter &p, QSizeF size, const PageOverlay &o)
{
    const double W = size.width();
    const double H = size.height();
    // strokeWidth is a fraction of the page width: 0.005 on an 800 px page gives 4 px, and most
    // kinds below raise it to at least 1 px.
    const double stroke = o.strokeWidth * W;
    const QColor color = QColor::fromRgba(o.color);
    switch (o.kind) {
    case OverlayKind::text:
        if (!o.text.isEmpty()) {
            // Laid out as it reads, then turned about its first line's corner.
            p.save();
            p.translate(o.rect.left() * W, o.rect.top() * H);
            // o.turn counts quarter turns, and a positive Qt rotation turns clockwise on the
            // y-down canvas.
            p.rotate(90.0 * o.turn);
            _textPainter(o, size).draw(p, QPointF(0, 0));
            p.restore();
        }
        return;
    case OverlayKind::highlight: {
        QColor fill = color;
        fill.setAlphaF(0.55);
        p.save();
        // In multiply mode the page's dark text stays dark under the 55 percent colour.
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
        p.fillRect(overlayBounds(o, size), fill);
        p.restore();
        return;
    }
    case OverlayKind::rect:
    case OverlayKind::ellipse: {
        const QRectF box = overlayBounds(o, size);
        if (o.filled) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
        } else {
            p.setPen(strokePen(o.color, std::max(stroke, 1.0), Qt::FlatCap, Qt::MiterJoin));
            p.setBrush(Qt::NoBrush);
        }
        if (o.kind == OverlayKind::rect)
            p.drawRect(box);
        else
            p.drawEllipse(box);
        return;
    }
    case OverlayKind::ink: {
        if (o.points.isEmpty())
            return;
        const double w = std::max(stroke, 1.0);
        auto px = [&](QPointF f) { return QPointF(f.x() * W, f.y() * H); };
        // A path holding only its start point strokes nothing, so a single point is drawn as a dot
        // of the stroke's width.
        if (o.points.size() == 1) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(px(o.points.first()), w / 2, w / 2);
            return;
        }
        QPainterPath path(px(o.points.first()));
        for (qsizetype i = 1; i < o.points.size(); ++i)
            path.lineTo(px(o.points[i]));
        p.setPen(strokePen(o.color, w));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        return;
    }
    case OverlayKind::image:
        if (!o.image.isNull()) {
            p.save();
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(overlayBounds(o, size), o.image);
            p.restore();
        }
        return;
    case OverlayKind::redact:
        // Redaction is opaque black whatever the overlay's colour.
        p.fillRect(overlayBounds(o, size), Qt::black);
        return;
    case OverlayKind::line:
    case OverlayKind::arrow: {
        if (o.points.size() < 2)
            return;
        const double w = std::max(stroke, 1.0);
        const QPointF a(o.points.first().x() * W, o.points.first().y() * H);
        const QPointF b(o.points.last().x() * W, o.points.last().y() * H);
        p.setPen(strokePen(o.color, w));
        p.drawLine(a, b);
        if (o.kind == OverlayKind::arrow) {
            // Each head stroke starts at the tip b and runs back at 153 degrees from the shaft's
            // direction theta. Its length is 4.5w + 6, so a 2 px line gets 15 px strokes.
            const double theta = std::atan2(b.y() - a.y(), b.x() - a.x());
            const double length = 4.5 * w + 6;
            for (double turn : {kArrowHeadTurn, -kArrowHeadTurn})
                p.drawLine(b, b + QPointF(std::cos(theta + turn), std::sin(theta + turn)) * length);
        }
        return;
    }
    case OverlayKind::underline:
    case OverlayKind::strikeout: {
        const QRectF box = overlayBounds(o, size);
        // An underline sits on the bounds' bottom edge and a strikeout through their middle, at
        // least 1.5 px thick.
        const double y = o.kind == OverlayKind::underline ? box.bottom() : box.center().y();
        p.setPen(strokePen(o.color, std::max(stroke, 1.5)));
        p.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
        return;
    }
    case OverlayKind::note:
    case OverlayKind::stamp: {
        if (o.text.isEmpty())
            return;
        const QRectF box = overlayBounds(o, size);
        // Notes use fixed paper colours, and stamps outline in their own colour at 0.4 percent of
        // the width, at least 2 px. The text inset of 0.012 W matches the pad overlayBounds adds.
        if (o.kind == OverlayKind::note) {
            paintShadow(p, box, 4);
            p.setBrush(QColor::fromRgba(0xFFFFF1A8));
            p.setPen(QPen(QColor::fromRgba(0xFFE0C240), 1));
            p.drawRoundedRect(box, 4, 4);
        } else {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(color, std::max(0.004 * W, 2.0)));
            p.drawRoundedRect(box, 6, 6);
        }
        _textPainter(o, size).draw(p, box.topLeft() + QPointF(0.012 * W, 0.012 * W));
        return;
    }
    }
}

} // namespace

OverlayText::OverlayText(const PageOverlay &o, QSizeF pageSize)
{
    const double W = pageSize.width();
    m_color = QColor::fromRgba(o.color);
    // fontSize is a fraction of the page height: 0.02 on a 1000 px page gives 20 px, so m_scale is
    // 0.2.
    const double fontPixels = o.fontSize * pageSize.height();
    m_scale = fontPixels > 0 ? fontPixels / kReferencePixels : 1;
    // Without a wrap width a line may run to near the page's edge ahead of it.
    const double ahead = o.kind == OverlayKind::text ? 1 - uprightPoint(o.rect.topLeft(), o.turn).x() : 1 - o.rect.left();
    const double across = o.kind == OverlayKind::text ? uprightSize(pageSize, o.turn).width() : W;
    m_maxWidth = o.boxWidth > 0 ? o.boxWidth * W : ahead * across - 2 - 0.024 * across;
    // Layout always gets a positive width, even for an overlay at the page's far edge.
    m_maxWidth = std::max(m_maxWidth, 1.0);

    const QFont font = overlayFont(o);
    QString text = o.text;
    // A line separator breaks the line inside the one paragraph this layout holds.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    // A word wider than the line is broken mid-word instead of running past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);

    // Lines are ours: lineHeight x font size apart, the glyphs centred in
    // each line box as the font's own ascent and descent share it.
    const QFontMetricsF metrics(font);
    m_lineStep = o.lineHeight * kReferencePixels;
    const double glyphs = metrics.ascent() + metrics.descent();
    // The baseline takes the ascent's share of the line step. With ascent 93, descent 24 and
    // lineHeight 1.2 the step is 120 and the baseline is 93 * 120 / 117, about 95.4.
    const double baseline = glyphs > 0 ? metrics.ascent() * m_lineStep / glyphs : metrics.ascent();
    // The layout runs at the reference size, so the pixel width is divided back by the scale:
    // 378.8 px at scale 0.2 is a width of 1894.
    const double widthRef = m_maxWidth / m_scale;
    double widest = 0;
    m_layout->beginLayout();
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(widthRef);
        // Puts each line's baseline at its index times the step plus that baseline, whatever the
        // line's own ascent.
        line.setPosition(QPointF(0, m_lineCount * m_lineStep + baseline - line.ascent()));
        widest = std::max(widest, line.naturalTextWidth());
        ++m_lineCount;
    }
    m_layout->endLayout();
    // The reported height covers at least one line even when the layout made none, while draw
    // paints nothing then.
    const int lines = std::max(m_lineCount, 1);
    m_size = QSizeF(widest * m_scale, lines * m_lineStep * m_scale);
}

void OverlayText::draw(QPainter &painter, QPointF topLeft) const
{
    if (m_lineCount == 0)
        return;
    painter.save();
    painter.translate(topLeft);
    painter.scale(m_scale, m_scale);
    painter.setPen(m_color); // the layout draws in the pen's colour
    m_layout->draw(&painter, QPointF(0, 0));
    painter.restore();
}

// Each call lays the text out anew, so painting and overlayBounds each build their own layout.
OverlayText _textPainter(const PageOverlay &overlay, QSizeF pageSize) { return OverlayText(overlay, pageSize); }

QRectF overlayBounds(const PageOverlay &o, QSizeF size)
{
    const double W = size.width();
    const double H = size.height();
    if (o.isTextKind()) {
        const QSizeF text = _textPainter(o, size).size();
        // Plain text has no pad, while notes and stamps get 0.012 W on each side, matching where
        // paintOne starts their text.
        const double pad = o.kind == OverlayKind::text ? 0 : 0.012 * W;
        const double left = o.rect.left() * W;
        const double top = o.rect.top() * H;
        const QRectF box(QPointF(left, top), QPointF(left + text.width() + 2 * pad, top + text.height() + 2 * pad));
        if (o.kind != OverlayKind::text || o.turn % 4 == 0)
            return box;
        // Turned text is rotated about its top-left corner as in paintOne, and its axis-aligned
        // bounding box is returned.
        return QTransform().translate(left, top).rotate(90.0 * o.turn).translate(-left, -top).mapRect(box);
    }
    if (o.isPointKind()) {
        if (o.points.isEmpty())
            return QRectF();
        double l = o.points.first().x(), r = l, t = o.points.first().y(), b = t;
        for (const QPointF &p : o.points) {
            l = std::min(l, p.x());
            r = std::max(r, p.x());
            t = std::min(t, p.y());
            b = std::max(b, p.y());
        }
        // The points' box grows by twice the stroke width on every side, measured against the page
        // width vertically as well.
        const double grow = 2 * o.strokeWidth * W;
        return QRectF(QPointF(l * W - grow, t * H - grow), QPointF(r * W + grow, b * H + grow));
    }
    return QRectF(QPointF(o.rect.left() * W, o.rect.top() * H), QPointF(o.rect.right() * W, o.rect.bottom() * H));
}

void paintOverlays(QPainter &canvas, QSizeF pageSize, const OverlayList &overlays)
{
    for (const PageOverlay &o : overlays) {
        canvas.save();
        canvas.setRenderHint(QPainter::Antialiasing);
        canvas.setPen(QColor::fromRgba(o.color)); // the text's colour
        paintOne(canvas, pageSize, o);
        canvas.restore();
    }
}

void paintOverlayCanvas(QPainter &canvas, QSizeF boxSize, const OverlayCanvasScene &scene)
{
    paintOverlays(canvas, boxSize, scene.overlays);
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    const double W = boxSize.width();
    const double H = boxSize.height();
    for (const QRectF &block : scene.blocks) {
        // Block rectangles are page fractions, widened by 1.5 px each side and drawn at 10 percent
        // fill with a 55 percent outline.
        const QRectF box = QRectF(QPointF(block.left() * W, block.top() * H),
                                  QPointF(block.right() * W, block.bottom() * H))
                               .adjusted(-1.5, -1.5, 1.5, 1.5);
        QColor fill = scene.blockColor;
        fill.setAlphaF(0.1);
        QColor line = scene.blockColor;
        line.setAlphaF(0.55);
        canvas.setBrush(fill);
        canvas.setPen(QPen(line, 1));
        canvas.drawRoundedRect(box, 3, 3);
    }
    // Only the first overlay with the selected id is framed, 3 px outside its bounds. Handles are
    // drawn only when handlesOf is set, as white circles of radius 8 at each handle's centre.
    if (scene.selectedId) {
        for (const PageOverlay &o : scene.overlays) {
            if (o.id != *scene.selectedId)
                continue;
            canvas.setBrush(Qt::NoBrush);
            canvas.setPen(QPen(scene.selectionColor, 1.5));
            canvas.drawRect(overlayBounds(o, boxSize).adjusted(-3, -3, 3, 3));
            if (scene.handlesOf) {
                for (const QRectF &handle : scene.handlesOf(o, boxSize)) {
                    canvas.setBrush(Qt::white);
                    canvas.setPen(QPen(scene.selectionColor, 2));
                    canvas.drawEllipse(handle.center(), 8, 8);
                }
            }
            break;
        }
    }
    canvas.restore();
}

} // namespace zuvo
