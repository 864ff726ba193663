#include "features/pdf_tools/domain/pageworkers.h"

#include "concurrency/workerpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <vector>

using namespace zuvo;

namespace {

struct HandOut {
    bool refused = false;
    int pagesRun = 0;
    std::vector<int> taken;
};

// Three small pages through forPagesInOrder on the calling thread.
HandOut handOutThreePages()
{
    HandOut out;
    std::atomic<int> run = 0;
    try {
        forPagesInOrder(
            {1, 2, 3}, std::vector<PageSize>(3, PageSize{10, 10}), 1.0,
            [&run](int page) {
                ++run;
                return page * 10;
            },
            [&out](int, int, int result) { out.taken.push_back(result); });
    } catch (const std::logic_error &) {
        out.refused = true;
    }
    out.pagesRun = run;
    return out;
}

} // namespace

// A page worker that handed out pages would wait on its own pool: once every
// page thread does, none is left to serve them. The hand-out is refused
// before any page starts, on whichever thread ranks at or below the pages.
TEST(PageWorkersTest, OnlyACallerThatMayWaitForPagesHandsThemOut)
{
    // Two page threads at least: a refusal that went missing then shows as
    // a wrong answer here instead of a hang.
    const int pageThreads = WorkerPool::pages().maxThreadCount();
    WorkerPool::pages().setMaxThreadCount(std::max(2, pageThreads));

    struct Case {
        const char *caller;
        WorkerPool *pool; // null: this thread, which no pool ranks
        bool allowed;
    } cases[] = {
        {"the interface thread", nullptr, true},
        {"a whole operation", &WorkerPool::jobs(), true},
        {"a page worker", &WorkerPool::pages(), false},
        {"a codec job", &WorkerPool::codec(), false},
    };
    for (const Case &c : cases) {
        const HandOut out = c.pool ? runInBackground(*c.pool, handOutThreePages).result() : handOutThreePages();
        EXPECT_EQ(out.refused, !c.allowed) << c.caller;
        if (c.allowed) {
            EXPECT_EQ(out.taken, (std::vector<int>{10, 20, 30})) << c.caller;
        } else {
            EXPECT_EQ(out.pagesRun, 0) << c.caller << ": pages started before the refusal";
            EXPECT_TRUE(out.taken.empty()) << c.caller;
        }
    }
    WorkerPool::pages().setMaxThreadCount(pageThreads);
}
