#include "viewerdocument.h"

#include "pdf/enginedocument.h"
#include "pdf/engineerror.h"
#include "pdf/pdfworker.h"
#include "viewerlayout.h"

#include <optional>

namespace zuvo::pdf {

// Touched on the worker only.
struct ViewerDocument::Slot {
    std::optional<EngineDocument> doc;
};

namespace {

EngineDocument openSource(EngineContext &context, const ViewerSource &source)
{
    EngineDocument doc = source.path.isEmpty()
                             ? EngineDocument::openBytes(context, source.bytes, source.name)
                             : EngineDocument::openFile(context, source.path);
    if (doc.isLocked())
        throw EngineError(EngineError::Kind::NeedsPassword, "document needs a password");
    return doc;
}

QImage renderImage(const EngineDocument &doc, int page, QSize pixels, RenderCookie *cookie,
                   bool withAnnotations)
{
    if (page < 0 || page >= doc.pageCount())
        throw std::out_of_range("page outside the document");
    // Opaque pages: RGB32 has the engine's byte order and uploads without a conversion.
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull())
        throw EngineError(EngineError::Kind::OutOfMemory, "page image");
    doc.renderPage(page, pixels.width(), pixels.height(), image.bits(), image.bytesPerLine(), cookie,
                   withAnnotations);
    return image;
}

} // namespace

ViewerDocument::ViewerDocument() : m_slot(std::make_shared<Slot>()) {}

ViewerDocument::~ViewerDocument() { close(); }

QFuture<OpenedDocument> ViewerDocument::open(const ViewerSource &source)
{
    return PdfWorker::instance().submit([slot = m_slot, source](EngineContext &context) {
        slot->doc.reset();
        EngineDocument doc = openSource(context, source);
        OpenedDocument opened;
        const int count = doc.pageCount();
        if (count <= 0)
            throw EngineError(EngineError::Kind::NoPages, "no pages");
        // Only what the first pages need: reading every size of a long
        // document would hold up its first page.
        opened.pageSizes = loadFirstPageSizes(doc, kSizesAtOpen);
        opened.exactSizes = int(opened.pageSizes.size());
        while (opened.pageSizes.size() < count)
            opened.pageSizes.append(opened.pageSizes.last());
        try {
            opened.outline = loadOutline(doc);
        } catch (const EngineError &) {
            // A broken outline does not stop the pages from showing.
        }
        slot->doc.emplace(std::move(doc));
        return opened;
    });
}

QFuture<QImage> ViewerDocument::render(int page, QSize pixels, std::shared_ptr<RenderCookie> cookie,
                                       bool withAnnotations)
{
    return PdfWorker::instance().submit(
        [slot = m_slot, page, pixels, cookie = std::move(cookie), withAnnotations](EngineContext &) {
            if (cookie && cookie->isCancelled())
                throw EngineError(EngineError::Kind::Cancelled, "cancelled before start");
            if (!slot->doc)
                throw EngineError(EngineError::Kind::Generic, "no document open");
            return renderImage(*slot->doc, page, pixels, cookie.get(), withAnnotations);
        });
}

QFuture<QList<QSizeF>> ViewerDocument::pageSizes()
{
    return PdfWorker::instance().submit([slot = m_slot](EngineContext &) {
        if (!slot->doc)
            throw EngineError(EngineError::Kind::Generic, "no document open");
        return loadPageSizes(*slot->doc);
    });
}

void ViewerDocument::close()
{
    if (!m_slot)
        return;
    // The job holds the slot, so the document goes on the worker even when
    // this object is gone first.
    PdfWorker::instance().submit([slot = m_slot](EngineContext &) { slot->doc.reset(); });
}

QFuture<QImage> renderThumbnail(const ViewerSource &source, int page, QSizeF box, double dpr,
                                double dpiCap)
{
    return PdfWorker::instance().submit([=](EngineContext &context) {
        const EngineDocument doc = openSource(context, source);
        if (page < 0 || page >= doc.pageCount())
            throw std::out_of_range("page outside the document");
        const QSize pixels = thumbnailPixelSize(doc.pageSize(page), box, dpr, dpiCap);
        return renderImage(doc, page, pixels, nullptr, true);
    });
}

} // namespace zuvo::pdf
