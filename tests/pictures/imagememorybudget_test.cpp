// The picture budget's waits: in order, on workers only, and ended as soon
// as nobody wants them; and the variable that may only lower the budget.
#include "concurrency/freememory.h"
#include "concurrency/futurecontext.h"
#include "concurrency/workerpool.h"
#include "core/deviceprofile.h"
#include "pictures/budgetedoutput.h"
#include "pictures/imagecodec.h"
#include "pictures/imagememorybudget.h"

#include "support/imagefixtures.h"
#include "support/testing.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

using namespace zuvo;

namespace zuvo {
// For failure messages.
void PrintTo(ImageMemoryBudget::Outcome outcome, std::ostream *out)
{
    static const char *const names[] = {"reserved", "tooLarge", "busy", "cancelled"};
    *out << names[int(outcome)];
}
} // namespace zuvo

namespace budgetwaits {

using Outcome = ImageMemoryBudget::Outcome;
constexpr std::chrono::milliseconds kGuard(kHangGuardMs);
constexpr std::chrono::milliseconds kNoWait(0);

// The process's budget set to `mb` MiB for one test, every byte of it held
// by others until the test gives it back.
class FullProcessBudget {
public:
    explicit FullProcessBudget(qint64 mb) : m_old(budget().capacity())
    {
        budget().setCapacity(mb << 20);
        EXPECT_EQ(budget().reserve(mb << 20, kNoWait), Outcome::reserved);
        m_held = mb << 20;
    }
    ~FullProcessBudget()
    {
        giveBack();
        budget().setCapacity(m_old);
    }
    // Any thread, once.
    void giveBack() { budget().release(m_held.exchange(0)); }
    static ImageMemoryBudget &budget() { return ImageMemoryBudget::process(); }

private:
    qint64 m_old;
    std::atomic<qint64> m_held = 0;
};

// What a decode on a worker told: the reason it gave, or empty when it
// decoded. The promise outlives a cancelled future.
struct Told {
    std::shared_ptr<std::promise<QString>> promise = std::make_shared<std::promise<QString>>();
    std::future<QString> future = promise->get_future();

