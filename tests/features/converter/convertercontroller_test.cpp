/*
 * Tests of the converter screen's controller, driven through a fake services object and a subclass
 * that records each conversion, edit and merge request and, when a hold flag is set, answers it
 * with a promise the test settles by hand. A typical test seeds entries through the fake's seed
 * files and start, chooses an output tile, runs, and waits until the controller is no longer busy.
 * It then checks what the fake recorded: saved files, notices, dialog requests and done messages.
 * Held promises let a test order completions, cancel mid-run, or destroy the controller before
 * results arrive. Tests that lower the shared memory budget restore its capacity straight after
 * the run.
 */
#include "l10n/applocalizations.h"
#include "core/uncaughterror.h"
#include "pictures/imagecodec.h"
#include "pictures/imagememorybudget.h"
#include "pictures/webpencoder.h"
#include "features/converter/convertercontroller.h"
#include "features/pdf_tools/faketoolservices.h"
#include "concurrency/workerpool.h"
#include "support/imagefixtures.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QDir>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::test::FakeToolServices;
using zuvo::test::encodedImage;
using zuvo::test::TiffCompression;
using zuvo::test::TiffPage;
using zuvo::test::tiffFile;
using zuvo::test::tiffStrips;

namespace {

// A started promise whose future the controller receives in place of real work. The promise sits
// behind a shared pointer, so copies of a Held, whether in a QList or in a local taken from one,
// all settle the same promise.
template <typename T> struct Held {
    // QPromise cannot be copied, so the shared pointer is what lets Held be stored in a QList and
    // copied out of it.
    std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();
    // Started at once, so the future counts as running until finish or fail; a cancel from the
    // controller's side can then be seen through isCanceled, as the merge cancel test checks.
    Held() { promise->start(); }
    void finish(const T &value)
    {
        // The result goes in before finish; a future finished without it would carry zero results.
        promise->addResult(value);
        promise->finish();
    }
    void fail(std::exception_ptr error)
    {
        // The exception is stored before finishing, so it is raised when the controller reads the
        // result, as the raising-worker test relies on.
        promise->setException(error);
        promise->finish();
    }
};

// The converter with its workers in the test's hands: requests are kept,
// and held when asked; otherwise the real workers run.
class ProbeConverter : public ConverterController {
public:
    // The shared services go straight to the base controller, which the fixture's fake then
    // observes.
    explicit ProbeConverter(std::shared_ptr<ToolServices> services) : ConverterController(std::move(services)) {}

    // For each kind of work, the request is recorded first; with the flag false, the base class's
    // real worker runs, and with it true, a Held is appended and its future returned instead. The
    // index in the held list is the order in which the controller asked.
    bool holdConverts = false;
    QList<ConversionRequest> converts;
    // Filled only on the unheld path, so a test can keep these futures after the controller is
    // gone and check they were cancelled.
    QList<WorkerFuture<ConversionResult>> started; // the real workers' futures
    QList<Held<ConversionResult>> heldConverts;
    bool holdEdits = false;
    QList<EditRequest> edits;
    QList<Held<std::optional<EditResult>>> heldEdits;
    bool holdMerges = false;
    QList<ImagesToPdfRequest> merges;
    QList<Held<ImagesToPdfResult>> heldMerges;

    // Swaps the base class's WebP encoder hook for one that yields an empty array; the WebP test
    // expects the run then to save PNG instead.
    void failWebp()
    {
        m_webp = [](const QImage &, int) { return QByteArray(); };
    }

protected:
    // The request is recorded before the hold check, so converts counts held and real requests
    // alike, for example three after a run starts on six pictures.
    WorkerFuture<ConversionResult> convert(const ConversionRequest &request) override
    {
        converts << request;
        if (!holdConverts) {
            // Kept in started before being returned, so the test holds its own copy of the real
            // worker's future.
            started << ConverterController::convert(request);
            return started.last();
        }
        // last() refers to the Held just appended, so its promise's future is the one wrapped and
        // handed back.
        heldConverts << Held<ConversionResult>{};
        return testWork(heldConverts.last().promise->future());
    }
    WorkerFuture<std::optional<EditResult>> edit(const EditRequest &request) override
    {
        edits << request;
        if (!holdEdits)
            return ConverterController::edit(request);
        heldEdits << Held<std::optional<EditResult>>{};
        return testWork(heldEdits.last().promise->future());
    }
    WorkerFuture<ImagesToPdfResult> merge(const ImagesToPdfRequest &request) override
    {
        merges << request;
        if (!holdMerges)
            return ConverterController::merge(request);
        heldMerges << Held<ImagesToPdfResult>{};
        return testWork(heldMerges.last().promise->future());
    }
};

// Encodes a solid-colour image of the given size; the bytes are PNG by default whatever the file
// name given to them later, so "scan.tif" or "photo.jpeg" in seedPictures are PNG data.
QByteArray picture(QSize size, const char *format = "png", QColor colour = QColor(40, 120, 200))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return encodedImage(image, format);
}

// A successful result whose byte count the test chooses; against a 1000-byte input, made(400)
// shows as 60% smaller and made(1500) as 50% larger. The other fields are fixed.
ConversionResult made(int bytes) { return {QByteArray(bytes, 'x'), 10, 10, false}; }

// Finds a tile's position in the controller's static tile list by an exact, case-sensitive label
// match; returns -1 when no tile has that label.
int tileIndex(const QString &label)
{
    const QList<ConverterController::Tile> &tiles = ConverterController::outputTiles();
    for (qsizetype i = 0; i < tiles.size(); ++i)
        if (QLatin1String(tiles[i].label) == label)
            return int(i);
    return -1;
}

// Keeps the files' order, so comparisons also check the order the controller saved them in.
QStringList names(const QList<NamedBytes> &files)
{
    QStringList list;
    for (const NamedBytes &file : files)
        list << file.name;
    return list;
}

