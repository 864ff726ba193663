#include "concurrency/freememory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace zuvo;

// A request returns at once, whoever asks (the interface thread's timer,
// the thread that frees a budget's last picture): the trim runs on a
// thread of its own, and the requests made before it starts make one trim,
// while a request made during a trim gets one more after it.
TEST(FreeMemory, ARequestReturnsAtOnceAndTheTrimRunsOnItsOwnThreadOnceForManyRequests)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable changed;
    bool held = true;
    int started = 0;
    std::atomic<int> onCaller = 0;
    auto before = setFreeMemoryReleaser([&] {
        if (std::this_thread::get_id() == caller) {
            ++onCaller; // holding it here would hang the test
            return;
        }
        std::unique_lock lock(mutex);
        ++started;
        changed.notify_all();
        changed.wait(lock, [&] { return !held; });
    });
    struct Restore {
        std::function<void()> releaser;
        ~Restore() { setFreeMemoryReleaser(std::move(releaser)); }
    } restore{std::move(before)};

    releaseFreeMemory(); // its trim is held on the trimmer's thread: this returned
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return started == 1; }))
            << "the trim never ran on another thread; on this one " << onCaller << " times";
    }
    for (int i = 0; i < 10; ++i)
        releaseFreeMemory(); // during the trim: one more after it
    {
        std::lock_guard lock(mutex);
        held = false;
    }
    changed.notify_all();
    waitForFreeMemoryReleased();
    EXPECT_EQ(started, 2);
    EXPECT_EQ(onCaller, 0);

    for (int i = 0; i < 10; ++i)
        releaseFreeMemory(); // after it: one more again, not lost
    waitForFreeMemoryReleased();
    EXPECT_EQ(started, 3);
    EXPECT_EQ(onCaller, 0);
}
