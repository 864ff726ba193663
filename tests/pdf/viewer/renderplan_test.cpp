/*
 * Tests the render planner's pure decisions, with no engine involved: whether a running page
 * render should keep going given what is now wanted, and in what order the wanted pages are
 * queued. Requests are built by req and cache state by cachedPages, so each case states only a
 * page, its visibility and its distance. The queue tests check that it serves visible pages first
 * and then pre-renders by distance, skips the running and cached pages, and drops pre-renders once
 * a byte budget is spent.
 */
#include "pdf/viewer/renderplan.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace zuvo::pdf;

namespace {
// Every request is 100 pixels high. Only the width varies, so a different width stands for the
// same page wanted at another zoom. The document id defaults to 1.
RenderRequest req(int page, bool visible, double distance = 0, int width = 100, quint64 doc = 1)
{
    return {doc, page, QSize(width, 100), visible, distance};
}
// Stands in for the image cache. It answers by page number alone, so the document and size in the
// key are ignored.
auto cachedPages(QSet<int> pages)
{
    return [pages](const PageImageKey &k) { return pages.contains(k.page); };
}
} // namespace

// Each case pairs the running request with the current wanted list and the cached pages, and gives
// the expected keep-or-cancel verdict. The reason is printed when a case fails.
TEST(RenderPlan, DecidesWhetherTheRunningRenderGoesOn)
{
    struct Case {
        RenderRequest running;
        QList<RenderRequest> wanted;
        QSet<int> cached;
        RunningRender expected;
        const char *why;
    };
    const Case cases[] = {
        {req(3, true), {req(3, true), req(4, true)}, {}, RunningRender::keep, "still visible at the same size"},
        {req(3, true), {req(4, true), req(5, false)}, {}, RunningRender::cancel, "page left the view and the pre-render area"},
        {req(3, true), {req(3, true, 0, 140)}, {}, RunningRender::cancel, "zoom changed: wanted at another size"},
        {req(3, true, 0, 100, 1), {req(3, true, 0, 100, 2)}, {}, RunningRender::cancel, "another document"},
        {req(3, true), {req(3, false), req(4, false)}, {}, RunningRender::keep, "left the view but still pre-rendered, nothing visible waits"},
        {req(3, false), {req(3, false), req(4, true)}, {}, RunningRender::cancel, "pre-render while a visible page waits"},
        {req(3, false), {req(3, false), req(4, true)}, {4}, RunningRender::keep, "pre-render; visible pages are all cached"},
        {req(3, false), {}, {}, RunningRender::cancel, "nothing wanted any more"},
        {req(3, true), {req(3, false), req(4, true)}, {}, RunningRender::cancel, "moved to pre-render while a visible page waits"},
        {req(3, false), {req(3, true), req(4, true)}, {}, RunningRender::keep, "came into view: it is one of the visible pages"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decideRunning(c.running, c.wanted, cachedPages(c.cached)), c.expected) << c.why;
}

TEST(RenderPlan, QueueServesVisibleFirstNearestFirstAndSkipsWhatIsDone)
{
    const QList<RenderRequest> wanted{req(0, false, 5), req(1, true, 3), req(2, true, 1),
                                      req(3, false, 2), req(4, true, 2), req(5, false, 9)};
    // Page 2 is passed as the running render, so it is not queued again. The budget of 1 << 30
    // bytes is large enough that nothing is dropped.
    const auto queue = planQueue(wanted, cachedPages({4}), req(2, true, 1), 1 << 30);
    QList<int> order;
    for (const auto &r : queue)
        order.append(r.page);
    // Visible page 1 is the only one queued first, since 2 is running and 4 is cached. The
    // pre-renders follow by distance: 3 (2), 0 (5), 5 (9).
    EXPECT_EQ(order, (QList<int>{1, 3, 0, 5})) << "2 runs, 4 is cached";
}

TEST(RenderPlan, PreRendersBeyondTheBudgetAreDropped)
{
    // Each request is 100 x 100 x 4 = 40,000 bytes; the budget holds three.
    const QList<RenderRequest> wanted{req(0, true, 0), req(1, true, 1), req(2, false, 1),
                                      req(3, false, 2), req(4, false, 3)};
    QList<int> order;
    for (const auto &r : planQueue(wanted, cachedPages({0}), std::nullopt, 120'000))
        order.append(r.page);
    // Cached page 0 and visible page 1 use 80,000 bytes. Pre-render 2, the nearest, brings the
    // total to 120,000, so 3 and 4 no longer fit.
    EXPECT_EQ(order, (QList<int>{1, 2})) << "cached images count against the budget too";

    order.clear();
    // The budget fits one image, yet all three visible pages are queued.
    for (const auto &r : planQueue({req(0, true), req(1, true), req(2, true)}, cachedPages({}), std::nullopt, 40'000))
        order.append(r.page);
    EXPECT_EQ(order, (QList<int>{0, 1, 2})) << "visible pages are never dropped";
}
