#include "l10n/applocalizations.h"
#include "pictures/imagememorybudget.h"
#include "core/uncaughterror.h"
#include "features/ocr/ocrcontroller.h"
#include "features/pdf_tools/faketoolservices.h"
#include "host/ocrbackend.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "features/pdf_tools/domain/searchablepdf.h"
#include "support/fixtures.h"
#include "support/hostilefixtures.h"
#include "support/imagefixtures.h"
#include "support/pdftools.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::test::FakeToolServices;

namespace {

// The recognition channel with a test at the other end: every request waits
// until the test answers it.
struct GatedRecognition {
    struct Request {
        QVariantMap arguments;
        OcrResponder responder;
    };
    OcrChannel channel;
    std::vector<Request> requests;

    int count() const { return int(requests.size()); }

    GatedRecognition()
    {
        channel.setHandler([this](const QString &, const QVariant &arguments, OcrResponder responder) {
            requests.push_back(Request{arguments.toMap(), responder});
        });
    }
    // The page a request is for, in a PDF made by numberedPages(): page p is
    // (190 + 10 p) points wide, so its picture is 28 (19 + p) pixels wide.
    int pageOf(int request) const
    {
        const QImage picture = QImage::fromData(requests.at(size_t(request)).arguments.value("bytes").toByteArray());
        return picture.width() / 28 - 19;
    }
    int requestOf(int page) const
    {
        for (int i = 0; i < count(); ++i)
            if (pageOf(i) == page)
                return i;
        return -1;
    }
    // Answers page `page` of a numberedPages() PDF.
    void answerPage(int page, const QString &text)
    {
        const int request = requestOf(page);
        ASSERT_GE(request, 0) << "page " << page << " was not sent";
        answer(request, text);
    }

    // The text of request `index`, as a page with one line.
    void answer(int index, const QString &text)
    {
        QVariantMap page{{"text", text}};
        if (!text.isEmpty())
            page.insert("lines", QVariantList{QVariantMap{{"t", text}, {"x", 0.1}, {"y", 0.1}, {"w", 0.6}, {"h", 0.05}}});
        requests[index].responder.success(page);
    }
};

class OcrControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L10n::instance().setLanguage("en");
        services = std::make_shared<FakeToolServices>();
        make(1);
    }

    void make(int workers)
    {
        tool = std::make_unique<OcrController>(services, OcrService(ocr.channel), workers);
    }

    void loadAndWait(const QString &name, const QByteArray &bytes)
    {
        tool->load(name, bytes);
        ASSERT_TRUE(waitFor([&] { return tool->loaded() && tool->fileName() == name; })) << name.toStdString();
    }

    QUrl file(const QString &name, const QByteArray &bytes)
    {
        return QUrl::fromLocalFile(tools::writeFile(dir, name, bytes));
    }

    bool waitForRequests(int count)
    {
        return waitFor([&] { return ocr.count() >= count; });
    }

    // Runs and answers each page in order with `texts`.
    void runAnswering(const QStringList &texts)
    {
        const int first = ocr.count();
        tool->run();
        for (int i = 0; i < texts.size(); ++i) {
            ASSERT_TRUE(waitForRequests(first + i + 1));
            ocr.answer(first + i, texts[i]);
        }
        ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
    }

    QTemporaryDir dir;
    GatedRecognition ocr;
    std::shared_ptr<FakeToolServices> services;
    std::unique_ptr<OcrController> tool;
};

// Pages told apart by their width: page p is (190 + 10 p) x 300 points.
QByteArray numberedPages(int count)
{
    std::vector<fixtures::PageSpec> pages;
    for (int p = 1; p <= count; ++p)
        pages.push_back({190.0 + 10 * p, 300});
    return fixtures::pages(pages);
}

QSize decodedSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    return QImageReader(&buffer).size();
}

} // namespace

