#pragma once

#include "concurrency/workerfuture.h"
#include "concurrency/workerpool.h"
#include "enginecontext.h"

#include <QPromise>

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
// context, for work that hands out results as it goes (see runInBackground).
template <class T, class Job>
WorkerFuture<T> streamWithOwnContext(Job job)
{
    return runInBackground<T>(WorkerPool::jobs(), [job = std::move(job)](QPromise<T> &promise) mutable {
        job(EngineContext::forThisThread(), promise);
    });
}

} // namespace zuvo::pdf
