/*
 * Drives ImageToolController through ProbeImageTool, a subclass that counts preview runs, records
 * export options and can hold preview and export work on promises the test finishes by hand. Each
 * test gets fresh FakeToolServices whose save dialog answers a file in a temporary folder, and a
 * tool in compress mode. Helpers load and wait for the first preview, or save and return the bytes
 * handed to the services. Because the controller's work completes asynchronously, every check
 * after a load, drop or save waits through waitFor or runQueuedWork.
 */
#include "l10n/applocalizations.h"
#include "pictures/imagememorybudget.h"
#include "core/uncaughterror.h"
#include "features/image_tools/imagetoolcontroller.h"
#include "features/pdf_tools/faketoolservices.h"
#include "support/imagefixtures.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QPromise>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::test::FakeToolServices;
using zuvo::test::encodedImage;
using zuvo::test::pngHeaderClaiming;

namespace {

// The shared pointer lets copies in a QList share one promise, so finishing an entry of
// heldPreviews or heldExports completes the future already handed to the controller.
template <typename T> struct Held {
    std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();
    Held() { promise->start(); }
    // Adds exactly one result, then finishes. A test that wants a failure calls setException and
    // finish on the promise instead.
    void finish(const T &value)
    {
        promise->addResult(value);
        promise->finish();
    }
};

// The controller with its workers in the test's hands: preview runs and
// exports are counted, and held when asked.
class ProbeImageTool : public ImageToolController {
public:
    explicit ProbeImageTool(std::shared_ptr<ToolServices> services) : ImageToolController(std::move(services)) {}

    // Counts every call to process, held or passed through, so a test can tell how many preview
    // runs a burst of changes caused.
    int previewRuns = 0;
    bool holdPreviews = false;
    QList<Held<QImage>> heldPreviews;
    bool holdExports = false;
    QList<Held<ExportResult>> heldExports;
    // The options of every export request, held or not.
    QList<ImageToolOptions> exportedOptions;

    // Swaps the controller's WebP encoder for one returning no bytes, which the export answers
    // with PNG.
    void failWebp()
    {
        m_webp = [](const QImage &, int) { return QByteArray(); };
    }

protected:
    // In held mode this appends a new Held and returns its future through testWork. The test then
    // finishes heldPreviews entries in any order to model runs that end out of turn.
    WorkerFuture<QImage> process(ImageToolMode mode, const ImageToolOptions &options, const QImage &image) override
    {
        ++previewRuns;
        if (!holdPreviews)
            return ImageToolController::process(mode, options, image);
        heldPreviews << Held<QImage>{};
        return testWork(heldPreviews.last().promise->future());
    }
    // Works like process, for exports: every request is recorded in exportedOptions before it is
    // held or passed to the base.
    WorkerFuture<ExportResult> processAndExport(ImageToolMode mode, const ImageToolOptions &options, const QImage &image,
                                           ExportFormat format, int quality) override
    {
        exportedOptions << options;
        if (!holdExports)
            return ImageToolController::processAndExport(mode, options, image, format, quality);
        heldExports << Held<ExportResult>{};
        return testWork(heldExports.last().promise->future());
    }
};

QImage plainImage(QSize size, QColor colour = QColor(40, 120, 200))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

QByteArray png(QSize size, QColor colour = QColor(40, 120, 200)) { return encodedImage(plainImage(size, colour), "png"); }

class ImageToolTest : public ::testing::Test {
protected:
    // English is set so titles, statuses and notices compare to English text. The save dialog
    // answers a file named "saved" in the temporary folder unless a test changes it.
    void SetUp() override
    {
        L10n::instance().setLanguage("en");
        services = std::make_shared<FakeToolServices>();
        services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("saved"));
        tool = makeTool("compress");
    }

