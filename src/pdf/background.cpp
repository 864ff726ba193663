#include "background.h"

#include <QThread>

#include <algorithm>

namespace zuvo::pdf {

namespace {
constexpr int kCodecRank = 1;
constexpr int kPagesRank = 2;
constexpr int kJobsRank = 3;
} // namespace

WorkerPool::WorkerPool(int maxThreads, int rank) : m_rank(rank)
{
    m_pool.setMaxThreadCount(std::max(1, maxThreads));
}

WorkerPool &WorkerPool::jobs()
{
    // Its jobs mostly wait for the pools below; two keep a quick job (a file
    // read) from queueing behind a long one on one CPU.
    static auto *pool = new WorkerPool(std::max(2, QThread::idealThreadCount()), kJobsRank); // lives for the process
    return *pool;
}

WorkerPool &WorkerPool::pages()
{
    static auto *pool = new WorkerPool(QThread::idealThreadCount(), kPagesRank); // lives for the process
    return *pool;
}

WorkerPool &WorkerPool::codec()
{
    static auto *pool = new WorkerPool(std::max(2, QThread::idealThreadCount()), kCodecRank); // lives for the process
    return *pool;
}

void WorkerPool::waitForIdle()
{
    jobs().waitForDone();
    pages().waitForDone();
    codec().waitForDone();
}

void WorkerPool::start(std::function<void()> task)
{
    m_pool.start([rank = m_rank, task = std::move(task)] {
        struct Ranked {
            int before;
            explicit Ranked(int rank) : before(std::exchange(zuvo::detail::t_workerRank, rank)) {}
            ~Ranked() { zuvo::detail::t_workerRank = before; }
        } ranked(rank);
        task();
    });
}

void WorkerPool::mayWaitFor(const WorkerPool &pool) { zuvo::detail::requireMayWaitFor(pool.rank()); }

} // namespace zuvo::pdf