// Cancel while page 3 of 10 is recognised: no page starts after it, the pages
// in flight finish, and only then is the cancel shown, with nothing kept.
TEST_F(OcrControllerTest, CancelStartsNoPageAndDropsEverythingOnceThePagesInFlightAreDone)
{
    for (const int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        ocr.requests.clear();
        services->notices.clear();
        make(workers);
        loadAndWait("ten.pdf", numberedPages(10));
        tool->run();
        ASSERT_TRUE(waitForRequests(workers));
        ocr.answerPage(1, "one");
        ASSERT_TRUE(waitForRequests(workers + 1));
        ocr.answerPage(2, "two");
        ASSERT_TRUE(waitForRequests(workers + 2)) << "page 3 (and with W = 3, pages 4 and 5) in flight";
        runQueuedWork();
        ASSERT_EQ(ocr.count(), workers + 2);
        EXPECT_EQ(tool->progress(), 2);

        tool->cancel();
        for (int page = 3; page < workers + 3; ++page) {
            EXPECT_TRUE(tool->busy()) << "still waiting for a page in flight";
            EXPECT_TRUE(services->notices.isEmpty());
            EXPECT_FALSE(tool->stopped());
            ocr.answerPage(page, "late");
            runQueuedWork();
        }
        ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
        EXPECT_EQ(ocr.count(), workers + 2) << "no page started after the cancel";
        EXPECT_EQ(services->notices, QStringList{"Operation cancelled."});
        EXPECT_TRUE(tool->stopped());
        EXPECT_FALSE(tool->hasResults());
        EXPECT_FALSE(tool->hasText()) << "no output buttons";
        EXPECT_TRUE(tool->preview().isEmpty());
    }
}

// Pages answered out of order: progress counts the pages done in order, the
// preview follows the first page not yet done, the results keep page order.
TEST_F(OcrControllerTest, ResultsStayInPageOrderWhenPagesFinishOutOfOrder)
{
    make(3);
    loadAndWait("three.pdf", numberedPages(3));
    tool->run();
    ASSERT_TRUE(waitForRequests(3));
    EXPECT_EQ(decodedSize(tool->preview()).width(), 28 * 20) << "page 1";
    EXPECT_EQ(tool->previewTitle(), QStringLiteral("Page 1"));
    EXPECT_EQ(tool->busyDetail(), QStringLiteral("Recognizing 0 of 3…"));
    ocr.answerPage(3, "third");
    runQueuedWork();
    EXPECT_EQ(tool->progress(), 0);
    ocr.answerPage(1, "first");
    ASSERT_TRUE(waitFor([&] { return tool->progress() == 1; }));
    EXPECT_DOUBLE_EQ(tool->progressFraction(), 1.0 / 3);
    EXPECT_EQ(decodedSize(tool->preview()).width(), 28 * 21) << "the first page not done: page 2";
    EXPECT_EQ(tool->previewTitle(), QStringLiteral("Page 2"));
    ocr.answerPage(2, "second");
    ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
    ASSERT_EQ(tool->results().size(), 3);
    EXPECT_EQ(tool->fullText(), QStringLiteral("first\n\nsecond\n\nthird"));
    for (int p = 1; p <= 3; ++p) {
        const OcrPageResult &result = tool->results()[p - 1];
        EXPECT_DOUBLE_EQ(result.width, 190 + 10 * p);
        EXPECT_DOUBLE_EQ(result.height, 300);
        EXPECT_EQ(decodedSize(result.image), QSize(28 * (19 + p), 840)) << "2.8 px/pt";
    }
    EXPECT_TRUE(services->notices.isEmpty());
}