    WorkerFuture<void> decodeOnAWorker(const QByteArray &picture)
    {
        return runInBackground(WorkerPool::codec(), [picture, promise = promise] {
            QString whyNot;
            ImageRefusal refusal;
            const bool decoded = decodeImage(picture, {}, &whyNot, &refusal).has_value();
            EXPECT_TRUE(decoded || refusal.kind == ImageRefusal::Kind::busy) << whyNot.toStdString();
            promise->set_value(decoded ? QString() : whyNot);
        });
    }
    // Empty when it decoded; "hung" past the guard.
    std::string reason()
    {
        return future.wait_for(kGuard) == std::future_status::ready ? future.get().toStdString() : "hung";
    }
};

const std::string kNobodyWants = "nobody wants the picture any more";

// A large request is not starved by small ones behind it, and a small one
// that would fit waits its turn behind a large one that does not yet.
TEST(ImageMemoryBudget, WaitersAreServedInTheOrderTheyCame)
{
    ImageMemoryBudget budget(10);
    ASSERT_EQ(budget.reserve(10, kNoWait), Outcome::reserved);
    std::latch largeMayGo(1);
    Outcome large = Outcome::busy;
    Outcome small = Outcome::busy;
    std::thread first([&] {
        large = budget.reserve(8, kGuard, {});
        largeMayGo.wait();
        budget.release(8);
    });
    ASSERT_TRUE(budget.waitForWaiting(1, kGuard));
    std::thread second([&] {
        small = budget.reserve(4, kGuard, {});
        budget.release(4);
    });
    ASSERT_TRUE(budget.waitForWaiting(2, kGuard));

    budget.release(4); // 4 free: enough for the small one only
    EXPECT_EQ(budget.inUse(), 6) << "the small one does not pass the large one";
    EXPECT_EQ(budget.waiting(), 2);
    EXPECT_EQ(budget.reserve(2, kNoWait), Outcome::busy) << "nor does one that may not wait";
    budget.release(6);
    EXPECT_EQ(budget.inUse(), 8) << "the large one is served first, as the memory comes back";
    EXPECT_EQ(budget.waiting(), 1) << "the small one waits for it";
    largeMayGo.count_down();
    first.join();
    second.join();
    EXPECT_EQ(large, Outcome::reserved);
    EXPECT_EQ(small, Outcome::reserved);
    EXPECT_EQ(budget.inUse(), 0);
}

// A waiter leaves the queue when its stop is requested, its time is up or
// the capacity falls below it; whoever was behind it is served at once.
TEST(ImageMemoryBudget, AWaiterLeavesOnItsStopItsTimeOrALowerCapacity)
{
    ImageMemoryBudget budget(10);
    ASSERT_EQ(budget.reserve(6, kNoWait), Outcome::reserved);
    std::stop_source nobodyWants;
    Outcome large = Outcome::reserved;
    Outcome small = Outcome::busy;
    std::thread first([&] { large = budget.reserve(8, kGuard, nobodyWants.get_token()); });
    ASSERT_TRUE(budget.waitForWaiting(1, kGuard));
    std::thread second([&] { small = budget.reserve(4, kGuard, {}); });
    ASSERT_TRUE(budget.waitForWaiting(2, kGuard));
    nobodyWants.request_stop();
    first.join(); // would hang for the guard if the stop did not wake it
    EXPECT_EQ(large, Outcome::cancelled);
    second.join();
    EXPECT_EQ(small, Outcome::reserved) << "served once the one before it left";
    EXPECT_EQ(budget.inUse(), 10);
    EXPECT_EQ(budget.waiting(), 0);

    EXPECT_EQ(budget.reserve(1, std::chrono::milliseconds(1), {}), Outcome::busy) << "its time is up";
    EXPECT_EQ(budget.reserve(1, kGuard, nobodyWants.get_token()), Outcome::cancelled) << "stopped before it waits";
    EXPECT_EQ(budget.reserve(11, kGuard, {}), Outcome::tooLarge) << "never fits: refused at once";
    Outcome shrunkAway = Outcome::reserved;
    std::thread third([&] { shrunkAway = budget.reserve(9, kGuard, {}); });
    ASSERT_TRUE(budget.waitForWaiting(1, kGuard));
    budget.setCapacity(8);
    third.join();
    EXPECT_EQ(shrunkAway, Outcome::tooLarge) << "no longer fits at all";
    EXPECT_EQ(budget.waiting(), 0);
    budget.release(10);
    EXPECT_EQ(budget.reserve(8, kNoWait, nobodyWants.get_token()), Outcome::reserved) << "a stop only ends waits";
}

// A decode on a worker waits for memory others give back; one on the
// interface thread never waits (what it would wait for may need that very
// thread). Either fault shows here at once: a waiting interface thread is
// let through and decodes; a worker that does not wait is refused.
TEST(ImageMemoryBudget, ADecodeWaitsForMemoryOnAWorkerButNeverOnTheInterfaceThread)
{
    const QByteArray picture = flatPng({400, 300}, Qt::red);
    {
        FullProcessBudget full(8);
        Told told;
        const WorkerFuture<void> decoding = told.decodeOnAWorker(picture);
        ASSERT_TRUE(waitFor([&] { return full.budget().waiting() > 0 || decoding.isFinished(); }));
        EXPECT_EQ(full.budget().waiting(), 1) << "the worker waits for memory";
        full.giveBack();
        EXPECT_EQ(told.reason(), "") << "and decodes once others give it back";
    }
    {
        FullProcessBudget full(8);
        // Lets a waiter through: the interface thread, if it waits, or the
        // test's own reservation after it.
        std::thread others([&] {
            if (full.budget().waitForWaiting(1, kGuard))
                full.giveBack();
        });
        QString whyNot;
        ImageRefusal refusal;
        EXPECT_FALSE(decodeImage(picture, {}, &whyNot, &refusal)) << "the interface thread waited";
        EXPECT_EQ(refusal.kind, ImageRefusal::Kind::busy) << whyNot.toStdString();
        if (full.budget().reserve(1, kGuard, {}) == Outcome::reserved)
            full.budget().release(1);
        others.join();
    }
}

// A decode waiting for memory ends at once, busy, when nobody wants it any
// more: its future cancelled, or the screen it was for gone. (Were it not
// woken, it would end busy for its time being up, another reason.)
TEST(ImageMemoryBudget, AWaitingDecodeEndsWhenNobodyWantsIt)
{
    const QByteArray picture = flatPng({400, 300}, Qt::red);
    FullProcessBudget full(8);
    {
        Told told;
        WorkerFuture<void> decoding = told.decodeOnAWorker(picture);
        ASSERT_TRUE(full.budget().waitForWaiting(1, kGuard));
        decoding.cancel();
        EXPECT_EQ(told.reason(), kNobodyWants);
    }
    {
        Told told;
        auto *screen = new QObject;
        whenFinished(screen, told.decodeOnAWorker(picture), [](QFuture<void>) {});
        ASSERT_TRUE(full.budget().waitForWaiting(1, kGuard));
        delete screen;
        EXPECT_EQ(told.reason(), kNobodyWants);
    }
    EXPECT_EQ(full.budget().waiting(), 0);
    EXPECT_EQ(full.budget().inUse(), 8LL << 20) << "nothing taken for them";
    runQueuedWork();
}

// ZUVO_IMAGE_MEMORY_LIMIT_MB may only lower the machine's budget; anything
// but a whole number of MiB above 0 and up to the machine's is ignored, with
// one warning.
TEST(ImageMemoryBudget, TheVariableOnlyLowersTheBudgetAndAnythingElseIsToldAndIgnored)
{
    const DeviceProfile laptop(4, 4096);
    const qint64 machine = 1024LL << 20; // a quarter of 4 GiB
    const struct {
        std::optional<QByteArray> value;
        qint64 budget;
        int warnings;
    } cases[] = {
        {std::nullopt, machine, 0},
        {"256", 256LL << 20, 0},
        {" 96\n", 96LL << 20, 0},
        {"1024", machine, 0},
        {"2048", machine, 1},
        {"999999999999", machine, 1},
        {"99999999999999999999", machine, 1},
        {"0", machine, 1},
        {"-1", machine, 1},
        {"+256", machine, 1},
        {"abc", machine, 1},
        {"256MB", machine, 1},
        {"1.5", machine, 1},
        {"", machine, 1},
    };
    static int warnings = 0;
    const QtMessageHandler before = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context,
                                                              const QString &) {
        if (type == QtWarningMsg && qstrcmp(context.category, "zuvo.images.budget") == 0)
            ++warnings;
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value ? c.value->toStdString() : std::string("(not set)"));
        warnings = 0;
        EXPECT_EQ(ImageMemoryBudget::capacityFor(laptop, c.value), c.budget);
        EXPECT_EQ(warnings, c.warnings);
    }
    qInstallMessageHandler(before);
}

} // namespace budgetwaits