    // Each tool made here shares the fixture's services, so saves and notices build up across
    // tools within one test.
    std::unique_ptr<ProbeImageTool> makeTool(const QString &mode)
    {
        auto made = std::make_unique<ProbeImageTool>(services);
        made->setMode(mode);
        return made;
    }
    // Loads and waits for the first preview run to finish.
    void loadNow(const QString &name, const QByteArray &bytes)
    {
        tool->load(name, bytes);
        // The name and idle state show that the load finished. A non-null processed preview shows
        // that the first preview run finished too, since it may end later.
        ASSERT_TRUE(waitFor([&] { return tool->fileName() == name && !tool->busy(); })) << name.toStdString();
        ASSERT_TRUE(waitFor([&] { return !tool->processedPreview().isNull(); }));
    }
    QUrl file(const QString &name, const QByteArray &bytes)
    {
        return QUrl::fromLocalFile(tools::writeFile(dir, name, bytes));
    }
    // Saves and answers what was handed to the save dialog.
    NamedBytes saveNow()
    {
        // The count taken before save() lets the wait see a new save even when earlier saves
        // exist. The first entry of the last recorded save is returned, or an empty NamedBytes if
        // none exists.
        const qsizetype before = services->saves.size();
        tool->save();
        EXPECT_TRUE(waitFor([&] { return services->saves.size() > before && !tool->busy(); }));
        return services->saves.isEmpty() ? NamedBytes{} : services->saves.last().first();
    }
    QImage savedImage()
    {
        const NamedBytes saved = saveNow();
        return QImage::fromData(saved.bytes);
    }

    // Members are destroyed in reverse order: the tool first, then the services, and the temporary
    // folder last.
    QTemporaryDir dir;
    std::shared_ptr<FakeToolServices> services;
    std::unique_ptr<ProbeImageTool> tool;
};

} // namespace

TEST_F(ImageToolTest, EachRouteStartsWithItsDefaults)
{
    // format holds ExportFormat as an int: resize alone starts on format 1, and every mode starts
    // at quality 85.
    const struct {
        const char *mode;
        int format; // ExportFormat
        const char *title;
    } cases[] = {
        {"compress", 0, "Compress image"}, {"resize", 1, "Resize image"},   {"crop", 0, "Crop image"},
        {"rotate", 0, "Rotate and flip"},  {"watermark", 0, "Image watermark"}, {"meme", 0, "Make a meme"},
        {"pixelate", 0, "Pixelate areas"}, {"edit", 0, "Photo editor"},
    };
    for (const auto &c : cases) {
        tool = makeTool(c.mode);
        EXPECT_EQ(tool->mode(), c.mode);
        EXPECT_EQ(tool->exportFormat(), c.format) << c.mode;
        EXPECT_EQ(tool->quality(), 85) << c.mode;
        EXPECT_EQ(tool->title(), c.title);
        EXPECT_EQ(tool->status(), "No image chosen yet");
    }
    // The resize width follows the loaded image, whatever chip it matches.
    tool = makeTool("resize");
    // A 1000-pixel width becomes the target as loaded, whatever preset it might match.
    loadNow("wide.png", png({1000, 10}));
    EXPECT_EQ(tool->targetWidth(), 1000);
    EXPECT_EQ(tool->status(), "wide.png");
}

TEST_F(ImageToolTest, DropsLoadTheFirstLocalImage)
{
    const struct {
        const char *reason;
        QStringList names; // dropped in this order; each holds a PNG
        bool remoteFirst;
        QString loaded; // empty: nothing loads
    } cases[] = {
        {"a PDF before a PNG is skipped", {"doc.pdf", "photo.png"}, false, "photo.png"},
        {"HEIC is not taken", {"a.heic", "b.heic"}, false, ""},
        {"the extension counts in any case", {"HOLIDAY.JPG"}, false, "HOLIDAY.JPG"},
        {"a remote URL is ignored", {"local.webp"}, true, "local.webp"},
    };
    // A fresh tool per case keeps an earlier case's file from satisfying the checks.
    for (const auto &c : cases) {
        tool = makeTool("compress");
        QList<QUrl> urls;
        if (c.remoteFirst)
            urls << QUrl("https://example.com/remote.png");
        for (const QString &name : c.names)
            urls << file(name, png({20, 10}));
        // dragEntered sets the dragging flag and the drop clears it, whether or not a file loads.
        tool->dragEntered();
        EXPECT_TRUE(tool->dragging());
        tool->drop(urls);
        EXPECT_FALSE(tool->dragging()) << c.reason;
        if (c.loaded.isEmpty()) {
            // When nothing should load there is nothing to wait for. Queued work is run out before
            // checking that the tool is idle with no file name.
            runQueuedWork();
            EXPECT_FALSE(tool->busy()) << c.reason;
        } else {
            EXPECT_TRUE(waitFor([&] { return tool->loaded(); })) << c.reason;
        }
        EXPECT_EQ(tool->fileName(), c.loaded) << c.reason;
    }
    // The skipped drops (PDF, HEIC, remote) raise no notice.
    EXPECT_TRUE(services->notices.isEmpty());
}

