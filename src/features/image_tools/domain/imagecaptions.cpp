/*
 * Draws caption text onto a copy of a picture, either as a watermark or as meme captions. Both
 * public functions first bring the source to premultiplied ARGB, measure the text as a TextBlock
 * of wrapped, centred lines, and then paint the source and the text onto a fresh canvas from
 * _draw. The watermark fills its glyphs with a translucent pen colour, either once at a corner or
 * the centre or repeated over a turned grid. The meme turns each caption into a glyph outline,
 * strokes it in black and then fills it in white.
 */
#include "imagecaptions.h"

#include "imageoperations.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zuvo {

namespace {

QFont captionFont(double pixelSize, QFont::Weight weight)
{
    QFont font(QStringLiteral("Roboto"));
    // Rounded to whole pixels with a floor of 1, so a tiny fraction of a narrow image still gives
    // a usable font.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(weight);
    // Unhinted glyphs: the same shapes at every size of picture.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Text laid out in lines of at most `maxWidth`, each centred on the widest.
class TextBlock {
public:
    // Newlines become Unicode line separators so QTextLayout breaks there. Lines are stacked top
    // to bottom: m_height sums their heights and m_width keeps the widest natural width, which may
    // be less than maxWidth.
    TextBlock(const QString &text, const QFont &font, qreal maxWidth)
        : m_text(QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator)), m_font(font),
          m_layout(m_text, font)
    {
        QTextOption option;
        // A word longer than maxWidth is broken anywhere rather than running past it.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_layout.setTextOption(option);
        m_layout.setCacheEnabled(true);
        m_layout.beginLayout();
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            line.setLineWidth(maxWidth);
            line.setPosition(QPointF(0, m_height));
            m_height += line.height();
            m_width = std::max(m_width, line.naturalTextWidth());
        }
        m_layout.endLayout();
    }

    qreal width() const { return m_width; }   // of the widest line
    qreal height() const { return m_height; }

    // In the painter's pen, the block's top-left corner at `at`.
    void draw(QPainter &canvas, QPointF at) const
    {
        for (int i = 0; i < m_layout.lineCount(); ++i) {
            const QTextLine line = m_layout.lineAt(i);
            // line.draw already adds the line's own y position, so only the horizontal centring
            // offset is added here.
            line.draw(&canvas, at + QPointF(centring(line), 0));
        }
    }

    // The glyph outlines of the block, its top-left corner at `at`.
    QPainterPath outline(QPointF at) const
    {
        QPainterPath path;
        for (int i = 0; i < m_layout.lineCount(); ++i) {
            const QTextLine line = m_layout.lineAt(i);
            // addText places text by its baseline, hence the line's top plus its ascent. Each
            // line's characters are cut from the converted text by the layout's start and length.
            path.addText(at + QPointF(centring(line), line.y() + line.ascent()), m_font,
                         m_text.mid(line.textStart(), line.textLength()));
        }
        return path;
    }

private:
    // Half the gap between this line and the widest one. For example, lines of 300 and 200 px give
    // the shorter a 50 px shift.
    qreal centring(const QTextLine &line) const { return (m_width - line.naturalTextWidth()) / 2; }

    QString m_text;
    QFont m_font;
    QTextLayout m_layout;
    qreal m_width = 0;
    qreal m_height = 0;
};

QImage asDrawn(const QImage &image)
{
    return image.format() == QImage::Format_ARGB32_Premultiplied
               ? image
               : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QImage watermark(const QImage &image, QColor color, WatermarkPos position, const QString &text, bool tiled,
                 double opacity, double size)
{
    const QImage source = asDrawn(image);
    // For whitespace-only text nothing is drawn, and the converted source comes back as it is.
    if (text.trimmed().isEmpty())
        return source;
    const double w = source.width();
    const double h = source.height();
    // For example, a 1000 x 500 image with size 0.06 gives F = 60 px, a wrap width of 900 and,
    // further down, a margin m of 36 px.
    const double fontSize = std::max(size * w, 10.0);
    const TextBlock block(text, captionFont(fontSize, QFont::Bold), 0.9 * w);
    const double tw = block.width();
    const double th = block.height();
    // Opacity is carried in the pen colour's alpha, clamped to 0..1.
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));

    return _draw(source.width(), source.height(), [&](QPainter &canvas) {
        canvas.drawImage(0, 0, source);
        canvas.setPen(color);
        if (tiled) {
            // The grid turns about the image centre by -30 degrees, which is counter-clockwise as
            // y grows down. It spans -d..d on both axes, d being the diagonal, so after the turn
            // it still covers every corner.
            canvas.translate(w / 2, h / 2);
            canvas.rotate(-30);
            const double d = std::sqrt(w * w + h * h);
            // Gaps between tiles are 2 F between rows and 1.5 F between columns.
            const double rowStep = th + 2 * fontSize;
            const double columnStep = tw + 1.5 * fontSize;
            for (double y = -d; y < d; y += rowStep)
                for (double x = -d; x < d; x += columnStep)
                    block.draw(canvas, QPointF(x, y));
            canvas.resetTransform();
            return;
        }
        const double m = 0.6 * fontSize;
        QPointF at;
        switch (position) {
        case WatermarkPos::center:
            // The corner cases subtract the block's size so its far edges sit m inside the image.
            at = {(w - tw) / 2, (h - th) / 2};
            break;
        case WatermarkPos::topLeft:
            at = {m, m};
            break;
        case WatermarkPos::topRight:
            at = {w - tw - m, m};
            break;
        case WatermarkPos::bottomLeft:
            at = {m, h - th - m};
            break;
        case WatermarkPos::bottomRight:
            at = {w - tw - m, h - th - m};
            break;
        }
        block.draw(canvas, at);
    });
}

QImage meme(const QImage &image, const QString &bottom, const QString &top)
{
    const QImage source = asDrawn(image);
    const QString topText = top.trimmed().toUpper();
    const QString bottomText = bottom.trimmed().toUpper();
    if (topText.isEmpty() && bottomText.isEmpty())
        return source;
    const double w = source.width();
    const double h = source.height();
    // For example, an 800 px wide image gives F = 80 px and an outline pen about 11.4 px wide.
    const double fontSize = std::max(w / 10, 16.0);
    const QFont font = captionFont(fontSize, QFont::Black);
    QPen outline(Qt::black, fontSize / 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    return _draw(source.width(), source.height(), [&](QPainter &canvas) {
        canvas.drawImage(0, 0, source);
        // Top first, then bottom. Each caption gets its own TextBlock because their wraps differ.
        for (const bool isTop : {true, false}) {
            const QString &caption = isTop ? topText : bottomText;
            if (caption.isEmpty())
                continue;
            const TextBlock block(caption, font, 0.94 * w);
            // The bottom block's top is placed so its lower edge sits 0.02 H above the image
            // bottom.
            const double y = isTop ? 0.02 * h : h - block.height() - 0.02 * h;
            const QPainterPath path = block.outline(QPointF((w - block.width()) / 2, y));
            // Stroking first and filling after lets the white fill cover the inner half of the
            // pen, so only an outer black rim shows.
            canvas.strokePath(path, outline);
            canvas.fillPath(path, Qt::white);
        }
    });
}

} // namespace zuvo