// Each test gets a fresh temporary folder, a fresh fake and a controller built on that fake.
class ConverterTest : public ::testing::Test {
protected:
    // English is set first so every message compared below is in English unless a test switches.
    // The fake's save and folder answers point into the temporary folder, and the controller is
    // made last because it takes the services.
    void SetUp() override
    {
        L10n::instance().setLanguage("en");
        services = std::make_shared<FakeToolServices>();
        services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("saved.out"));
        services->dialogs.folderAnswer = QUrl::fromLocalFile(dir.path());
        converter = std::make_unique<ProbeConverter>(services);
    }
    // The controller is destroyed before the queued work is drained, so continuations left by it
    // run while the fake and the temporary folder are still alive; the tests for a closed screen
    // rely on this order.
    void TearDown() override
    {
        converter.reset();
        runQueuedWork();
    }

    // Starts the screen with these files as its seed entries.
    void seed(const QList<NamedBytes> &files, const QString &to = {})
    {
        services->converterSeedFiles = files;
        converter->start(to);
    }
    // Every name gets the same 40 × 30 PNG, so only the names differ between entries.
    void seedPictures(const QStringList &fileNames)
    {
        QList<NamedBytes> files;
        for (const QString &name : fileNames)
            files << NamedBytes{name, picture(QSize(40, 30))};
        seed(files);
    }
    // Entry ids stay with an entry while rows shift after a removal, which is why selection, edits
    // and removal are addressed by id.
    int idAt(int row) const { return converter->entries().at(row).id; }
    // Reads one role of a row from the controller's image model as text.
    QString role(int row, ConverterImages::Role which) const
    {
        return converter->images()->data(converter->images()->index(row), which).toString();
    }
    // Runs and waits for the end of the run, save included.
    void runToEnd()
    {
        converter->run();
        ASSERT_TRUE(waitFor([&] { return !converter->busy(); }));
    }
    // Writes the bytes into the temporary folder and gives the local-file URL that pick and drop
    // take.
    QUrl file(const QString &name, const QByteArray &bytes) { return QUrl::fromLocalFile(tools::writeFile(dir, name, bytes)); }

    // Declared first, so it is destroyed after the converter and the fake that point into it.
    QTemporaryDir dir;
    std::shared_ptr<FakeToolServices> services;
    std::unique_ptr<ProbeConverter> converter;
};

// A fresh controller per case, since start only routes once. Known formats match in any case
// ("Png" chooses PNG), while svg, heic, an unknown word and an empty string all fall back to JPG.
TEST_F(ConverterTest, RouteToChoosesASupportedTileByLabelInAnyCase)
{
    const struct {
        const char *to;
        const char *tile;
    } cases[] = {{"pdf", "PDF"}, {"Png", "PNG"}, {"webp", "WEBP"}, {"svg", "JPG"}, {"heic", "JPG"}, {"xyz", "JPG"}, {"", "JPG"}};
    for (const auto &c : cases) {
        ProbeConverter fresh(services);
        fresh.start(QString::fromLatin1(c.to));
        EXPECT_EQ(fresh.chosenLabel(), QLatin1String(c.tile)) << c.to;
    }
}

// A seed that does not decode is still added, but with an invalid size; every seed starts
// selected, and the detail line ends with the header size.
TEST_F(ConverterTest, SeedsBecomeSelectedEntriesWithTheirHeaderSize)
{
    seed({{"a.png", picture(QSize(40, 30))}, {"notes.png", "not a picture"}});
    ASSERT_EQ(converter->count(), 2);
    EXPECT_EQ(converter->entries()[0].size, QSize(40, 30));
    EXPECT_FALSE(converter->entries()[1].size.isValid()); // still added, without a size
    EXPECT_EQ(converter->selectedCount(), 2);
    EXPECT_EQ(converter->selectedLine(), "2 images selected");
    EXPECT_TRUE(role(0, ConverterImages::DetailRole).endsWith(QStringLiteral("  \u00b7  40 \u00d7 30")));
}

// Deselecting rows 0, 2 and 4 leaves b and d; renamed outputs are numbered from 001 in list order,
// and two files ask for a folder rather than a Save-as. Only converted entries get an output size.
TEST_F(ConverterTest, OutputNamesFollowTheSelectionInListOrder)
{
    seedPictures({"a.png", "b.png", "c.png", "d.png", "e.png"});
    for (int row : {0, 2, 4})
        converter->setSelected(idAt(row), false);
    converter->chooseTile(tileIndex("PNG"));
    converter->setRename(true);
    runToEnd();
    ASSERT_EQ(services->saves.size(), 1);
    EXPECT_EQ(names(services->saves[0]), QStringList({"imagen_001.png", "imagen_002.png"}));
    EXPECT_EQ(services->dialogs.folderTitles.size(), 1); // several files: a folder
    ASSERT_EQ(services->savedMessages.size(), 1);
    EXPECT_TRUE(services->savedMessages[0].startsWith("2 files saved\n")) << services->savedMessages[0].toStdString();
    EXPECT_TRUE(converter->entries()[1].outputSize && converter->entries()[3].outputSize);
    EXPECT_FALSE(converter->entries()[0].outputSize);

    // Without renaming, each output keeps its stem and takes the tile's extension; JPG is sent at
    // the default quality of 90.
    converter->setRename(false);
    converter->chooseTile(tileIndex("JPG"));
    runToEnd();
    ASSERT_EQ(services->saves.size(), 2);
    EXPECT_EQ(names(services->saves[1]), QStringList({"b.jpg", "d.jpg"}));
    EXPECT_EQ(converter->converts.last().quality, 90);
}

// An 80 × 60 picture at 50% must come out 40 × 30 in every format, named by the stem and the
// tile's extension, and readable by Qt as that format.
TEST_F(ConverterTest, EveryFormatTileWritesItsOwnFormatAtTheChosenSize)
{
    const struct {
        const char *tile;
        const char *name;
        const char *reader; // what Qt reads the output as
    } cases[] = {{"JPG", "shot.jpg", "jpeg"}, {"PNG", "shot.png", "png"}, {"WEBP", "shot.webp", "webp"},
                 {"TIFF", "shot.tiff", "tiff"}, {"BMP", "shot.bmp", "bmp"},  {"GIF", "shot.gif", "gif"}};
    seed({{"shot.png", picture(QSize(80, 60))}});
    converter->setScalePercent(50);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tile);
        converter->chooseTile(tileIndex(c.tile));
        runToEnd();
        ASSERT_FALSE(services->saves.isEmpty());
        const NamedBytes saved = services->saves.last().first();
        EXPECT_EQ(saved.name, QLatin1String(c.name));
        QImage image;
        EXPECT_TRUE(image.loadFromData(saved.bytes, c.reader));
        EXPECT_EQ(image.size(), QSize(40, 30));
    }
    // Six runs of one file each, and each single file asks for a Save-as dialog.
    EXPECT_EQ(services->dialogs.saveRequests.size(), 6); // one file each time: the Save-as dialog
}