TEST_F(ImageToolTest, ADamagedImageSaysSoAndKeepsTheOneShown)
{
    loadNow("good.png", png({40, 20}));
    const QImage shown = tool->shownImage();
    // The picture memory lowered for this test, as ZUVO_IMAGE_MEMORY_LIMIT_MB=64 would.
    ImageMemoryBudget &budget = ImageMemoryBudget::process();
    // The budget is process-wide, so the scope guard puts the old capacity back when the test
    // returns, even through a failed ASSERT. 64 << 20 is 67,108,864 bytes.
    const qint64 capacity = budget.capacity();
    budget.setCapacity(64LL << 20);
    const auto restore = qScopeGuard([&] { budget.setCapacity(capacity); });
    const QString notAPicture = QStringLiteral(" is not a picture this app can open. Use a JPEG, PNG, GIF, BMP, WebP or TIFF picture.");
    const QByteArray jpeg = encodedImage(plainImage({200, 200}), "jpeg");
    // The last case claims 12000 × 9000 = 108,000,000 pixels, more than the lowered budget's
    // 67,108,864 bytes even at one byte a pixel. Its notice reports the claimed size.
    const struct {
        const char *reason;
        QString name;
        QByteArray bytes;
        QString says;
    } cases[] = {
        {"not an image", "x.jpg", "not a picture at all", "\"x.jpg\"" + notAPicture},
        {"an XBM under a picture's name", "x.png", "#define x_width 1\n#define x_height 1\nstatic char x_bits[] = {0x00};\n",
         "\"x.png\"" + notAPicture},
        {"cut short", "cut.jpg", jpeg.left(jpeg.size() / 2), "\"cut.jpg\" is damaged: its picture could not be read."},
        {"too large for the memory pictures may use", "scan.png", pngHeaderClaiming(12000, 9000),
         "\"scan.png\" is too large to open on this computer (12000 × 9000 pixels)."},
    };
    // A failed load must leave the earlier file's name and picture in place and end not busy.
    for (const auto &c : cases) {
        services->notices.clear();
        tool->load(c.name, c.bytes);
        ASSERT_TRUE(waitFor([&] { return !services->notices.isEmpty(); })) << c.reason;
        EXPECT_EQ(services->notices.first(), c.says) << c.reason;
        EXPECT_EQ(tool->fileName(), "good.png");
        EXPECT_FALSE(tool->busy());
        EXPECT_TRUE(tool->shownImage() == shown);
    }
    // A dropped file that cannot be read says the same.
    services->notices.clear();
    // gone.png was never written, so reading the dropped file fails.
    tool->drop({QUrl::fromLocalFile(dir.filePath("gone.png"))});
    ASSERT_TRUE(waitFor([&] { return !services->notices.isEmpty(); }));
    EXPECT_EQ(services->notices.first(), "Could not read \"gone.png\": unsupported format or damaged file.");
    EXPECT_EQ(tool->fileName(), "good.png");
}

