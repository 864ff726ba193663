/*
 * Tests the stamp-style PDF tools: StampPreview's caching of page renders and composites, its
 * scale limit, the painters checked by pixels on a white image, page-text placeholders, the option
 * rules for canRun, and each StampToolState saving real output. PreviewProbe gives StampPreview a
 * renderer and a compositor that return unfinished promises, so a test decides when each finishes
 * and in what order. inkBox finds where a painter drew anything, and painted runs a painter on a
 * fresh white page. The last test loads a fixture into every tool, runs it and checks the saved
 * file with qpdf and pdfimages.
 */
#include "l10n/applocalizations.h"
#include "features/pdf_tools/faketoolservices.h"
#include "features/pdf_tools/singlefile/croppdfstate.h"
#include "features/pdf_tools/singlefile/headerfooterstate.h"
#include "features/pdf_tools/singlefile/pagenumbersstate.h"
#include "features/pdf_tools/singlefile/stamppainters.h"
#include "features/pdf_tools/singlefile/stamppreview.h"
#include "features/pdf_tools/singlefile/watermarkstate.h"
#include "features/pdf_tools/domain/pagecompositor.h"
#include "support/fixtures.h"
#include "support/pdftools.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QImage>
#include <QPainter>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::test::FakeToolServices;

namespace {

// A preview whose render and composite the test finishes by hand.
struct PreviewProbe {
    // Each render or composite request appends its promise, so an index is the order in which the
    // preview asked.
    QList<std::shared_ptr<QPromise<RenderedPage>>> renders;
    QList<std::shared_ptr<QPromise<QByteArray>>> composites;
    // The first callable renders a page for a source; the second composites a rendered page with a
    // painter; both leave their promise open.
    StampPreview preview{[this](const PdfSource &) {
                             auto promise = std::make_shared<QPromise<RenderedPage>>();
                             promise->start();
                             renders << promise;
                             return testWork(promise->future());
                         },
                         [this](const RenderedPage &, const PreviewPainter &) {
                             auto promise = std::make_shared<QPromise<QByteArray>>();
                             promise->start();
                             composites << promise;
                             return testWork(promise->future());
                         }};

    // The source never changes; only the load number and the key vary between calls.
    void update(int load, const QVariant &key) { preview.update(PdfSource{"a.pdf", "x"}, load, {}, key); }
    // The default 100 × 200 page gives an aspect of 100 / 200 = 0.5.
    void finishRender(int index, int width = 100, int height = 200)
    {
        RenderedPage page;
        page.widthPx = width;
        page.heightPx = height;
        renders[index]->addResult(page);
        renders[index]->finish();
        // Runs queued work so the preview sees the render and starts its composite before the
        // helper returns.
        runQueuedWork();
    }
    void finishComposite(int index, const QByteArray &bytes)
    {
        composites[index]->addResult(bytes);
        // Queued work is not run here, so several composites can be finished before the preview
        // sees any.
        composites[index]->finish();
    }
};

QImage whitePage(QSize size = {600, 800}, QImage::Format format = QImage::Format_RGBX8888)
{
    QImage image(size, format);
    image.fill(Qt::white);
    return image;
}

// The box around every pixel that is not (nearly) white.
QRect inkBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 230 || c.green() < 230 || c.blue() < 230)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// The painter is ended before returning so all drawing is in the image.
template <typename Paint> QImage painted(Paint paint, QSize size = {600, 800})
{
    QImage image = whitePage(size);
    QPainter canvas(&image);
    paint(canvas, QSizeF(size));
    canvas.end();
    return image;
}

} // namespace

