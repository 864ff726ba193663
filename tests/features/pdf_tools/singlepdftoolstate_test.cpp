/*
 * Tests SinglePdfToolState through ProbeTool, whose processing step is a promise the test finishes
 * by hand, with FakeToolServices standing in for the hand-off slot, dialogs, notices and saving.
 * SetUp keeps a raw pointer to the fake before its ownership moves into the tool, so each test can
 * script answers and read back what the tool asked for. Tests call load, drop, pick, start or run,
 * then wait on the event loop with waitFor or runQueuedWork before checking the file, the busy
 * flag, notices and save requests. Error wording, output naming, and RepairPdfState run end to end
 * and checked with qpdf, are covered too.
 */
#include "l10n/applocalizations.h"
#include "core/formatting.h"
#include "core/uncaughterror.h"
#include "features/pdf_tools/faketoolservices.h"
#include "features/pdf_tools/pdftoolerrormessage.h"
#include "features/pdf_tools/singlefile/repairpdfstate.h"
#include "features/pdf_tools/singlepdftoolstate.h"
#include "features/pdf_tools/domain/pdftoolexception.h"
#include "support/fixtures.h"
#include "support/pdftools.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

using namespace zuvo;
using zuvo::test::FakeToolServices;

namespace {

// A tool whose step the test finishes by hand, counting its runs.
class ProbeTool : public SinglePdfToolState {
public:
    // Ownership of the services moves into the base state; callers keep only a raw pointer taken
    // beforehand.
    explicit ProbeTool(std::unique_ptr<ToolServices> services) : SinglePdfToolState(std::move(services)) {}

    QString titleA() const override { return "Probe "; }
    QString titleB() const override { return "PDF"; }
    QString subtitle() const override { return "For tests."; }
    QColor toolColor() const override { return Qt::red; }
    QString actionLabel() const override { return "Probe"; }
    QString outputSuffix() const override { return "_x"; }
    // Returns `allowed`, so a test can make the options forbid a run without changing anything
    // else.
    bool canRun() const override { return allowed; }

    bool allowed = true;
    // Every PdfSource handed to process is appended, so its size counts started runs and its
    // entries show what each run began with.
    QList<PdfSource> sources;
    // The latest run's promise, replaced on every process call; it is shared so a test can keep
    // finishing it after the tool is gone.
    std::shared_ptr<QPromise<std::optional<QByteArray>>> step;
    // Counts onLoaded calls; loadNow waits for it to rise, and failed loads leave it unchanged.
    int loads = 0;

    // Ends the step with `output`, or with `error` when given.
    void finish(std::optional<QByteArray> output, std::exception_ptr error = nullptr)
    {
        // An error wins over any output: the exception is set on the future and no result is
        // added.
        if (error)
            step->setException(error);
        else if (output)
            step->addResult(output);
        else
            step->addResult(std::nullopt);
        // Until finish is called the future stays running and the tool stays busy.
        step->finish();
    }

protected:
    // Records the source and hands back a future that only completes when the test calls finish.
    QFuture<std::optional<QByteArray>> process(const PdfSource &source) override
    {
        sources << source;
        step = std::make_shared<QPromise<std::optional<QByteArray>>>();
        step->start();
        return step->future();
    }
    void onLoaded() override { ++loads; }
};

class SinglePdfToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L10n::instance().setLanguage("en");
        // The pointer is taken before the move so the fixture can still reach the fake once the
        // tool owns it.
        auto owned = std::make_unique<FakeToolServices>();
        services = owned.get();
        tool = std::make_unique<ProbeTool>(std::move(owned));
    }
    void TearDown() override { tool.reset(); }

    // Loads `bytes` as `name` and waits for the page count.
    void loadNow(const QString &name, const QByteArray &bytes)
    {
        // Taking the count first makes the wait need a new load, so a second loadNow cannot pass
        // on an earlier one.
        const int before = tool->loads;
        tool->load(name, bytes);
        ASSERT_TRUE(waitFor([&] { return tool->loads > before; })) << name.toStdString();
    }
    // Drops a file written into the test's folder.
    void dropFile(const QString &name, const QByteArray &bytes)
    {
        // writeFile puts the bytes in the temporary folder and returns the path, which is dropped
        // as a local file URL.
        tool->drop({QUrl::fromLocalFile(tools::writeFile(dir, name, bytes))});
    }

    QTemporaryDir dir;
    FakeToolServices *services = nullptr;
    std::unique_ptr<ProbeTool> tool;
};

} // namespace