TEST_F(ImageToolTest, QuickChangesGiveOneRunAfterTheLastAndAStaleRunIsDropped)
{
    tool = makeTool("resize");
    loadNow("a.png", png({400, 200}));
    runQueuedWork();
    const int runs = tool->previewRuns;

    // Moves closer together than the delay: one run, a delay after the last.
    // Timers fire in the order they end, however slow the machine: the test's
    // own, started before or after a move, stand for "before" and "after".
    constexpr int kDelayMs = 120; // the controller's preview delay
    const auto at = [](int ms, std::function<void()> fn) { QTimer::singleShot(ms, Qt::PreciseTimer, std::move(fn)); };
    int duringTheMove = -1, beforeTheDelay = -1, afterTheDelay = -1;
    // Traced: the setPercentage(60) below starts the delay at 0 ms. At 60 ms the two moves restart
    // it, so it ends near 180 ms, and the checks at 60 + 119 and 60 + 121 ms fall just before and
    // after that end.
    at(kDelayMs / 2, [&] {
        duringTheMove = tool->previewRuns;
        at(kDelayMs - 1, [&] { beforeTheDelay = tool->previewRuns; });
        tool->setPercentage(75);
        tool->setPercentage(90);
        at(kDelayMs + 1, [&] { afterTheDelay = tool->previewRuns; });
    });
    tool->setPercentage(60);
    ASSERT_TRUE(waitFor([&] { return afterTheDelay >= 0; }));
    EXPECT_EQ(duringTheMove, runs) << "no run while the slider moves";
    EXPECT_EQ(beforeTheDelay, runs) << "each move starts the delay again";
    EXPECT_EQ(afterTheDelay, runs + 1) << "one run for three moves";
    // The last move, 90, wins: 90 % of 400 is 360.
    ASSERT_TRUE(waitFor([&] { return tool->processedPreview().width() == 360; })); // 90 % of 400

    // Two slow runs: the older one finishing last changes nothing.
    tool->holdPreviews = true;
    tool->setPercentage(50);
    ASSERT_TRUE(waitFor([&] { return tool->heldPreviews.size() == 1; }));
    tool->setPercentage(25);
    ASSERT_TRUE(waitFor([&] { return tool->heldPreviews.size() == 2; }));
    // The newer run is finished first and shown.
    tool->heldPreviews[1].finish(plainImage({100, 50}));
    ASSERT_TRUE(waitFor([&] { return tool->processedPreview().width() == 100; }));
    // The older run ends last, and its 200-wide result must not replace the 100-wide one: only the
    // latest run's result is shown.
    tool->heldPreviews[0].finish(plainImage({200, 100}));
    runQueuedWork();
    EXPECT_EQ(tool->processedPreview().width(), 100);
}

TEST_F(ImageToolTest, CompressMeasuresTheFullImageInTheChosenFormat)
{
    // The result size measures the full image, not the preview, in the current format.
    loadNow("photo.png", png({300, 200}));
    ASSERT_TRUE(waitFor([&] { return tool->resultSize().has_value(); }));
    const qint64 jpgSize = *tool->resultSize();
    EXPECT_TRUE(tool->compressLine().startsWith("Original: "));
    EXPECT_TRUE(tool->compressLine().contains("  \u2192  Result: "));
    tool->setExportFormat(int(ExportFormat::png));
    ASSERT_TRUE(waitFor([&] { return tool->resultSize() && *tool->resultSize() != jpgSize; }));
    // At the default quality 85, the result size must match the PNG export of the full image byte
    // for byte.
    EXPECT_EQ(*tool->resultSize(), exportImage(tool->fullImage(), ExportFormat::png, 85).bytes.size());
}

TEST_F(ImageToolTest, SavedNamesCarryTheModeAndTheFormatThatCameOut)
{
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("out.jpg"));
    tool = makeTool("watermark");
    loadNow("holiday.png", png({120, 80}));
    // The recorded name joins the loaded file's base name, the mode and the extension. The bytes
    // go to the path the dialog answered, out.jpg here.
    NamedBytes saved = saveNow();
    EXPECT_EQ(saved.name, "holiday_watermark.jpg");
    // JPEG files start with the bytes FF D8.
    EXPECT_TRUE(saved.bytes.startsWith("\xFF\xD8"));
    ASSERT_EQ(services->savedMessages.size(), 1);
    EXPECT_TRUE(services->savedMessages.first().startsWith("1 file saved"));
    EXPECT_TRUE(QFile::exists(dir.filePath("out.jpg")));

    tool = makeTool("compress");
    loadNow("scan.tiff", encodedImage(plainImage({120, 80}), "tiff"));
    tool->setExportFormat(int(ExportFormat::webp));
    saved = saveNow();
    EXPECT_EQ(saved.name, "scan_compress.webp");
    EXPECT_EQ(saved.bytes.mid(8, 4), "WEBP");
    EXPECT_TRUE(services->notices.isEmpty());

    tool->failWebp();
    saved = saveNow();
    // With WebP failing, the name and bytes switch to PNG and one notice says so.
    EXPECT_EQ(saved.name, "scan_compress.png");
    EXPECT_TRUE(saved.bytes.startsWith("\x89PNG"));
    EXPECT_EQ(services->notices, QStringList{"This device cannot save WebP; it was saved as PNG."});
}

