/*
 * Drives ScanController end to end against FakeToolServices and a fixed clock: photos are added or
 * picked through the fake open dialog, turned, removed and filtered, then create runs a job that
 * builds one PDF and hands it to the fake save. Picking and creating finish on queued work, so
 * tests wait on pageCount and busy with waitFor. The fake records open requests, saves, saved
 * messages and notices. The produced PDF is checked with qpdf, its page sizes are read back, and
 * its first page is rendered with pdftoppm to sample colours.
 */
#include "l10n/applocalizations.h"
#include "core/clock.h"
#include "pictures/imagememorybudget.h"
#include "core/uncaughterror.h"
#include "features/pdf_tools/faketoolservices.h"
#include "features/scan/scancontroller.h"
#include "support/imagefixtures.h"
#include "support/pdftools.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace zuvo;
using zuvo::test::FakeToolServices;
using zuvo::test::encodedImage;
using zuvo::test::nearColour;

namespace {

// Always answers the same local moment, so the PDF name the controller derives from now() is known
// in advance.
struct FixedClock final : Clock {
    QDateTime at{QDate(2025, 12, 31), QTime(23, 59, 30)}; // local time
    QDateTime now() const override { return at; }
};

// A landscape photo, red on the left and blue on the right.
QByteArray photo(QSize size = {400, 300}) { return encodedImage(test::halvesImage(size, Qt::red, Qt::blue), "jpeg", 95); }

// The first page of `pdf` drawn by poppler at a low resolution.
QImage drawnFirstPage(const QByteArray &pdf)
{
    // The folder lives only for this call; the PNG is loaded into the returned image before the
    // folder is removed.
    QTemporaryDir dir;
    const QString path = tools::writeFile(dir, QStringLiteral("scan.pdf"), pdf);
    const QString stem = dir.filePath(QStringLiteral("p1"));
    // -r 18 renders at 18 dots per inch to keep the PNG small, -f 1 -l 1 limits it to the first
    // page, and -singlefile drops the page number from the output name, which is why the file is
    // the stem plus .png.
    tools::run(QStringLiteral("pdftoppm"), {"-r", "18", "-f", "1", "-l", "1", "-png", "-singlefile", path, stem});
    return QImage(stem + QStringLiteral(".png"));
}

class ScanControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L10n::instance().setLanguage("en");
        // Every create in this fixture saves to scan.pdf in the temporary folder unless a test
        // changes the answer.
        services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("scan.pdf"));
    }
    void TearDown() override
    {
        // Destroying the controller and then draining queued work lets anything it left queued
        // finish while services and the temporary folder still exist.
        controller.reset();
        runQueuedWork();
    }
    // Photos in files, picked in the open dialog in this order.
    void pick(const QList<QByteArray> &photos)
    {
        // Each photo is written as photoN.jpg, numbered from 1, and the whole list is the dialog's
        // single answer, so its order is the order pages are added.
        services->dialogs.openAnswer.clear();
        for (qsizetype i = 0; i < photos.size(); ++i)
            services->dialogs.openAnswer << QUrl::fromLocalFile(
                tools::writeFile(dir, QStringLiteral("photo%1.jpg").arg(i + 1), photos[i]));
        const int before = controller->pageCount();
        controller->pickImages();
        // Adding finishes later, so this waits for the count to grow by exactly the number of
        // photos.
        ASSERT_TRUE(waitFor([&] { return controller->pageCount() == before + photos.size(); }));
    }
    QList<QByteArray> pageBytes() const
    {
        QList<QByteArray> bytes;
        for (const ScanPage &page : controller->pages()->pages())
            bytes << page.bytes;
        return bytes;
    }
    int turnsOf(int row) const { return controller->pages()->pages().at(row).quarterTurns; }
    // Creates and waits until the run has ended.
    void createAndWait()
    {
        controller->create();
        // busy must already be true when create returns; the run ends on queued work that the wait
        // drives.
        ASSERT_TRUE(controller->busy());
        ASSERT_TRUE(waitFor([&] { return !controller->busy(); }));
    }

    QTemporaryDir dir;
    FixedClock clock;
    std::shared_ptr<FakeToolServices> services = std::make_shared<FakeToolServices>();
    // Declared last, so it is built after clock and services and destroyed before them.
    std::unique_ptr<ScanController> controller = std::make_unique<ScanController>(services, clock);
};

} // namespace