// Each pass uses a fresh controller so the encoder swap does not carry over; a real WebP begins
// with "RIFF", and an empty answer from the encoder gives a PNG of the same size.
TEST_F(ConverterTest, WebpIsRealWebpAndPngWhenTheEncoderAnswersNothing)
{
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        converter = std::make_unique<ProbeConverter>(services);
        services->saves.clear();
        if (failing)
            converter->failWebp();
        seedPictures({"photo.jpeg"});
        converter->chooseTile(tileIndex("WEBP"));
        converter->setQuality(72.6);
        runToEnd();
        ASSERT_EQ(services->saves.size(), 1);
        const NamedBytes saved = services->saves[0].first();
        EXPECT_EQ(saved.name, failing ? "photo.png" : "photo.webp");
        EXPECT_EQ(saved.bytes.startsWith("RIFF"), !failing);
        EXPECT_EQ(QImage::fromData(saved.bytes).size(), QSize(40, 30));
        // The slider value 72.6 is rounded to 73 before it is sent in the request.
        EXPECT_EQ(converter->converts.last().quality, 73); // sent rounded
    }
}

// The quality slider shows only for JPG and WebP, and the white-fill note only for JPG and BMP.
TEST_F(ConverterTest, QualitySliderAndWhiteFillNoteFollowTheTile)
{
    const struct {
        const char *tile;
        bool quality;
        bool whiteFill;
    } cases[] = {{"JPG", true, true},  {"PNG", false, false}, {"WEBP", true, false}, {"TIFF", false, false},
                 {"BMP", false, true}, {"PDF", false, false}, {"GIF", false, false}};
    for (const auto &c : cases) {
        converter->chooseTile(tileIndex(c.tile));
        EXPECT_EQ(converter->chosenLabel(), QLatin1String(c.tile));
        EXPECT_EQ(converter->showsQuality(), c.quality) << c.tile;
        EXPECT_EQ(converter->showsWhiteFill(), c.whiteFill) << c.tile;
    }
    converter->chooseTile(tileIndex("BMP"));
    // HEIC is in the tile list but unsupported: choosing it posts a notice and leaves BMP chosen.
    converter->chooseTile(tileIndex("HEIC")); // not supported: said, not chosen
    EXPECT_EQ(converter->chosenLabel(), "BMP");
    EXPECT_EQ(services->notices, QStringList({"HEIC is coming soon."}));
}

TEST_F(ConverterTest, PresetsAndOutputSize)
{
    // Preset 2 sets quality 60 and scale 75 and is then marked selected.
    converter->choosePreset(2);
    EXPECT_EQ(converter->quality(), 60);
    EXPECT_EQ(converter->scalePercent(), 75);
    EXPECT_TRUE(converter->presets()[2].toMap()["selected"].toBool());
    // 84.6 rounds to 85, but preset 1 is marked only once the scale is also set to 100, so a
    // preset is selected when both values match it.
    converter->setQuality(84.6); // rounds to the Balanced quality, but the scale is not its
    converter->setScalePercent(100);
    EXPECT_TRUE(converter->presets()[1].toMap()["selected"].toBool());
    // A scale of 0 is taken as 100 rather than kept.
    converter->setScalePercent(0); // the empty choice
    EXPECT_EQ(converter->scalePercent(), 100);
    converter->setScalePercent(60);
    EXPECT_EQ(converter->scaleChoice(), 100);
}

// With six pictures and every conversion held, only three are in flight; finishing one starts the
// fourth. Cancel starts no more, lets the three running ones finish, and saves nothing.
TEST_F(ConverterTest, CancelLetsRunningConversionsFinishStartsNoMoreAndSavesNothing)
{
    converter->holdConverts = true;
    seedPictures({"1.png", "2.png", "3.png", "4.png", "5.png", "6.png"});
    converter->run();
    ASSERT_EQ(converter->converts.size(), 3); // at most three in flight
    EXPECT_EQ(converter->runLabel(), QStringLiteral("Converting 0 of 6\u2026"));
    converter->heldConverts[0].finish(made(10));
    ASSERT_TRUE(waitFor([&] { return converter->converts.size() == 4; })); // one more starts in its place
    EXPECT_EQ(converter->done(), 1);
    converter->cancel();
    // stopped stays false while conversions are still running and turns true only once the run
    // ends.
    EXPECT_FALSE(converter->stopped()) << "stopped once the run has ended";
    for (int i = 1; i < 4; ++i)
        converter->heldConverts[i].finish(made(10));
    ASSERT_TRUE(waitFor([&] { return !converter->busy(); }));
    EXPECT_EQ(converter->converts.size(), 4);
    EXPECT_EQ(converter->done(), 4);
    EXPECT_TRUE(services->saves.isEmpty());
    EXPECT_EQ(services->notices, QStringList({"Operation cancelled."}));
    EXPECT_TRUE(converter->stopped());
}

