#pragma once

#include "pdffont.h"
#include "pdfwriterdocument.h"

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <set>

namespace zuvo::pdf {

// One page of a PdfWriterDocument, made by addPage(). Coordinates are points
// from the page's top-left corner, y growing downwards; later drawing covers
// earlier drawing.
class PdfWriterPage {
public:
    double width() const { return m_format.width; }
    double height() const { return m_format.height; }
    const PdfMargins &margins() const { return m_format.margins; }
    // The page less its margins.
    QRectF contentRect() const;

    // Everything drawn after this is clipped to `rect` (clips add up).
    void clipTo(const QRectF &rect);

    // The image stretched to fill `box`, whatever its aspect ratio.
    void drawImage(const PdfImage &image, const QRectF &box);

    // Visible text from `baseline` (the left end of its baseline), in the
    // document's WinAnsi form (see toWinAnsi()).
    void drawText(const QString &text, const QPointF &baseline, PdfFont font, double size,
                  const QColor &color = Qt::black);

    // Text that is not painted (render mode 3) but can be found, selected and
    // copied: its glyphs, ascent to descent, fill `box` exactly in both
    // directions. Text that is empty in WinAnsi draws nothing.
    void drawInvisibleText(const QString &text, const QRectF &box,
                           PdfFont font = PdfFont::helvetica);

    void fillRect(const QRectF &rect, const QColor &color);
    void strokeRect(const QRectF &rect, double lineWidth, const QColor &color);
    void drawLine(const QPointF &from, const QPointF &to, double lineWidth, const QColor &color);

private:
    friend class PdfWriterDocument;
    friend struct PdfWriterDocument::Impl;
    PdfWriterPage(PdfWriterDocument::Impl *document, const PdfPageFormat &format, int pageObject,
                  int contentsObject);

    QByteArray x(double v) const;          // page x as PDF writes it
    QByteArray y(double v) const;          // page y turned to PDF's bottom-up y
    QByteArray rectOps(const QRectF &rect) const;
    void useFont(PdfFont font);
    QByteArray finishedContent() const;

    PdfWriterDocument::Impl *m_document;
    PdfPageFormat m_format;
    int m_pageObject;
    int m_contentsObject;
    QByteArray m_ops;
    int m_openStates = 0;
    std::set<int> m_images; // object numbers
    std::set<PdfFont> m_fonts;
};

} // namespace zuvo::pdf