TEST(PdfToolErrorMessage, QuotesTheNameInBothLanguages)
{
    const PdfToolException locked(PdfToolFailure::protectedByPassword, "report.pdf");
    const PdfToolException damaged(PdfToolFailure::unreadable, "report.pdf");
    const auto en = lookupAppLocalizations("en");
    const auto es = lookupAppLocalizations("es");
    EXPECT_EQ(pdfToolErrorMessage(*en, locked),
              "\"report.pdf\" is password protected. Remove the password before using it.");
    EXPECT_EQ(pdfToolErrorMessage(*en, damaged),
              "Could not read \"report.pdf\": the file is damaged or unsupported.");
    EXPECT_EQ(pdfToolErrorMessage(*es, locked),
              "\"report.pdf\" está protegido con contraseña. Quítale la contraseña antes de usarlo.");
    EXPECT_EQ(pdfToolErrorMessage(*es, damaged),
              "No se pudo leer \"report.pdf\": el archivo está dañado o no es compatible.");
}

// Only the final extension is removed, whatever its case: "REPORT.PDF" becomes "REPORT" + "_x" +
// ".pdf", and a name with no extension such as "archive" still gets ".pdf".
TEST(SinglePdfToolOutput, NamesTheOutputFromTheInputsBaseName)
{
    const struct {
        const char *input, *output;
    } cases[] = {
        {"Report.final.pdf", "Report.final_x.pdf"}, // only the last extension goes
        {"archive", "archive_x.pdf"},
        {".hidden.pdf", ".hidden_x.pdf"},
        {"REPORT.PDF", "REPORT_x.pdf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SinglePdfToolState::outputName(c.input, "_x"), c.output) << c.input;
}

TEST_F(SinglePdfToolTest, TakesTheHandOffOnceAfterTheFirstFrame)
{
    services->slot = NamedBytes{"handed.pdf", fixtures::simple(2)};
    services->seeds = {NamedBytes{"seed.pdf", fixtures::simple(1)}};
    // The second start must not take the slot again; the page count of 2 shows the handed file,
    // not the seed, was loaded.
    tool->start();
    tool->start();
    ASSERT_TRUE(waitFor([&] { return tool->loaded(); }));
    EXPECT_EQ(tool->fileName(), "handed.pdf");
    EXPECT_EQ(tool->pageCount(), 2);
    EXPECT_FALSE(services->slot) << "taking empties the slot";

    // The seeds stand in for an empty slot.
    auto owned = std::make_unique<FakeToolServices>();
    // With no slot, the first of the seeds is loaded and the rest are ignored.
    owned->seeds = {NamedBytes{"first.pdf", fixtures::simple(3)}, NamedBytes{"second.pdf", fixtures::simple(1)}};
    ProbeTool fromSeeds(std::move(owned));
    fromSeeds.start();
    ASSERT_TRUE(waitFor([&] { return fromSeeds.loaded(); }));
    EXPECT_EQ(fromSeeds.fileName(), "first.pdf");
    // Starting the already started tool again loads nothing, so the count stays at one.
    tool->start();
    runQueuedWork();
    EXPECT_EQ(tool->loads, 1) << "a second start takes nothing";
}

TEST_F(SinglePdfToolTest, FailedLoadsKeepTheEarlierDocumentAndSayWhy)
{
    loadNow("good.pdf", fixtures::simple(1));
    // The detail joins the page count and the formatted byte size of the loaded bytes.
    EXPECT_EQ(tool->fileDetail(), "1 page · " + formatBytes(fixtures::simple(1).size()));
    EXPECT_EQ(tool->status(), "good.pdf");

    // Three failing choices are queued back to back; each later one supersedes the earlier, so
    // only the missing file's failure reaches the notices.
    tool->load("locked.pdf", fixtures::encrypted(fixtures::simple(1), "secret", "owner"));
    tool->load("broken.pdf", "%PDF-1.7 not really");
    tool->drop({QUrl::fromLocalFile(dir.filePath("gone.pdf"))}); // no such file
    ASSERT_TRUE(waitFor([&] { return !services->notices.isEmpty(); }));
    // Lets any late result of the superseded loads arrive, so the single notice is checked after
    // they had their chance.
    runQueuedWork();
    // Only the latest load speaks: a later choice replaces what was asked before.
    EXPECT_EQ(services->notices,
              QStringList{"Could not read \"gone.pdf\": the file is damaged or unsupported."});
    EXPECT_EQ(tool->fileName(), "good.pdf");

    services->notices.clear();
    // Loaded one at a time, each failure is the latest choice and speaks; neither replaces
    // good.pdf nor calls onLoaded.
    tool->load("locked.pdf", fixtures::encrypted(fixtures::simple(1), "secret", "owner"));
    ASSERT_TRUE(waitFor([&] { return !services->notices.isEmpty(); }));
    EXPECT_EQ(services->notices.first(),
              "\"locked.pdf\" is password protected. Remove the password before using it.");
    tool->load("broken.pdf", "%PDF-1.7 not really");
    ASSERT_TRUE(waitFor([&] { return services->notices.size() == 2; }));
    EXPECT_EQ(services->notices.last(), "Could not read \"broken.pdf\": the file is damaged or unsupported.");
    EXPECT_EQ(tool->fileName(), "good.pdf");
    EXPECT_EQ(tool->loads, 1);
}

TEST_F(SinglePdfToolTest, DropsTakeTheFirstPdfAndIgnoreTheRest)
{
    const QString upper = tools::writeFile(dir, "REPORT.PDF", fixtures::simple(2));
    const QString doc = tools::writeFile(dir, "notes.docx", "not a pdf");
    tool->dragEntered();
    EXPECT_TRUE(tool->dragging());
    // The drop ends the drag state even though no file in it is accepted.
    tool->drop({QUrl::fromLocalFile(doc)});
    EXPECT_FALSE(tool->dragging());
    runQueuedWork();
    EXPECT_FALSE(tool->loaded()) << "no PDF among the files";
    EXPECT_TRUE(services->notices.isEmpty());

    // The .docx is skipped and the uppercase .PDF is taken as the first PDF in the list.
    tool->drop({QUrl::fromLocalFile(doc), QUrl::fromLocalFile(upper)});
    ASSERT_TRUE(waitFor([&] { return tool->loaded(); }));
    EXPECT_EQ(tool->fileName(), "REPORT.PDF");

    services->dialogs.openAnswer = {}; // a cancelled pick changes nothing
    tool->pick();
    runQueuedWork();
    EXPECT_EQ(tool->fileName(), "REPORT.PDF");
    // The cancelled pick still made exactly one open request.
    EXPECT_EQ(services->dialogs.openRequests.size(), 1);
    EXPECT_TRUE(services->notices.isEmpty());
}

TEST_F(SinglePdfToolTest, ALaterChoiceWinsOverASlowerEarlierOne)
{
    // The fake holds the read of slow.pdf until finishRead, so fast.pdf finishes first even though
    // it was dropped later.
    services->heldReads = {"slow.pdf"};
    dropFile("slow.pdf", fixtures::simple(1));
    dropFile("fast.pdf", fixtures::simple(3));
    ASSERT_TRUE(waitFor([&] { return tool->loaded(); }));
    // The slow read is released only after fast.pdf is loaded; its result must be discarded,
    // leaving 3 pages.
    services->finishRead("slow.pdf", fixtures::simple(1));
    runQueuedWork();
    EXPECT_EQ(tool->fileName(), "fast.pdf");
    EXPECT_EQ(tool->pageCount(), 3);
}

TEST_F(SinglePdfToolTest, ARunSavesUnderTheNameItStartedWith)
{
    loadNow("A.pdf", fixtures::simple(1));
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("out.pdf"));
    tool->run();
    // The first run is pending on the probe's promise; a second run while busy starts nothing, so
    // sources holds one entry.
    EXPECT_TRUE(tool->busy());
    tool->run(); // a second run waits for the first
    EXPECT_EQ(tool->sources.size(), 1);

    // Loading B while A's run is pending must not change what that run saves.
    dropFile("B.pdf", fixtures::simple(2)); // drops stay accepted while busy
    ASSERT_TRUE(waitFor([&] { return tool->fileName() == "B.pdf"; }));
    tool->finish(QByteArray("%PDF-result"));
    ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
    ASSERT_EQ(services->dialogs.saveRequests.size(), 1);
    // The proposed name comes from A.pdf plus the "_x" suffix, and the bytes processed are A's,
    // not B's.
    EXPECT_EQ(services->dialogs.saveRequests.first().proposedName, "A_x.pdf");
    EXPECT_EQ(tool->sources.first().name, "A.pdf");
    EXPECT_EQ(tool->sources.first().bytes, fixtures::simple(1));
    ASSERT_EQ(services->savedMessages.size(), 1);
    // The message names only the last component of the folder the file was saved into.
    EXPECT_EQ(services->savedMessages.first(), "Done. File saved.\nSaved to " + QFileInfo(dir.path()).fileName());
}

TEST_F(SinglePdfToolTest, ProgressShowsOnlyOnceATotalIsReportedAlsoFromAWorker)
{
    loadNow("a.pdf", fixtures::simple(3));
    // Progress reported while idle is ignored, leaving the total at zero.
    tool->reportProgress(1, 3); // not running: nothing to show
    EXPECT_EQ(tool->progressTotal(), 0);
    tool->run();
    EXPECT_EQ(tool->progressText(), "");
    // A zero total shows no text even while running.
    tool->reportProgress(0, 0);
    EXPECT_EQ(tool->progressText(), "");
    // The callback is taken on this thread and called from another; the report is queued, not
    // applied on the worker.
    std::thread worker([callback = tool->progressCallback()] { callback(2, 3); });
    worker.join();
    EXPECT_EQ(tool->progressText(), "") << "a worker's report arrives through the event loop";
    // Waiting lets the queued report reach the tool on the main thread.
    ASSERT_TRUE(waitFor([&] { return tool->progressDone() == 2; }));
    EXPECT_EQ(tool->progressText(), "Processing 2 of 3…");
    // The text is built from the current language on each read, so switching language changes it
    // without a new report.
    L10n::instance().setLanguage("es");
    EXPECT_EQ(tool->progressText(), "Procesando 2 de 3…");
    L10n::instance().setLanguage("en");

    // A nullopt save answer acts as a cancelled dialog.
    services->dialogs.saveAnswer = std::nullopt; // Save-as cancelled: ready again, silently
    tool->finish(QByteArray("%PDF-result"));
    ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
    EXPECT_EQ(tool->progressText(), "");
    EXPECT_TRUE(services->notices.isEmpty());
    EXPECT_TRUE(services->savedMessages.isEmpty());
    tool->run();
    // After the cancelled save a new run starts, making the second recorded source.
    EXPECT_EQ(tool->sources.size(), 2);
    EXPECT_TRUE(tool->busy());
}

TEST_F(SinglePdfToolTest, FailuresOfARunBecomeNoticesAndClearBusy)
{
    loadNow("a.pdf", fixtures::simple(1));
    QList<std::exception_ptr> uncaught;
    // Collects every exception that the tool does not turn into a notice.
    setUncaughtErrorHandler([&](std::exception_ptr e) { uncaught << e; });

    const struct {
        std::exception_ptr error;
        QString notice; // empty: handed to the uncaught path
    } cases[] = {
        {std::make_exception_ptr(std::out_of_range("No pages left")), "There is nothing to apply with those options."},
        {std::make_exception_ptr(PdfToolException(PdfToolFailure::unreadable, "a.pdf")),
         "Could not read \"a.pdf\": the file is damaged or unsupported."},
        {std::make_exception_ptr(std::invalid_argument("a caller's mistake")), ""},
    };
    for (const auto &c : cases) {
        services->notices.clear();
        tool->run();
        tool->finish(std::nullopt, c.error);
        ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
        EXPECT_EQ(services->notices, c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
    }
    // Only the invalid_argument went to the handler.
    EXPECT_EQ(uncaught.size(), 1);

    // Nothing to save: no dialog, no word.
    services->notices.clear();
    tool->run();
    // A run that yields no bytes asks for no save location and shows nothing.
    tool->finish(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
    EXPECT_TRUE(services->dialogs.saveRequests.isEmpty());
    EXPECT_TRUE(services->notices.isEmpty());

    // A write that fails says so and leaves the tool ready.
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("no/such/folder/out.pdf"));
    tool->run();
    tool->finish(QByteArray("%PDF-result"));
    ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
    EXPECT_EQ(services->notices,
              QStringList{"The folder \"" + dir.filePath("no/such/folder") + "\" does not exist. Choose another folder."});
    // The write failure is reported as a notice, not passed to the uncaught handler.
    EXPECT_EQ(uncaught.size(), 1);
    // Resets the handler so later tests do not append to this test's local list.
    setUncaughtErrorHandler({});
}

TEST_F(SinglePdfToolTest, NothingRunsWithoutADocumentOrWhileTheOptionsForbidIt)
{
    // With no document, run does nothing and the status asks for a PDF.
    tool->run();
    EXPECT_FALSE(tool->busy());
    EXPECT_FALSE(tool->actionEnabled());
    EXPECT_EQ(tool->status(), "You haven't chosen any PDF yet.");
    loadNow("a.pdf", fixtures::simple(1));
    // With a document loaded, canRun returning false alone disables the action and blocks the run.
    tool->allowed = false;
    EXPECT_FALSE(tool->actionEnabled());
    tool->run();
    EXPECT_FALSE(tool->busy());
    EXPECT_TRUE(tool->sources.isEmpty());
}

TEST_F(SinglePdfToolTest, AToolGoneWhileItWorksSavesNothing)
{
    loadNow("a.pdf", fixtures::simple(1));
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("late.pdf"));
    // The counter is shared, so it stays readable after the tool and its services are destroyed.
    const std::shared_ptr<int> saves = services->saveCount;
    tool->run();
    // A copy of the shared promise keeps it alive once the tool is reset.
    auto step = tool->step;
    tool.reset();
    // The result arrives after the tool is gone; nothing may be saved and no file written.
    step->addResult(QByteArray("%PDF-late"));
    step->finish();
    runQueuedWork();
    EXPECT_EQ(*saves, 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("late.pdf")));
}