// When every file fails there is no save dialog and no save, and the failures are reported once,
// in a single notice.
TEST_F(ConverterTest, FailuresAreNamedOnceAfterTheRun)
{
    seed({{"one.png", "not a picture"}, {"two.png", "nor this"}, {"three.png", "nor that"}});
    runToEnd();
    EXPECT_EQ(services->dialogs.requestCount(), 0); // no save dialog
    EXPECT_TRUE(services->saves.isEmpty());
    ASSERT_EQ(services->notices.size(), 1);
    EXPECT_TRUE(services->notices[0].endsWith(".png\" is not a picture this app can open. Use a JPEG, PNG, GIF, BMP, WebP or TIFF picture."))
        << services->notices[0].toStdString();

    // One good file among bad ones: saved, and the first failure named.
    services->notices.clear();
    // The entries are cleared and the screen restarted empty, then three entries are appended
    // directly to the model.
    converter->clearAll();
    converter->holdConverts = true;
    seed({});
    converter->images()->append({{0, "bad.png", "x", {}, true, {}}, {0, "good.png", picture(QSize(8, 8)), {}, true, {}},
                                 {0, "worse.png", "y", {}, true, {}}});
    converter->run();
    // Finished out of order: worse.png fails first, good.png succeeds, bad.png fails last; the
    // done message names worse.png, the first failure to arrive, and counts two failures beside
    // one saved file.
    converter->heldConverts[2].finish(ConversionResult::failure());
    converter->heldConverts[1].finish(made(5));
    converter->heldConverts[0].finish(ConversionResult::failure());
    ASSERT_TRUE(waitFor([&] { return !converter->busy(); }));
    ASSERT_EQ(services->saves.size(), 1);
    EXPECT_EQ(names(services->saves[0]), QStringList({"good.jpg"}));
    EXPECT_EQ(services->dialogs.saveRequests.last().proposedName, "good.jpg"); // one file: Save-as
    // The done dialog counts what failed beside what was saved and names the
    // first failure; no notice competes with it for a reader.
    EXPECT_TRUE(services->notices.isEmpty()) << services->notices.join('|').toStdString();
    ASSERT_EQ(services->savedMessages.size(), 1);
    EXPECT_TRUE(services->savedMessages[0].startsWith(
        "1 file saved\n2 files could not be converted\nCould not read \"worse.png\": unsupported format or damaged file."))
        << services->savedMessages[0].toStdString();
}

// Each extension must appear as "*.ext" followed by a space or the closing parenthesis, so "*.tif"
// is only counted where it stands whole, not inside "*.tiff".
TEST_F(ConverterTest, TheOpenDialogOffersEveryExtensionADropTakes)
{
    converter->pick();
    ASSERT_EQ(services->dialogs.openRequests.size(), 1);
    const QString filter = services->dialogs.openRequests[0].nameFilter;
    EXPECT_TRUE(filter.startsWith("Images (")) << filter.toStdString();
    for (const QString &extension : ConverterController::imageExtensions())
        EXPECT_TRUE(filter.contains(QStringLiteral("*.") + extension + QLatin1Char(' '))
                    || filter.contains(QStringLiteral("*.") + extension + QLatin1Char(')')))
            << extension.toStdString();
    EXPECT_TRUE(filter.contains("*.tif *.tiff")) << filter.toStdString();
}

// Each reason the picture gate gives has its own words, naming the picture
// that failed, after a conversion run and after a merge.
TEST_F(ConverterTest, FailuresNameThePictureAndItsReason)
{
    // Large enough that the merge's row-by-row transcoder also finds no room at the lowered budget.
    const QByteArray photo = picture(QSize(1000, 800), "jpg");
    // A picture in a format outside the list the failure message names, given a .png name.
    const QByteArray xbm("#define icon_width 8\n#define icon_height 8\nstatic char icon_bits[] = {0};\n");
    // The budget is shared by the whole process, so its capacity is saved here and put back after
    // each run.
    ImageMemoryBudget &budget = ImageMemoryBudget::process();
    const qint64 capacity = budget.capacity();
    // One bad picture per reason: a format the gate refuses, a JPEG cut to half its bytes, and a
    // whole JPEG under a 512 KiB budget, whose message carries its 1000 × 800 size.
    const struct {
        const char *what;
        QByteArray bytes;
        qint64 budget;
        const char *en;
        const char *es;
    } cases[] = {
        {"an XBM named .png", xbm, capacity, "\"bad.png\" is not a picture this app can open. Use a JPEG, PNG, GIF, BMP, WebP or TIFF picture.",
         "\"bad.png\" no es una imagen que esta aplicación pueda abrir. Usa una imagen JPEG, PNG, GIF, BMP, WebP o TIFF."},
        {"a photo cut short", photo.left(photo.size() / 2), capacity, "\"bad.png\" is damaged: its picture could not be read.",
         "\"bad.png\" está dañado: no se pudo leer su imagen."},
        {"a photo over the budget", photo, 512 * 1024,
         "\"bad.png\" is too large to open on this computer (1000 \u00d7 800 pixels).",
         "\"bad.png\" es demasiado grande para abrirse en este equipo (1000 \u00d7 800 píxeles)."},
    };
    // Twelve passes, each with a fresh controller and the bad picture placed between two good
    // ones, so the good ones are converted or merged around it.
    for (const bool merging : {false, true}) {
        for (const char *language : {"en", "es"}) {
            for (const auto &c : cases) {
                SCOPED_TRACE(std::string(c.what) + (merging ? ", merged, " : ", converted, ") + language);
                L10n::instance().setLanguage(language);
                services->notices.clear();
                services->savedMessages.clear();
                converter = std::make_unique<ProbeConverter>(services);
                seed({{"good.png", picture(QSize(8, 8))}, {"bad.png", c.bytes}, {"last.png", picture(QSize(8, 8))}});
                converter->chooseTile(tileIndex(merging ? "PDF" : "PNG"));
                // Lowered only around the run and restored before any check, so a failing check
                // cannot leave later passes or tests with the small budget.
                budget.setCapacity(c.budget);
                runToEnd();
                budget.setCapacity(capacity);
                const QString reason = QString::fromUtf8(language == std::string("en") ? c.en : c.es);
                // Converted, the others are saved and the done dialog says it; merged, a notice.
                if (merging) {
                    EXPECT_EQ(services->notices.value(0), reason);
                } else {
                    EXPECT_TRUE(services->notices.isEmpty()) << services->notices.join('|').toStdString();
                    EXPECT_TRUE(services->savedMessages.value(0).split('\n').contains(reason))
                        << services->savedMessages.value(0).toStdString();
                }
            }
        }
    }
    L10n::instance().setLanguage("en");
}

