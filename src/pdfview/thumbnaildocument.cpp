#include "thumbnaildocument.h"

#include "concurrency/futurecontext.h"

#include <QCoreApplication>

namespace zuvo {

ThumbnailDocument::ThumbnailDocument(Opened opened, QObject *parent)
    : QObject(parent), m_document(std::move(opened.document)), m_pageSizes(std::move(opened.pageSizes))
{
}

// The ViewerDocument queues its release as it goes, also while a render
// still holds its slot.
ThumbnailDocument::~ThumbnailDocument() = default;

QFuture<ThumbnailDocument::Opened> ThumbnailDocument::open(const pdf::ViewerSource &source)
{
    auto document = std::make_shared<pdf::ViewerDocument>();
    // Both jobs are queued now and run in order on the worker: the sizes
    // are read right after the open, without a trip back here.
    WorkerFuture<pdf::OpenedDocument> opening = document->open(source);
    QObject *app = QCoreApplication::instance();
    return onContext(app, document->pageSizes()).then(app, [document, opening](QFuture<QList<QSizeF>> done) {
        // The open ran first: when it failed, its error is the one to tell.
        opening.waitForFinished();
        return Opened{document, done.result()};
    });
}

QSizeF ThumbnailDocument::pageSize(int page) const
{
    return page >= 0 && page < m_pageSizes.size() ? m_pageSizes.at(page) : QSizeF();
}

WorkerFuture<QImage> ThumbnailDocument::render(int page, QSize pixels, std::shared_ptr<pdf::RenderCookie> cookie) const
{
    return m_document->render(page, pixels, std::move(cookie));
}

} // namespace zuvo
