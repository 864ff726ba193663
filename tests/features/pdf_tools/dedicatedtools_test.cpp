#include "applocalizations.h"
#include "core/formatting.h"
#include "core/uncaughterror.h"
#include "features/pdf_tools/dedicatedtoolcontroller.h"
#include "features/pdf_tools/faketoolservices.h"
#include "pdftoolexception.h"
#include "support/fixtures.h"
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

bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 10000); }

// A promise the test finishes by hand.
template <typename T> struct Step {
    std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();
    Step() { promise->start(); }
    QFuture<T> future() const { return promise->future(); }
    void finish(const T &value)
    {
        promise->addResult(value);
        promise->finish();
    }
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

    QList<RunInput> inputs;
    Step<QList<NamedBytes>> step;
    int loads = 0;

protected:
    void onLoaded(const LoadProbe &) override { ++loads; }
    bool showsProgress() const override { return true; }
    QFuture<QList<NamedBytes>> operate(const RunInput &input) override
    {
        inputs << input;
        step = {};
        return step.future();
    }
    QString savedMessage(const AppLocalizations &t, const QList<NamedBytes> &) const override
    {
        return t.toolFileSaved();
    }
};

class DedicatedToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L10n::instance().setLanguage("en");
        services = std::make_shared<FakeToolServices>();
        tool = std::make_unique<ProbeController>(services);
    }

    void loadNow(const QString &name, const QByteArray &bytes)
    {
        const int before = tool->loads;
        tool->load(name, bytes);
        ASSERT_TRUE(waitFor([&] { return tool->loads > before; })) << name.toStdString();
    }
    QUrl file(const QString &name, const QByteArray &bytes)
    {
        return QUrl::fromLocalFile(tools::writeFile(dir, name, bytes));
    }
    // Ends the running step with the input's bytes as "<name>_x.pdf".
    void finishRun()
    {
        const RunInput &input = tool->inputs.last();
        const QString base = QFileInfo(input.source.name).completeBaseName();
        tool->step.finish({NamedBytes{base + "_x.pdf", input.source.bytes}});
    }

    QTemporaryDir dir;
    std::shared_ptr<FakeToolServices> services;
    std::unique_ptr<ProbeController> tool;
};

} // namespace

TEST_F(DedicatedToolTest, DropsTakeTheFirstFileEndingInPdf)
{
    const struct {
        const char *reason;
        QStringList names; // dropped in this order; each holds a PDF
        QString loaded;    // empty: nothing loads
    } cases[] = {
        {"the extension counts in any case", {"REPORT.PDF"}, "REPORT.PDF"},
        {"only the last extension counts", {"a.pdf.txt"}, ""},
        {"other files are skipped", {"notes.txt", "b.pdf"}, "b.pdf"},
        {"the first PDF in drop order", {"first.pdf", "second.pdf"}, "first.pdf"},
    };
    for (const auto &c : cases) {
        tool = std::make_unique<ProbeController>(services);
        QList<QUrl> urls;
        for (const QString &name : c.names)
            urls << file(name, fixtures::simple(2));
        tool->dragEntered();
        EXPECT_TRUE(tool->dragging());
        tool->drop(urls);
        EXPECT_FALSE(tool->dragging()) << c.reason;
        zuvo::test::settle();
        EXPECT_EQ(tool->fileName(), c.loaded) << c.reason;
    }
    EXPECT_TRUE(services->notices.isEmpty());
}

TEST_F(DedicatedToolTest, TakesTheHandOffOnceAfterTheFirstFrame)
{
    services->slot = NamedBytes{"handed.pdf", fixtures::simple(2)};
    services->seeds = {NamedBytes{"seed.pdf", fixtures::simple(1)}};
    tool->start();
    EXPECT_TRUE(services->slot) << "the slot waits for the first frame";
    tool->start();
    ASSERT_TRUE(waitFor([&] { return tool->loaded(); }));
    EXPECT_EQ(tool->fileName(), "handed.pdf");
    EXPECT_EQ(tool->pageCount(), 2);
    EXPECT_FALSE(services->slot) << "taking empties the slot";
    EXPECT_EQ(tool->fileDetail(), "2 pages · " + formatBytes(fixtures::simple(2).size()));
    EXPECT_EQ(tool->status(), tool->fileDetail());

    // With an empty slot, the first seed.
    ProbeController fromSeeds(services);
    fromSeeds.start();
    ASSERT_TRUE(waitFor([&] { return fromSeeds.loaded(); }));
    EXPECT_EQ(fromSeeds.fileName(), "seed.pdf");
    zuvo::test::settle();
    EXPECT_EQ(tool->loads, 1) << "a second start takes nothing";
}