// A conversion whose picture opens but whose encoder cannot fit beside it
// names what it needs and what there is, and what the user can do.
TEST_F(ConverterTest, AConversionTooLargeForItsFormatSaysWhatItNeeds)
{
    // RGB32 keeps alpha out of the PNG header, so WebP's opaque encoder size applies, matching the
    // false passed to webpEncoderBytes.
    QImage opaque(1000, 800, QImage::Format_RGB32); // no alpha in its header: WebP's opaque encoder
    opaque.fill(QColor(40, 120, 200));
    const QByteArray photo = encodedImage(opaque, "png");
    ImageMemoryBudget &budget = ImageMemoryBudget::process();
    const qint64 capacity = budget.capacity();
    // 4 << 20 is 4 MB, the figure the message gives as kept for pictures.
    const qint64 small = 4 << 20; // the picture alone fits
    // Whole megabytes rounded up: adding 2^20 − 1 before shifting right by 20 turns, say,
    // 5,000,000 bytes into 5 rather than 4.
    const QString needed =
        QString::number((imageDecodeCost(photo) + webpEncoderBytes({1000, 800}, false) + (1 << 20) - 1) >> 20);
    for (const char *language : {"en", "es"}) {
        SCOPED_TRACE(language);
        L10n::instance().setLanguage(language);
        services->savedMessages.clear();
        converter = std::make_unique<ProbeConverter>(services);
        seed({{"good.png", picture(QSize(8, 8))}, {"big.png", photo}});
        converter->chooseTile(tileIndex("WEBP"));
        budget.setCapacity(small);
        runToEnd();
        budget.setCapacity(capacity);
        const QString reason =
            language == std::string("en")
                ? QStringLiteral("\"big.png\" is too large to convert to WebP on this computer: it needs %1 MB and 4 MB "
                                 "are kept for pictures. Choose a smaller size, or JPG, PNG, BMP or TIFF.")
                      .arg(needed)
                : QStringLiteral("\"big.png\" es demasiado grande para convertirse a WebP en este equipo: necesita %1 MB "
                                 "y hay 4 MB para imágenes. Elige un tamaño menor, o JPG, PNG, BMP o TIFF.")
                      .arg(needed);
        EXPECT_TRUE(services->savedMessages.value(0).split('\n').contains(reason))
            << services->savedMessages.value(0).toStdString();
    }
    L10n::instance().setLanguage("en");
}

// An output that could not be written is told as the temporary folder's
// want of space, in the user's language, for a picture and for a PDF page;
// a failure of the picture itself keeps its own words.
TEST_F(ConverterTest, AnOutputThatCouldNotBeWrittenNamesTheTemporaryFolder)
{
    // Native separators so the path matches the one the notice shows.
    const QString folder = QDir::toNativeSeparators(QDir::tempPath());
    // A failure marked as not written, which the controller reports as lack of space in the
    // temporary folder.
    ConversionResult unwritten = ConversionResult::failure();
    unwritten.unwritten = true;
    // With unwritten left false, an empty merge result counts as a failure of the picture and is
    // reported as "Could not read".
    ImagesToPdfResult unwrittenPdf;
    unwrittenPdf.unwritten = true;
    struct Case {
        const char *tile;
        const char *language;
        bool unwritten;
        QString told;
    } cases[] = {
        {"PNG", "en", true,
         QStringLiteral("There isn't enough space in the temporary folder (%1) to finish \"a.png\". Free some space and "
                        "try again.")
             .arg(folder)},
        {"PDF", "es", true,
         QStringLiteral("No hay espacio suficiente en la carpeta temporal (%1) para terminar \"a.png\". Libera espacio "
                        "e inténtalo de nuevo.")
             .arg(folder)},
        {"PNG", "en", false, QStringLiteral("Could not read \"a.png\"")},
        {"PDF", "en", false, QStringLiteral("Could not read \"a.png\"")},
    };
    // Both holds are on, so whichever path the tile takes is held and exactly one held request is
    // expected.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tile) + " " + c.language + (c.unwritten ? " unwritten" : " failed"));
        L10n::instance().setLanguage(c.language);
        services->notices.clear();
        converter = std::make_unique<ProbeConverter>(services);
        converter->holdConverts = true;
        converter->holdMerges = true;
        seedPictures({"a.png"});
        converter->chooseTile(tileIndex(c.tile));
        converter->run();
        if (std::string(c.tile) == "PDF") {
            ASSERT_EQ(converter->heldMerges.size(), 1);
            converter->heldMerges[0].finish(c.unwritten ? unwrittenPdf : ImagesToPdfResult{});
        } else {
            ASSERT_EQ(converter->heldConverts.size(), 1);
            converter->heldConverts[0].finish(c.unwritten ? unwritten : ConversionResult::failure());
        }
        ASSERT_TRUE(waitFor([&] { return !converter->busy(); }));
        ASSERT_EQ(services->notices.size(), 1);
        // Only the opening is compared, since the notice may go on after the named file.
        EXPECT_TRUE(services->notices[0].startsWith(c.told)) << services->notices[0].toStdString();
    }
    L10n::instance().setLanguage("en");
}

// Files are refused by a HEIC or HEIF extension in any case; two are refused here, yet only one
// notice, naming the first, is expected.
TEST_F(ConverterTest, PickRefusesHeicInAnyCaseAndAddsTheOthers)
{
    converter->start();
    services->dialogs.openAnswer = {file("a.jpg", picture(QSize(20, 10), "jpg")), file("IMG_1.HEIC", "heic"),
                                    file("c.png", picture(QSize(12, 12))), file("d.heif", "heif")};
    converter->pick();
    // Files are read asynchronously, so the test waits for the count rather than checking at once.
    ASSERT_TRUE(waitFor([&] { return converter->count() == 2; }));
    EXPECT_EQ(converter->entries()[0].name, "a.jpg");
    EXPECT_EQ(converter->entries()[1].name, "c.png");
    EXPECT_EQ(converter->entries()[0].size, QSize(20, 10));
    EXPECT_EQ(services->notices,
              QStringList({"\"IMG_1.HEIC\" is a HEIC/HEIF image and cannot be read yet. Export it as JPG from "
                           "your photo app and try again."}));
}

// slow.png's read is held while fast.png's completes; nothing is appended until both are read, and
// then both go in at once, in the order dropped.
TEST_F(ConverterTest, FilesAreAppendedInOneStepOnceAllAreRead)
{
    converter->start();
    services->heldReads = {"slow.png"};
    converter->drop({file("slow.png", picture(QSize(4, 4))), file("fast.png", picture(QSize(6, 6)))});
    runQueuedWork(); // fast.png is read
    EXPECT_EQ(converter->count(), 0);
    services->finishRead("slow.png", picture(QSize(4, 4)));
    ASSERT_TRUE(waitFor([&] { return converter->count() == 2; }));
    EXPECT_EQ(converter->entries()[0].name, "slow.png"); // in the given order
}

