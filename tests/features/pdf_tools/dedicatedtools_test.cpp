/*
 * Tests the dedicated PDF tool screens: the shared controller base through a probe subclass, then
 * the compress, protect and unlock screens. Each test drives a controller against a
 * FakeToolServices that records notices, Save-as requests, saved messages and held reads, and the
 * checks read those records. The usual path is to load or drop a file, wait until it is loaded,
 * run, end the run by finishing or failing a Step the probe handed out, wait until busy clears,
 * then inspect what the services received. Because Steps end only when the test says so, races
 * such as a later load, a replaced file or leaving mid-run can be staged in a fixed order.
 */
#include "l10n/applocalizations.h"
#include "core/formatting.h"
#include "core/uncaughterror.h"
#include "features/pdf_tools/dedicated/compresscontroller.h"
#include "features/pdf_tools/dedicated/protectcontroller.h"
#include "features/pdf_tools/dedicated/unlockcontroller.h"
#include "features/pdf_tools/dedicatedtoolcontroller.h"
#include "features/pdf_tools/faketoolservices.h"
#include "features/pdf_tools/domain/pdftoolexception.h"
#include "support/fixtures.h"
#include "support/pdftools.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

using namespace zuvo;
using zuvo::test::FakeToolServices;

namespace {

// A promise the test finishes by hand.
template <typename T> struct Step {
    // Held through a shared_ptr so a copy of the Step, such as one taken before the controller is
    // destroyed, still ends the same promise whose future the controller is waiting on.
    std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();
    // Started at once, so the future reads as running until finish or fail is called.
    Step() { promise->start(); }
    QFuture<T> future() const { return promise->future(); }
    // Adds exactly one result and then finishes, so the waiting side sees this value as the run's
    // output.
    void finish(const T &value)
    {
        promise->addResult(value);
        promise->finish();
    }
    // The future ends holding the exception instead of a result, so the waiting side sees a failed
    // run.
    void fail(std::exception_ptr error)
    {
        promise->setException(error);
        promise->finish();
    }
};

// A screen whose operation the test ends by hand: its output is the input's
// bytes under "<base>_x.pdf".
class ProbeController : public DedicatedToolController {
public:
    explicit ProbeController(std::shared_ptr<ToolServices> services) : DedicatedToolController(std::move(services)) {}

    // Every RunInput handed to operate, in call order; finishRun reads the last one and the run
    // test reads the first one.
    QList<RunInput> inputs;
    // Replaced on each operate call, so it always belongs to the newest run.
    Step<QList<NamedBytes>> step;
    // Counts onLoaded calls; loadNow waits for it to grow, and the hand-off test uses it to show a
    // second start loads nothing.
    int loads = 0;

protected:
    void onLoaded(const LoadProbe &) override { ++loads; }
    bool showsProgress() const override { return true; }
    // Records the snapshot and arms a fresh Step; the run stays pending until finishRun,
    // step.finish or step.fail ends it.
    QFuture<QList<NamedBytes>> operate(const RunInput &input) override
    {
        inputs << input;
        // A new promise; copies of the old Step still point at the previous one.
        step = {};
        return step.future();
    }
    // The run test expects this text, "Done. File saved.", as the first line of the saved message.
    QString savedMessage(const AppLocalizations &t, const QList<NamedBytes> &) const override
    {
        return t.toolFileSaved();
    }
};

class DedicatedToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // English, so the literal message texts below match.
        L10n::instance().setLanguage("en");
        services = std::make_shared<FakeToolServices>();
        // A new services object and probe for each test, so recorded notices and requests never
        // carry over between tests.
        tool = std::make_unique<ProbeController>(services);
    }

    // Takes the load count before calling load and waits until it grows, so it returns only after
    // this load reached onLoaded; a timeout names the file.
    void loadNow(const QString &name, const QByteArray &bytes)
    {
        const int before = tool->loads;
        tool->load(name, bytes);
        ASSERT_TRUE(waitFor([&] { return tool->loads > before; })) << name.toStdString();
    }
    // Writes the bytes into the temporary folder and returns a local-file URL, the form drop
    // takes.
    QUrl file(const QString &name, const QByteArray &bytes)
    {
        return QUrl::fromLocalFile(tools::writeFile(dir, name, bytes));
    }
    // Ends the running step with the input's bytes as "<name>_x.pdf".
    void finishRun()
    {
        // Uses the newest run's snapshot, not the file shown now: a run started on A.pdf and then
        // followed by a drop of B.pdf still ends as "A_x.pdf" with A's bytes.
        const RunInput &input = tool->inputs.last();
        // completeBaseName drops only the last suffix, so "a.b.pdf" gives "a.b".
        const QString base = QFileInfo(input.source.name).completeBaseName();
        tool->step.finish({NamedBytes{base + "_x.pdf", input.source.bytes}});
    }

    // Lives as long as the fixture, so files written by file() stay readable for the whole test.
    QTemporaryDir dir;
    std::shared_ptr<FakeToolServices> services;
    std::unique_ptr<ProbeController> tool;
};

} // namespace