TEST(RepairPdfTool, RebuildsEveryPageIntoAFileQpdfAccepts)
{
    L10n::instance().setLanguage("en");
    QTemporaryDir dir;
    auto owned = std::make_unique<FakeToolServices>();
    FakeToolServices *services = owned.get();
    // The slot supplies a ten-page file whose name has two dots, to check the suffix goes before
    // the last extension only.
    owned->slot = NamedBytes{"Report.final.pdf", fixtures::simple(10)};
    owned->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("saved.pdf"));
    RepairPdfState repair(std::move(owned));
    EXPECT_EQ(repair.titleA() + repair.titleB(), "Repair PDF");
    repair.start();
    ASSERT_TRUE(waitFor([&] { return repair.loaded(); }));
    repair.run();
    ASSERT_TRUE(waitFor([&] { return !repair.busy(); }));
    ASSERT_EQ(services->dialogs.saveRequests.size(), 1);
    EXPECT_EQ(services->dialogs.saveRequests.first().proposedName, "Report.final_reparado.pdf");
    QFile saved(dir.filePath("saved.pdf"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray out = saved.readAll();
    // qpdf reports no problems in the saved output.
    EXPECT_EQ(pdftools::qpdfProblems(out), "");
    // qpdf counts the pages in a copy of the output; all ten must remain.
    EXPECT_EQ(tools::run("qpdf", {"--show-npages", tools::writeFile(dir, "check.pdf", out)}).out.trimmed(), "10");
    EXPECT_TRUE(services->notices.isEmpty());
}