// The progress line as the screen's binding sees it: read at each change
// notice. A picture's run tells nothing more until its page is done, so the
// notice that turns busy on must already count its page, also after a run
// of another length.
TEST_F(OcrControllerTest, TheProgressLineCountsAPicturesPageFromTheStart)
{
    QString shown;
    QObject::connect(tool.get(), &DedicatedToolController::changed, tool.get(),
                     [&] { shown = tool->busyDetail(); });
    const QByteArray photo = fixtures::jpeg({60, 40}, Qt::white, Qt::white);
    const struct {
        const char *name;
        QByteArray bytes;
        int pages;
        const char *line;
        const char *detail; // the file card's line starts so
    } runs[] = {
        {"photo.jpg", photo, 1, "Recognizing 0 of 1…", "Picture · "},
        {"three.pdf", numberedPages(3), 3, "Recognizing 0 of 3…", "3 pages · "},
        {"again.jpg", photo, 1, "Recognizing 0 of 1…", "Picture · "},
        {"one.pdf", numberedPages(1), 1, "Recognizing 0 of 1…", "1 page · "},
    };
    for (const auto &r : runs) {
        SCOPED_TRACE(r.name);
        tool->dropFiles({file(r.name, r.bytes)});
        ASSERT_TRUE(waitFor([&] { return tool->loaded() && tool->fileName() == r.name; }));
        EXPECT_TRUE(tool->fileDetail().startsWith(QString::fromUtf8(r.detail))) << tool->fileDetail().toStdString();
        EXPECT_EQ(tool->pictureLoaded(), QString(r.detail).startsWith("Picture"));
        const int first = ocr.count();
        tool->run();
        ASSERT_TRUE(waitForRequests(first + 1));
        EXPECT_EQ(shown, QString::fromUtf8(r.line));
        for (int page = 0; page < r.pages; ++page) {
            ASSERT_TRUE(waitForRequests(first + page + 1));
            ocr.answer(first + page, "text");
        }
        ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
        EXPECT_EQ(shown, QString()) << "no line once the run is over";
    }
}

// A blank page among two: the text is the other page's, both pages go into
// the searchable PDF; the text file is UTF-8 without a byte-order mark, and
// WinAnsi's curly quotes survive into the PDF's text.
TEST_F(OcrControllerTest, OutputsKeepBlankPagesAndWriteUtf8WithoutBom)
{
    loadAndWait("scan.final.pdf", fixtures::simple(2));
    const QString text = QStringLiteral("Niño “dijo” don’t");
    runAnswering({text, "  \n"});
    EXPECT_EQ(tool->fullText(), text);
    EXPECT_TRUE(tool->hasText());
    EXPECT_TRUE(services->notices.isEmpty());

    tool->copyText();
    EXPECT_EQ(services->copied, QStringList{text});
    EXPECT_EQ(services->notices.value(0), QStringLiteral("Text copied."));

    const QString txt = dir.filePath("out.txt");
    services->dialogs.saveAnswer = QUrl::fromLocalFile(txt);
    tool->saveText();
    ASSERT_TRUE(waitFor([&] { return services->savedMessages.size() == 1 && !tool->saving(); }));
    EXPECT_EQ(services->saves.value(0).value(0).name, QStringLiteral("scan.final.txt"));
    QFile written(txt);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), text.toUtf8()) << "no BOM";

    const QString pdf = dir.filePath("out.pdf");
    services->dialogs.saveAnswer = QUrl::fromLocalFile(pdf);
    tool->saveSearchable();
    EXPECT_TRUE(tool->saving());
    EXPECT_FALSE(tool->ready()) << "no run while an output is built";
    ASSERT_TRUE(waitFor([&] { return services->savedMessages.size() == 2 && !tool->saving(); }));
    EXPECT_EQ(services->saves.value(1).value(0).name, QStringLiteral("scan.final_buscable.pdf"));
    EXPECT_TRUE(services->savedMessages.value(1).contains("File saved.")) << services->savedMessages.value(1).toStdString();
    QFile searchable(pdf);
    ASSERT_TRUE(searchable.open(QIODevice::ReadOnly));
    const QByteArray bytes = searchable.readAll();
    EXPECT_EQ(pdftools::qpdfProblems(bytes), QString());
    EXPECT_EQ(tools::run("qpdf", {"--show-npages", pdf}).out.trimmed(), QByteArray("2"));
    EXPECT_TRUE(pdftools::textOf(bytes).contains(QStringLiteral("Niño “dijo” don’t"))) << pdftools::textOf(bytes).toStdString();
}

