#pragma once

#include <optional>
#include <stop_token>

namespace zuvo {

// Whether anyone still wants the job that runs on this thread.
//
// Each job of runInBackground has a stop, requested once nobody wants what
// it gives: its WorkerFuture was cancelled, every WorkerFuture of it and
// every watcher that hears it (onContext, whenFinished, watch) is gone (the
// screen that asked was closed), or the job that started it was stopped.
// The pool sets it on the job's thread while the job runs, so a wait deep
// inside the job (ImageMemoryBudget's) ends when it is requested, woken by a
// std::stop_callback, without its callers passing anything. Outside such a
// job (the interface thread, a pool's own start()) it is never requested.
//
// It does not cancel the job's QFuture (a job that hands out results still
// asks promise.isCanceled()), and a cancel made on that QFuture alone (a
// watcher's future().cancel()) does not reach it: cancel through the
// WorkerFuture. A job whose future nobody keeps is unwanted from its start:
// keep the future of work that must go on unheard.
std::stop_token currentJobStop() noexcept;

namespace detail {

inline thread_local std::stop_token t_jobStop;

// Wanting a job's outcome. Every WorkerFuture of the job and every watcher
// that hears it shares one; the last to go requests the job's stop. Any
// thread.
class JobInterest {
public:
    // `parent`: the stop of the job that starts this one, if any.
    explicit JobInterest(const std::stop_token &parent)
    {
        if (parent.stop_possible())
            m_parent.emplace(parent, Forward{m_stop}); // requested at once if the parent already is
    }
    JobInterest(const JobInterest &) = delete;
    JobInterest &operator=(const JobInterest &) = delete;
    ~JobInterest() { m_stop.request_stop(); }

    std::stop_token token() const noexcept { return m_stop.get_token(); }
    void cancel() noexcept { m_stop.request_stop(); }

private:
    struct Forward {
        std::stop_source to;
        void operator()() noexcept { to.request_stop(); }
    };
    std::stop_source m_stop;
    std::optional<std::stop_callback<Forward>> m_parent; // declared last: unlinked first
};

} // namespace detail

inline std::stop_token currentJobStop() noexcept { return detail::t_jobStop; }

} // namespace zuvo
