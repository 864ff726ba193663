/*
 * Keeps the preview of page 1 with a tool's drawing over it. update renders page 1 on the PDF
 * worker only when the load number changes; otherwise it repaints only when the key changes. Both
 * the render and the composite report back on this object's context, and each continuation first
 * checks that it is still current: the load number for renders and m_generation for composites.
 * That way, late results from an older document or an older option change are dropped.
 */
#include "stamppreview.h"

#include "concurrency/futurecontext.h"
#include "core/uncaughterror.h"
#include "features/pdf_tools/domain/pagecompositor.h"
#include "features/pdf_tools/domain/documentaccess.h"
#include "pdf/pdfworker.h"

#include <algorithm>

namespace zuvo {

namespace {

// 1.1 pixels per point, at most 2000 pixels on the longer side, and JPEG quality 80.
constexpr double kScale = 1.1;
constexpr double kLongestSide = 2000;
constexpr int kQuality = 80;

WorkerFuture<RenderedPage> renderFirstPage(const PdfSource &source)
{
    return pdf::PdfWorker::instance().submit([source](pdf::EngineContext &context) {
        const std::vector<PageSize> sizes = readPageSizes(context, source);
        // No sizes gives QSizeF(), whose longest side is negative, so previewScale falls back to
        // 1.1.
        const QSizeF first = sizes.empty() ? QSizeF() : QSizeF(sizes.front().width, sizes.front().height);
        return renderPageBgra(context, source, 1, StampPreview::previewScale(first));
    });
}

WorkerFuture<QByteArray> compositeInBackground(const RenderedPage &page, const PreviewPainter &painter)
{
    return compositeWithPainterInBackground(page, painter, kQuality);
}

} // namespace

StampPreview::StampPreview(QObject *parent) : StampPreview(renderFirstPage, compositeInBackground, parent) {}

StampPreview::StampPreview(Render render, Composite composite, QObject *parent)
    : QObject(parent), m_render(std::move(render)), m_composite(std::move(composite))
{
}

double StampPreview::previewScale(QSizeF pagePoints)
{
    const double longest = std::max(pagePoints.width(), pagePoints.height());
    // Written as a negation so a NaN side also keeps 1.1; 842 points gives 926 px and keeps 1.1,
    // while 2500 points would give 2750 and scales to 0.8.
    if (!(longest * kScale > kLongestSide))
        return kScale;
    return kLongestSide / longest;
}

double StampPreview::aspect() const
{
    // Used before page 1 arrives, or when its height is not positive.
    if (!m_page || m_page->heightPx <= 0)
        return 0.707;
    return double(m_page->widthPx) / m_page->heightPx;
}

void StampPreview::update(const PdfSource &source, int loadNumber, PreviewPainter painter, const QVariant &key)
{
    // Same document: repaint only if the key changed; equal keys keep the current picture.
    if (loadNumber == m_loadNumber) {
        if (key == m_key)
            return;
        m_painter = std::move(painter);
        m_key = key;
        recomposite();
        return;
    }
    m_loadNumber = loadNumber;
    m_painter = std::move(painter);
    m_key = key;
    // Dropping the old page makes aspect fall back and stops recomposite until the new page
    // arrives.
    m_page.reset();
    ++m_generation; // a composite of the old page must not land over the new one
    WorkerFuture<RenderedPage> rendering;
    try {
        // A synchronous throw becomes a failed future, so the continuation reports it like an
        // asynchronous failure.
        rendering = m_render(source);
    } catch (...) {
        rendering = failedFuture();
    }
    onContext(this, rendering).then(this, [this, loadNumber](QFuture<RenderedPage> done) {
        if (loadNumber != m_loadNumber) // another document came meanwhile
            return;
        try {
            done.waitForFinished();
            // A finished future without a result leaves the previous state unchanged.
            if (done.resultCount() == 0)
                return;
            m_page = done.result();
        } catch (...) {
            reportUncaughtError(std::current_exception());
            return;
        }
        // changed is emitted before compositing so the view picks up the new aspect first.
        emit changed();
        recomposite();
    });
}

void StampPreview::recomposite()
{
    // A key change before page 1 arrives only stores the painter; the render's continuation
    // composites with it.
    if (!m_page)
        return;
    const int generation = ++m_generation;
    WorkerFuture<QByteArray> compositing;
    try {
        compositing = m_composite(*m_page, m_painter);
    } catch (...) {
        compositing = failedFuture();
    }
    onContext(this, compositing).then(this, [this, generation](QFuture<QByteArray> done) {
        if (generation != m_generation) // a later change is being painted
            return;
        try {
            done.waitForFinished();
            if (done.resultCount() == 0)
                return;
            m_image = done.result();
        } catch (...) {
            reportUncaughtError(std::current_exception());
            return;
        }
        emit changed();
    });
}

} // namespace zuvo
