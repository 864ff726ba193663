/*
 * Pure scheduling decisions for the viewer: decideRunning() judges the job in progress against the
 * view's latest requests, and planQueue() orders the remaining requests and cuts them to the byte
 * budget.
 */
#include "renderplan.h"

#include <algorithm>

namespace zuvo::pdf {

RunningRender decideRunning(const RenderRequest &running, const QList<RenderRequest> &wanted,
                            const std::function<bool(const PageImageKey &)> &isCached)
{
    const auto same = std::find_if(wanted.begin(), wanted.end(), [&](const RenderRequest &r) {
        return r.document == running.document && r.page == running.page;
    });
    // No match covers both another document and a page that left the wanted set.
    if (same == wanted.end() || same->pixels != running.pixels)
        return RunningRender::cancel;
    if (!same->visible) {
        const bool visibleWaiting = std::any_of(wanted.begin(), wanted.end(), [&](const RenderRequest &r) {
            return r.visible && r.page != running.page && !isCached(r.key());
        });
        if (visibleWaiting)
            return RunningRender::cancel;
    }
    return RunningRender::keep;
}

QList<RenderRequest> planQueue(QList<RenderRequest> wanted,
                               const std::function<bool(const PageImageKey &)> &isCached,
                               const std::optional<RenderRequest> &running, qint64 budget)
{
    std::stable_sort(wanted.begin(), wanted.end(), [](const RenderRequest &a, const RenderRequest &b) {
        if (a.visible != b.visible)
            return a.visible;
        return a.distance < b.distance;
    });
    QList<RenderRequest> queue;
    qint64 total = 0;
    for (const RenderRequest &r : wanted) {
        total += r.bytes();
        // The total counts cached and running images too. Pre-renders sort after all visible
        // pages, so the first one over budget ends the loop: with a budget of 10 MB, visible pages
        // of 4 MB and pre-renders of 4 MB each, the second pre-render brings the total to 12 MB
        // and stops it.
        if (!r.visible && total > budget)
            break;
        if (isCached(r.key()) || (running && running->key() == r.key()))
            continue;
        queue.append(r);
    }
    return queue;
}

} // namespace zuvo::pdf
