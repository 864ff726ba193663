#include "workerpool.h"

#include <QThread>

#include <algorithm>
#include <utility>

namespace zuvo {

WorkerPool::WorkerPool(int maxThreads, WorkerRank rank) : m_rank(rank)
{
    m_pool.setMaxThreadCount(std::max(1, maxThreads));
}

WorkerPool &WorkerPool::jobs()
{
    // Its jobs mostly wait for the pools below; two keep a quick job (a file
    // read) from queueing behind a long one on one CPU. Lives for the process.
    static auto *pool = new WorkerPool(std::max(2, QThread::idealThreadCount()), WorkerRank::Jobs);
    return *pool;
}

WorkerPool &WorkerPool::pages()
{
    static auto *pool = new WorkerPool(QThread::idealThreadCount(), WorkerRank::Pages); // lives for the process
    return *pool;
}

WorkerPool &WorkerPool::codec()
{
    // Lives for the process.
    static auto *pool = new WorkerPool(std::max(2, QThread::idealThreadCount()), WorkerRank::Codec);
    return *pool;
}

void WorkerPool::waitForIdle()
{
    jobs().waitForDone();
    pages().waitForDone();
    codec().waitForDone();
}

void WorkerPool::start(std::function<void()> task, std::stop_token stop)
{
    m_pool.start([rank = m_rank, task = std::move(task), stop = std::move(stop)] {
        struct AsThisJob {
            WorkerRank rankBefore;
            std::stop_token stopBefore;
            AsThisJob(WorkerRank rank, const std::stop_token &stop)
                : rankBefore(std::exchange(detail::t_workerRank, rank)), stopBefore(std::exchange(detail::t_jobStop, stop))
            {
            }
            ~AsThisJob()
            {
                detail::t_workerRank = rankBefore;
                detail::t_jobStop = std::move(stopBefore);
            }
        } asThisJob(rank, stop);
        task();
    });
}

void WorkerPool::mayWaitFor(const WorkerPool &pool) { detail::requireMayWaitFor(pool.rank()); }

} // namespace zuvo