TEST(StampPreview, RendersOncePerLoadAndShowsTheLastKeysPicture)
{
    PreviewProbe probe;
    probe.update(1, 0);
    // Before any render arrives the preview reports its default aspect.
    EXPECT_EQ(probe.preview.aspect(), 0.707);
    // The render finishing starts the first composite.
    probe.finishRender(0);
    ASSERT_EQ(probe.composites.size(), 1);
    EXPECT_DOUBLE_EQ(probe.preview.aspect(), 0.5);

    // Ten new keys on the same load make ten composites, 11 in all, but still one render.
    for (int key = 1; key <= 10; ++key)
        probe.update(1, key);
    ASSERT_EQ(probe.composites.size(), 11);
    EXPECT_EQ(probe.renders.size(), 1) << "an option change never renders the page again";
    // The composites finish newest first, yet the shown image is that of the last key asked for.
    for (int i = 10; i >= 0; --i) // results come back in reverse order
        probe.finishComposite(i, "key " + QByteArray::number(i));
    runQueuedWork();
    EXPECT_EQ(probe.preview.image(), "key 10");

    probe.update(1, 10); // an equal key does nothing
    EXPECT_EQ(probe.composites.size(), 11);
    // Two equal lists in a row make one composite, taking the count from 11 to 12.
    probe.update(1, QVariantList{1, 0.5});
    probe.update(1, QVariantList{1, 0.5});
    EXPECT_EQ(probe.composites.size(), 12) << "records are compared by value";
}

TEST(StampPreview, ANewLoadRendersAgainAndDropsWhatTheOldOneSends)
{
    PreviewProbe probe;
    probe.update(1, "k");
    probe.finishRender(0);
    probe.finishComposite(0, "first");
    runQueuedWork();
    // Key k2 starts composite 1, still open when loads 2 and 3 arrive.
    probe.update(1, "k2"); // still painting when the next document comes

    // Loads 2 and 3 each ask for a new render, making renders 0, 1 and 2.
    probe.update(2, "k2");
    probe.update(3, "k2");
    ASSERT_EQ(probe.renders.size(), 3) << "a new load renders page 1 once more, even with the same key";
    // Composite 1 belongs to load 1, so its result does not replace the shown picture.
    probe.finishComposite(1, "old page");
    // Render 1 is for load 2, which load 3 already replaced: no composite starts, and the aspect
    // stays at the default a new load brought back.
    probe.finishRender(1, 300, 100); // the render of load 2 comes back after load 3 began
    EXPECT_EQ(probe.composites.size(), 2) << "a render for an older load is dropped";
    EXPECT_EQ(probe.preview.image(), "first") << "the old picture stays until the next one";
    EXPECT_DOUBLE_EQ(probe.preview.aspect(), 0.707);

    // A 200 × 100 page gives aspect 2.0 and starts the composite for load 3.
    probe.finishRender(2, 200, 100);
    ASSERT_EQ(probe.composites.size(), 3);
    EXPECT_DOUBLE_EQ(probe.preview.aspect(), 2.0);
    probe.finishComposite(2, "new page");
    runQueuedWork();
    EXPECT_EQ(probe.preview.image(), "new page");
}

TEST(StampPreview, KeepsThePreviewWithin2000Pixels)
{
    // A 595 × 842 page scales by 1.1 since 842 × 1.1 ≈ 926 stays within 2000; at 14400 wide the
    // scale shrinks the longer side to exactly 2000.
    EXPECT_DOUBLE_EQ(StampPreview::previewScale({595, 842}), 1.1);
    EXPECT_DOUBLE_EQ(StampPreview::previewScale({14400, 7200}), 2000.0 / 14400);
}

TEST(StampPainters, PageNumberStaysInTheBottomCentreBand)
{
    const StampPainter paint = pageNumberPainter(NumberPosition::bottomCenter, NumberStyle::nOfTotal, 0.03, 1, "Page");
    // Page 3 of 12 is painted on a 600 × 800 white page.
    const QRect ink = inkBox(painted([&](QPainter &c, QSizeF s) { paint(c, s, 3, 12); }));
    ASSERT_FALSE(ink.isEmpty());
    // The ink must lie below 680 px, end above 800 − 32 + 2 = 770 px, and centre within 4 px of x
    // = 300.
    EXPECT_GT(ink.top(), 0.85 * 800);
    EXPECT_LT(ink.bottom(), 800 - 0.04 * 800 + 2);
    EXPECT_NEAR(ink.center().x(), 300, 4);
}

