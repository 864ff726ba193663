#pragma once

#include "pageimagecache.h"

#include <QList>
#include <QSize>

#include <functional>
#include <optional>

namespace zuvo::pdf {

// One page image the view wants. Pure data; any thread.
struct RenderRequest {
    quint64 document = 0;
    int page = 0;        // 0-based
    QSize pixels;
    bool visible = false; // shown now, rather than pre-rendered around the view
    double distance = 0;  // from the view's centre, to order the requests

    PageImageKey key() const { return {document, page, pixels}; }
    qint64 bytes() const { return qint64(pixels.width()) * pixels.height() * 4; }
    bool operator==(const RenderRequest &) const = default;
};

enum class RunningRender { keep, cancel };

// Whether the render in progress should go on, given the view's new set of
// requests (`isCached` says which images the cache already holds):
// - another document: cancel;
// - its page is no longer wanted (it left the view and the pre-render area),
//   or wanted at another size: cancel, its image would be stale at once;
// - a pre-render while a visible page still waits for its image: cancel,
//   visible pages come first;
// - otherwise keep.
RunningRender decideRunning(const RenderRequest &running, const QList<RenderRequest> &wanted,
                            const std::function<bool(const PageImageKey &)> &isCached);

// The queue to serve from the view's requests: visible pages first, then
// pre-renders, each nearest the view's centre first; without what the cache
// holds or `running` renders. The images of the whole set, cached ones
// included, must fit `budget`: pre-renders past that point are dropped (the
// cache would evict them at once); visible pages are always kept.
QList<RenderRequest> planQueue(QList<RenderRequest> wanted,
                               const std::function<bool(const PageImageKey &)> &isCached,
                               const std::optional<RenderRequest> &running, qint64 budget);

} // namespace zuvo::pdf
