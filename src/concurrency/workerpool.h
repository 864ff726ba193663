#pragma once

#include "jobstop.h"
#include "workerfuture.h"
#include "workerrank.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace zuvo {

// Our worker pools: jobs, pages and codec, ranked so that a job waits only
// for work of a pool below its own (workerrank.h).
//
// None of our work runs on QThreadPool::globalInstance(): Qt paints, scales
// and converts images there and waits for it, so a job of ours that waits on
// that pool could hold the very thread Qt waits for (flatten never ended on
// one CPU). WorkerFuture enforces the rule when a worker waits; a job that
// hands out its own work (forPagesInOrder) asks mayWaitFor() first.
class WorkerPool {
public:
    static WorkerPool &jobs();
    static WorkerPool &pages();
    static WorkerPool &codec();

    // A pool of one's own, whose jobs wait for nothing: a leaf, ranked with
    // the codec pool (the preference writer, one thread, in order; text
    // recognition).
    explicit WorkerPool(int maxThreads, WorkerRank rank = WorkerRank::Codec);

    // Runs `task` on a thread of this pool, ranked as this pool while it runs
    // and with `stop` as its currentJobStop() (jobstop.h). Any thread.
    void start(std::function<void()> task, std::stop_token stop = {});
    int maxThreadCount() const { return m_pool.maxThreadCount(); }
    // Tests squeeze every pool to one thread.
    void setMaxThreadCount(int count) { m_pool.setMaxThreadCount(count); }
    // How long an idle thread waits for work before it ends (Qt's 30 s by
    // default): a pool whose threads hold state of their own lets it go with them.
    void setExpiryTimeout(int msecs) { m_pool.setExpiryTimeout(msecs); }
    bool contains(const QThread *thread) const { return m_pool.contains(thread); }
    WorkerRank rank() const { return m_rank; }
    // Blocks until the pool is idle: for tests and for shutdown.
    void waitForDone() { m_pool.waitForDone(); }
    // The same for the three shared pools, jobs first (they start the others).
    static void waitForIdle();

    // Throws std::logic_error when the calling thread may not wait for work
    // of `pool`.
    static void mayWaitFor(const WorkerPool &pool);

private:
    QThreadPool m_pool;
    WorkerRank m_rank;
};

// Runs `job(promise)` on `pool`, for work that hands out results as it goes:
// the job adds them to `promise` (a QFutureWatcher hears each batch on its
// own thread, see watch()) and should stop once promise.isCanceled(). The
// future fails with the job's own exception type (a PdfToolException stays
// one, unlike QtConcurrent::run) and finishes when the job returns. The job
// runs with a stop of its own (jobstop.h), linked to the stop of the job
// that calls this, if any.
template <class T, class Job>
    requires std::invocable<Job &, QPromise<T> &>
WorkerFuture<T> runInBackground(WorkerPool &pool, Job job)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    // The job itself holds only the stop, never the interest: a job cannot
    // want its own outcome.
    auto interest = std::make_shared<detail::JobInterest>(currentJobStop());
    pool.start(
        [promise, job = std::move(job)]() mutable {
            try {
                job(*promise);
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        },
        interest->token());
    return WorkerFuture<T>(std::move(future), pool.rank(), std::move(interest));
}

// Runs `job` on `pool`; its future holds what the job returns.
template <class Job>
    requires std::invocable<Job &>
auto runInBackground(WorkerPool &pool, Job job) -> WorkerFuture<std::invoke_result_t<Job &>>
{
    using R = std::invoke_result_t<Job &>;
    return runInBackground<R>(pool, [job = std::move(job)](QPromise<R> &promise) mutable {
        if constexpr (std::is_void_v<R>)
            job();
        else
            promise.addResult(job());
    });
}

// Waits for a job and drops its failure: for error paths that must leave no
// worker running (they hold documents and copies) while the first failure is
// the one reported.
template <class T>
void waitQuietly(WorkerFuture<T> &future) noexcept
{
    try {
        future.waitForFinished();
    } catch (...) {
    }
}

} // namespace zuvo
