#pragma once

#include "enginecontext.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>

namespace zuvo::pdf {

// Runs `job` on `pool` and returns its future. Unlike QtConcurrent::run, the
// future rethrows the job's own exception type (a PdfToolException stays one).
// A job must not wait for another job of the same pool: a full pool would
// never free a thread for it.
template <class Job>
auto runInBackground(QThreadPool *pool, Job job) -> QFuture<std::invoke_result_t<Job &>>
{
    using R = std::invoke_result_t<Job &>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    pool->start([promise, job = std::move(job)]() mutable {
        try {
            if constexpr (std::is_void_v<R>)
                job();
            else
                promise->addResult(job());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// Runs `job(context)` on the global pool with that thread's own independent
// engine context (documents are opened from bytes there, never shared).
template <class Job>
auto runWithOwnContext(Job job)
{
    return runInBackground(QThreadPool::globalInstance(),
                           [job = std::move(job)]() mutable { return job(EngineContext::forThisThread()); });
}

// Runs `job(context, promise)` on the global pool with that thread's own
// engine context, for work that hands out results as it goes: the job adds
// them to `promise` (a QFutureWatcher hears each batch on its own thread)
// and should stop once promise.isCanceled(). The future fails with the
// job's exception and finishes when the job returns.
template <class T, class Job>
QFuture<T> streamWithOwnContext(Job job)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, job = std::move(job)]() mutable {
        try {
            job(EngineContext::forThisThread(), *promise);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// A future that has already failed with `error`: for async entry points that
// reject their arguments before any work is queued.
template <class R>
QFuture<R> failedFuture(std::exception_ptr error)
{
    QPromise<R> promise;
    QFuture<R> future = promise.future();
    promise.start();
    promise.setException(error);
    promise.finish();
    return future;
}

// Waits for a job and drops its failure: for error paths that must leave no
// worker running (they hold documents and copies) while the first failure is
// the one reported.
template <class T>
void waitQuietly(QFuture<T> &future) noexcept
{
    try {
        future.waitForFinished();
    } catch (...) {
    }
}

// A pool for pixel encoding and decoding, apart from the global pool so that
// work on the global pool may wait for it.
QThreadPool *codecPool();

// A pool for page-by-page engine work spread over threads (each with its own
// engine context, see runWithOwnContext), apart from the global pool so that
// work on the global pool may wait for it.
QThreadPool *pagePool();

} // namespace zuvo::pdf
