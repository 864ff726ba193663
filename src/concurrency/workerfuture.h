#pragma once

#include "jobstop.h"
#include "workerrank.h"

#include <QFuture>
#include <QFutureWatcher>

#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace zuvo {

template <class T> class WorkerFuture;

namespace detail {

// The rank of the worker whose job runs on this thread (see workerrank.h).
inline thread_local WorkerRank t_workerRank = WorkerRank::Unranked;

// Throws unless this thread may wait for work of a worker of `rank`.
inline void requireMayWaitFor(WorkerRank rank)
{
    const WorkerRank here = t_workerRank;
    if (here != WorkerRank::Unranked && rank >= here)
        throw std::logic_error("a worker waited for work of its own pool or one above it");
}

// The way out of a WorkerFuture, for the few places that hear its end on a
// receiving thread (onContext, whenFinished, watch). Nowhere else.
struct WorkerFutureAccess {
    template <class T> static QFuture<T> future(const WorkerFuture<T> &work) { return work.m_future; }
    // Held by whatever hears the work's end, for as long as it listens.
    template <class T> static std::shared_ptr<JobInterest> interest(const WorkerFuture<T> &work)
    {
        return work.m_interest;
    }
};

} // namespace detail

// The outcome of work a worker thread finishes. It has no then(): Qt 6.4 runs
// a continuation that is attached while another thread finishes the future
// twice, the second time on an emptied promise (seen crashing). The ways on
// are onContext() and whenFinished() (futurecontext.h), which hear the
// end through a QFutureWatcher on the receiving thread, and watch(); a
// worker may also wait, but only for work ranked below its own
// (workerrank.h), else it throws std::logic_error instead of risking a
// pool whose every thread waits.
template <class T> class WorkerFuture {
public:
    // Cancelled and finished, as a default QFuture.
    WorkerFuture() = default;
    // `future` as the outcome of work that a thread of `rank` finishes: the
    // rank a waiter is checked against. A future handed on from other work
    // keeps that work's rank; Unranked only where no worker of ours finishes
    // it (a ready value, a promise the receiving thread keeps).
    WorkerFuture(QFuture<T> future, WorkerRank rank) : m_future(std::move(future)), m_rank(rank) {}
    // runInBackground's: the same, for a job whose stop ends once `interest`
    // has no holder left (jobstop.h).
    WorkerFuture(QFuture<T> future, WorkerRank rank, std::shared_ptr<detail::JobInterest> interest)
        : m_future(std::move(future)), m_rank(rank), m_interest(std::move(interest))
    {
    }

    bool isFinished() const { return m_future.isFinished(); }
    bool isCanceled() const { return m_future.isCanceled(); }
    int resultCount() const { return m_future.resultCount(); }
    // Asks the work to stop (its promise and its job stop); what it delivers
    // after is dropped.
    void cancel()
    {
        m_future.cancel();
        if (m_interest)
            m_interest->cancel();
    }

    // Blocks until the work ends; rethrows its failure.
    void waitForFinished() const
    {
        checkMayWait();
        m_future.waitForFinished();
    }
    // Blocks like waitForFinished(), then hands over the (first) result.
    template <class U = T>
        requires(!std::is_void_v<U>)
    U result() const
    {
        checkMayWait();
        return m_future.result();
    }

private:
    friend struct detail::WorkerFutureAccess;

    void checkMayWait() const { detail::requireMayWaitFor(m_rank); }

    mutable QFuture<T> m_future; // its waits are not const
    WorkerRank m_rank = WorkerRank::Unranked; // of the worker that finishes it; Unranked: nobody waits on a worker
    std::shared_ptr<detail::JobInterest> m_interest; // none for work that is not a job of ours
};

namespace detail {

// The interest a watcher holds in the work it follows; one per watcher.
class WatchedInterest : public QObject {
public:
    using QObject::QObject;
    std::shared_ptr<JobInterest> interest;
};

} // namespace detail

// `watcher` (on the receiving thread) follows `work`: for results handed out
// as they come. The work stays wanted while the watcher lives and until it
// is given other work through watch(). Chain nothing onto watcher.future().
template <class T> void watch(QFutureWatcher<T> &watcher, const WorkerFuture<T> &work)
{
    static const QString name = QStringLiteral("zuvo-watched-interest");
    auto *held = static_cast<detail::WatchedInterest *>(watcher.template findChild<QObject *>(name, Qt::FindDirectChildrenOnly));
    if (!held) {
        held = new detail::WatchedInterest(&watcher);
        held->setObjectName(name);
    }
    watcher.setFuture(detail::WorkerFutureAccess::future(work));
    held->interest = detail::WorkerFutureAccess::interest(work); // the earlier work is no longer heard
}

// An already-failed future, for a call that rejects its arguments or fails
// before any work is queued. It becomes whichever QFuture or WorkerFuture the
// caller returns or assigns; inside a catch block, with the error at hand.
class FailedFuture {
public:
    explicit FailedFuture(std::exception_ptr error) : m_error(std::move(error)) {}
    template <class T> operator QFuture<T>() const { return QtFuture::makeExceptionalFuture<T>(m_error); }
    template <class T> operator WorkerFuture<T>() const
    {
        return WorkerFuture<T>(QtFuture::makeExceptionalFuture<T>(m_error), WorkerRank::Unranked); // ends at once
    }

private:
    std::exception_ptr m_error;
};

inline FailedFuture failedFuture(std::exception_ptr error = std::current_exception())
{
    return FailedFuture(std::move(error));
}

} // namespace zuvo