TEST(ScanControllerName, IsTheLocalDateAndTimeInEveryLanguage)
{
    // The name is the same in English and Spanish and drops the seconds: a moment at 23:59:59 is
    // named with 2359.
    const struct {
        QDateTime at;
        const char *name;
    } cases[] = {
        {{QDate(2025, 12, 31), QTime(23, 59, 59)}, "Escaneo_20251231_2359.pdf"},
        {{QDate(2025, 3, 3), QTime(9, 5)}, "Escaneo_20250303_0905.pdf"},
        {{QDate(2026, 1, 1), QTime(0, 0)}, "Escaneo_20260101_0000.pdf"},
    };
    for (const char *language : {"en", "es"}) {
        L10n::instance().setLanguage(language);
        for (const auto &c : cases)
            EXPECT_EQ(ScanController::outputName(c.at), c.name) << language;
    }
    // The language is a process-wide setting, so it is put back to English for the tests that
    // follow.
    L10n::instance().setLanguage("en");
}

TEST_F(ScanControllerTest, TheCreateButtonCountsThePagesInBothLanguages)
{
    const struct {
        int pages;
        const char *en;
        const char *es;
    } cases[] = {
        {0, "Create PDF", "Crear PDF"},
        {1, "Create 1-page PDF", "Crear PDF de 1 páginas"}, // the same word for one page
        {3, "Create 3-page PDF", "Crear PDF de 3 páginas"},
    };
    for (const auto &c : cases) {
        // A fresh controller per case starts with no pages, so add gives exactly c.pages pages;
        // canCreate holds only from one page on.
        controller = std::make_unique<ScanController>(services, clock);
        controller->add(QList<QByteArray>(c.pages, photo()));
        EXPECT_EQ(controller->canCreate(), c.pages > 0) << c.pages;
        L10n::instance().setLanguage("en");
        EXPECT_EQ(controller->createLabel(), QString::fromUtf8(c.en));
        L10n::instance().setLanguage("es");
        EXPECT_EQ(controller->createLabel(), QString::fromUtf8(c.es));
    }
    L10n::instance().setLanguage("en");
}

TEST_F(ScanControllerTest, PickedPhotosBecomePagesThatTurnAndGo)
{
    EXPECT_EQ(controller->filter(), int(ScanFilter::grayscale)) << "grey by default";
    const QList<QByteArray> photos{photo({400, 300}), photo({401, 300}), photo({402, 300})};
    pick(photos);
    EXPECT_EQ(pageBytes(), photos) << "in the dialog's order";
    EXPECT_EQ(services->dialogs.openRequests.size(), 1);

    // A cancelled dialog changes nothing.
    services->dialogs.openAnswer.clear();
    // An empty open answer stands for a cancelled dialog; draining queued work confirms that
    // nothing arrives later.
    controller->pickImages();
    runQueuedWork();
    EXPECT_EQ(controller->pageCount(), 3);

    // Removing page 2 of 3: the last page becomes page 2.
    controller->removePage(1);
    EXPECT_EQ(pageBytes(), (QList<QByteArray>{photos[0], photos[2]}));
    ScanPageModel *model = controller->pages();
    // PositionRole counts from 1: after the removal, row 1 reports position 2.
    EXPECT_EQ(model->data(model->index(1), ScanPageModel::PositionRole).toInt(), 2);
    // An index past the end is ignored rather than failing.
    controller->removePage(5); // no such page
    EXPECT_EQ(controller->pageCount(), 2);

    // Four turns bring a page back.
    const QList<int> expected{1, 2, 3, 0};
    // Each turn adds one quarter and wraps at four, and only the turned row changes.
    for (int turn : expected) {
        controller->turnPage(1);
        EXPECT_EQ(turnsOf(1), turn);
    }
    EXPECT_EQ(turnsOf(0), 0);

    // Nothing changes the pages or the look while a run works.
    controller->create();
    ASSERT_TRUE(controller->busy());
    EXPECT_FALSE(controller->canCreate());
    controller->turnPage(0);
    controller->removePage(0);
    controller->setFilter(int(ScanFilter::color));
    controller->pickImages();
    EXPECT_EQ(turnsOf(0), 0);
    EXPECT_EQ(controller->pageCount(), 2);
    EXPECT_EQ(controller->filter(), int(ScanFilter::grayscale));
    // The count of 2 is the first pick plus the cancelled one; the pick asked for while busy
    // opened no dialog.
    EXPECT_EQ(services->dialogs.openRequests.size(), 2);
    ASSERT_TRUE(waitFor([&] { return !controller->busy(); }));
}