TEST_F(ImageToolTest, ACancelledSaveAsEndsBusyWithNoDoneDialog)
{
    // No answer from the save dialog stands for a cancel.
    services->dialogs.saveAnswer.reset();
    loadNow("a.png", png({30, 30}));
    saveNow();
    EXPECT_FALSE(tool->busy());
    EXPECT_TRUE(services->savedMessages.isEmpty());
    EXPECT_TRUE(services->notices.isEmpty());
}

TEST_F(ImageToolTest, FailuresEndBusyAndGoWhereTheyBelong)
{
    loadNow("a.png", png({30, 30}));
    // A write into a folder that is not there: the notice names it.
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("missing-folder/a_compress.jpg"));
    saveNow();
    EXPECT_FALSE(tool->busy());
    // A missing target folder becomes a notice naming that folder, with no saved message.
    EXPECT_EQ(services->notices,
              QStringList{"The folder \"" + dir.filePath("missing-folder") + "\" does not exist. Choose another folder."});
    EXPECT_TRUE(services->savedMessages.isEmpty());

    // Anything else: the application's error handling.
    int uncaught = 0;
    // Replaces the uncaught-error handler with a counter. The old handler is put back at the end.
    const UncaughtErrorHandler previous = setUncaughtErrorHandler([&](std::exception_ptr) { ++uncaught; });
    tool->holdExports = true;
    tool->save();
    ASSERT_TRUE(waitFor([&] { return tool->heldExports.size() == 1; }));
    // Any other export error, here a runtime_error set on the held promise, goes to that handler,
    // and busy still ends.
    tool->heldExports[0].promise->setException(std::make_exception_ptr(std::runtime_error("Could not allocate")));
    tool->heldExports[0].promise->finish();
    ASSERT_TRUE(waitFor([&] { return uncaught == 1; }));
    EXPECT_FALSE(tool->busy());
    setUncaughtErrorHandler(previous);
}

TEST_F(ImageToolTest, ADropDuringASaveLoadsAndTheSaveKeepsItsOwnName)
{
    loadNow("first.png", png({60, 40}, Qt::red));
    tool->holdExports = true;
    tool->save();
    ASSERT_TRUE(waitFor([&] { return tool->heldExports.size() == 1; }));
    EXPECT_TRUE(tool->busy());
    // The drop loads while the held save keeps the tool busy.
    tool->drop({file("second.png", png({50, 50}, Qt::green))});
    ASSERT_TRUE(waitFor([&] { return tool->fileName() == "second.png"; }));
    EXPECT_TRUE(tool->busy()) << "the save still runs";
    tool->heldExports[0].finish(exportImage(plainImage({60, 40}, Qt::red), ExportFormat::jpg, 85));
    ASSERT_TRUE(waitFor([&] { return services->saves.size() == 1 && !tool->busy(); }));
    // The save keeps the name of the file it started with, first.png, though second.png is now
    // loaded.
    EXPECT_EQ(services->saves.first().first().name, "first_compress.jpg");
    EXPECT_EQ(tool->fileName(), "second.png");

    // A slow earlier load that finishes last is dropped.
    tool->holdExports = false;
    // heldReads makes the read of slow.png wait for finishRead, so fast.png, dropped after it,
    // loads first.
    services->heldReads = {"slow.png"};
    tool->drop({file("slow.png", png({10, 10}))});
    tool->drop({file("fast.png", png({70, 10}))});
    ASSERT_TRUE(waitFor([&] { return tool->fileName() == "fast.png"; }));
    services->finishRead("slow.png", png({10, 10}));
    // The late slow.png read is dropped: the name and the 70-pixel width stay those of fast.png.
    runQueuedWork();
    EXPECT_EQ(tool->fileName(), "fast.png");
    EXPECT_EQ(tool->fullImage().width(), 70);
    EXPECT_FALSE(tool->busy());
}

