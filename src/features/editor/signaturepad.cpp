/*
 * Draws signature strokes on screen and exports them as a PNG. SignaturePad collects points from
 * press and move into strokes and emits changed() on each edit. SignaturePadCanvas repaints on
 * that signal through paintSignatureStrokes, the same routine exportSignaturePng uses to render
 * the cropped picture when use() is called. After use() the pad stays locked, and press, move,
 * clear and another use do nothing.
 */
#include "signaturepad.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zuvo {

namespace {
constexpr QRgb kInk = 0xFF14284B;
constexpr double kLineWidth = 3.2;
} // namespace

void paintSignatureStrokes(QPainter &painter, const QList<SignatureStroke> &strokes)
{
    // Saving and restoring leaves the caller's pen, brush and hints as they were. The canvas
    // relies on this because it paints its frame with the same painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QColor::fromRgba(kInk);
    for (const SignatureStroke &stroke : strokes) {
        if (stroke.isEmpty())
            continue;
        if (stroke.size() == 1) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            // The dot's radius is half the pen width, so a single tap looks as thick as a drawn
            // line.
            painter.drawEllipse(stroke.first(), kLineWidth / 2, kLineWidth / 2);
            continue;
        }
        QPainterPath path(stroke.first());
        for (qsizetype i = 1; i < stroke.size(); ++i)
            path.lineTo(stroke[i]);
        painter.setPen(QPen(ink, kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The dot branch leaves the ink brush set, so without this a later path would fill the
        // area it encloses.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.restore();
}

QByteArray exportSignaturePng(const QList<SignatureStroke> &strokes, QSizeF padSize)
{
    // Starting at the infinities lets the first point set all four bounds. If no stroke holds a
    // point, minX stays infinite and the check below returns empty bytes.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const SignatureStroke &stroke : strokes)
        for (const QPointF &p : stroke) {
            minX = std::min(minX, p.x());
            minY = std::min(minY, p.y());
            maxX = std::max(maxX, p.x());
            maxY = std::max(maxY, p.y());
        }
    if (!std::isfinite(minX) || padSize.isEmpty())
        return {};
    const double m = SignaturePad::kMargin;
    // For example, points from (20,30) to (120,80) on a 200x100 pad give left 10, top 20, right
    // 130 and bottom 90. That is a crop of 120x70 pad pixels and a 360x210 picture.
    const double left = std::clamp(minX - m, 0.0, padSize.width());
    const double top = std::clamp(minY - m, 0.0, padSize.height());
    const double right = std::clamp(maxX + m, 0.0, padSize.width());
    const double bottom = std::clamp(maxY + m, 0.0, padSize.height());
    const int s = SignaturePad::kScale;
    // The minimum of 1 keeps the image valid when the crop collapses to zero width at a pad edge.
    // The cap on the side does not shrink the drawing, so anything past kMaxSide picture pixels is
    // cut off.
    const int width = std::clamp(int(std::ceil((right - left) * s)), 1, SignaturePad::kMaxSide);
    const int height = std::clamp(int(std::ceil((bottom - top) * s)), 1, SignaturePad::kMaxSide);

    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        // The painter is scoped so it ends before the image is encoded. Scaling before translating
        // means a pad point p lands at (p - left) * s.
        QPainter painter(&picture);
        painter.scale(s, s);
        painter.translate(-left, -top);
        paintSignatureStrokes(painter, strokes);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture))
        return {};
    return png;
}

void SignaturePad::setPadSize(QSizeF size)
{
    if (size == m_padSize)
        return;
    m_padSize = size;
    emit changed();
}

void SignaturePad::press(QPointF p)
{
    if (m_exporting)
        return;
    m_strokes.append(SignatureStroke{p});
    emit changed();
}

void SignaturePad::move(QPointF p)
{
    if (m_exporting || m_strokes.isEmpty())
        return;
    m_strokes.last().append(p);
    emit changed();
}

void SignaturePad::clear()
{
    if (m_exporting || m_strokes.isEmpty())
        return;
    m_strokes.clear();
    emit changed();
}

QByteArray SignaturePad::use()
{
    if (m_strokes.isEmpty() || m_padSize.isEmpty() || m_exporting)
        return {};
    // The flag is set before exporting and is never cleared. From here on canUse() is false, and
    // the emitted changed() lets bindings see that.
    m_exporting = true;
    emit changed();
    const QByteArray png = exportSignaturePng(m_strokes, m_padSize);
    emit used(png);
    return png;
}

SignaturePadCanvas::SignaturePadCanvas(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SignaturePadCanvas::setPad(SignaturePad *pad)
{
    if (pad == m_pad)
        return;
    // This drops every connection from the old pad to this canvas, so the old pad no longer
    // triggers repaints.
    if (m_pad)
        disconnect(m_pad, nullptr, this, nullptr);
    m_pad = pad;
    if (m_pad)
        connect(m_pad, &SignaturePad::changed, this, [this] { update(); });
    emit padChanged();
    update();
}

void SignaturePadCanvas::setBorderColor(const QColor &color)
{
    if (color == m_border)
        return;
    m_border = color;
    // The border colour shares padChanged as its notify signal.
    emit padChanged();
    update();
}

void SignaturePadCanvas::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on pixel centres, so it is not cut off at the
    // item's edge.
    const QRectF box = QRectF(0, 0, width(), height()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(QPen(m_border, 1));
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(box, 12, 12);
    if (!m_pad)
        return;
    QPainterPath clip;
    clip.addRoundedRect(box, 12, 12);
    // Clipping to the same rounded box keeps strokes near the corners from spilling past the
    // border.
    painter->setClipPath(clip);
    paintSignatureStrokes(*painter, m_pad->strokes());
}

} // namespace zuvo
