/*
 * Tests PdfToImagesController: static page selection and image naming, the page field's error and
 * the action label, and the export paths (several images into a folder, one image through Save-as,
 * cancel, a failing render), plus how the screen route picks the format. HeldExport lets the real
 * render finish but holds back the future the controller waits on until release(), so a test can
 * look at the state in the middle of a run. TMPDIR points at a test directory, so the run's
 * temporary folders can be seen and checked for removal.
 */
#include "l10n/applocalizations.h"
#include "features/pdf_tools/dedicated/pdftoimagescontroller.h"
#include "features/pdf_tools/faketoolservices.h"
#include "features/pdf_tools/toolinputnotifier.h"
#include "support/appwindowtest.h"
#include "support/fixtures.h"
#include "support/testing.h"

#include <QDir>
#include <QImage>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::test::FakeToolServices;

namespace {

// Page n is 300+n points wide and 400 tall, so an image's width tells which page it came from;
// page 10 is 310 wide.
QByteArray sizedPages(int count)
{
    std::vector<fixtures::PageSpec> specs;
    for (int page = 1; page <= count; ++page)
        specs.push_back({300.0 + page, 400});
    return fixtures::pages(specs);
}

// Renders for real, then holds the result until the test lets it go.
class HeldExport : public PdfToImagesController {
public:
    using PdfToImagesController::PdfToImagesController;
    // The controller only sees held's future; rendered keeps the real result until release()
    // passes it on.
    std::shared_ptr<QPromise<QList<QByteArray>>> held;
    WorkerFuture<QList<QByteArray>> rendered;

    // Only valid after render() has run, since held is null before that; it blocks until the real
    // render ends.
    void release()
    {
        rendered.waitForFinished();
        held->addResult(rendered.result());
        held->finish();
    }

protected:
    // The base render runs for real, but its future is parked in rendered while a fresh started
    // promise stands in for it.
    WorkerFuture<QList<QByteArray>> render(const PdfSource &source, const QList<int> &pages, PageImageFormat format,
                                      double scale, const RenderPagesOptions &options) override
    {
        rendered = PdfToImagesController::render(source, pages, format, scale, options);
        held = std::make_shared<QPromise<QList<QByteArray>>>();
        held->start();
        return testWork(held->future());
    }
};

class PdfToImagesTest : public ::testing::Test {
protected:
    // The old TMPDIR is kept so TearDown can restore it for later tests.
    void SetUp() override
    {
        L10n::instance().setLanguage("en");
        // The run's temporary folders go where the test can see them.
        oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        services = std::make_shared<FakeToolServices>();
        images = std::make_unique<HeldExport>(services);
    }
    void TearDown() override { qputenv("TMPDIR", oldTemp); }