TEST_F(ImageToolTest, TheHandOffLoadsAfterTheFirstFrameAndEmptiesTheSlot)
{
    // The slot holds a picture handed to the tool, which start() takes.
    services->slot = NamedBytes{"handed.png", png({80, 40})};
    tool->start();
    EXPECT_TRUE(services->slot) << "the slot waits for the first frame";
    ASSERT_TRUE(waitFor([&] { return tool->loaded(); }));
    EXPECT_EQ(tool->fileName(), "handed.png");
    // Taking the hand-off empties the slot.
    EXPECT_FALSE(services->slot);

    // The seed list is not read.
    services->seeds = {NamedBytes{"seed.png", png({10, 10})}};
    // A tool started with only seeds filled loads nothing.
    auto other = makeTool("resize");
    other->start();
    runQueuedWork();
    EXPECT_FALSE(other->loaded());
}

// --- The modes ---

TEST_F(ImageToolTest, ResizeSavesThePercentageOrTheChosenWidthExactly)
{
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("out.png"));
    tool = makeTool("resize");
    loadNow("wide.png", png({4000, 30}));
    tool->setPercentage(200);
    // 200 % of 4000 × 30 is 8000 × 60.
    EXPECT_EQ(savedImage().size(), QSize(8000, 60));

    tool->setByPercentage(false);
    tool->setTargetWidth(1920);
    EXPECT_EQ(savedImage().size(), QSize(1920, 14)); // 30 x 0.48 = 14.4
    // The preview copy is scaled to the width too, from its own width.
    ASSERT_TRUE(waitFor([&] { return tool->processedPreview().width() == 1920; }));
    // The 8 rows come from 30 × 1100 / 4000 = 8.25, and 8 × 1920 / 1100 = 13.96 rounds to 14.
    EXPECT_EQ(tool->processedPreview().height(), 14); // 1100 x 8 scaled by 1920 / 1100
}

TEST_F(ImageToolTest, CropRatiosTurnWithThePhotoAndFreeBringsTheMarginsBack)
{
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("out.png"));
    tool = makeTool("crop");
    tool->setExportFormat(int(ExportFormat::png));
    loadNow("portrait.png", png({600, 1200}));
    tool->setMarginLeft(0.25);
    // On a portrait picture 16:9 is taken as 9:16: the 600 columns stay and 600 × 16 / 9 = 1066.7
    // of the 1200 rows remain. The left margin of 0.25 has no effect meanwhile but is kept.
    tool->setRatio("16:9");
    const QImage cropped = savedImage();
    EXPECT_EQ(cropped.width(), 600);
    EXPECT_NEAR(cropped.height(), 600 * 16 / 9.0, 1.0);
    EXPECT_DOUBLE_EQ(tool->marginLeft(), 0.25) << "kept while a ratio is chosen";
    tool->setRatio("free");
    // "free" brings the 0.25 left margin back: 600 − 150 = 450 columns and all 1200 rows.
    EXPECT_EQ(savedImage().size(), QSize(450, 1200));
}

TEST_F(ImageToolTest, QuarterTurnsWrapAround)
{
    tool = makeTool("rotate");
    // Four right turns come back to 0 and a left turn from 0 wraps to 3, so quarterTurns stays in
    // 0..3.
    for (int i = 0; i < 4; ++i)
        tool->turnRight();
    EXPECT_EQ(tool->quarterTurns(), 0);
    tool->turnLeft();
    EXPECT_EQ(tool->quarterTurns(), 3);
}

