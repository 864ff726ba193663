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

EngineDocument openSource(EngineContext &context, const ViewerSource &source,
                          PageCountCheck check = PageCountCheck::atOpen)
{
    EngineDocument doc = source.path.isEmpty()
                             ? EngineDocument::openBytes(context, source.bytes, source.name, std::nullopt, check)
                             : EngineDocument::openFile(context, source.path, std::nullopt, check);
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

QList<OutlineNode> outlineOrNone(const EngineDocument &doc)
{
    try {
        return loadOutline(doc);
    } catch (const EngineError &) {
        return {}; // a broken outline does not stop the pages from showing
    }
}

} // namespace

ViewerDocument::ViewerDocument() : m_slot(std::make_shared<Slot>()) {}

ViewerDocument::~ViewerDocument() { close(); }

WorkerFuture<OpenedDocument> ViewerDocument::open(const ViewerSource &source)
{
    return PdfWorker::instance().submit([slot = m_slot, source](EngineContext &context) {
        slot->doc.reset();
        // Only what the first pages need: checking the stated page count
        // and reading every size walk the whole page tree, which would hold
        // up the first page of a long document. pageSizes() does both.
        EngineDocument doc = openSource(context, source, PageCountCheck::later);
        OpenedDocument opened;
        try {
            opened.pageSizes = loadFirstPageSizes(doc, kSizesAtOpen);
        } catch (const EngineError &) {
            // A first page missing from the tree: its count is checked now.
            if (!doc.checkPageCount())
                throw;
            opened.pageSizes = loadFirstPageSizes(doc, kSizesAtOpen);
        }
        const int count = doc.pageCount();
        if (count <= 0)
            throw EngineError(EngineError::Kind::NoPages, "no pages");
        opened.exactSizes = int(opened.pageSizes.size());
        while (opened.pageSizes.size() < count)
            opened.pageSizes.append(opened.pageSizes.last());
        if (opened.allSizesExact()) {
            opened.outline = outlineOrNone(doc);
            opened.outlineLoaded = true;
        }
        slot->doc.emplace(std::move(doc));
        return opened;
    });
}

WorkerFuture<QImage> ViewerDocument::render(int page, QSize pixels, std::shared_ptr<RenderCookie> cookie,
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

WorkerFuture<QList<QSizeF>> ViewerDocument::pageSizes()
{
    return PdfWorker::instance().submit([slot = m_slot](EngineContext &) {
        if (!slot->doc)
            throw EngineError(EngineError::Kind::Generic, "no document open");
        slot->doc->checkPageCount(); // the sizes are then those of the pages the tree holds
        return loadPageSizes(*slot->doc);
    });
}

WorkerFuture<QList<OutlineNode>> ViewerDocument::outline()
{
    return PdfWorker::instance().submit([slot = m_slot](EngineContext &) {
        if (!slot->doc)
            throw EngineError(EngineError::Kind::Generic, "no document open");
        return outlineOrNone(*slot->doc);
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

WorkerFuture<QImage> renderThumbnail(const ViewerSource &source, int page, QSizeF box, double dpr,
                                double dpiCap)
{
    return PdfWorker::instance().submit([=](EngineContext &context) {
        // One page needs no walk of the whole page tree.
        const EngineDocument doc = openSource(context, source, PageCountCheck::later);
        if (page < 0 || page >= doc.pageCount())
            throw std::out_of_range("page outside the document");
        const QSize pixels = thumbnailPixelSize(doc.pageSize(page), box, dpr, dpiCap);
        return renderImage(doc, page, pixels, nullptr, true);
    });
}

} // namespace zuvo::pdf