// A drop during a run adds its pictures to the list, skips the PDF, and leaves the run with only
// its two starting entries.
TEST_F(ConverterTest, DropDuringARunJoinsTheListNotTheRun)
{
    converter->holdConverts = true;
    seedPictures({"a.png", "b.png"});
    converter->chooseTile(tileIndex("PNG"));
    converter->run();
    converter->drop({file("late.png", picture(QSize(8, 8))), file("doc.pdf", "%PDF-1.4")});
    ASSERT_TRUE(waitFor([&] { return converter->count() == 3; }));
    converter->heldConverts[0].finish(made(3));
    converter->heldConverts[1].finish(made(4));
    ASSERT_TRUE(waitFor([&] { return !converter->busy(); }));
    EXPECT_EQ(converter->converts.size(), 2);
    ASSERT_EQ(services->saves.size(), 1);
    EXPECT_EQ(names(services->saves[0]), QStringList({"a.png", "b.png"}));

    // A drop of PDFs alone, in any case, adds nothing and posts no notice.
    const int before = converter->count();
    services->notices.clear();
    converter->drop({file("only.pdf", "%PDF-1.4"), file("other.PDF", "%PDF-1.4")});
    runQueuedWork();
    EXPECT_EQ(converter->count(), before);
    EXPECT_TRUE(services->notices.isEmpty());
}

// Both inputs are 1000 bytes: 400 output bytes give 60% smaller, 1500 give 50% larger, and only
// the larger row has LargerRole set.
TEST_F(ConverterTest, ResultLineSaysSmallerOrLarger)
{
    converter->holdConverts = true;
    seed({{"a.png", QByteArray(1000, 'a')}, {"b.png", QByteArray(1000, 'b')}});
    converter->run();
    converter->heldConverts[0].finish(made(400));
    converter->heldConverts[1].finish(made(1500));
    ASSERT_TRUE(waitFor([&] { return !converter->busy(); }));
    EXPECT_TRUE(role(0, ConverterImages::ResultRole).startsWith("Result: "));
    EXPECT_EQ(role(0, ConverterImages::DeltaRole), "60% smaller");
    EXPECT_FALSE(converter->images()->data(converter->images()->index(0), ConverterImages::LargerRole).toBool());
    EXPECT_EQ(role(1, ConverterImages::DeltaRole), "50% larger");
    EXPECT_TRUE(converter->images()->data(converter->images()->index(1), ConverterImages::LargerRole).toBool());
    // The delta is worded at read time, so switching the language changes it without another run.
    L10n::instance().setLanguage("es");
    EXPECT_EQ(role(0, ConverterImages::DeltaRole), "60 % menos");
    EXPECT_EQ(role(1, ConverterImages::DeltaRole), QStringLiteral("50 % m\u00e1s"));
    // Zero original bytes give 0 rather than a division by zero.
    EXPECT_EQ(percentSmaller(0, 100), 0); // an entry without bytes
}