    void loadNow(const QString &name, const QByteArray &bytes)
    {
        images->load(name, bytes);
        ASSERT_TRUE(waitFor([&] { return images->loaded() && images->fileName() == name; }));
    }
    // Hidden entries are listed too, so a dot-named temporary folder still counts as left behind.
    QStringList leftInTemp() const { return QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
    QStringList savedFiles() const { return QDir(out.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir temp, out;
    QByteArray oldTemp;
    std::shared_ptr<FakeToolServices> services;
    std::unique_ptr<HeldExport> images;
};

} // namespace

TEST(PdfToImagesNames, SelectionKeepsTypedOrderAndPadsToTheLastPage)
{
    const struct {
        QString text;
        QList<int> pages;
        // The padding width follows the last selected page: "10, 2" ends on 2, so no padding,
        // while "2, 10" ends on 10 and pads 2 to 02.
        QStringList names; // empty: not checked
    } cases[] = {
        {"10, 2", {10, 2}, {"doc.v1_p10.png", "doc.v1_p2.png"}},
        {"2, 10", {2, 10}, {"doc.v1_p02.png", "doc.v1_p10.png"}},
        {"3, 1-4", {3, 1, 2, 4}, {}},
        {"-2", {1, 2}, {}},
        {"5-", {5, 6, 7, 8, 9, 10, 11, 12}, {}},
        {"2-3, 3-4; 2", {2, 3, 4}, {}},
        {"4-2", {}, {}},
        {"0", {}, {}},
        {"13", {}, {}},
        {"", {}, {}},
    };
    for (const auto &c : cases) {
        // From the cases: pages keep their typed order, repeats keep their first place only, a
        // bare end or start means page 1 or the last page (12), semicolons separate like commas,
        // and a reversed range, 0, 13 or empty text selects nothing.
        const QList<int> pages = PdfToImagesController::selectedPages(c.text, 12);
        EXPECT_EQ(pages, c.pages) << c.text.toStdString();
        if (!c.names.isEmpty()) {
            // Only the final .pdf is dropped from "doc.v1.pdf", so the stem keeps its inner dot.
            EXPECT_EQ(PdfToImagesController::imageNames("doc.v1.pdf", pages, PageImageFormat::png), c.names);
        }
    }
    QList<int> all;
    for (int page = 1; page <= 120; ++page)
        all << page;
    // With 120 as the last page every number is padded to three digits.
    const QStringList names = PdfToImagesController::imageNames("scan.pdf", all, PageImageFormat::jpg);
    EXPECT_EQ(names.first(), "scan_p001.jpg");
    EXPECT_EQ(names.at(9), "scan_p010.jpg");
    EXPECT_EQ(names.last(), "scan_p120.jpg");
}

TEST_F(PdfToImagesTest, TheFieldShowsItsErrorOnlyForTextThatSelectsNothing)
{
    EXPECT_EQ(images->actionLabel(), "Export 0 images");
    EXPECT_EQ(images->status(), "You haven't chosen any PDF yet.");
    loadNow("a.pdf", sizedPages(12));
    EXPECT_EQ(images->actionLabel(), "Export 12 images");
    EXPECT_TRUE(images->ready());

    // Turning off all pages with an empty field selects nothing without showing an error, yet the
    // tool is not ready.
    images->setAllPages(false);
    EXPECT_EQ(images->pagesError(), "") << "empty text: no error";
    EXPECT_FALSE(images->ready());
    EXPECT_EQ(images->actionLabel(), "Export 0 images");
    images->setPagesText("4-2");
    EXPECT_EQ(images->pagesError(), "Invalid range. Use numbers between 1 and 12, for example 1-3, 5.");
    EXPECT_FALSE(images->ready());
    // Surrounding spaces are ignored, and one page gives the singular label.
    images->setPagesText(" 7 ");
    EXPECT_EQ(images->pagesError(), "");
    EXPECT_EQ(images->actionLabel(), "Export 1 image");
    // The label follows a language change without any setter being called again.
    L10n::instance().setLanguage("es");
    EXPECT_EQ(images->actionLabel(), "Exportar 1 imagen");
    L10n::instance().setLanguage("en");

    // A new file: all pages and an empty field again; format and resolution stay.
    images->setFormat(PdfToImagesController::Format::Jpg);
    images->setResolution(PdfToImagesController::Resolution::High);
    loadNow("b.pdf", sizedPages(3));
    EXPECT_TRUE(images->allPages());
    EXPECT_EQ(images->pagesText(), "");
    EXPECT_EQ(images->format(), PdfToImagesController::Format::Jpg);
    EXPECT_EQ(images->resolution(), PdfToImagesController::Resolution::High);
}

TEST_F(PdfToImagesTest, ExportsTheChosenPagesIntoAFolderAndRemovesItsTemporaryFolder)
{
    loadNow("report.pdf", sizedPages(12));
    images->setFormat(PdfToImagesController::Format::Jpg);
    images->setResolution(PdfToImagesController::Resolution::Low);
    images->setAllPages(false);
    images->setPagesText("10, 2");
    services->dialogs.folderAnswer = QUrl::fromLocalFile(out.path());
    images->run();
    EXPECT_TRUE(images->busy());
    // Waiting on rendered, not on busy, because the controller stays busy until release().
    ASSERT_TRUE(waitFor([&] { return images->rendered.isFinished(); }));
    EXPECT_EQ(images->rendered.result(), QList<QByteArray>()) << "the images went to disk, not into a list";
    // Mid-run, exactly one entry in TMPDIR is the run's own folder.
    EXPECT_EQ(leftInTemp().size(), 1) << "the run's folder while it runs";
    images->release();
    ASSERT_TRUE(waitFor([&] { return !images->busy(); }));

    EXPECT_EQ(savedFiles(), QStringList({"report_p10.jpg", "report_p2.jpg"}));
    const QImage tenth(out.filePath("report_p10.jpg"));
    // Low resolution is 72 dpi, so 310x400 points give 310x400 pixels.
    EXPECT_EQ(tenth.size(), QSize(310, 400)) << "page 10 at 72 dpi";
    EXPECT_EQ(QImage(out.filePath("report_p2.jpg")).width(), 302);
    EXPECT_EQ(services->savedMessages, QStringList{"2 files saved\nSaved to " + QDir(out.path()).dirName()});
    // Several images go to the chosen folder, and Save-as is never asked.
    EXPECT_TRUE(services->dialogs.saveRequests.isEmpty());
    EXPECT_TRUE(waitFor([&] { return leftInTemp().isEmpty(); })) << leftInTemp().join(", ").toStdString();
}

// A page too large for 216 dpi is held at 8000 px a side, and the saved
// line says so in the interface language; pages that fit are not counted.
TEST_F(PdfToImagesTest, ThePixelCapIsToldWhenItApplied)
{
    const struct {
        const char *language;
        const char *message;
    } cases[] = {
        {"en", "2 files saved · 1 page reduced to 8000 px on its longest side"},
        {"es", "2 archivos guardados · 1 página reducida a 8000 px en su lado más largo"},
    };
    // At 216 dpi page 1 would be 9000x1200 px, so it is scaled to 8000 wide and 400*8000/3000 ≈
    // 1066.7 rounds to 1067 high; page 2 at 3x is 900x1200.
    loadNow("plan.pdf", fixtures::pages({{3000, 400}, {300, 400}}));
    images->setResolution(PdfToImagesController::Resolution::High);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        L10n::instance().setLanguage(c.language);
        // A new folder for each language keeps the second run from finding the first run's files.
        QTemporaryDir folder;
        services->savedMessages.clear();
        services->dialogs.folderAnswer = QUrl::fromLocalFile(folder.path());
        images->run();
        ASSERT_TRUE(waitFor([&] { return images->rendered.isFinished(); }));
        images->release();
        ASSERT_TRUE(waitFor([&] { return !images->busy(); }));
        EXPECT_EQ(QImage(folder.filePath("plan_p1.png")).size(), QSize(8000, 1067));
        EXPECT_EQ(QImage(folder.filePath("plan_p2.png")).size(), QSize(900, 1200)) << "216 dpi where it fits";
        ASSERT_EQ(services->savedMessages.size(), 1);
        // Only the message's first line is compared; the lines after it name the folder.
        EXPECT_EQ(services->savedMessages[0].section('\n', 0, 0), QString::fromUtf8(c.message));
    }
    L10n::instance().setLanguage("en");
}

TEST_F(PdfToImagesTest, OneImageGoesThroughSaveAsAlsoAfterTheUserLeft)
{
    loadNow("one.pdf", sizedPages(1));
    const QString target = out.filePath("chosen.png");
    services->dialogs.saveAnswer = QUrl::fromLocalFile(target);
    images->run();
    // The release comes before reset so the held future finishes while the controller still
    // exists.
    ASSERT_TRUE(waitFor([&] { return images->rendered.isFinished(); }));
    images->release();
    images.reset(); // the user left before the save
    // The save still happens after the controller is destroyed; 301x400 points at 144 dpi give
    // 602x800.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(target); }));
    ASSERT_EQ(services->dialogs.saveRequests.size(), 1);
    EXPECT_EQ(services->dialogs.saveRequests.first().proposedName, "one_p1.png");
    EXPECT_EQ(QImage(target).size(), QSize(602, 800)) << "standard: 144 dpi";
    EXPECT_TRUE(services->savedMessages.isEmpty()) << "nobody to tell";
    EXPECT_TRUE(waitFor([&] { return leftInTemp().isEmpty(); }));
}

TEST_F(PdfToImagesTest, ACancelAfterTheLastPageStillSavesNothing)
{
    loadNow("c.pdf", sizedPages(3));
    services->dialogs.folderAnswer = QUrl::fromLocalFile(out.path());
    images->run();
    ASSERT_TRUE(waitFor([&] { return images->rendered.isFinished(); }));
    // Cancelling after the render has finished must still stop the run before anything is stored.
    images->cancel(); // every page is done
    images->release();
    ASSERT_TRUE(waitFor([&] { return !images->busy(); }));
    EXPECT_EQ(services->notices, QStringList{"Operation cancelled."});
    EXPECT_TRUE(images->stopped());
    EXPECT_TRUE(services->storedSaves.isEmpty());
    // An empty folderTitles shows the folder dialog was never opened for a cancelled run.
    EXPECT_TRUE(services->dialogs.folderTitles.isEmpty());
    EXPECT_TRUE(savedFiles().isEmpty());
    EXPECT_TRUE(waitFor([&] { return leftInTemp().isEmpty(); }));
    // After the cancel the tool returns to its loaded state with the document kept.
    EXPECT_TRUE(images->loaded()) << "back to loaded";
}

TEST_F(PdfToImagesTest, ATemporaryFolderThatTakesNoImageSaysSoAndSavesNothing)
{
    // Its render fails at once with a FileSaveError, as a temporary folder that cannot take images
    // would.
    class DiskFull : public PdfToImagesController {
    public:
        using PdfToImagesController::PdfToImagesController;

    protected:
        WorkerFuture<QList<QByteArray>> render(const PdfSource &, const QList<int> &, PageImageFormat, double,
                                          const RenderPagesOptions &) override
        {
            return testWork(QtFuture::makeExceptionalFuture<QList<QByteArray>>(
                std::make_exception_ptr(FileSaveError("No space left on device"))));
        }
    };
    DiskFull full(services);
    full.load("d.pdf", sizedPages(2));
    ASSERT_TRUE(waitFor([&] { return full.loaded(); }));
    services->dialogs.folderAnswer = QUrl::fromLocalFile(out.path());
    full.run();
    ASSERT_TRUE(waitFor([&] { return !full.busy(); }));
    // The failure is shown as the folder-permissions notice, and no folder is asked for.
    EXPECT_EQ(services->notices, QStringList{L10n::instance().current().checkFolderPermissions()});
    EXPECT_TRUE(services->dialogs.folderTitles.isEmpty());
    EXPECT_TRUE(waitFor([&] { return leftInTemp().isEmpty(); }));
}

namespace {

class PdfToImagesScreenTest : public test::AppWindowTest {
protected:
    // Every screen test starts the app window at 1280x820.
    void SetUp() override { startApp(1280, 820); }
};

} // namespace

TEST_F(PdfToImagesScreenTest, TheRouteQueryPreselectsJpgAlsoWithAHandedOverDocument)
{
    // The document is handed over before routing, so the screen opens already loaded while the
    // ?to=jpg query still picks the format.
    ToolInputNotifier::instance().set(NamedBytes{"handed.pdf", sizedPages(2)});
    AppRouter::instance().go("/pdf-to-images?to=jpg");
    QQuickItem *screen = nullptr;
    ASSERT_TRUE(waitFor([&] { return (screen = find("pdfToImagesScreen")) != nullptr; }));
    auto *images = screen->findChild<PdfToImagesController *>("toolState");
    ASSERT_NE(images, nullptr);
    ASSERT_TRUE(waitFor([&] { return images->loaded(); }));
    EXPECT_EQ(images->fileName(), "handed.pdf");
    EXPECT_EQ(images->format(), PdfToImagesController::Format::Jpg);
    EXPECT_EQ(find("toolActionButton")->property("enabled").toBool(), true);

    // "Choose pages" with text that selects nothing: the error and no action.
    images->setAllPages(false);
    images->setPagesText("9");
    // The error item only appears once the text selects nothing, so the test waits for it to
    // exist.
    ASSERT_TRUE(waitFor([&] { return find("pageListError") != nullptr; }));
    EXPECT_EQ(find("pageListError")->property("text").toString(),
              "Invalid range. Use numbers between 1 and 2, for example 1-3, 5.");
    EXPECT_FALSE(find("toolActionButton")->property("enabled").toBool());

    // From the catalog the screen starts empty, in PNG.
    AppRouter::instance().go("/tools");
    // Leaving for /tools must remove the screen first, so the next route builds a new one.
    ASSERT_TRUE(waitFor([&] { return find("pdfToImagesScreen") == nullptr; }));
    AppRouter::instance().go("/pdf-to-images");
    ASSERT_TRUE(waitFor([&] { return find("pdfFileCardPrompt") != nullptr; }));
    // The controller is looked up again because the one found earlier belonged to the removed
    // screen; the new one starts in PNG with no query.
    images = find("pdfToImagesScreen")->findChild<PdfToImagesController *>("toolState");
    EXPECT_EQ(images->format(), PdfToImagesController::Format::Png);
}
