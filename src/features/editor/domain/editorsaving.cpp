/*
 * Turns an overlay list into a painter callback and hands it, with a rendered page, to the page
 * compositor, either at once or on a background worker, both at kEditedPageQuality; editedFileName
 * gives the saved file's name.
 */
#include "editorsaving.h"

#include "overlaypainting.h"
#include "features/pdf_tools/domain/pagecompositor.h"

namespace zuvo {
namespace {

CanvasPainter overlayPainter(OverlayList overlays)
{
    // A value copy: the compositor runs this on a worker.
    return [overlays = std::move(overlays)](QPainter &canvas, QSizeF size) { paintOverlays(canvas, size, overlays); };
}

} // namespace

QString editedFileName(const QString &displayName)
{
    QString stem = displayName;
    if (stem.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        stem.chop(4);
    // Only one trailing ".pdf" is dropped, in any case: "Report.PDF" gives "Report_editado.pdf"
    // and "a.pdf.pdf" gives "a.pdf_editado.pdf".
    return stem + QStringLiteral("_editado.pdf");
}

QByteArray compositePageToJpeg(const RenderedPage &page, const OverlayList &overlays)
{
    return compositeWithPainter(page, overlayPainter(overlays), kEditedPageQuality);
}

WorkerFuture<QByteArray> compositePageToJpegInBackground(RenderedPage page, OverlayList overlays)
{
    return compositeWithPainterInBackground(std::move(page), overlayPainter(std::move(overlays)), kEditedPageQuality);
}

} // namespace zuvo