// A local controller per language; held indexes build up across its two runs, with index 0 the
// first run and 1 to 3 the second.
TEST_F(ConverterTest, RunButtonLabelsInBothLanguages)
{
    converter->holdConverts = true;
    seedPictures({"a.png"});
    const struct {
        const char *language;
        const char *one;
        const char *three;
        const char *busyOne;
        const char *busyOf;
    } cases[] = {{"en", "Convert 1 image", "Convert 3 images", "Converting...", "Converting 2 of 3\u2026"},
                 {"es", "Convertir 1 imagen", "Convertir 3 im\u00e1genes", "Convirtiendo...", "Convirtiendo 2 de 3\u2026"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        L10n::instance().setLanguage(c.language);
        ProbeConverter fresh(services);
        fresh.holdConverts = true;
        services->converterSeedFiles = {{"a.png", picture(QSize(4, 4))}};
        fresh.start();
        EXPECT_EQ(fresh.runLabel(), QString::fromUtf8(c.one));
        fresh.run();
        // With one image running, the label has no counts.
        EXPECT_EQ(fresh.runLabel(), QString::fromUtf8(c.busyOne)); // below two: no counts
        fresh.heldConverts[0].finish(made(1));
        ASSERT_TRUE(waitFor([&] { return !fresh.busy(); }));
        fresh.images()->append({{0, "b.png", "b", {}, true, {}}, {0, "c.png", "c", {}, true, {}}});
        EXPECT_EQ(fresh.runLabel(), QString::fromUtf8(c.three));
        fresh.run();
        fresh.heldConverts[1].finish(made(1));
        fresh.heldConverts[2].finish(made(1));
        ASSERT_TRUE(waitFor([&] { return fresh.done() == 2; }));
        // Two of three finished, so the label counts 2 of 3.
        EXPECT_EQ(fresh.runLabel(), QString::fromUtf8(c.busyOf));
        fresh.heldConverts[3].finish(made(1));
        ASSERT_TRUE(waitFor([&] { return !fresh.busy(); }));
    }
}

// The copied Held shares the promise, so it can still be finished after the controller is
// destroyed; the late result is dropped without saving or a notice.
TEST_F(ConverterTest, ClosedScreenSavesNothing)
{
    converter->holdConverts = true;
    seedPictures({"a.png"});
    converter->run();
    Held<ConversionResult> held = converter->heldConverts[0];
    converter.reset();
    held.finish(made(10));
    runQueuedWork();
    EXPECT_TRUE(services->saves.isEmpty());
    EXPECT_TRUE(services->notices.isEmpty());
}

// Leaving the screen mid-run: its conversions are cancelled, stop, and give
// their memory back; nothing is saved.
TEST_F(ConverterTest, LeavingTheScreenStopsTheRunAndFreesItsMemory)
{
    // Every codec thread held, so the run's conversions wait their turn.
    QList<std::shared_ptr<QPromise<void>>> gates;
    // Each codec thread gets a task that blocks on an unfinished future, so the real conversions
    // queue behind them and cannot start.
    for (int i = 0; i < WorkerPool::codec().maxThreadCount(); ++i) {
        gates << std::make_shared<QPromise<void>>();
        gates.last()->start();
        runInBackground(WorkerPool::codec(), [gate = gates.last()->future()]() mutable { gate.waitForFinished(); });
    }
    seedPictures({"1.png", "2.png", "3.png", "4.png"});
    converter->chooseTile(tileIndex("WEBP"));
    converter->run();
    // Copied before the controller goes, since its started list dies with it.
    const QList<WorkerFuture<ConversionResult>> started = converter->started;
    // Three conversions are in flight, the same limit the cancel test shows.
    ASSERT_EQ(started.size(), 3);
    // Destroying the controller cancels the futures it started.
    converter.reset();
    for (const WorkerFuture<ConversionResult> &converting : started)
        EXPECT_TRUE(converting.isCanceled());
    // Releasing the gates lets the queued conversions reach the pool; waiting for it to finish
    // ensures they have ended before the checks.
    for (auto &gate : gates)
        gate->finish();
    WorkerPool::codec().waitForDone();
    for (const WorkerFuture<ConversionResult> &converting : started) {
        EXPECT_TRUE(converting.isFinished());
        EXPECT_EQ(converting.resultCount(), 0);
    }
    // No reservation is left on the shared budget once the cancelled conversions have ended.
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
    runQueuedWork();
    EXPECT_TRUE(services->saves.isEmpty());
    EXPECT_TRUE(services->notices.isEmpty());
}

// A counting handler replaces the uncaught-error handler; one worker raising ends the run, is
// reported once, and prevents any save even though the other succeeded.
TEST_F(ConverterTest, AWorkerThatRaisesEndsTheRunAndIsReported)
{
    int reported = 0;
    const UncaughtErrorHandler previous = setUncaughtErrorHandler([&](std::exception_ptr) { ++reported; });
    converter->holdConverts = true;
    seedPictures({"a.png", "b.png"});
    converter->run();
    converter->heldConverts[0].fail(std::make_exception_ptr(std::runtime_error("boom")));
    converter->heldConverts[1].finish(made(3));
    ASSERT_TRUE(waitFor([&] { return !converter->busy(); }));
    EXPECT_EQ(reported, 1);
    EXPECT_TRUE(services->saves.isEmpty());
    // The previous handler is put back so later tests report errors as usual.
    setUncaughtErrorHandler(previous);
}

// ---- Quick edits, merge and hand-offs

TEST_F(ConverterTest, EditsRenameByTheResultAndTakeItsSize)
{
    // Cropping 60 × 20 to a square gives 20 × 20 and keeps the .png name; rotating the 30 × 20
    // JPEG gives 20 × 30 and renames it photo.jpg.
    seed({{"wide.png", picture(QSize(60, 20))}, {"photo.jpeg", picture(QSize(30, 20), "jpg")}});
    converter->showEditSheet(idAt(0), true);
    EXPECT_EQ(converter->editSheetTitle(), "Crop from the center");
    converter->chooseEdit(int(ImageEdit::cropSquare));
    // Choosing an edit closes the sheet it was chosen from.
    EXPECT_FALSE(converter->editSheetOpen());
    converter->applyEdit(idAt(1), ImageEdit::rotateRight);
    ASSERT_TRUE(waitFor([&] { return converter->entries()[0].size == QSize(20, 20)
                                     && converter->entries()[1].size == QSize(20, 30); }));
    EXPECT_EQ(converter->entries()[0].name, "wide.png");
    EXPECT_EQ(QImage::fromData(converter->entries()[0].bytes).size(), QSize(20, 20));
    EXPECT_EQ(converter->entries()[1].name, "photo.jpg");
    EXPECT_FALSE(converter->busy()); // an edit is not a run

    // A sheet closed without a choice changes nothing.
    const QByteArray before = converter->entries()[1].bytes;
    // The request count is saved so the test can show that a choice after dismissing starts no
    // edit.
    const qsizetype asked = converter->edits.size();
    converter->showEditSheet(idAt(1), false);
    EXPECT_EQ(converter->editSheetTitle(), "Edit image");
    EXPECT_EQ(converter->editSheetRows().size(), 4);
    converter->dismissEditSheet();
    converter->chooseEdit(int(ImageEdit::rotateLeft)); // a late tap after closing
    runQueuedWork();
    EXPECT_EQ(converter->edits.size(), asked);
    EXPECT_EQ(converter->entries()[1].bytes, before);
}

// The edit is tied to the entry's id, not its row: after the first entry is removed, the result
// lands on the third picture, now at row 1, with the size from the result.
TEST_F(ConverterTest, AnEditLandsOnItsEntryAfterTheListChanged)
{
    converter->holdEdits = true;
    seedPictures({"1.png", "2.png", "3.png", "4.png"});
    const int third = idAt(2);
    converter->showEditSheet(third, false);
    converter->chooseEdit(int(ImageEdit::rotateLeft));
    converter->remove(idAt(0));
    converter->heldEdits[0].finish(EditResult{"edited", "png", 30, 40});
    ASSERT_TRUE(waitFor([&] { return converter->entries()[1].bytes == "edited"; }));
    EXPECT_EQ(converter->entries()[1].id, third);
    EXPECT_EQ(converter->entries()[1].size, QSize(30, 40));
    EXPECT_EQ(converter->entries()[0].name, "2.png");
    EXPECT_NE(converter->entries()[0].bytes, "edited");

    // Undecodable: named, the entry unchanged; an entry removed meanwhile: nothing.
    converter->applyEdit(idAt(0), ImageEdit::flipVertical);
    converter->heldEdits[1].finish(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return services->notices.size() == 1; }));
    EXPECT_EQ(services->notices[0], "Could not read \"2.png\": unsupported format or damaged file.");
    converter->applyEdit(idAt(2), ImageEdit::flipVertical);
    converter->remove(idAt(2));
    converter->heldEdits[2].finish(EditResult{"gone", "png", 1, 1});
    runQueuedWork();
    EXPECT_EQ(converter->count(), 2);
}

