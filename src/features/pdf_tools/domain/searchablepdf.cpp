/*
 * Lays out one writer page per SearchablePage, with its JPEG stretched over the whole page. Each
 * non-blank line becomes invisible text in its box, scaled from fractions to points. The document
 * is then saved in the background, and any layout failure becomes a failed future.
 */
#include "searchablepdf.h"

#include "concurrency/workerpool.h"
#include "pdf/pdfwriterdocument.h"
#include "pdf/pdfwriterpage.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zuvo {
namespace {

using pdf::PdfWriterDocument;

void requireFinite(const SearchableLine &line)
{
    for (const double v : {line.left, line.top, line.width, line.height}) {
        if (!std::isfinite(v))
            throw std::invalid_argument("a line box must be finite");
    }
}

// std::clamp is undefined when the bounds cross: a page under one point.
double clampSide(double value, double pageSide)
{
    // The negated comparison makes a NaN side throw too; a 0.5-point page throws instead of
    // clamping to the crossed range [1, 0.5].
    if (!(pageSide >= 1))
        throw std::invalid_argument("a page under one point cannot hold a line box");
    return std::clamp(value, 1.0, pageSide);
}

PdfWriterDocument layOut(const QList<SearchablePage> &pages)
{
    if (pages.isEmpty())
        throw std::invalid_argument("no pages");
    PdfWriterDocument document;
    for (const SearchablePage &record : pages) {
        const double w = record.widthPt;
        const double h = record.heightPt;
        pdf::PdfWriterPage &page = document.addPage({w, h, {}});
        const QRectF whole(0, 0, w, h);
        page.clipTo(whole);
        page.drawImage(document.addJpeg(record.image), whole);
        for (const SearchableLine &line : record.lines) {
            // Blank lines are skipped before the checks, so a bad box on a blank line never
            // throws.
            if (line.text.trimmed().isEmpty())
                continue;
            requireFinite(line);
            // Example: left 0.1 on a 600-point-wide page starts at 60 points; a width of 0.001
            // gives 0.6 and is raised to 1 point.
            const QRectF box(line.left * w, line.top * h, clampSide(line.width * w, w),
                             clampSide(line.height * h, h));
            page.drawInvisibleText(line.text, box);
        }
    }
    return document;
}

} // namespace

WorkerFuture<QByteArray> buildSearchablePdf(const QList<SearchablePage> &pages)
{
    try {
        return PdfWriterDocument::saveInBackground(layOut(pages));
    } catch (...) {
        return failedFuture();
    }
}

} // namespace zuvo