// After large picture work the allocator's free memory goes back to the
// system, once, when nothing is held any more; small work never trims.
TEST(ImageMemoryBudgetRelease, TrimsOnceWhenLargeWorkEnds)
{
    constexpr qint64 kMiB = 1024 * 1024;
    std::atomic<int> trims = 0;
    auto before = setFreeMemoryReleaser([&trims] { ++trims; });
    struct Restore {
        std::function<void()> releaser;
        ~Restore() { setFreeMemoryReleaser(std::move(releaser)); }
    } restore{std::move(before)};

    ImageMemoryBudget budget(1024 * kMiB);
    const auto take = [&](qint64 bytes) {
        return budget.reserve(bytes, std::chrono::milliseconds(0), {}) == ImageMemoryBudget::Outcome::reserved;
    };
    for (int i = 0; i < 3; ++i) { // thumbnails: small work, nothing to give back
        ASSERT_TRUE(take(kMiB));
        budget.release(kMiB);
    }
    waitForFreeMemoryReleased();
    EXPECT_EQ(trims, 0);

    // A batch: two photos at once, then a third; the trim waits for the last.
    ASSERT_TRUE(take(24 * kMiB));
    ASSERT_TRUE(take(24 * kMiB));
    budget.release(24 * kMiB);
    ASSERT_TRUE(take(24 * kMiB));
    budget.release(24 * kMiB);
    waitForFreeMemoryReleased();
    EXPECT_EQ(trims, 0) << "a picture is still held";
    budget.release(24 * kMiB);
    waitForFreeMemoryReleased();
    EXPECT_EQ(trims, 1);
    EXPECT_EQ(budget.inUse(), 0);

    // The count starts over: the next small work does not trim again.
    ASSERT_TRUE(take(kMiB));
    budget.release(kMiB);
    waitForFreeMemoryReleased();
    EXPECT_EQ(trims, 1);
}