// With the middle file deselected, renaming gives "imagenes.pdf"; without it, the PDF takes the
// stem of the first selected entry, b.
TEST_F(ConverterTest, MergeNamesTheOnePdf)
{
    const struct {
        bool rename;
        const char *name;
    } cases[] = {{true, "imagenes.pdf"}, {false, "b.pdf"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        converter = std::make_unique<ProbeConverter>(services);
        services->saves.clear();
        services->savedMessages.clear();
        seed({{"b.png", picture(QSize(40, 30))}, {"z.gif", picture(QSize(8, 8))}, {"a.jpg", picture(QSize(30, 40), "jpg")}});
        converter->setSelected(idAt(1), false);
        converter->chooseTile(tileIndex("PDF"));
        converter->setRename(c.rename);
        runToEnd();
        ASSERT_EQ(services->saves.size(), 1);
        EXPECT_EQ(names(services->saves[0]), QStringList({QString::fromLatin1(c.name)}));
        EXPECT_TRUE(services->saves[0][0].bytes.startsWith("%PDF"));
        ASSERT_EQ(services->savedMessages.size(), 1);
        EXPECT_TRUE(services->savedMessages[0].startsWith("PDF saved.\n"));
        EXPECT_EQ(converter->total(), 0); // the counters are the conversion run's
    }
    // An undecodable image: no file, and that image named, wherever it is.
    services->saves.clear();
    // An appended broken entry makes the whole merge save nothing, and the notice names that
    // entry.
    converter->images()->append({{0, "broken.png", "nope", {}, true, {}}});
    runToEnd();
    EXPECT_TRUE(services->saves.isEmpty());
    EXPECT_EQ(services->notices.last(), "\"broken.png\" is not a picture this app can open. Use a JPEG, PNG, GIF, BMP, WebP or TIFF picture.");
}

// Four pages 10, 20, 30 and 40 pixels wide and 8 high; each PDF page comes out at 0.75 of its
// pixel size, so 20 × 8 becomes 15 × 6.
TEST_F(ConverterTest, MergeGivesEveryPageOfAMultiPageTiff)
{
    QList<TiffPage> pages;
    for (int i = 0; i < 4; ++i)
        pages << tiffStrips(QSize(10 * (i + 1), 8), 1, 8, TiffCompression::none, 8);
    seed({{"scan.tif", tiffFile(pages)}});
    converter->chooseTile(tileIndex("PDF"));
    runToEnd();
    ASSERT_EQ(services->saves.size(), 1);
    EXPECT_EQ(names(services->saves[0]), QStringList({"scan.pdf"}));
    const QList<tools::PageWords> written = tools::wordsOf(services->saves[0][0].bytes);
    ASSERT_EQ(written.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(written[i].size, QSizeF(7.5 * (i + 1), 6)) << i;
}

// The held merge is finished after the controller is destroyed: the Save-as still opens and saves
// a.pdf, but no done message follows.
TEST_F(ConverterTest, MergeSaveAsOpensAfterTheScreenIsGone)
{
    converter->holdMerges = true;
    seedPictures({"a.png"});
    converter->chooseTile(tileIndex("PDF"));
    converter->run();
    EXPECT_TRUE(converter->busy());
    Held<ImagesToPdfResult> held = converter->heldMerges[0];
    converter.reset();
    held.finish({QByteArray("%PDF-1.4 merged")});
    ASSERT_TRUE(waitFor([&] { return services->saves.size() == 1; }));
    EXPECT_EQ(services->saves[0][0].name, "a.pdf");
    runQueuedWork();
    EXPECT_TRUE(services->savedMessages.isEmpty()); // nothing shown once the screen is gone
}

// A merge counts its pages as they are added (a multi-page TIFF is a long
// job), and Cancel stops it: nothing is saved, and the screen says so.
TEST_F(ConverterTest, AMergeShowsItsPagesAndCancelStopsIt)
{
    // The request carries a progress callback; calling it with 3 of 40 sets the total and the
    // label, and cancel then cancels the held future.
    converter->holdMerges = true;
    seedPictures({"scan.tif"});
    converter->chooseTile(tileIndex("PDF"));
    converter->run();
    ASSERT_EQ(converter->merges.size(), 1);
    converter->merges[0].progress(3, 40); // from the merge's thread
    ASSERT_TRUE(waitFor([&] { return converter->total() == 40; }));
    EXPECT_EQ(converter->runLabel(), QStringLiteral("Converting 3 of 40\u2026"));
    converter->cancel();
    EXPECT_TRUE(converter->heldMerges[0].promise->future().isCanceled());
    // Finishing the cancelled merge afterwards saves nothing, posts the cancelled notice, and puts
    // total back to 0.
    converter->heldMerges[0].finish({});
    ASSERT_TRUE(waitFor([&] { return !converter->busy(); }));
    EXPECT_TRUE(services->saves.isEmpty());
    EXPECT_EQ(services->notices, QStringList({"Operation cancelled."}));
    EXPECT_TRUE(converter->stopped());
    EXPECT_EQ(converter->total(), 0);
}

// With nothing selected, the route is still replaced but the slot keeps its earlier file.
TEST_F(ConverterTest, ToolTilesHandOverTheFirstSelectedEntry)
{
    services->slot = NamedBytes{"earlier.pdf", "%PDF"};
    seedPictures({"1.png", "2.png", "3.png"});
    for (int row : {0, 1, 2})
        converter->setSelected(idAt(row), false);
    converter->openTool("/image-resize");
    EXPECT_EQ(services->routes, QStringList({"replace /image-resize"}));
    ASSERT_TRUE(services->slot);
    EXPECT_EQ(services->slot->name, "earlier.pdf"); // left as it was

    // With 2.png and 3.png selected, the first selected in list order, 2.png, is handed over with
    // its bytes.
    converter->setSelected(idAt(1), true);
    converter->setSelected(idAt(2), true);
    converter->openTool("/photo-editor");
    EXPECT_EQ(services->routes.last(), "replace /photo-editor");
    ASSERT_TRUE(services->slot);
    EXPECT_EQ(services->slot->name, "2.png");
    EXPECT_EQ(services->slot->bytes, converter->entries()[1].bytes);

    // Four mode tiles, the first being the converter itself and marked active.
    const QVariantList tiles = converter->modeTiles();
    ASSERT_EQ(tiles.size(), 4);
    EXPECT_TRUE(tiles[0].toMap()["active"].toBool());
    EXPECT_EQ(tiles[1].toMap()["route"].toString(), "/image-resize");
    EXPECT_EQ(tiles[2].toMap()["route"].toString(), "/image-compress");
    EXPECT_EQ(tiles[3].toMap()["route"].toString(), "/photo-editor");
}

} // namespace