TEST(StampPainters, RepeatedWatermarkReachesEveryQuadrant)
{
    const QImage image = painted([](QPainter &c, QSizeF s) { paintWatermark(c, s, true, "DRAFT", true, 0.6, 0.05); });
    for (const QRect quadrant : {QRect(0, 0, 300, 400), QRect(300, 0, 300, 400), QRect(0, 400, 300, 400),
                                 QRect(300, 400, 300, 400)})
        EXPECT_FALSE(inkBox(image.copy(quadrant)).isEmpty()) << quadrant.x() << "," << quadrant.y();
    const QImage single = painted([](QPainter &c, QSizeF s) { paintWatermark(c, s, true, "DRAFT", false, 0.6, 0.05); });
    // With repetition off, the top-left 150 × 150 corner stays blank.
    EXPECT_TRUE(inkBox(single.copy(0, 0, 150, 150)).isEmpty()) << "one copy stays in the middle";
}

TEST(StampPainters, CropPreviewShadesTheMarginsAndOutlinesTheRest)
{
    const QImage image = painted([](QPainter &c, QSizeF s) { paintCropPreview(c, s, 0.1, 0.2, 0.3, 0.25); }, {200, 100});
    // 255 × (1 − 0xAA / 255) = 255 − 170 = 85 on each channel.
    const QColor shaded(85, 85, 85); // white under #AA000000
    const struct {
        QPoint at;
        QColor colour;
    } probes[] = {
        {{100, 5}, shaded},   // top band
        {{100, 90}, shaded},  // bottom band
        {{5, 50}, shaded},    // left band
        {{190, 50}, shaded},  // right band
        {{90, 50}, Qt::white}, // kept
        {{20, 50}, QColor(0xE5, 0x20, 0x2A)}, // outline on the left edge
    };
    // Each channel may differ by 3 to allow for antialiasing and blending.
    for (const auto &p : probes) {
        const QColor c = image.pixelColor(p.at);
        EXPECT_NEAR(c.red(), p.colour.red(), 3) << p.at.x() << "," << p.at.y();
        EXPECT_NEAR(c.green(), p.colour.green(), 3) << p.at.x() << "," << p.at.y();
        EXPECT_NEAR(c.blue(), p.colour.blue(), 3) << p.at.x() << "," << p.at.y();
    }
}

TEST(StampPainters, HeaderIsCentredAndALongOneWrapsFromTheMargin)
{
    // A short header is centred: its left gap and right gap agree within 4 px, and it sits from 24
    // px down to below 24 + 32 = 56 px.
    const QRect shortInk = inkBox(painted([](QPainter &c, QSizeF s) { paintHeaderFooter(c, s, "Quarterly report", "", 0.02, 1, 1); }));
    ASSERT_FALSE(shortInk.isEmpty());
    EXPECT_NEAR(shortInk.left(), 600 - 1 - shortInk.right(), 4) << "centred";
    EXPECT_GE(shortInk.top(), 0.03 * 800);
    EXPECT_LT(shortInk.bottom(), 0.03 * 800 + 2 * 0.02 * 800);

    const QString longText = QString("Quarterly report of the northern region ").repeated(4)
                             + QString("x").repeated(200); // also a word longer than a line
    const QRect longInk = inkBox(painted([&](QPainter &c, QSizeF s) { paintHeaderFooter(c, s, longText, "", 0.02, 1, 1); }));
    // The long text wraps between 6 % and 94 % of the width, 36 to 564 px, and grows to more than
    // 3 × 16 = 48 px high.
    EXPECT_NEAR(longInk.left(), 0.06 * 600, 4);
    EXPECT_LE(longInk.right(), 0.94 * 600 + 1);
    EXPECT_GE(longInk.top(), 0.03 * 800);
    EXPECT_GT(longInk.height(), 3 * 0.02 * 800) << "several lines, growing down";
}