// What an encoder writes beside its picture comes back whole: in memory
// while the budget spares it, from a file with no name past that (the
// temporary folder stays empty even while it is written), and the budget
// gets back all it lent.
TEST(BudgetedOutput, EveryByteComesBackFromMemoryOrAFileThatNeverHadAName)
{
    constexpr qint64 MiB = 1024 * 1024;
    const struct {
        const char *name;
        qint64 heldBefore; // of an 8 MiB budget
        qint64 bytes;
        bool spills;
    } cases[] = {
        {"nothing written", 0, 0, false},
        {"within what the budget spares", 0, 3 * MiB + 17, false},
        {"past it midway", 6 * MiB, 3 * MiB + 17, true},
        {"with the budget full from the start", 8 * MiB, 1000, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ImageMemoryBudget budget(8 * MiB);
        ASSERT_EQ(budget.reserve(c.heldBefore, std::chrono::milliseconds(0)), ImageMemoryBudget::Outcome::reserved);
        QByteArray written(c.bytes, Qt::Uninitialized);
        for (qint64 i = 0; i < written.size(); ++i)
            written[i] = char(i * 131 % 251);
        QByteArray taken;
        {
            BudgetedOutput output(budget);
            // In the encoders' small writes, and one large one.
            const qint64 small = std::min<qint64>(written.size(), 4096 * 3 + 5);
            for (qint64 at = 0; at < small; at += 4096)
                ASSERT_EQ(output.write(written.constData() + at, std::min<qint64>(4096, small - at)),
                          std::min<qint64>(4096, small - at));
            ASSERT_EQ(output.write(written.constData() + small, written.size() - small), written.size() - small);
            EXPECT_EQ(output.spilled(), c.spills);
            EXPECT_LE(budget.inUse(), budget.capacity());
            EXPECT_TRUE(QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
            taken = output.take();
        }
        EXPECT_TRUE(taken == written);
        EXPECT_EQ(budget.inUse(), c.heldBefore);
        budget.release(c.heldBefore);
    }

    // No file to spill to: the write fails with its reason, so does every
    // later one and take(), and the budget gets back what the output held.
    ImageMemoryBudget budget(1024 * 1024);
    const QByteArray folder = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(QDir(QDir::tempPath()).filePath("missing")));
    BudgetedOutput output(budget);
    const QByteArray part(600 * 1024, 'x');
    EXPECT_EQ(output.write(part), part.size());
    EXPECT_EQ(output.write(part), -1);
    qputenv("TMPDIR", folder);
    EXPECT_EQ(output.write("more"), -1);
    EXPECT_EQ(budget.inUse(), 0);
    EXPECT_THROW(output.take(), std::runtime_error);
    EXPECT_FALSE(output.errorString().isEmpty());
}
