#pragma once

#include "concurrency/workerfuture.h"
#include "concurrency/workerrank.h"
#include "enginecontext.h"

#include <QFuture>
#include <QPromise>

#include <functional>
#include <memory>
#include <type_traits>

namespace zuvo::pdf {

// The one PDF worker: a thread that owns an engine context and runs jobs one
// at a time, in submission order. Viewer renders, form jobs and document
// operations that must not interleave with them go here. It ranks above
// every pool (WorkerRank::PdfWorker).
class PdfWorker {
public:
    // The process-wide worker, started on first use. Any thread.
    static PdfWorker &instance();

    // Stops the worker after the jobs already queued; the next instance()
    // starts a new one. Call before the application object goes away.
    static void shutdown();

    // Queues `job`, called on the worker thread with its context. The future
    // carries the result, or the exception the job threw (rethrown by
    // result()/waitForFinished()). Any thread.
    template <class Job>
    auto submit(Job job) -> WorkerFuture<std::invoke_result_t<Job &, EngineContext &>>
    {
        using R = std::invoke_result_t<Job &, EngineContext &>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        post([promise, job = std::move(job)]() mutable {
            try {
                EngineContext &context = EngineContext::forThisThread();
                if constexpr (std::is_void_v<R>)
                    job(context);
                else
                    promise->addResult(job(context));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return WorkerFuture<R>(std::move(future), WorkerRank::PdfWorker);
    }

    ~PdfWorker();

private:
    PdfWorker();
    void post(std::function<void()> task);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zuvo::pdf