TEST(StampPainters, FooterStaysOnThePage)
{
    // One line keeps its place at 94.5 % of the height.
    const QRect one = inkBox(painted([](QPainter &c, QSizeF s) { paintHeaderFooter(c, s, "", "Page [n]", 0.016, 1, 1); }));
    // One footer line starts at 756 px, less than one text height of 12.8 px lower.
    EXPECT_GE(one.top(), 0.945 * 800);
    EXPECT_LT(one.top(), 0.945 * 800 + 0.016 * 800);
    // Wrapped at the largest size it would run off the bottom; it moves up instead.
    const QString longText = QString("A footer that is much too long to fit on one line ").repeated(3);
    const QRect wrapped = inkBox(painted([&](QPainter &c, QSizeF s) { paintHeaderFooter(c, s, "", longText, 0.028, 1, 1); }));
    // Its bottom stays above 788 px and its top rises above 756 px, while the ink spans more than
    // two lines of 22.4 px.
    EXPECT_LE(wrapped.bottom(), 0.985 * 800);
    EXPECT_LT(wrapped.top(), 0.945 * 800);
    EXPECT_GT(wrapped.height(), 2 * 0.028 * 800) << "every line drawn";
}

TEST(StampPainters, GrayscaleKeepsLuminosity)
{
    const struct {
        QRgb in;
        int grey;
    } cases[] = {{qRgb(255, 0, 0), 76}, {qRgb(0, 255, 0), 150}, {qRgb(0, 0, 255), 28},
                 {qRgb(255, 255, 255), 255}, {qRgb(0, 0, 0), 0}};
    // The same checks run on an opaque 32-bit, a premultiplied alpha and a packed 24-bit format.
    for (const QImage::Format format : {QImage::Format_RGBX8888, QImage::Format_ARGB32_Premultiplied,
                                        QImage::Format_RGB888}) {
        QImage image(int(std::size(cases)), 1, format);
        for (int i = 0; i < int(std::size(cases)); ++i)
            image.setPixel(i, 0, cases[i].in);
        QPainter canvas(&image);
        paintGrayscale(canvas, image.size());
        canvas.end();
        for (int i = 0; i < int(std::size(cases)); ++i) {
            const QColor c = image.pixelColor(i, 0);
            // Each result must be an exact grey, with its level within 1 of the expected value.
            EXPECT_EQ(c.red(), c.green()) << format << " case " << i;
            EXPECT_EQ(c.green(), c.blue()) << format << " case " << i;
            EXPECT_NEAR(c.red(), cases[i].grey, 1) << format << " case " << i;
        }
    }

    // Through the compositor the preview and the runs use.
    QImage red(40, 40, QImage::Format_ARGB32);
    red.fill(Qt::red);
    RenderedPage page;
    // The raw ARGB32 bytes of the red image become the rendered page's pixels.
    page.pixels = QByteArray(reinterpret_cast<const char *>(red.constBits()), red.sizeInBytes());
    page.widthPx = page.heightPx = 40;
    const QImage out = decodeUiImage(
        compositeWithPainter(page, [](QPainter &c, QSizeF s) { paintGrayscale(c, s); }, 95));
    const QColor c = out.pixelColor(20, 20);
    // A tolerance of 4 allows for the round trip through the composited image.
    EXPECT_NEAR(c.red(), 76, 4);
    EXPECT_NEAR(c.green(), 76, 4);
    EXPECT_NEAR(c.blue(), 76, 4);
}

TEST(StampTexts, PlaceholdersAndPageNumbers)
{
    // Every occurrence of a placeholder is replaced, not just the first.
    EXPECT_EQ(fillPagePlaceholders("[n] and [n] of [total]", 3, 12), "3 and 3 of 12");
    EXPECT_EQ(fillPagePlaceholders("  Plain text ", 3, 12), "  Plain text ") << "unchanged, not trimmed";
    // The default footer of HeaderFooterState fills to the Spanish text shown.
    EXPECT_EQ(fillPagePlaceholders(HeaderFooterState(std::make_unique<FakeToolServices>()).footer(), 3, 12),
              QString::fromUtf8("Documento · 3 / 12"));

    // Numbering starts at 5, so page 1 shows 5 and the total of 10 pages shows as 5 + 10 − 1 = 14.
    EXPECT_EQ(pageNumberText(NumberStyle::nOfTotal, 5, 1, 10, "Page"), "5 / 14");
    EXPECT_EQ(pageNumberText(NumberStyle::nOfTotal, 5, 10, 10, "Page"), "14 / 14");
    EXPECT_EQ(pageNumberText(NumberStyle::plain, 1, 7, 10, "Page"), "7");
    EXPECT_EQ(pageNumberText(NumberStyle::pageN, 1, 3, 10, lookupAppLocalizations("es")->pageNumbersPageWord()),
              QString::fromUtf8("Página 3"));
}