TEST_F(DedicatedToolTest, DropsTakeTheFirstFileEndingInPdf)
{
    const struct {
        const char *reason;
        // Every name gets PDF content, so only the name decides whether a file is taken.
        QStringList names; // dropped in this order; each holds a PDF
        QString loaded;    // empty: nothing loads
    } cases[] = {
        {"the extension counts in any case", {"REPORT.PDF"}, "REPORT.PDF"},
        {"only the last extension counts", {"a.pdf.txt"}, ""},
        {"other files are skipped", {"notes.txt", "b.pdf"}, "b.pdf"},
        {"the first PDF in drop order", {"first.pdf", "second.pdf"}, "first.pdf"},
    };
    // A new controller per case keeps an earlier case's loaded file from showing up; services are
    // shared, so the final notice check covers every case.
    for (const auto &c : cases) {
        tool = std::make_unique<ProbeController>(services);
        QList<QUrl> urls;
        for (const QString &name : c.names)
            urls << file(name, fixtures::simple(2));
        // Dragging must clear on drop even when no file is taken.
        tool->dragEntered();
        EXPECT_TRUE(tool->dragging());
        tool->drop(urls);
        EXPECT_FALSE(tool->dragging()) << c.reason;
        // When nothing loads there is no state to wait for, so queued work is run before checking
        // that fileName stays empty.
        if (c.loaded.isEmpty())
            runQueuedWork();
        else
            EXPECT_TRUE(waitFor([&] { return tool->loaded(); })) << c.reason;
        EXPECT_EQ(tool->fileName(), c.loaded) << c.reason;
    }
    // Dropping files with no PDF name, as in "a.pdf.txt", gives no notice.
    EXPECT_TRUE(services->notices.isEmpty());
}

TEST_F(DedicatedToolTest, TakesTheHandOffOnceAfterTheFirstFrame)
{
    // The slot is a single hand-off; the seeds are used only while the slot is empty.
    services->slot = NamedBytes{"handed.pdf", fixtures::simple(2)};
    services->seeds = {NamedBytes{"seed.pdf", fixtures::simple(1)}};
    // The first start leaves the slot filled; only the second start takes it.
    tool->start();
    EXPECT_TRUE(services->slot) << "the slot waits for the first frame";
    tool->start();
    ASSERT_TRUE(waitFor([&] { return tool->loaded(); }));
    EXPECT_EQ(tool->fileName(), "handed.pdf");
    EXPECT_EQ(tool->pageCount(), 2);
    EXPECT_FALSE(services->slot) << "taking empties the slot";
    // The detail for a two-page file is "2 pages · " plus its formatted size, and the status shows
    // the same text.
    EXPECT_EQ(tool->fileDetail(), "2 pages · " + formatBytes(fixtures::simple(2).size()));
    EXPECT_EQ(tool->status(), tool->fileDetail());

    // With an empty slot, the first seed.
    ProbeController fromSeeds(services);
    fromSeeds.start();
    ASSERT_TRUE(waitFor([&] { return fromSeeds.loaded(); }));
    EXPECT_EQ(fromSeeds.fileName(), "seed.pdf");
    runQueuedWork();
    // tool was started twice yet loaded once: after the hand-off was taken, its later start took
    // nothing.
    EXPECT_EQ(tool->loads, 1) << "a second start takes nothing";
}