// A photo whose EXIF orientation turns it a quarter: the picture sent is
// upright and the page is its size x 0.75.
TEST_F(OcrControllerTest, APhotoIsSentUprightAndMeasuredInPoints)
{
    const QByteArray photo =
        zuvo::test::withExifOrientation(fixtures::jpeg({400, 200}, Qt::red, Qt::blue), 6); // 90° clockwise
    tool->dropFiles({file("notes.txt", "text"), file("photo.JPG", photo)});
    ASSERT_TRUE(waitFor([&] { return tool->loaded(); }));
    EXPECT_EQ(tool->fileName(), QStringLiteral("photo.JPG"));
    EXPECT_FALSE(tool->isPdf());
    EXPECT_EQ(tool->pageCount(), 1);
    runAnswering({"photo text"});
    EXPECT_TRUE(tool->preview().isEmpty()) << "no preview card for a picture";
    const QByteArray sent = ocr.requests.at(0).arguments.value("bytes").toByteArray();
    const QImage upright = QImage::fromData(sent, "JPEG");
    ASSERT_EQ(upright.size(), QSize(200, 400));
    EXPECT_TRUE(zuvo::test::nearColour(upright.pixel(100, 50), Qt::red, 40)) << "the left half is on top";
    EXPECT_TRUE(zuvo::test::nearColour(upright.pixel(100, 350), Qt::blue, 40));
    ASSERT_EQ(tool->results().size(), 1);
    EXPECT_EQ(tool->results()[0].image, sent);
    EXPECT_DOUBLE_EQ(tool->results()[0].width, 150);
    EXPECT_DOUBLE_EQ(tool->results()[0].height, 300);
}

// What loads, what is refused with which notice, and that a refusal keeps
// the file chosen before.
TEST_F(OcrControllerTest, LoadsPdfsByTheirExtensionInAnyCaseAndRefusesWhatCannotBeRead)
{
    services->slot = NamedBytes{"report.PDF", fixtures::simple(2)};
    tool->start(); // no view: after the next frame of no window, at once
    ASSERT_TRUE(waitFor([&] { return tool->loaded(); }));
    EXPECT_TRUE(tool->isPdf());
    EXPECT_EQ(tool->pageCount(), 2);
    EXPECT_EQ(tool->fileDetail().left(8), QStringLiteral("2 pages "));

    // The picture memory lowered for this test, as ZUVO_IMAGE_MEMORY_LIMIT_MB=64 would.
    ImageMemoryBudget &budget = ImageMemoryBudget::process();
    const qint64 capacity = budget.capacity();
    budget.setCapacity(64LL << 20);
    const auto restore = qScopeGuard([&] { budget.setCapacity(capacity); });
    const QByteArray jpeg = fixtures::jpeg({60, 40}, Qt::white, Qt::black);
    struct {
        const char *name;
        QByteArray bytes;
        const char *notice;
    } refused[] = {
        {"broken.png", "not a picture at all",
         "\"broken.png\" is not a picture this app can open. Use a JPEG, PNG, GIF, BMP, WebP or TIFF picture."},
        {"x.png", "#define x_width 1\n#define x_height 1\nstatic char x_bits[] = {0x00};\n",
         "\"x.png\" is not a picture this app can open. Use a JPEG, PNG, GIF, BMP, WebP or TIFF picture."},
        {"cut.jpg", jpeg.left(jpeg.size() / 2), "\"cut.jpg\" is damaged: its picture could not be read."},
        {"scan.png", zuvo::test::pngHeaderClaiming(12000, 9000),
         "\"scan.png\" is too large to open on this computer (12000 × 9000 pixels)."},
        {"empty.pdf", fixtures::pages({}), "Could not read \"empty.pdf\": the file is damaged or unsupported."},
        {"locked.pdf", fixtures::encrypted(fixtures::simple(1), "secret", "owner"),
         "\"locked.pdf\" is password protected. Remove the password before using it."},
    };
    for (const auto &c : refused) {
        services->notices.clear();
        tool->dropFiles({file(c.name, c.bytes)});
        ASSERT_TRUE(waitFor([&] { return !services->notices.isEmpty(); })) << c.name;
        EXPECT_EQ(services->notices, QStringList{c.notice});
        EXPECT_EQ(tool->fileName(), QStringLiteral("report.PDF")) << "the earlier file stays";
    }
    services->notices.clear();
    tool->dropFiles({file("readme.txt", "x")});
    runQueuedWork();
    EXPECT_EQ(tool->fileName(), QStringLiteral("report.PDF")) << "nothing fits: nothing happens";
    EXPECT_TRUE(services->notices.isEmpty());
}