TEST_F(ScanControllerTest, TheSeedListBecomesPagesOnceAtStart)
{
    // Two seed photos and a document in the slot: only the seeds become pages.
    services->seeds = {NamedBytes{"a.jpg", photo()}, NamedBytes{"b.jpg", photo({300, 400})}};
    services->slot = NamedBytes{"viewer.pdf", "%PDF-1.7"};
    controller->start();
    ASSERT_TRUE(waitFor([&] { return controller->pageCount() == 2; }));
    // A second start adds nothing, since seeds are taken once, and the slot is left as it was.
    controller->start();
    runQueuedWork();
    EXPECT_EQ(controller->pageCount(), 2);
    EXPECT_TRUE(services->slot.has_value()) << "no hand-off: a document in the slot is not a page";
}

TEST_F(ScanControllerTest, CreatesOnePdfOfThePagesInOrderGreyByDefaultNamedAtTheMoment)
{
    pick({photo(), photo(), photo({600, 300})});
    // Turning page 0 and removing the middle page leaves a turned 400 × 300 photo followed by the
    // 600 × 300 one.
    controller->turnPage(0);
    controller->removePage(1);
    createAndWait();

    ASSERT_EQ(services->saves.size(), 1);
    ASSERT_EQ(services->saves[0].size(), 1);
    EXPECT_EQ(services->saves[0][0].name, "Escaneo_20251231_2359.pdf");
    ASSERT_EQ(services->savedMessages.size(), 1);
    EXPECT_TRUE(services->savedMessages[0].startsWith("PDF saved.")) << services->savedMessages[0].toStdString();
    EXPECT_TRUE(services->notices.isEmpty());
    EXPECT_EQ(controller->pageCount(), 2) << "the pages stay";

    const QByteArray pdf = services->saves[0][0].bytes;
    EXPECT_EQ(pdftools::qpdfProblems(pdf), QString());
    const QList<tools::PageWords> pages = tools::wordsOf(pdf);
    ASSERT_EQ(pages.size(), 2);
    // Page sizes in points are three quarters of the pixel sizes: the turned 300 × 400 becomes 225
    // × 300 and 600 × 300 becomes 450 × 225.
    EXPECT_EQ(pages[0].size, QSizeF(225, 300)) << "the turned page stands upright";
    EXPECT_EQ(pages[1].size, QSizeF(450, 225));
    // Turned clockwise, the red left half is on top; and grey.
    QImage shown = drawnFirstPage(pdf);
    ASSERT_FALSE(shown.isNull());
    // Sampled at half width and a fifth of the height, inside the top half where the red half now
    // lies.
    const QRgb top = shown.pixel(shown.width() / 2, shown.height() / 5);
    // A spread of at most 4 between the largest and smallest channel means the pixel is grey.
    EXPECT_LE(std::max({qRed(top), qGreen(top), qBlue(top)}) - std::min({qRed(top), qGreen(top), qBlue(top)}), 4)
        << std::hex << top;
    EXPECT_NEAR(qGray(top), 67, 15) << "red in grey, brightened and contrasted";

    // Colour chosen before creating keeps the colour.
    controller->setFilter(int(ScanFilter::color));
    createAndWait();
    ASSERT_EQ(services->saves.size(), 2);
    shown = drawnFirstPage(services->saves[1][0].bytes);
    EXPECT_TRUE(nearColour(shown.pixel(shown.width() / 2, shown.height() / 5), Qt::red, 40));
    // Four fifths down lies in the lower half, which holds the blue half after the turn.
    EXPECT_TRUE(nearColour(shown.pixel(shown.width() / 2, shown.height() * 4 / 5), Qt::blue, 40));
}