TEST_F(DedicatedToolTest, AFileThatCannotBeTakenKeepsTheEarlierOneAndSaysWhy)
{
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
    for (const auto &c : cases) {
        services->notices.clear();
        tool->load(c.name, c.bytes);
        ASSERT_TRUE(waitFor([&] { return !services->notices.isEmpty(); }));
        EXPECT_EQ(services->notices, QStringList{c.notice});
        EXPECT_EQ(tool->fileName(), "good.pdf");
    }
    // A dropped file that cannot be read.
    services->notices.clear();
    tool->drop({QUrl::fromLocalFile(dir.filePath("gone.pdf"))});
    ASSERT_TRUE(waitFor([&] { return !services->notices.isEmpty(); }));
    EXPECT_EQ(services->notices.first(), "Could not read \"gone.pdf\": the file is damaged or unsupported.");
    EXPECT_EQ(tool->fileName(), "good.pdf");
    EXPECT_EQ(tool->loads, 1);
}

TEST_F(DedicatedToolTest, TheLatestStartedLoadWinsAndAnOlderOneSaysNothing)
{
    services->heldReads = {"slow.pdf"};
    tool->drop({file("slow.pdf", fixtures::simple(1))});
    tool->drop({file("fast.pdf", fixtures::simple(3))});
    ASSERT_TRUE(waitFor([&] { return tool->loaded(); }));
    services->finishRead("slow.pdf", "%PDF- damaged"); // its notice is dropped too
    zuvo::test::settle();
    EXPECT_EQ(tool->fileName(), "fast.pdf");
    EXPECT_EQ(tool->pageCount(), 3);
    EXPECT_TRUE(services->notices.isEmpty());
}

TEST_F(DedicatedToolTest, ARunWorksOnItsSnapshotAndSavesUnderTheFirstFilesName)
{
    loadNow("A.pdf", fixtures::simple(1));
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("out.pdf"));
    tool->run();
    EXPECT_TRUE(tool->busy());
    EXPECT_EQ(tool->progressText(), "Processing 0 of 1…");
    tool->run();
    EXPECT_EQ(tool->inputs.size(), 1) << "one run at a time";

    tool->drop({file("B.pdf", fixtures::simple(2))}); // drops stay active while busy
    ASSERT_TRUE(waitFor([&] { return tool->fileName() == "B.pdf"; }));
    std::thread([progress = tool->progressCallback()] { progress(1, 1); }).join();
    ASSERT_TRUE(waitFor([&] { return tool->progress() == 1; }));
    EXPECT_EQ(tool->progressText(), "Processing 1 of 1…") << "the count of the run's own file";
    finishRun();
    ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
    ASSERT_EQ(services->dialogs.saveRequests.size(), 1);
    EXPECT_EQ(services->dialogs.saveRequests.first().proposedName, "A_x.pdf");
    EXPECT_EQ(tool->inputs.first().source.bytes, fixtures::simple(1));
    EXPECT_EQ(services->savedMessages,
              QStringList{"Done. File saved.\nSaved to " + QFileInfo(dir.path()).fileName()});
    EXPECT_EQ(tool->progressText(), "");

    // A cancelled Save-as clears busy and says nothing.
    services->savedMessages.clear();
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
    Step<QList<NamedBytes>> step = tool->step;
    tool.reset();
    step.finish({NamedBytes{"a_x.pdf", "%PDF-late"}});
    ASSERT_TRUE(waitFor([&] { return QFile::exists(dir.filePath("late.pdf")); }));
    EXPECT_EQ(services->dialogs.saveRequests.size(), 1);
    zuvo::test::settle();
    EXPECT_TRUE(services->savedMessages.isEmpty()) << "no Done dialog once the screen is gone";
    EXPECT_TRUE(services->notices.isEmpty());
}

TEST_F(DedicatedToolTest, FailuresOfARunBecomeNoticesAndClearBusy)
{
    loadNow("a.pdf", fixtures::simple(1));
    QList<std::exception_ptr> uncaught;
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
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("no/such/folder/out.pdf"));
    tool->run();
    finishRun();
    ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
    EXPECT_EQ(services->notices, QStringList{"The action could not be completed. Check the folder permissions."});
    EXPECT_EQ(uncaught.size(), 1);
    setUncaughtErrorHandler({});
}
