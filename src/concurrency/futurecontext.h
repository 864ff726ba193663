#pragma once

#include "workerfuture.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThread>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace zuvo {

// Gives `promise` the outcome of the finished `done` and finishes it.
template <typename T> void settleWith(QPromise<T> &promise, QFuture<T> done)
{
    try {
        done.waitForFinished(); // rethrows the job's exception
        if (done.isCanceled()) {
            promise.future().cancel();
        } else if constexpr (!std::is_void_v<T>) {
            if (done.resultCount() > 0)
                promise.addResult(done.result());
            else
                promise.future().cancel();
        }
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

namespace detail {

// onContext; `interest` (of a job of ours, or none) is held while the
// watcher waits, so the job stays wanted until the context is gone.
template <typename T>
QFuture<T> deliverOnContext(QObject *context, QFuture<T> future, std::shared_ptr<JobInterest> interest)
{
    // Already done, and asked on the context's own thread: the outcome is
    // handed over at once, in a future of this thread's own.
    if (future.isFinished() && QThread::currentThread() == context->thread()) {
        QPromise<T> now;
        QFuture<T> delivered = now.future();
        now.start();
        settleWith(now, future);
        return delivered;
    }
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> delivered = promise->future();
    promise->start();
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, promise, interest = std::move(interest)] {
                         QFuture<T> done = watcher->future();
                         watcher->deleteLater();
                         settleWith(*promise, done);
                     });
    watcher->setFuture(future);
    return delivered;
}

// whenFinished, holding `interest` the same way.
template <typename T, typename Then>
void callWhenFinished(QObject *context, QFuture<T> future, Then then, std::shared_ptr<JobInterest> interest)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, then = std::move(then), interest = std::move(interest)] {
                         watcher->deleteLater();
                         QPromise<T> here;
                         QFuture<T> done = here.future();
                         here.start();
                         settleWith(here, watcher->future());
                         then(done);
                     });
    watcher->setFuture(future);
}

} // namespace detail

// The same outcome as `future`, delivered on `context`'s thread, or cancelled
// once `context` is gone.
//
// Qt 6.4's future.then(context, ...) checks the context from the thread that
// finishes the future, so a worker can post to an object the interface thread
// is deleting at that moment. A watcher owned by the context is detached under
// the future's own lock instead. Chains that go on with then(context, ...)
// after this are then run on the context's thread only.
//
// The delivered future is always one this thread finishes: never chain onto
// a future another thread finishes (see WorkerFuture).
template <typename T> QFuture<T> onContext(QObject *context, QFuture<T> future)
{
    return detail::deliverOnContext(context, std::move(future), nullptr);
}

// The same for a worker's job, which stays wanted (jobstop.h) until it has
// been delivered or `context` is gone.
template <typename T> QFuture<T> onContext(QObject *context, const WorkerFuture<T> &work)
{
    return detail::deliverOnContext(context, detail::WorkerFutureAccess::future(work),
                                    detail::WorkerFutureAccess::interest(work));
}

// Calls `then` with `future` once it has finished, cancelled or not, on
// `context`'s thread; never once `context` is gone. Unlike
// future.then(context, ...), whose continuation is skipped when the future
// is cancelled, `then` always sees the end, in a future this thread finished.
template <typename T, typename Then> void whenFinished(QObject *context, QFuture<T> future, Then then)
{
    detail::callWhenFinished(context, std::move(future), std::move(then), nullptr);
}

// The same for a worker's job, which stays wanted until `then` has run or
// `context` is gone.
template <typename T, typename Then> void whenFinished(QObject *context, const WorkerFuture<T> &work, Then then)
{
    detail::callWhenFinished(context, detail::WorkerFutureAccess::future(work), std::move(then),
                             detail::WorkerFutureAccess::interest(work));
}

// What a finished future holds: its result, or nothing when it was
// cancelled or ended without one. Rethrows its failure.
template <typename T> std::optional<T> resultOf(QFuture<T> future)
{
    future.waitForFinished();
    if (future.isCanceled() || future.resultCount() == 0)
        return std::nullopt;
    return future.result();
}

// The same for a step that must have a result: a cancel is an error.
template <typename T> T valueOf(QFuture<T> future)
{
    if (std::optional<T> result = resultOf(std::move(future)))
        return *std::move(result);
    throw std::runtime_error("the step was cancelled");
}

} // namespace zuvo
