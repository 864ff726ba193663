/*
 * Builds one page's content stream as text in m_ops. Each drawing call appends PDF operators and
 * wraps them in a q…Q pair, so its colour, width and matrix do not reach later drawing. y() turns
 * the page's top-down y into PDF's bottom-up y. clipTo() leaves its q open and counts it in
 * m_openStates, and finishedContent() closes those. m_fonts and m_images record what the page
 * draws with.
 */
#include "pdfwriterpage.h"

#include "pdf/detail/pdfwriterimpl.h"

#include <cmath>
#include <stdexcept>

namespace zuvo::pdf {
namespace {

// redF() and the others give 0..1 fractions, so pure red gives 1, 0 and 0 before the operator; rg
// sets the fill colour, RG the stroke colour.
QByteArray colorOps(const QColor &color, const char *op)
{
    const QColor rgb = color.toRgb();
    return formatReal(rgb.redF()) + ' ' + formatReal(rgb.greenF()) + ' ' + formatReal(rgb.blueF())
           + ' ' + op + '\n';
}

// Escapes the parentheses and backslash that would end or break a PDF literal string, so a(b is
// written as (a\(b).
QByteArray literal(const QByteArray &bytes)
{
    QByteArray out = "(";
    for (const char c : bytes) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ')';
}

void requireFinite(const QRectF &rect)
{
    if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width())
        || !std::isfinite(rect.height()))
        throw std::invalid_argument("a drawing box must be finite");
}

} // namespace

PdfWriterPage::PdfWriterPage(PdfWriterDocument::Impl *document, const PdfPageFormat &format,
                             int pageObject, int contentsObject)
    : m_document(document), m_format(format), m_pageObject(pageObject),
      m_contentsObject(contentsObject)
{
}

QRectF PdfWriterPage::contentRect() const
{
    const PdfMargins &m = m_format.margins;
    return QRectF(m.left, m.top, m_format.width - m.left - m.right,
                  m_format.height - m.top - m.bottom);
}

QByteArray PdfWriterPage::x(double v) const { return formatReal(v); }
QByteArray PdfWriterPage::y(double v) const { return formatReal(m_format.height - v); }

// The re operator takes the lower-left corner, which is the rect's bottom edge once flipped: on a
// page 842 high, top 100 and height 50 give y = 842 − 150 = 692.
QByteArray PdfWriterPage::rectOps(const QRectF &rect) const
{
    requireFinite(rect);
    return x(rect.left()) + ' ' + y(rect.bottom()) + ' ' + formatReal(rect.width()) + ' '
           + formatReal(rect.height()) + " re";
}

void PdfWriterPage::useFont(PdfFont font)
{
    m_document->fontObject(font);
    m_fonts.insert(font);
}

void PdfWriterPage::clipTo(const QRectF &rect)
{
    // W n makes the rect the clip without painting it; the q stays open so the clip holds for
    // everything drawn later.
    m_ops += "q " + rectOps(rect) + " W n\n";
    ++m_openStates;
}

void PdfWriterPage::drawImage(const PdfImage &image, const QRectF &box)
{
    if (!m_document->images.count(image.objectNumber))
        throw std::invalid_argument("the image does not belong to this document");
    requireFinite(box);
    m_images.insert(image.objectNumber);
    // An image fills the unit square, so cm scales it to the box's size and moves it to the box's
    // lower-left corner.
    m_ops += "q " + formatReal(box.width()) + " 0 0 " + formatReal(box.height()) + ' '
             + x(box.left()) + ' ' + y(box.bottom()) + " cm /"
             + PdfWriterDocument::Impl::imageResourceName(image.objectNumber) + " Do Q\n";
}

void PdfWriterPage::drawText(const QString &text, const QPointF &baseline, PdfFont font,
                             double size, const QColor &color)
{
    const QByteArray bytes = toWinAnsi(text);
    // Text with nothing in WinAnsi adds no operators and records no font.
    if (bytes.isEmpty())
        return;
    useFont(font);
    m_ops += "q " + colorOps(color, "rg") + "BT /" + PdfWriterDocument::Impl::fontResourceName(font)
             + ' ' + formatReal(size) + " Tf " + x(baseline.x()) + ' ' + y(baseline.y()) + " Td "
             + literal(bytes) + " Tj ET Q\n";
}

void PdfWriterPage::drawInvisibleText(const QString &text, const QRectF &box, PdfFont font)
{
    requireFinite(box);
    const QByteArray bytes = toWinAnsi(text);
    if (bytes.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return;
    // The font size makes ascent to descent as tall as the box; the text
    // matrix then stretches the run's natural width to the box's width.
    const double size = box.height() * 1000.0 / (kHelveticaAscent - kHelveticaDescent);
    const double natural = textWidth(font, text, size);
    const double stretch = box.width() / natural;
    // The descent is negative, so the baseline sits above the box's bottom by the descent's depth
    // at this size.
    const double baselineY = box.bottom() - size * -kHelveticaDescent / 1000.0;
    useFont(font);
    // Render mode 3 paints nothing; the Tm matrix scales x alone by stretch, since size already
    // fits the height.
    m_ops += "q BT 3 Tr /" + PdfWriterDocument::Impl::fontResourceName(font) + ' '
             + formatReal(size) + " Tf " + formatReal(stretch) + " 0 0 1 " + x(box.left()) + ' '
             + y(baselineY) + " Tm " + literal(bytes) + " Tj ET Q\n";
}

void PdfWriterPage::fillRect(const QRectF &rect, const QColor &color)
{
    m_ops += "q " + colorOps(color, "rg") + rectOps(rect) + " f Q\n";
}

void PdfWriterPage::strokeRect(const QRectF &rect, double lineWidth, const QColor &color)
{
    m_ops += "q " + formatReal(lineWidth) + " w " + colorOps(color, "RG") + rectOps(rect) + " S Q\n";
}

void PdfWriterPage::drawLine(const QPointF &from, const QPointF &to, double lineWidth,
                             const QColor &color)
{
    m_ops += "q " + formatReal(lineWidth) + " w " + colorOps(color, "RG") + x(from.x()) + ' '
             + y(from.y()) + " m " + x(to.x()) + ' ' + y(to.y()) + " l S Q\n";
}

QByteArray PdfWriterPage::finishedContent() const
{
    // Works on a copy, so m_ops can take more drawing and a second call gives the same content.
    QByteArray content = m_ops;
    for (int i = 0; i < m_openStates; ++i)
        content += "Q\n";
    return content;
}

} // namespace zuvo::pdf
