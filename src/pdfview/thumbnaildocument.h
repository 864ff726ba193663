#pragma once

#include "concurrency/workerfuture.h"
#include "pdf/viewer/viewerdocument.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zuvo {

// One document held open for a grid of page thumbnails: every tile renders
// from it, so the file is parsed once however many tiles there are. Owns its
// ViewerDocument; the release is queued when this object goes. Interface
// thread.
class ThumbnailDocument : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the screen that shows the pages")
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)
public:
    // An open document and every page's displayed size (see open()).
    struct Opened {
        std::shared_ptr<pdf::ViewerDocument> document;
        QList<QSizeF> pageSizes;
    };

    explicit ThumbnailDocument(Opened opened, QObject *parent = nullptr);
    ~ThumbnailDocument() override;

    // Opens `source` on the PDF worker and reads every page's size. The
    // future fails with EngineError. A result nobody takes releases its
    // document when the future's last copy goes, on any thread.
    static QFuture<Opened> open(const pdf::ViewerSource &source);

    int pageCount() const { return int(m_pageSizes.size()); }
    // Page `page` (0-based) as displayed, in points; empty outside the document.
    Q_INVOKABLE QSizeF pageSize(int page) const;
    // Page `page` (0-based) at exactly `pixels`; see ViewerDocument::render.
    WorkerFuture<QImage> render(int page, QSize pixels, std::shared_ptr<pdf::RenderCookie> cookie) const;

private:
    std::shared_ptr<pdf::ViewerDocument> m_document;
    QList<QSizeF> m_pageSizes;
};

} // namespace zuvo