TEST_F(DedicatedToolTest, AFileThatCannotBeTakenKeepsTheEarlierOneAndSaysWhy)
{
    // A good file is loaded first, so each failure below can be shown to leave it in place.
    loadNow("good.pdf", fixtures::simple(1));
    const struct {
        QString name;
        QByteArray bytes;
        QString notice;
    } cases[] = {
        {"locked.pdf", fixtures::encrypted(fixtures::simple(1), "secret", "owner"),
         "\"locked.pdf\" is password protected. Remove the password before using it."},
        {"broken.pdf", "%PDF-1.7 not really", "Could not read \"broken.pdf\": the file is damaged or unsupported."},
    };
    // Each case waits for one notice that quotes the file's name, and the earlier file stays
    // shown.
    for (const auto &c : cases) {
        services->notices.clear();
        tool->load(c.name, c.bytes);
        ASSERT_TRUE(waitFor([&] { return !services->notices.isEmpty(); }));
        EXPECT_EQ(services->notices, QStringList{c.notice});
        EXPECT_EQ(tool->fileName(), "good.pdf");
    }
    // A dropped file that cannot be read.
    services->notices.clear();
    // gone.pdf is never written, so its read fails with the same damaged-file notice as a broken
    // PDF.
    tool->drop({QUrl::fromLocalFile(dir.filePath("gone.pdf"))});
    ASSERT_TRUE(waitFor([&] { return !services->notices.isEmpty(); }));
    EXPECT_EQ(services->notices.first(), "Could not read \"gone.pdf\": the file is damaged or unsupported.");
    EXPECT_EQ(tool->fileName(), "good.pdf");
    // Only good.pdf ever reached onLoaded.
    EXPECT_EQ(tool->loads, 1);
}

TEST_F(DedicatedToolTest, TheLatestStartedLoadWinsAndAnOlderOneSaysNothing)
{
    // slow.pdf's read is held until finishRead, so fast.pdf, dropped later, finishes first.
    services->heldReads = {"slow.pdf"};
    tool->drop({file("slow.pdf", fixtures::simple(1))});
    tool->drop({file("fast.pdf", fixtures::simple(3))});
    ASSERT_TRUE(waitFor([&] { return tool->loaded(); }));
    // The older load ends after a newer one started, so neither its result nor its failure notice
    // reaches the screen.
    services->finishRead("slow.pdf", "%PDF- damaged"); // its notice is dropped too
    runQueuedWork();
    EXPECT_EQ(tool->fileName(), "fast.pdf");
    EXPECT_EQ(tool->pageCount(), 3);
    EXPECT_TRUE(services->notices.isEmpty());
}

TEST_F(DedicatedToolTest, ARunWorksOnItsSnapshotAndSavesUnderTheFirstFilesName)
{
    loadNow("A.pdf", fixtures::simple(1));
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("out.pdf"));
    // The run takes a snapshot of A.pdf; it is busy at once and the text counts 0 of A's 1 page.
    tool->run();
    EXPECT_TRUE(tool->busy());
    EXPECT_EQ(tool->progressText(), "Processing 0 of 1…");
    // A second run while busy never reaches operate.
    tool->run();
    EXPECT_EQ(tool->inputs.size(), 1) << "one run at a time";

    // Loading B.pdf while busy replaces the shown file but not the run's snapshot.
    tool->drop({file("B.pdf", fixtures::simple(2))}); // drops stay active while busy
    ASSERT_TRUE(waitFor([&] { return tool->fileName() == "B.pdf"; }));
    // The progress callback is called from another thread; the wait lets the update reach the
    // controller, and the count stays A's 1 page, not B's 2.
    std::thread([progress = tool->progressCallback()] { progress(1, 1); }).join();
    ASSERT_TRUE(waitFor([&] { return tool->progress() == 1; }));
    EXPECT_EQ(tool->progressText(), "Processing 1 of 1…") << "the count of the run's own file";
    // Ends the run with A's bytes under "A_x.pdf", the name the Save-as dialog then proposes.
    finishRun();
    ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
    ASSERT_EQ(services->dialogs.saveRequests.size(), 1);
    EXPECT_EQ(services->dialogs.saveRequests.first().proposedName, "A_x.pdf");
    EXPECT_EQ(tool->inputs.first().source.bytes, fixtures::simple(1));
    // The saved message is savedMessage's text, a newline, then "Saved to" and the name of the
    // chosen file's folder.
    EXPECT_EQ(services->savedMessages,
              QStringList{"Done. File saved.\nSaved to " + QFileInfo(dir.path()).fileName()});
    EXPECT_EQ(tool->progressText(), "");

    // A cancelled Save-as clears busy and says nothing.
    services->savedMessages.clear();
    // No answer stands for a cancelled Save-as.
    services->dialogs.saveAnswer = std::nullopt;
    tool->run();
    finishRun();
    ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
    EXPECT_TRUE(services->savedMessages.isEmpty());
    EXPECT_TRUE(services->notices.isEmpty());
}

