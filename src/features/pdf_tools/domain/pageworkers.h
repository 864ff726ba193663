#pragma once

#include "documentaccess.h"
#include "concurrency/workerpool.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace zuvo {

// Pages in flight together may hold at most this many pixel bytes (one page
// is always allowed, however large).
inline constexpr double kPagesInFlightBytes = 512.0 * 1024 * 1024;

// Runs `job(state, page)` for every page of `pages` (1-based) on the page
// workers and hands the results to `take(index, page, result)` in list order
// on the calling thread. Each worker first makes its `state = open()` (say,
// its own document, opened with its thread's engine context) and keeps it for
// every page it does, so fonts and images are read once per worker, not once
// per page; the state goes on that worker when it is done. A few pages are in
// flight at a time: at most one a worker beyond the last page taken, and
// within kPagesInFlightBytes of pixels at `scale` pixels a point (twice over,
// for a copy). `stop`, when given, is asked on the calling thread before each
// page is taken; once it says so, nothing more is taken. Returns, and
// rethrows the first failure (of a worker or of `take`), only once every
// worker has finished and dropped its state. `maxWorkers`, when positive,
// caps the workers below the pool's size. Must not run on a page worker.
template <class Open, class Job, class Take>
void forPagesInOrder(const std::vector<int> &pages, const std::vector<PageSize> &sizes, double scale, Open open,
                     Job job, Take take, const std::function<bool()> &stop = {}, int maxWorkers = 0)
{
    using State = std::invoke_result_t<Open &>;
    using Result = std::invoke_result_t<Job &, State &, int>;
    const size_t count = pages.size();
    if (count == 0)
        return;
    WorkerPool::mayWaitFor(WorkerPool::pages());
    std::vector<double> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        const PageSize &size = sizes[size_t(pages[i] - 1)];
        bytes[i] = size.width * scale * size.height * scale * 4 * 2;
    }
    int poolWorkers = std::max(1, WorkerPool::pages().maxThreadCount());
    if (maxWorkers > 0)
        poolWorkers = std::min(poolWorkers, maxWorkers);
    const int workers = int(std::min<size_t>(size_t(poolWorkers), count));

    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::optional<Result>> results;
        std::exception_ptr failure; // the first one
        size_t nextToStart = 0;
        size_t taken = 0;
        double bytesInFlight = 0; // started and not taken yet
        bool stopping = false;
        int running = 0;
    };
    auto shared = std::make_shared<Shared>();
    shared->results.resize(count);
    shared->running = workers;

    // May page `next` start now? Called with the lock held.
    const auto mayStart = [&](const Shared &s) {
        const size_t ahead = s.nextToStart - s.taken;
        return ahead == 0
               || (int(ahead) < workers && s.bytesInFlight + bytes[s.nextToStart] <= kPagesInFlightBytes);
    };
    const auto work = [&, shared] {
        std::exception_ptr failure;
        bool anythingLeft;
        {
            std::lock_guard lock(shared->mutex);
            anythingLeft = !shared->stopping && shared->nextToStart < count;
        }
        if (anythingLeft) {
            try {
                State state = open();
                for (;;) {
                    size_t index;
                    {
                        std::unique_lock lock(shared->mutex);
                        shared->changed.wait(lock, [&] {
                            return shared->stopping || shared->nextToStart >= count || mayStart(*shared);
                        });
                        if (shared->stopping || shared->nextToStart >= count)
                            break;
                        index = shared->nextToStart++;
                        shared->bytesInFlight += bytes[index];
                    }
                    Result result = job(state, pages[index]);
                    {
                        std::lock_guard lock(shared->mutex);
                        shared->results[index].emplace(std::move(result));
                    }
                    shared->changed.notify_all();
                }
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // The state went with the try block, on this thread.
        {
            std::lock_guard lock(shared->mutex);
            if (failure && !shared->failure)
                shared->failure = failure;
            if (failure)
                shared->stopping = true;
            --shared->running;
        }
        shared->changed.notify_all();
    };
    for (int i = 0; i < workers; ++i)
        WorkerPool::pages().start(work);

    const auto finish = [&shared] {
        std::unique_lock lock(shared->mutex);
        shared->stopping = true;
        shared->changed.notify_all();
        shared->changed.wait(lock, [&] { return shared->running == 0; });
    };
    try {
        for (size_t i = 0; i < count; ++i) {
            if (stop && stop())
                break;
            std::optional<Result> result;
            {
                std::unique_lock lock(shared->mutex);
                shared->changed.wait(lock, [&] {
                    return shared->results[i].has_value() || shared->failure || shared->running == 0;
                });
                if (shared->failure)
                    break; // rethrown below, once the workers are done
                if (!shared->results[i])
                    throw std::logic_error("page workers ended early");
                result = std::move(shared->results[i]);
                shared->results[i].reset();
                shared->taken = i + 1;
                shared->bytesInFlight -= bytes[i];
            }
            shared->changed.notify_all();
            take(int(i), pages[i], std::move(*result));
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (shared->failure)
        std::rethrow_exception(shared->failure);
}

// The same for jobs that need no state of their own: `job(page)`.
template <class Job, class Take>
void forPagesInOrder(const std::vector<int> &pages, const std::vector<PageSize> &sizes, double scale, Job job,
                     Take take, const std::function<bool()> &stop = {})
{
    forPagesInOrder(
        pages, sizes, scale, [] { return 0; }, [&job](int &, int page) { return job(page); }, take, stop);
}

} // namespace zuvo