// A drop while a run goes on loads the new file at once; the run finishes on
// its own file and its pages never show beside the new one.
TEST_F(OcrControllerTest, ADropWhileBusyReplacesTheFileAndTheOldRunsPagesAreDropped)
{
    loadAndWait("old.pdf", fixtures::simple(2));
    tool->run();
    ASSERT_TRUE(waitForRequests(1));
    tool->dropFiles({file("new.png", fixtures::jpeg({60, 40}, Qt::white, Qt::white))});
    ASSERT_TRUE(waitFor([&] { return tool->fileName() == "new.png"; }));
    EXPECT_TRUE(tool->busy());
    EXPECT_EQ(tool->busyDetail(), QStringLiteral("Recognizing 0 of 2…")) << "the run's own page count";
    ocr.answer(0, "old one");
    ASSERT_TRUE(waitForRequests(2)) << "the run goes on with its own file";
    ocr.answer(1, "old two");
    ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
    EXPECT_FALSE(tool->hasResults());
    EXPECT_TRUE(services->notices.isEmpty());

    runAnswering({"new text"});
    EXPECT_EQ(ocr.count(), 3);
    EXPECT_EQ(tool->fullText(), QStringLiteral("new text"));
}

// The tags each language sends, preferred first; Automatic sends no key.
TEST_F(OcrControllerTest, EachLanguageSendsItsTags)
{
    loadAndWait("one.pdf", fixtures::simple(1));
    struct {
        OcrController::Language language;
        std::optional<QVariantList> tags;
    } cases[] = {
        {OcrController::Language::Auto, std::nullopt},
        {OcrController::Language::Es, QVariantList{"es-ES", "en-US"}},
        {OcrController::Language::En, QVariantList{"en-US", "es-ES"}},
    };
    for (const auto &c : cases) {
        tool->setLanguage(c.language);
        runAnswering({"x"});
        const QVariantMap sent = ocr.requests.back().arguments;
        EXPECT_EQ(sent.contains("languages"), c.tags.has_value());
        if (c.tags) {
            EXPECT_EQ(sent.value("languages").toList(), *c.tags);
        }
    }
}

// The run's failures: one notice each, no results; the earliest failed page
// speaks, and a page failing stops new pages.
TEST_F(OcrControllerTest, RunFailuresShowTheirNoticeAndNoResults)
{
    struct {
        const char *why;
        std::optional<OcrReply> reply; // none: no handler
        const char *notice;
    } cases[] = {
        {"no handler", std::nullopt,
         "Text recognition is not available on this system."},
        {"no language", OcrReply::error("no_engine", "No OCR language is installed."),
         "No language is installed for text recognition. Install a Tesseract language package (for example "
         "tesseract-ocr-spa) and try again."},
        {"engine failure", OcrReply::error("ocr", "engine stopped"), "Could not recognize the text: engine stopped"},
    };
    loadAndWait("two.pdf", fixtures::simple(2));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        services->notices.clear();
        OcrChannel channel;
        int calls = 0;
        if (c.reply)
            channel.setHandler([&](const QString &, const QVariant &, OcrResponder responder) {
                ++calls;
                responder.answer(*c.reply);
            });
        OcrController failing(services, OcrService(channel), 1);
        failing.load("two.pdf", fixtures::simple(2));
        ASSERT_TRUE(waitFor([&] { return failing.loaded(); }));
        failing.run();
        ASSERT_TRUE(waitFor([&] { return !failing.busy(); }));
        EXPECT_EQ(services->notices, QStringList{c.notice});
        EXPECT_FALSE(failing.hasResults());
        EXPECT_LE(calls, 1) << "the first failure starts no more pages";
    }

    // A page that cannot be rendered: the document's notice.
    services->notices.clear();
    loadAndWait("fine.pdf", fixtures::finePattern());
    tool->run();
    ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
    EXPECT_EQ(services->notices, QStringList{"Could not read \"fine.pdf\": the file is damaged or unsupported."});

    // Pages 1 to 3 in flight; page 3 fails first, then page 2: page 2 speaks,
    // page 1's text never shows.
    services->notices.clear();
    make(3);
    ocr.requests.clear();
    loadAndWait("five.pdf", numberedPages(5));
    tool->run();
    ASSERT_TRUE(waitForRequests(3));
    ocr.requests[size_t(ocr.requestOf(3))].responder.error("ocr", "third");
    ocr.requests[size_t(ocr.requestOf(2))].responder.error("ocr", "second");
    runQueuedWork();
    EXPECT_TRUE(tool->busy()) << "page 1 is still in flight";
    ocr.answerPage(1, "first");
    ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
    EXPECT_EQ(ocr.count(), 3);
    EXPECT_EQ(services->notices, QStringList{"Could not recognize the text: second"});
    EXPECT_FALSE(tool->hasResults());
}