TEST_F(DedicatedToolTest, LeavingMidRunStillAsksToSaveButShowsNothing)
{
    loadNow("a.pdf", fixtures::simple(1));
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("late.pdf"));
    tool->run();
    // The copy shares the run's promise, so it can still end the run after the controller is gone.
    Step<QList<NamedBytes>> step = tool->step;
    tool.reset();
    step.finish({NamedBytes{"a_x.pdf", "%PDF-late"}});
    // The output is still written to the chosen file, with exactly one Save-as request.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(dir.filePath("late.pdf")); }));
    EXPECT_EQ(services->dialogs.saveRequests.size(), 1);
    runQueuedWork();
    // Queued work runs first, so any late saved message would already have appeared.
    EXPECT_TRUE(services->savedMessages.isEmpty()) << "no Done dialog once the screen is gone";
    EXPECT_TRUE(services->notices.isEmpty());
}

TEST_F(DedicatedToolTest, FailuresOfARunBecomeNoticesAndClearBusy)
{
    loadNow("a.pdf", fixtures::simple(1));
    QList<std::exception_ptr> uncaught;
    // Collects failures that are not turned into notices.
    setUncaughtErrorHandler([&](std::exception_ptr e) { uncaught << e; });
    const struct {
        std::exception_ptr error;
        QString notice; // empty: handed to the uncaught path
    } cases[] = {
        {std::make_exception_ptr(PdfToolException(PdfToolFailure::unreadable, "a.pdf")),
         "Could not read \"a.pdf\": the file is damaged or unsupported."},
        {std::make_exception_ptr(std::invalid_argument("a caller's mistake")), ""},
    };
    for (const auto &c : cases) {
        services->notices.clear();
        tool->run();
        tool->step.fail(c.error);
        ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
        EXPECT_EQ(services->notices, c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
    }
    EXPECT_EQ(uncaught.size(), 1);

    // A write that fails says so.
    services->notices.clear();
    // A folder that does not exist makes the write fail with a notice naming that folder; this is
    // not an uncaught error, so the count stays 1.
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("no/such/folder/out.pdf"));
    tool->run();
    finishRun();
    ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
    EXPECT_EQ(services->notices,
              QStringList{"The folder \"" + dir.filePath("no/such/folder") + "\" does not exist. Choose another folder."});
    EXPECT_EQ(uncaught.size(), 1);
    // Cleared before the captured list goes out of scope.
    setUncaughtErrorHandler({});
}

// --- Compress ---

namespace {

class CompressProbe : public CompressController {
public:
    using CompressController::CompressController;

    // Arguments of one compress call; isCancelled is kept so a test can ask it after cancel or
    // after the controller is destroyed.
    struct Call {
        PdfSource source;
        int quality;
        double scale;
        std::function<bool()> isCancelled;
    };
    QList<Call> calls;
    Step<CompressResult> step;

protected:
    // The progress callback is ignored; the run ends only when the test finishes or fails step.
    WorkerFuture<CompressResult> compress(const PdfSource &source, std::function<bool()> isCancelled,
                                     std::function<void(int, int)>, int quality, double scale) override
    {
        calls << Call{source, quality, scale, std::move(isCancelled)};
        step = {};
        // A fresh Step per call; its future is handed back through testWork so the run waits on
        // it.
        return testWork(step.future());
    }
};

// A result whose bytes are `after` copies of 'x': sized(1'000'000, 250'000, 1, 10) compares
// 250,000 bytes against 1,000,000 and reads "You save 75%".
CompressResult sized(qint64 before, qint64 after, int replaced, int pages)
{
    return CompressResult{QByteArray(after, 'x'), before, replaced, pages};
}

} // namespace

