#pragma once

#include "concurrency/workerfuture.h"
#include "concurrency/workerpool.h"
#include "enginecontext.h"

#include <QFuture>
#include <QPromise>

#include <exception>
#include <memory>

namespace zuvo::pdf {

// Runs `job(context)` on the job pool with that thread's own independent
// engine context (documents are opened from bytes there, never shared).
template <class Job>
auto runWithOwnContext(Job job)
{
    return runInBackground(WorkerPool::jobs(),
                           [job = std::move(job)]() mutable { return job(EngineContext::forThisThread()); });
}

// Runs `job(context, promise)` on the job pool with that thread's own engine
// context, for work that hands out results as it goes: the job adds them to
// `promise` (a QFutureWatcher hears each batch on its own thread, see watch())
// and should stop once promise.isCanceled(). The future fails with the job's
// exception and finishes when the job returns.
template <class T, class Job>
WorkerFuture<T> streamWithOwnContext(Job job)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    WorkerPool &pool = WorkerPool::jobs();
    pool.start([promise, job = std::move(job)]() mutable {
        try {
            job(EngineContext::forThisThread(), *promise);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return zuvo::detail::WorkerFutureAccess::make(std::move(future), pool.rank());
}

} // namespace zuvo::pdf