// A run whose every page is blank ends with the no-text notice and results
// that show it; the output buttons stay absent.
TEST_F(OcrControllerTest, BlankPagesGiveTheNoTextNotice)
{
    loadAndWait("blank.pdf", fixtures::simple(2));
    runAnswering({"", " \n "});
    EXPECT_EQ(services->notices, QStringList{"No text was found. Try another resolution or language."});
    EXPECT_TRUE(tool->hasResults());
    EXPECT_FALSE(tool->hasText());
    EXPECT_EQ(tool->fullText(), QString());
}

// Leaving mid-run: nothing shows and nothing is applied afterwards.
TEST_F(OcrControllerTest, LeavingMidRunShowsNothing)
{
    loadAndWait("two.pdf", fixtures::simple(2));
    tool->run();
    ASSERT_TRUE(waitForRequests(1));
    tool.reset();
    ocr.answer(0, "late");
    runQueuedWork();
    EXPECT_EQ(ocr.count(), 1) << "no page starts once the screen is gone";
    EXPECT_TRUE(services->notices.isEmpty());
}

// End to end with the Tesseract backend: a scanned page (a picture only) in
// Español comes out as a searchable PDF whose text has the ñ and the curly
// quotes.
TEST_F(OcrControllerTest, AScanInSpanishBecomesASearchablePdf)
{
    const QStringList installed = installedOcrLanguages(defaultTessdataDir());
    if (!installed.contains("eng") || !installed.contains("spa"))
        GTEST_SKIP() << "needs tesseract-ocr-eng and tesseract-ocr-spa";
    OcrChannel channel;
    OcrBackend backend(OcrBackend::Options{.workers = 2});
    backend.install(channel);
    OcrController real(services, OcrService(channel), backend.workerCount());

    QImage picture(1240, 1754, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(40);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(100, 200, QStringLiteral("El Niño dijo “hola” a su madre."));
        painter.drawText(100, 300, QStringLiteral("La página tiene acción y corazón."));
    }
    const QByteArray scan =
        buildSearchablePdf({SearchablePage{encodeImage(picture, "jpeg", 90), 595.28, 841.89, {}}}).result();
    EXPECT_FALSE(pdftools::textOf(scan).contains("Niño")) << "a picture only";

    real.load("escaneo.pdf", scan);
    ASSERT_TRUE(waitFor([&] { return real.loaded(); }));
    real.setLanguage(OcrController::Language::Es);
    real.run();
    ASSERT_TRUE(waitFor([&] { return !real.busy(); }));
    ASSERT_TRUE(real.hasText()) << services->notices.join('\n').toStdString();

    const QString pdf = dir.filePath("escaneo_buscable.pdf");
    services->dialogs.saveAnswer = QUrl::fromLocalFile(pdf);
    real.saveSearchable();
    ASSERT_TRUE(waitFor([&] { return !real.saving(); }));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = tools::run("pdftotext", {pdf, "-"}).out;
    EXPECT_TRUE(text.contains(QStringLiteral("Niño"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("“hola”"))) << text.toStdString();
    channel.setHandler({});
}