TEST(CompressScreen, PassesTheLevelsValuesAndDescribesTheResult)
{
    L10n::instance().setLanguage("en");
    auto services = std::make_shared<FakeToolServices>();
    CompressProbe compress(services);
    compress.load("a.pdf", fixtures::simple(10));
    ASSERT_TRUE(waitFor([&] { return compress.loaded(); }));
    EXPECT_EQ(compress.level(), CompressController::Level::Balanced);

    // Each level's expected JPEG quality and scale as passed to compress.
    const struct {
        CompressController::Level level;
        int quality;
        double scale;
    } levels[] = {
        {CompressController::Level::Balanced, 70, 1.5},
        {CompressController::Level::High, 85, 2.0},
        {CompressController::Level::Max, 50, 1.0},
    };
    // Each run is finished and busy awaited before the next, since a run while busy would not
    // start.
    for (const auto &l : levels) {
        compress.setLevel(l.level);
        compress.run();
        ASSERT_FALSE(compress.calls.isEmpty());
        EXPECT_EQ(compress.calls.last().quality, l.quality);
        EXPECT_EQ(compress.calls.last().scale, l.scale);
        compress.step.finish(sized(1'000'000, 250'000, 1, 10));
        ASSERT_TRUE(waitFor([&] { return !compress.busy(); }));
    }
    EXPECT_TRUE(compress.hasResult());
    EXPECT_TRUE(compress.smaller());
    // (1,000,000 − 250,000) / 1,000,000 = 75%; the Spanish lines show the texts are built when
    // read, in the current language.
    EXPECT_EQ(compress.savingText(), "You save 75%");
    EXPECT_EQ(compress.replacedText(), "1 page re-compressed out of 10.");
    EXPECT_EQ(compress.beforeText(), formatBytes(1'000'000));
    L10n::instance().setLanguage("es");
    EXPECT_EQ(compress.savingText(), "Ahorras 75 %");
    EXPECT_EQ(compress.replacedText(), "1 página recomprimida de 10.");
    L10n::instance().setLanguage("en");
    compress.setLevel(CompressController::Level::High);
    // Choosing another level keeps the last result.
    EXPECT_TRUE(compress.hasResult()) << "another level leaves the result";

    // Nothing gained: the "already optimized" line and nothing to save.
    compress.run();
    // A run clears the result before its work ends.
    EXPECT_FALSE(compress.hasResult()) << "a run clears the result";
    // Equal sizes: not smaller, the "already optimized" text, and an empty replaced line when no
    // page was replaced.
    compress.step.finish(sized(5000, 5000, 0, 10));
    ASSERT_TRUE(waitFor([&] { return !compress.busy(); }));
    EXPECT_FALSE(compress.smaller());
    EXPECT_EQ(compress.savingText(),
              "This PDF is already optimized: it could not be reduced further without losing quality.");
    EXPECT_EQ(compress.replacedText(), "");
    // Saving a result that is not smaller neither writes nor opens a dialog.
    compress.save();
    runQueuedWork();
    EXPECT_TRUE(services->saves.isEmpty());
    EXPECT_TRUE(services->dialogs.saveRequests.isEmpty()) << "the run itself never saves";
}

TEST(CompressScreen, SavedPercentRoundsHalvesAwayFromZero)
{
    const struct {
        qint64 before, after;
        int percent;
    } cases[] = {{1'000'000, 250'000, 75}, {0, 0, 0}, {200, 199, 1}, {1000, 995, 1}, {1000, 1005, -1}, {3, 2, 33}};
    for (const auto &c : cases)
        EXPECT_EQ(CompressController::savedPercent(c.before, c.after), c.percent) << c.before << " " << c.after;
}

TEST(CompressScreen, CancelDropsTheResultAndSaveNamesItFromItsOwnFile)
{
    L10n::instance().setLanguage("en");
    QTemporaryDir dir;
    auto services = std::make_shared<FakeToolServices>();
    CompressProbe compress(services);
    compress.load("a.b.pdf", fixtures::simple(2));
    ASSERT_TRUE(waitFor([&] { return compress.loaded(); }));

    compress.run();
    // Cancel flips the call's isCancelled; a result that still arrives is dropped with an
    // "Operation cancelled." notice and the stopped flag.
    compress.cancel();
    EXPECT_TRUE(compress.calls.last().isCancelled());
    compress.step.finish(sized(1000, 400, 1, 2)); // pages done before the cancel
    ASSERT_TRUE(waitFor([&] { return !compress.busy(); }));
    EXPECT_EQ(services->notices, QStringList{"Operation cancelled."});
    EXPECT_TRUE(compress.stopped());
    EXPECT_FALSE(compress.hasResult());

    // A new run starts uncancelled; a file dropped meanwhile does not lend its name.
    compress.run();
    EXPECT_FALSE(compress.calls.last().isCancelled());
    EXPECT_FALSE(compress.stopped());
    compress.step.finish(sized(1000, 400, 1, 2));
    ASSERT_TRUE(waitFor([&] { return compress.hasResult(); }));
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("saved.pdf"));
    compress.save();
    ASSERT_TRUE(waitFor([&] { return !services->savedMessages.isEmpty(); }));
    ASSERT_EQ(services->dialogs.saveRequests.size(), 1);
    // The name comes from the file the result was made from: "a.b.pdf" gives "a.b_comprimido.pdf".
    EXPECT_EQ(services->dialogs.saveRequests.first().proposedName, "a.b_comprimido.pdf");
    EXPECT_TRUE(services->savedMessages.first().startsWith("Save compressed PDF\n"));
    // Saving does not consume the result.
    EXPECT_TRUE(compress.hasResult()) << "it can be saved again";

    // A result computed from a file that was replaced meanwhile is dropped.
    compress.run();
    // The file is replaced while the run is busy, so the result made from the old file is dropped
    // when it arrives.
    compress.load("other.pdf", fixtures::simple(3));
    ASSERT_TRUE(waitFor([&] { return compress.fileName() == "other.pdf"; }));
    compress.step.finish(sized(1000, 400, 1, 2));
    ASSERT_TRUE(waitFor([&] { return !compress.busy(); }));
    EXPECT_FALSE(compress.hasResult());
}

TEST(CompressScreen, LeavingMidRunDropsTheResultAndStopsTheWork)
{
    auto services = std::make_shared<FakeToolServices>();
    auto compress = std::make_unique<CompressProbe>(services);
    compress->load("a.pdf", fixtures::simple(2));
    ASSERT_TRUE(waitFor([&] { return compress->loaded(); }));
    compress->run();
    // Copies of the cancel check and step are taken before the controller is destroyed.
    const std::function<bool()> isCancelled = compress->calls.last().isCancelled;
    Step<CompressResult> step = compress->step;
    compress.reset();
    // Destroying the controller mid-run sets the cancel flag the worker reads.
    EXPECT_TRUE(isCancelled()) << "the worker stops early";
    // A result arriving after destruction is neither saved nor reported.
    step.finish(sized(1000, 400, 1, 2));
    runQueuedWork();
    EXPECT_TRUE(services->saves.isEmpty());
    EXPECT_TRUE(services->notices.isEmpty());
}

// --- Protect ---

namespace {

class ProtectProbe : public ProtectController {
public:
    using ProtectController::ProtectController;
    // The scale and password passed to each protect call, in order.
    QList<double> scales;
    QStringList passwords;
    Step<QByteArray> step;

protected:
    WorkerFuture<QByteArray> protect(const PdfSource &, const QString &password, std::function<void(int, int)>,
                                double scale) override
    {
        scales << scale;
        passwords << password;
        step = {};
        return testWork(step.future());
    }
};

} // namespace

TEST(ProtectScreen, ThePasswordTestAndItsMessage)
{
    L10n::instance().setLanguage("en");
    ProtectController protect(std::make_shared<FakeToolServices>());
    protect.load("a.pdf", fixtures::simple(1));
    ASSERT_TRUE(waitFor([&] { return protect.loaded(); }));
    const struct {
        const char *reason;
        // The length error shows once anything is typed and wins over a mismatch; the mismatch
        // shows only when the repeat is not empty; comparison is exact, including case and
        // trailing spaces.
        QString password, repeated;
        bool ready;
        QString error;
    } cases[] = {
        {"nothing typed", "", "", false, ""},
        {"three characters, empty repeat", "abc", "", false, "Use at least 4 characters."},
        {"three characters, repeated", "abc", "abc", false, "Use at least 4 characters."},
        {"not repeated yet", "abcd", "", false, ""},
        {"case counts", "abcd", "ABCD", false, "The passwords do not match."},
        {"a trailing space counts", "abcd ", "abcd", false, "The passwords do not match."},
        {"equal with the space", "abcd ", "abcd ", true, ""},
        {"four UTF-16 units", "ñ€𝄞", "ñ€𝄞", true, ""},
    };
    for (const auto &c : cases) {
        protect.setPassword(c.password);
        protect.setRepeatedPassword(c.repeated);
        EXPECT_EQ(protect.ready(), c.ready) << c.reason;
        EXPECT_EQ(protect.error(), c.error) << c.reason;
    }
    // The status here is the file name alone.
    EXPECT_EQ(protect.status(), "a.pdf");
}

TEST(ProtectScreen, PassesTheResolutionsScaleAndNamesTheCopy)
{
    L10n::instance().setLanguage("en");
    QTemporaryDir dir;
    auto services = std::make_shared<FakeToolServices>();
    ProtectProbe protect(services);
    protect.load("contract.pdf", fixtures::simple(1));
    ASSERT_TRUE(waitFor([&] { return protect.loaded(); }));
    protect.setPassword("1234 ");
    protect.setRepeatedPassword("1234 ");
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("c.pdf"));
    protect.run();
    // Options cannot change while busy, so this call is ignored.
    protect.setHighResolution(true); // the options are fixed while busy
    EXPECT_FALSE(protect.highResolution());
    protect.step.finish("%PDF-protected");
    ASSERT_TRUE(waitFor([&] { return !protect.busy(); }));
    protect.setHighResolution(true);
    protect.run();
    protect.step.finish("%PDF-protected");
    ASSERT_TRUE(waitFor([&] { return !protect.busy(); }));
    // The default resolution passes scale 2.08 and high resolution passes 3.0.
    EXPECT_EQ(protect.scales, (QList<double>{2.08, 3.0}));
    EXPECT_EQ(protect.passwords, (QStringList{"1234 ", "1234 "}));
    ASSERT_EQ(services->dialogs.saveRequests.size(), 2);
    // The copy is named from the loaded file: "contract.pdf" gives "contract_protegido.pdf".
    EXPECT_EQ(services->dialogs.saveRequests.first().proposedName, "contract_protegido.pdf");
    EXPECT_TRUE(services->savedMessages.first().startsWith("Protected copy saved.\n"));
    EXPECT_EQ(protect.password(), "1234 ") << "the options stay for another copy";
}

TEST(ProtectScreen, AProtectedCopyUnlocksWithTheSamePasswordOnTheOtherScreen)
{
    L10n::instance().setLanguage("en");
    QTemporaryDir dir;
    // A non-ASCII letter and a trailing space check that the password crosses both screens
    // unchanged.
    const QString password = QString::fromUtf8("contraseña ");
    auto services = std::make_shared<FakeToolServices>();
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("protected.pdf"));
    // The real controller runs here, so the saved file is an actually protected PDF.
    ProtectController protect(services);
    protect.load("three.pdf", fixtures::simple(3));
    ASSERT_TRUE(waitFor([&] { return protect.loaded(); }));
    protect.setPassword(password);
    protect.setRepeatedPassword(password);
    protect.run();
    ASSERT_TRUE(waitFor([&] { return !protect.busy(); }));
    QFile saved(dir.filePath("protected.pdf"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray locked = saved.readAll();

    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("open.pdf"));
    UnlockController unlock(services);
    unlock.load("three_protegido.pdf", locked);
    ASSERT_TRUE(waitFor([&] { return unlock.loaded(); }));
    EXPECT_TRUE(unlock.passwordProtected());
    unlock.setPassword(password);
    unlock.unlock();
    ASSERT_TRUE(waitFor([&] { return !unlock.busy(); }));
    EXPECT_FALSE(unlock.wrongPassword());
    ASSERT_EQ(services->dialogs.saveRequests.size(), 2);
    // The unlocked copy adds "_sin_contrasena" to the loaded name's base.
    EXPECT_EQ(services->dialogs.saveRequests.last().proposedName, "three_protegido_sin_contrasena.pdf");
    const QString open = dir.filePath("open.pdf");
    // qpdf reads the unlocked copy: it must still have 3 pages, and exit code 2 from
    // --is-encrypted is what this test expects for a copy without a password.
    EXPECT_EQ(tools::run("qpdf", {"--show-npages", open}).out.trimmed(), "3");
    EXPECT_EQ(tools::run("qpdf", {"--is-encrypted", open}).exitCode, 2) << "no password left";
    EXPECT_TRUE(services->notices.isEmpty());
}

// --- Unlock ---

TEST(UnlockScreen, AFileWithoutPasswordIsSaidAndCannotBeUnlocked)
{
    L10n::instance().setLanguage("en");
    auto services = std::make_shared<FakeToolServices>();
    UnlockController unlock(services);
    unlock.load("plain.pdf", fixtures::simple(2));
    ASSERT_TRUE(waitFor([&] { return unlock.loaded(); }));
    // An unprotected file still loads, but with a notice, and its detail is only the size.
    EXPECT_FALSE(unlock.passwordProtected());
    EXPECT_EQ(services->notices, QStringList{"This PDF has no password: there is nothing to remove."});
    EXPECT_EQ(unlock.fileDetail(), formatBytes(fixtures::simple(2).size()));
    EXPECT_EQ(unlock.status(), "plain.pdf");
    unlock.setPassword("anything");
    // With no password to remove the screen is never ready, so unlock does not start a run.
    EXPECT_FALSE(unlock.ready());
    unlock.unlock();
    EXPECT_FALSE(unlock.busy());

    // A damaged file keeps the loaded one.
    unlock.load("broken.pdf", "%PDF-1.7 not really");
    // Waits for a second notice, the one for the damaged file.
    ASSERT_TRUE(waitFor([&] { return services->notices.size() == 2; }));
    EXPECT_EQ(services->notices.last(), "Could not read \"broken.pdf\": the file is damaged or unsupported.");
    EXPECT_EQ(unlock.fileName(), "plain.pdf");
}

TEST(UnlockScreen, AWrongPasswordMarksTheFieldUntilTheNextEdit)
{
    L10n::instance().setLanguage("en");
    QTemporaryDir dir;
    auto services = std::make_shared<FakeToolServices>();
    UnlockController unlock(services);
    unlock.load("report.final.pdf", fixtures::encrypted(fixtures::simple(2), "secret", "owner"));
    ASSERT_TRUE(waitFor([&] { return unlock.loaded(); }));
    EXPECT_TRUE(unlock.passwordProtected());
    EXPECT_FALSE(unlock.ready()) << "an empty field";
    // Unlocking with an empty field starts nothing.
    unlock.unlock(); // Enter on an empty field
    EXPECT_FALSE(unlock.busy());

    // A wrong-case password marks the field without a notice or a Save-as request.
    unlock.setPassword("Secret");
    unlock.unlock();
    ASSERT_TRUE(waitFor([&] { return !unlock.busy(); }));
    EXPECT_TRUE(unlock.wrongPassword());
    EXPECT_TRUE(services->notices.isEmpty());
    EXPECT_TRUE(services->dialogs.saveRequests.isEmpty());
    // Any edit clears the mark, even one that is still wrong.
    unlock.setPassword("secre");
    EXPECT_FALSE(unlock.wrongPassword()) << "an edit clears the mark";

    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("open.pdf"));
    unlock.setPassword("secret");
    unlock.unlock();
    ASSERT_TRUE(waitFor([&] { return !services->savedMessages.isEmpty(); }));
    // Only the last suffix is dropped: "report.final.pdf" gives "report.final_sin_contrasena.pdf".
    EXPECT_EQ(services->dialogs.saveRequests.first().proposedName, "report.final_sin_contrasena.pdf");
    EXPECT_TRUE(services->savedMessages.first().startsWith("Copy without password saved.\n"));
    EXPECT_EQ(unlock.password(), "secret") << "the password stays in the field";

    // A new file empties the field; a wrong answer about the old one is not shown on it.
    unlock.setPassword("wrong");
    // A wrong attempt is still pending when another file loads; the new file empties the field,
    // and the old answer does not mark it.
    unlock.unlock();
    unlock.load("other.pdf", fixtures::encrypted(fixtures::simple(1), "other", "owner"));
    ASSERT_TRUE(waitFor([&] { return unlock.fileName() == "other.pdf" && !unlock.busy(); }));
    runQueuedWork();
    EXPECT_FALSE(unlock.wrongPassword());
    EXPECT_EQ(unlock.password(), "");
}
