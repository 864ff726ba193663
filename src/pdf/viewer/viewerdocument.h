#pragma once

#include "concurrency/workerfuture.h"
#include "pdf/enginenavigation.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>

namespace zuvo::pdf {

class RenderCookie;

// Where the viewer reads a document from: a file, or bytes with the name
// they are shown under.
struct ViewerSource {
    QString name;
    QString path;     // used when not empty
    QByteArray bytes; // used when there is no path

    bool isEmpty() const { return path.isEmpty() && bytes.isEmpty(); }
    bool operator==(const ViewerSource &) const = default;
};

// What the viewer learns about a document when it opens.
struct OpenedDocument {
    QList<QSizeF> pageSizes; // displayed sizes in points, one a page
    // The first this many sizes are read; on a long document the others
    // repeat the last of them until ViewerDocument::pageSizes() answers.
    int exactSizes = 0;
    // Read at open on a short document; a long one gets it by
    // ViewerDocument::outline(), after its first page is drawn: the engine
    // walks every page to place the entries.
    QList<OutlineNode> outline;
    bool outlineLoaded = false;

    bool allSizesExact() const { return exactSizes >= pageSizes.size(); }
};

// One document held open on the PDF worker for a view: opened by open(),
// rendered page by page, released by close() or the destructor. Every engine
// call runs on the worker; this object only queues jobs and never waits, so
// it is safe on the interface thread. Jobs keep their order, so a render
// queued after open() sees the opened document.
class ViewerDocument {
public:
    ViewerDocument();
    ~ViewerDocument(); // queues the release
    ViewerDocument(const ViewerDocument &) = delete;
    ViewerDocument &operator=(const ViewerDocument &) = delete;

    // Opens `source` (any earlier document of this object is released
    // first). The future fails with EngineError (NeedsPassword for an
    // encrypted document) when it cannot be opened.
    WorkerFuture<OpenedDocument> open(const ViewerSource &source);

    // Page `page` (0-based) at exactly `pixels`, as an opaque image. Fails
    // with EngineError (Cancelled when `cookie` was cancelled), also when no
    // document is open.
    WorkerFuture<QImage> render(int page, QSize pixels, std::shared_ptr<RenderCookie> cookie,
                           bool withAnnotations = true);

    // Every page's size, read on the worker after the jobs queued before it
    // (so a first page's render queued first is not held up). The open
    // believed the page count the file states; this checks it first, so a
    // file that states more pages than it holds gets fewer sizes than
    // open() gave. Fails with EngineError, also when no document is open.
    WorkerFuture<QList<QSizeF>> pageSizes();

    // The outline, empty when it is damaged; on the worker after the jobs
    // queued before it. Fails with EngineError when no document is open.
    WorkerFuture<QList<OutlineNode>> outline();

    // Queues the release of the document.
    void close();

    // Sizes read before open() answers; a longer document gets the rest by
    // pageSizes(), and its outline by outline(), after its first page is drawn.
    static constexpr int kSizesAtOpen = 64;

private:
    struct Slot;
    std::shared_ptr<Slot> m_slot;
};

// A thumbnail of page `page` (0-based) fitted into `box` logical pixels at
// `dpr`, no finer than `dpiCap` dots per inch. One job on the PDF worker that
// opens and releases its own document.
WorkerFuture<QImage> renderThumbnail(const ViewerSource &source, int page, QSizeF box, double dpr,
                                double dpiCap);

} // namespace zuvo::pdf