TEST_F(ScanControllerTest, FailuresEndTheRunAndKeepThePages)
{
    // The picture memory lowered for this test, as ZUVO_IMAGE_MEMORY_LIMIT_MB=64 would.
    ImageMemoryBudget &budget = ImageMemoryBudget::process();
    const qint64 capacity = budget.capacity();
    // 64LL << 20 is 64 MiB; the 12000 × 9000 case is 108 million pixels, over that budget even at
    // one byte per pixel. The guard restores the old capacity when the test ends.
    budget.setCapacity(64LL << 20);
    const auto restore = qScopeGuard([&] { budget.setCapacity(capacity); });
    const QString notAPicture = " is not a picture this app can open. Use a JPEG, PNG, GIF, BMP, WebP or TIFF picture.";
    const struct {
        const char *what;
        QByteArray damaged;     // a page that is no photo, when not empty
        bool cancelSave;
        bool unwritable;
        QString notice;         // expected, or none
        bool saved;
        QString name = {};      // the damaged page's file name
    } cases[] = {
        {"no photo at all", "not a picture at all", false, false, "\"Page 2\"" + notAPicture, false},
        {"an XBM under a picture's name", "#define x_width 1\n#define x_height 1\nstatic char x_bits[] = {0x00};\n",
         false, false, "\"x.png\"" + notAPicture, false, "x.png"},
        {"cut-short photo", photo().left(photo().size() / 2), false, false,
         "\"cut.jpg\" is damaged: its picture could not be read.", false, "cut.jpg"},
        // Interlaced: held whole while its passes come, at any size asked.
        {"a photo over the pictures' memory", zuvo::test::pngHeaderClaiming(12000, 9000, true), false, false,
         "\"Page 2\" is too large to open on this computer (12000 × 9000 pixels).", false},
        {"cancelled Save-as", {}, true, false, {}, false},
        {"a folder that is not there", {}, false, true, "The folder \"" + dir.filePath("no/such/folder") + "\" does not exist. Choose another folder.", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        controller = std::make_unique<ScanController>(services, clock);
        services->notices.clear();
        services->savedMessages.clear();
        const int savesBefore = *services->saveCount;
        // A null answer cancels Save-as, a path under a folder that does not exist makes the write
        // fail, and otherwise the save goes to x.pdf.
        services->dialogs.saveAnswer = c.cancelSave ? std::nullopt
                                       : c.unwritable
                                           ? std::optional(QUrl::fromLocalFile(dir.filePath("no/such/folder/x.pdf")))
                                           : std::optional(QUrl::fromLocalFile(dir.filePath("x.pdf")));
        // The good photos surround the optional damaged one, so it is always page 2 of 3; without
        // a file name the notice calls it Page 2.
        controller->add({photo()});
        if (!c.damaged.isEmpty())
            controller->add({c.damaged}, {c.name});
        controller->add({photo()});
        createAndWait();
        // A damaged page or a failed write yields exactly the expected notice, a cancelled save
        // yields none, and no case shows a saved message.
        EXPECT_EQ(services->notices, c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
        EXPECT_TRUE(services->savedMessages.isEmpty());
        // The save is attempted once even when Save-as is cancelled or the folder is missing, and
        // not at all when a page is damaged.
        EXPECT_EQ(*services->saveCount - savesBefore, c.damaged.isEmpty() ? 1 : 0) << "no PDF for a damaged photo";
        EXPECT_EQ(controller->pageCount(), c.damaged.isEmpty() ? 2 : 3);
    }
    // No case writes x.pdf: damaged runs never save, and the two save cases cancel or point into a
    // missing folder.
    EXPECT_FALSE(QFile::exists(dir.filePath("x.pdf")));
}

TEST_F(ScanControllerTest, AnUnexpectedFailureEndsBusyAndGoesToTheErrorHandler)
{
    struct ThrowingSave : FakeToolServices {
        // Throws before any future exists, so the failure bypasses the normal save outcome.
        WorkerFuture<SaveOutcome> saveFiles(QList<NamedBytes>) override { throw std::runtime_error("disk on fire"); }
    };
    auto throwing = std::make_shared<ThrowingSave>();
    controller = std::make_unique<ScanController>(throwing, clock);
    QStringList reported;
    // The handler rethrows to recover the message; the previous handler is kept so it can be put
    // back.
    const UncaughtErrorHandler previous = setUncaughtErrorHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            reported << e.what();
        }
    });
    controller->add({photo()});
    // createAndWait still sees busy end, so the throw does not leave the controller stuck.
    createAndWait();
    setUncaughtErrorHandler(previous);
    EXPECT_EQ(reported, QStringList{"disk on fire"});
    // The error reaches only the handler, not the user as a notice.
    EXPECT_TRUE(throwing->notices.isEmpty());
}

TEST_F(ScanControllerTest, LeavingTheScreenMidRunStillSavesWithoutTheDoneDialog)
{
    controller->add({photo(), photo()});
    controller->create();
    // The controller is destroyed right after create, while its run is still going.
    controller.reset();
    // The run still writes to the save path set in SetUp; no saved message is shown, since the
    // screen is gone.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(dir.filePath("scan.pdf")); }));
    runQueuedWork();
    ASSERT_EQ(services->saves.size(), 1);
    EXPECT_EQ(services->saves[0][0].name, "Escaneo_20251231_2359.pdf");
    EXPECT_TRUE(services->savedMessages.isEmpty());
    EXPECT_TRUE(services->notices.isEmpty());
    EXPECT_EQ(tools::wordsOf(services->saves[0][0].bytes).size(), 2);
}