TEST(StampTools, RunOnlyWithOptionsThatLeaveSomethingToDo)
{
    WatermarkState watermark(std::make_unique<FakeToolServices>());
    // Empty and whitespace-only texts cannot run; any visible character can.
    for (const auto &[text, allowed] : {std::pair{"", false}, {"   ", false}, {"A", true}}) {
        watermark.setText(text);
        EXPECT_EQ(watermark.canRun(), allowed) << "'" << text << "'";
    }

    HeaderFooterState lines(std::make_unique<FakeToolServices>());
    // Header and footer that are only spaces leave nothing to draw.
    lines.setHeader(" ");
    lines.setFooter("  ");
    EXPECT_FALSE(lines.canRun());
    lines.setHeader("Title");
    EXPECT_TRUE(lines.canRun());

    CropPdfState crop(std::make_unique<FakeToolServices>());
    crop.setLeft(0.45);
    crop.setRight(0.45);
    EXPECT_FALSE(crop.canRun()) << "0.45 + 0.45 keeps only 10 %";
    crop.setRight(0.44);
    EXPECT_TRUE(crop.canRun());
    // The same limit applies to top and bottom.
    crop.setTop(0.45);
    crop.setBottom(0.45);
    EXPECT_FALSE(crop.canRun());

    PageNumbersState numbers(std::make_unique<FakeToolServices>());
    // Values below 1 are raised to 1.
    numbers.setStartNumber(0);
    EXPECT_EQ(numbers.startNumber(), 1) << "never below 1";
    numbers.setStartNumber(1000);
    EXPECT_EQ(numbers.startNumber(), 1000) << "no upper limit";
}

TEST(StampTools, EachToolSavesImagePagesUnderItsSuffix)
{
    L10n::instance().setLanguage("en");
    const QByteArray input = fixtures::simple(2);
    // Listed in the order the switch below builds the tools.
    const QStringList suffixes{"_numerado", "_marca", "_recortado", "_encabezado", "_grises"};
    for (int i = 0; i < suffixes.size(); ++i) {
        auto owned = std::make_unique<FakeToolServices>();
        FakeToolServices *services = owned.get();
        QTemporaryDir dir;
        std::unique_ptr<StampToolState> tool;
        switch (i) {
        case 0: tool = std::make_unique<PageNumbersState>(std::move(owned)); break;
        case 1: tool = std::make_unique<WatermarkState>(std::move(owned)); break;
        case 2: tool = std::make_unique<CropPdfState>(std::move(owned)); break;
        case 3: tool = std::make_unique<HeaderFooterState>(std::move(owned)); break;
        default: tool = std::make_unique<GrayscalePdfState>(std::move(owned)); break;
        }
        services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("out.pdf"));
        tool->load("in.pdf", input);
        ASSERT_TRUE(waitFor([&] { return tool->loaded(); }));
        // The run is started only once the preview shows page 1.
        ASSERT_TRUE(waitFor([&] { return !tool->preview()->image().isEmpty(); }))
            << "the preview shows page 1";
        tool->run();
        ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
        // On failure the notices are printed to show why nothing was saved.
        ASSERT_EQ(services->saves.size(), 1) << suffixes[i].toStdString() << services->notices.join("; ").toStdString();
        // The first save request's first file must carry the tool's suffix.
        EXPECT_EQ(services->saves[0][0].name, "in" + suffixes[i] + ".pdf");
        const QByteArray output = services->saves[0][0].bytes;
        EXPECT_EQ(pdftools::qpdfProblems(output), "");
        const QString path = tools::writeFile(dir, "check.pdf", output);
        const tools::Run images = tools::run("pdfimages", {"-list", path});
        // Two header lines, then one line for each image: one picture a page.
        EXPECT_EQ(QString(images.out).trimmed().split('\n').size(), 2 + 2) << images.out.toStdString();
    }
}