TEST_F(ImageToolTest, BlankCaptionsSaveTheImageUnchanged)
{
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("out.png"));
    const QImage source = test::halvesImage({80, 60}, Qt::darkBlue, Qt::yellow);
    for (const char *mode : {"watermark", "meme"}) {
        tool = makeTool(mode);
        tool->setExportFormat(int(ExportFormat::png));
        // The same blank text goes through setWatermarkText in both modes. Saved as PNG, the
        // picture must come back pixel for pixel, compared after both are converted to ARGB32.
        tool->setWatermarkText("   ");
        loadNow("a.png", encodedImage(source, "png"));
        EXPECT_TRUE(savedImage().convertToFormat(QImage::Format_ARGB32) == source.convertToFormat(QImage::Format_ARGB32))
            << mode;
    }
    // With text the picture changes, and lower case draws as capitals.
    const QImage big = test::halvesImage({400, 300}, Qt::darkBlue, Qt::yellow);
    ImageToolOptions lower;
    lower.topText = "hello there";
    ImageToolOptions upper;
    upper.topText = "HELLO THERE";
    // Meme captions are drawn in capitals, so lower and upper case give the same picture.
    const QImage drawn = applyImageTool(ImageToolMode::meme, lower, big);
    EXPECT_FALSE(drawn == big);
    EXPECT_TRUE(drawn == applyImageTool(ImageToolMode::meme, upper, big));
}

TEST_F(ImageToolTest, DraggedZonesNeedMoreThanEightPixelsAndANewImageClearsThem)
{
    tool = makeTool("pixelate");
    loadNow("a.png", encodedImage(test::halvesImage({200, 100}, Qt::black, Qt::white), "png"));
    // Drags are in pixels of a 200×100 picture. A drag only 8 pixels wide or high adds no zone,
    // and a backward drag is normalised.
    const struct {
        QPointF from, to;
        bool adds;
    } drags[] = {
        {{10, 10}, {18, 40}, false}, // 8 px wide
        {{10, 10}, {40, 18}, false}, // 8 px high
        {{150, 90}, {50, 20}, true}, // backwards
    };
    for (const auto &d : drags) {
        EXPECT_FALSE(tool->hasZones());
        tool->dragStart(d.from);
        tool->dragMove(d.to);
        // dragRect shows the normalised rectangle while dragging, and dragEnd clears it.
        EXPECT_EQ(tool->dragRect(), QRectF(d.from, d.to).normalized());
        tool->dragEnd(200, 100);
        EXPECT_EQ(tool->hasZones(), d.adds);
        EXPECT_TRUE(tool->dragRect().isEmpty());
    }
    ASSERT_EQ(tool->zones().size(), 1);
    // The kept zone, (50, 20) to (150, 90) on 200×100, is stored as fractions: 0.25, 0.2, 0.75,
    // 0.9.
    EXPECT_EQ(tool->zones().first().toRectF(), QRectF(QPointF(0.25, 0.2), QPointF(0.75, 0.9)));
    ASSERT_TRUE(waitFor([&] { return tool->processedPreview() != tool->preview(); })) << "the zone is pixelated";

    tool->clearZones();
    EXPECT_FALSE(tool->hasZones());
    tool->dragStart({0, 0});
    tool->dragMove({100, 100});
    tool->dragEnd(200, 100);
    ASSERT_TRUE(tool->hasZones());
    // Loading a new picture drops the old picture's zones.
    tool->load("b.png", png({50, 50}));
    ASSERT_TRUE(waitFor([&] { return tool->fileName() == "b.png"; }));
    EXPECT_FALSE(tool->hasZones());
}

TEST_F(ImageToolTest, PhotoFiltersBlackAndWhiteIgnoresSaturationAndVividChangesColours)
{
    const QImage photo = test::halvesImage({60, 40}, QColor(200, 60, 40), QColor(40, 160, 90));
    ImageToolOptions bwLow;
    bwLow.filter = PhotoFilter::bw;
    bwLow.saturation = 0.2;
    ImageToolOptions bwHigh = bwLow;
    bwHigh.saturation = 1.8;
    // Black and white gives the same result at saturation 0.2 and 1.8, so saturation has no effect
    // under it.
    EXPECT_TRUE(applyImageTool(ImageToolMode::edit, bwLow, photo) == applyImageTool(ImageToolMode::edit, bwHigh, photo));
    ImageToolOptions vivid;
    vivid.filter = PhotoFilter::vivid;
    // Vivid changes the picture even with every other option at its default.
    EXPECT_FALSE(applyImageTool(ImageToolMode::edit, vivid, photo) == photo);
}
