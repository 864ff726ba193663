/*
 * Tests the OCR channel and backend: how each call is answered, how languages are chosen, how a
 * picture becomes the grey bitmap handed to the recogniser, how that work is charged to the
 * process's picture memory budget, and what real recognition returns. invoke on a channel returns
 * a future of an OcrReply, and a backend answers by installing its handler on the channel, so each
 * test makes a channel, installs a backend and clears the handler at its end. Recognition tests
 * use the installed Tesseract models and skip when they are absent. Tests that change the
 * process-wide budget or memory releaser restore them with scope guards.
 */
#include "concurrency/freememory.h"
#include "pictures/imagememorybudget.h"
#include "pictures/imagecodec.h"
#include "host/ocrbackend.h"
#include "host/ocrchannel.h"

#include "support/fixtures.h"
#include "support/imagefixtures.h"
#include "support/testing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>
#include <QThreadPool>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace zuvo;
using zuvo::test::encodedImage;
using fixtures::textPicture;

namespace {

// Filled by call's continuation: waitFor polls done, and thread records where the continuation ran
// so tests can check which thread answers arrive on.
struct Answer {
    OcrReply reply;
    QThread *thread = nullptr;
    bool done = false;
};

// Calls the channel; the answer (and the thread it came on) lands in `out`.
void call(OcrChannel &channel, const QString &method, const QVariant &arguments, Answer &out)
{
    // Launch::Sync runs the continuation on whichever thread completes the future. The lambda
    // holds out by reference, so out must outlive the answer.
    channel.invoke(method, arguments).then(QtFuture::Launch::Sync, [&out](const OcrReply &reply) {
        out.reply = reply;
        out.thread = QThread::currentThread();
        out.done = true;
    });
}

// If waitFor times out, the failure is reported with the method name and the answer comes back
// with done still false and a default reply.
Answer callAndWait(OcrChannel &channel, const QString &method, const QVariant &arguments)
{
    Answer answer;
    call(channel, method, arguments, answer);
    EXPECT_TRUE(waitFor([&] { return answer.done; })) << qPrintable(method);
    return answer;
}

// Builds the map the recognize method reads: bytes always, and languages only when some are given,
// as a QVariantList of strings.
QVariantMap request(const QByteArray &bytes, const QStringList &languages = {})
{
    QVariantMap arguments{{QStringLiteral("bytes"), bytes}};
    if (!languages.isEmpty()) {
        QVariantList tags;
        for (const QString &tag : languages)
            tags << tag;
        arguments.insert(QStringLiteral("languages"), tags);
    }
    return arguments;
}

// Tests that need both models skip when this is false.
bool hasEnglishAndSpanish()
{
    const QStringList installed = installedOcrLanguages(defaultTessdataDir());
    return installed.contains(QStringLiteral("eng")) && installed.contains(QStringLiteral("spa"));
}

// The process's threads, by name: Tesseract's OpenMP helpers would show up
// as more threads named like the pool's worker.
QStringList processThreads()
{
    // Each directory under /proc/self/task is one thread of this process and its comm file holds
    // the thread's name; a thread that ends before its file is opened is simply left out.
    QStringList names;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll().trimmed());
    }
    return names;
}

} // namespace

// The wire contract's refusals, answered at once, and the channel without a handler.
TEST(OcrChannel, AnswersMethodsAndArgumentErrorsAtOnce)
{
    // With no handler installed, the channel itself answers that the method is not implemented.
    OcrChannel channel;
    Answer none = callAndWait(channel, QStringLiteral("recognize"), request("x"));
    EXPECT_EQ(none.reply.kind, OcrReply::Kind::notImplemented) << "no handler";

    OcrBackend backend(OcrBackend::Options{.installed = QStringList{"eng"}, .workers = 1});
    backend.install(channel);
    const QString expectedMap = QStringLiteral("Expected a map with the image bytes.");
    const QString noBytes = QStringLiteral("No image bytes.");
    struct Case {
        const char *why;
        QString method;
        QVariant arguments;
        OcrReply::Kind kind;
        QString message;
    } cases[] = {
        {"the name is matched with its case", "Recognize", request("x"), OcrReply::Kind::notImplemented, {}},
        {"another method", "detect", request("x"), OcrReply::Kind::notImplemented, {}},
        {"no arguments", "recognize", QVariant(), OcrReply::Kind::error, expectedMap},
        {"a list as arguments", "recognize", QVariantList{QByteArray("x")}, OcrReply::Kind::error, expectedMap},
        {"bytes missing", "recognize", QVariantMap{{"languages", QVariantList{"en"}}}, OcrReply::Kind::error, noBytes},
        {"bytes as a list of numbers", "recognize", QVariantMap{{"bytes", QVariantList{137, 80, 78, 71}}},
         OcrReply::Kind::error, noBytes},
        {"empty bytes", "recognize", request(QByteArray()), OcrReply::Kind::error, noBytes},
    };
    // Every refusal here must already be finished when invoke returns, with no event processing,
    // which is why the future is checked directly rather than through callAndWait.
    for (const Case &c : cases) {
        std::optional<OcrReply> answered;
        QFuture<OcrReply> future = channel.invoke(c.method, c.arguments);
        ASSERT_TRUE(future.isFinished()) << c.why << ": answered at once";
        const OcrReply reply = future.result();
        EXPECT_EQ(reply.kind, c.kind) << c.why;
        // Unknown methods get notImplemented with no code checked; argument errors carry bad_args
        // and one of the two fixed messages.
        if (c.kind == OcrReply::Kind::error) {
            EXPECT_EQ(reply.code, QStringLiteral("bad_args")) << c.why;
            EXPECT_EQ(reply.message, c.message) << c.why;
        }
    }

    // Well-formed arguments with undecodable bytes pass the argument checks, so the error comes
    // from decoding, with the reader's own message.
    Answer garbage = callAndWait(channel, QStringLiteral("recognize"), request("not a picture at all"));
    EXPECT_EQ(garbage.reply.kind, OcrReply::Kind::error);
    EXPECT_EQ(garbage.reply.code, QStringLiteral("decode"));
    EXPECT_FALSE(garbage.reply.message.isEmpty()) << "the reader's reason";

    // Installing a second backend replaces the first one's handler on the same channel; with
    // nothing installed, even a readable picture is refused with no_engine.
    OcrBackend nothingInstalled(OcrBackend::Options{.installed = QStringList{}, .workers = 1});
    nothingInstalled.install(channel);
    Answer noEngine = callAndWait(channel, QStringLiteral("recognize"), request(encodedImage(textPicture({"Hello"}))));
    EXPECT_EQ(noEngine.reply.code, QStringLiteral("no_engine"));
    EXPECT_EQ(noEngine.reply.message, QStringLiteral("No OCR language is installed."));
    // Detaches the handler while the backends still exist; the channel, declared first, is
    // destroyed after them.
    channel.setHandler({});
}

// A responder dropped unanswered, and a handler that throws, still answer once.
TEST(OcrChannel, EveryCallIsAnsweredOnce)
{
    OcrChannel channel;
    // The handler drops its responder without answering, yet the call is still answered, with the
    // ocr code.
    channel.setHandler([](const QString &, const QVariant &, OcrResponder) {});
    Answer dropped = callAndWait(channel, QStringLiteral("recognize"), {});
    EXPECT_EQ(dropped.reply.code, QStringLiteral("ocr"));

    // An exception from the handler becomes an ocr error carrying the exception's message.
    channel.setHandler([](const QString &, const QVariant &, OcrResponder) { throw std::runtime_error("boom"); });
    Answer thrown = callAndWait(channel, QStringLiteral("recognize"), {});
    EXPECT_EQ(thrown.reply.code, QStringLiteral("ocr"));
    EXPECT_EQ(thrown.reply.message, QStringLiteral("boom"));

    std::optional<OcrResponder> kept;
    // Storing a copy of the responder keeps the call open after the handler returns, so the answer
    // comes only when the copy is used.
    channel.setHandler([&](const QString &, const QVariant &, OcrResponder responder) { kept = responder; });
    Answer twice;
    call(channel, QStringLiteral("recognize"), {}, twice);
    EXPECT_FALSE(twice.done) << "kept for later";
    // Two successes from another thread: only the first counts, and it reaches the continuation on
    // the channel's thread.
    std::thread([&] {
        kept->success(QVariantMap{{"text", "first"}});
        kept->success(QVariantMap{{"text", "second"}});
    }).join();
    ASSERT_TRUE(waitFor([&] { return twice.done; }));
    EXPECT_EQ(twice.thread, QThread::currentThread()) << "answers arrive on the channel's thread";
    EXPECT_EQ(twice.reply.value.toMap().value("text"), QStringLiteral("first"));

    // Closed (the window is gone): a late answer runs nothing.
    Answer late;
    // The handler above is still installed, so this call replaces kept with its own responder,
    // which is then answered after close.
    call(channel, QStringLiteral("recognize"), {}, late);
    channel.close();
    kept->success(QVariantMap{});
    // Gives any queued delivery the chance to run, so late.done staying false shows the late
    // answer was dropped.
    runQueuedWork();
    EXPECT_FALSE(late.done);
}

TEST(OcrLanguages, ChoiceTable)
{
    const QStringList engOnly{"eng"};
    const QStringList both{"eng", "spa"};
    // Each row reads: requested tags, installed model codes, system languages, expected models in
    // order. In the first row es-ES and en-US are asked for with only eng installed; es would need
    // spa, which is missing, en gives eng, so eng is chosen and the system's de-DE is never used.
    struct Case {
        const char *why;
        QStringList requested, installed, system, expected;
    } cases[] = {
        {"primary subtag of the second tag", {"es-ES", "en-US"}, engOnly, {"de-DE"}, {"eng"}},
        {"es-MX takes spa by its primary subtag", {"es-MX"}, both, {"en-US"}, {"spa"}},
        {"request order, every match loaded", {"es", "en"}, both, {}, {"spa", "eng"}},
        {"exact match in any case", {"EN-us"}, {"en-US", "eng"}, {}, {"en-US"}},
        {"no tags: the system's languages", {}, both, {"es-ES", "es"}, {"spa"}},
        {"no match anywhere: the first installed", {"ja"}, both, {"fr-FR"}, {"eng"}},
        {"nothing installed", {"en"}, {}, {"en"}, {}},
        {"unknown codes compared as they are", {"frk"}, {"eng", "frk"}, {}, {"frk"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chooseOcrLanguages(c.requested, c.installed, c.system), c.expected) << c.why;
    // Maps a model code back to a tag; here a model with a script suffix yields a script subtag.
    EXPECT_EQ(ocrLanguageTag("chi_sim"), QStringLiteral("zh-Hans"));
}

TEST(OcrBitmap, ScalesLongPicturesAndFlattensAlpha)
{
    // The longer side is capped at 10000 and the other side scaled by the same ratio: 12000 by
    // 3000 scales by 10000/12000 to 10000 by 2500.
    EXPECT_EQ(ocrRecognitionSize({12000, 3000}), QSize(10000, 2500));
    // 3 * 10000 / 10001 is about 2.9997, which truncates to 2.
    EXPECT_EQ(ocrRecognitionSize({10001, 3}), QSize(10000, 2)) << "truncated";
    // 1 * 10000 / 30000 would truncate to 0, so the short side is held at 1.
    EXPECT_EQ(ocrRecognitionSize({30000, 1}), QSize(10000, 1)) << "at least 1";
    EXPECT_EQ(ocrRecognitionSize({800, 600}), QSize(800, 600));

    QImage wide(12000, 3000, QImage::Format_RGB32);
    wide.fill(Qt::white);
    // A JPEG keeps the encoded input small while the decoded page is large; the bitmap comes out
    // grey though the source was 32-bit colour.
    std::optional<QImage> bitmap = ocrBitmap(encodedImage(wide, "JPEG", 80));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->size(), QSize(10000, 2500));
    EXPECT_EQ(bitmap->format(), QImage::Format_Grayscale8);
    // Drops the large bitmap before the next case so its buffer is freed early.
    bitmap.reset();

    // A 5 by 4 picture, fully transparent except four opaque pixels: black, pure red, a blue and a
    // grey.
    QImage clear(5, 4, QImage::Format_ARGB32);
    clear.fill(QColor(0, 0, 0, 0));
    clear.setPixel(1, 1, qRgba(0, 0, 0, 255));
    clear.setPixel(2, 2, qRgba(255, 0, 0, 255));
    clear.setPixel(3, 2, qRgba(30, 90, 200, 255));
    clear.setPixel(4, 2, qRgba(131, 131, 131, 255));
    std::optional<QImage> flat = ocrBitmap(encodedImage(clear));
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->format(), QImage::Format_Grayscale8) << "colour goes as grey, as Tesseract reads it";
    EXPECT_EQ(qGray(flat->pixel(0, 0)), 255) << "transparent is white, not black";
    EXPECT_EQ(qGray(flat->pixel(1, 1)), 0);
    // Leptonica's weights 0.3, 0.5 and 0.2, rounded: 76.5 + 0.5, 9 + 45 + 40 + 0.5.
    EXPECT_EQ(qGray(flat->pixel(2, 2)), 77);
    EXPECT_EQ(qGray(flat->pixel(3, 2)), 94);
    // The three weights sum to 1, so equal channels of 131 give 131.
    EXPECT_EQ(qGray(flat->pixel(4, 2)), 131) << "a grey pixel keeps its value";
}

// The page is packed in its decoded pixels, which keep their reservation,
// and what Tesseract holds of it is reserved before it gets it: a page
// whose recognition does not fit beside it is refused, not recognised
// outside the budget.
TEST(OcrBitmap, ThePageAndTesseractsShareComeOutOfThePicturesBudget)
{
    // The budget is shared by the whole process, so its capacity is put back by the guard even
    // when an assertion returns early.
    ImageMemoryBudget &budget = ImageMemoryBudget::process();
    const qint64 capacity = budget.capacity();
    const auto restore = qScopeGuard([&] { budget.setCapacity(capacity); });
    QImage page(800, 600, QImage::Format_RGB32);
    page.fill(Qt::white);
    const QByteArray png = encodedImage(page);
    {
        const std::optional<QImage> bitmap = ocrBitmap(png);
        ASSERT_TRUE(bitmap);
        // 800 by 600 at 4 bytes a pixel is 1920000 bytes, reserved as long as the bitmap exists;
        // leaving the block gives it back, so use returns to 0.
        EXPECT_EQ(budget.inUse(), 800 * 600 * 4) << "the decoded buffer, reserved, is the page";
    }
    EXPECT_EQ(budget.inUse(), 0);

    // Room for decoding the page, not for Tesseract's copy beside it.
    const qint64 decoded = 800 * 600 * 4;
    // room fits the larger of the decoder's cost estimate and the decoded buffer, so decoding
    // alone succeeds; the assertion checks that adding the hand-over cost would not fit, which is
    // what makes the page refused.
    const qint64 room = std::max(imageDecodeCost(png), decoded);
    ASSERT_LT(room, decoded + ocrHandOverCost({800, 600}));
    budget.setCapacity(room);
    OcrChannel channel;
    OcrBackend backend(OcrBackend::Options{.installed = QStringList{"eng"}, .workers = 1});
    backend.install(channel);
    const Answer answer = callAndWait(channel, QStringLiteral("recognize"), request(png));
    EXPECT_EQ(answer.reply.kind, OcrReply::Kind::error);
    EXPECT_EQ(answer.reply.code, QStringLiteral("decode"));
    EXPECT_EQ(answer.reply.message, QStringLiteral("too large to recognise on this computer"));
    // The refusal leaves nothing reserved.
    EXPECT_EQ(budget.inUse(), 0);
}

// A colour page goes to Tesseract in grey, as it reads the page's lines
// anyway, and costs what a grey page does: one that fits the budget only at
// that cost is recognised, not refused, its coloured lines read as they are.
TEST(OcrRecognition, AColourPageCostsWhatAGreyOneDoes)
{
    if (!installedOcrLanguages(defaultTessdataDir()).contains(QStringLiteral("eng")))
        GTEST_SKIP() << "needs tesseract-ocr-eng";
    ImageMemoryBudget &budget = ImageMemoryBudget::process();
    const qint64 capacity = budget.capacity();
    const auto restore = qScopeGuard([&] { budget.setCapacity(capacity); });
    QImage page(1400, 360, QImage::Format_RGB32);
    page.fill(QColor(255, 248, 220)); // cream paper
    {
        QPainter painter(&page);
        painter.fillRect(0, 300, 1400, 60, QColor(120, 200, 120));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(44);
        painter.setFont(font);
        painter.setPen(QColor(20, 40, 170));
        painter.drawText(60, 88, QStringLiteral("The quick brown fox"));
        painter.setPen(QColor(170, 20, 20));
        painter.drawText(60, 176, QStringLiteral("jumps over the lazy dog"));
    }
    const QByteArray png = encodedImage(page);
    const qint64 pixels = 1400 * 360;
    const qint64 decoded = 4 * pixels;
    // room is the largest of the decode cost, the decoded buffer plus the hand-over, and the
    // recognition cost, so every stage fits at the sizes this page is charged.
    const qint64 room = std::max({imageDecodeCost(png), decoded + ocrHandOverCost(page.size()),
                                  ocrRecognitionCost(page.size())});
    // 8 bytes a pixel would be two 32-bit copies; this assertion ensures that cost cannot fit, so
    // a success shows the page was charged as a grey one.
    ASSERT_LT(room, decoded + 8 * pixels) << "no room for Tesseract's two 32-bit copies of a colour page";
    budget.setCapacity(room);
    OcrChannel channel;
    OcrBackend backend(OcrBackend::Options{.installed = QStringList{"eng"}, .workers = 1});
    backend.install(channel);
    const Answer answer = callAndWait(channel, QStringLiteral("recognize"), request(png));
    ASSERT_EQ(answer.reply.kind, OcrReply::Kind::success) << qPrintable(answer.reply.message);
    // Both coloured lines, on cream paper with a green band below, come back as plain text joined
    // by one newline.
    EXPECT_EQ(answer.reply.value.toMap().value("text").toString(),
              QStringLiteral("The quick brown fox\njumps over the lazy dog"));
    channel.setHandler({});
    // With the answer given and the handler cleared, nothing remains reserved.
    EXPECT_EQ(budget.inUse(), 0);
}

// Real recognition with the installed English and Spanish models.
TEST(OcrRecognition, ReadsEnglishAndSpanishInReadingOrder)
{
    if (!hasEnglishAndSpanish())
        GTEST_SKIP() << "needs tesseract-ocr-eng and tesseract-ocr-spa";
    OcrChannel channel;
    OcrBackend backend(OcrBackend::Options{.workers = 2});
    backend.install(channel);

    const QByteArray page = encodedImage(textPicture({"The quick brown fox", "Niño acción página"}), "JPEG", 90);
    // Spanish is requested first, yet both lines must come back in their order on the page.
    Answer answer = callAndWait(channel, QStringLiteral("recognize"), request(page, {"es-ES", "en-US"}));
    ASSERT_EQ(answer.reply.kind, OcrReply::Kind::success) << qPrintable(answer.reply.message);
    const QVariantMap result = answer.reply.value.toMap();
    const QVariantList lines = result.value("lines").toList();
    ASSERT_EQ(lines.size(), 2) << qPrintable(result.value("text").toString());
    EXPECT_EQ(result.value("text").toString(), QStringLiteral("The quick brown fox\nNiño acción página"));
    // Line boxes are fractions of the page, so each must end within 1.0, and every top must lie
    // strictly below the one before.
    double lastTop = -1;
    for (const QVariant &item : lines) {
        const QVariantMap line = item.toMap();
        const double x = line.value("x").toDouble(), y = line.value("y").toDouble();
        const double w = line.value("w").toDouble(), h = line.value("h").toDouble();
        // Each drawn line spans more than a tenth of the page's width and a twentieth of its
        // height.
        EXPECT_GT(w, 0.1);
        EXPECT_GT(h, 0.05);
        EXPECT_LE(x + w, 1.0);
        EXPECT_LE(y + h, 1.0);
        EXPECT_GT(y, lastTop) << "reading order";
        lastTop = y;
        // A line's own text has no trailing newline; newlines only join the lines in the full
        // text.
        EXPECT_FALSE(line.value("t").toString().endsWith('\n'));
    }
    // The first line starts at x = 60 of 1400 and sits near y = 88 - 44 of 360.
    EXPECT_NEAR(lines[0].toMap().value("x").toDouble(), 60.0 / 1400, 0.01);

    QImage blank(600, 400, QImage::Format_RGB32);
    blank.fill(Qt::white);
    // A blank page is a success with empty text and no lines, not an error.
    Answer empty = callAndWait(channel, QStringLiteral("recognize"), request(encodedImage(blank), {"en"}));
    ASSERT_EQ(empty.reply.kind, OcrReply::Kind::success);
    EXPECT_EQ(empty.reply.value.toMap().value("text"), QString());
    EXPECT_TRUE(empty.reply.value.toMap().value("lines").toList().isEmpty());
    channel.setHandler({});
}

// Two columns side by side are read as the page lays them out: the whole
// left column, then the right one, never a line made of both.
TEST(OcrRecognition, ColumnsAreReadOneAfterTheOther)
{
    if (!hasEnglishAndSpanish())
        GTEST_SKIP() << "needs tesseract-ocr-eng and tesseract-ocr-spa";
    OcrChannel channel;
    OcrBackend backend(OcrBackend::Options{.workers = 1});
    backend.install(channel);

    QImage page(1400, 520, QImage::Format_RGB32);
    page.fill(Qt::white);
    QStringList left, right;
    {
        QPainter painter(&page);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(36);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // Six rows 70 pixels apart, baselines from 80 to 430, with the right column starting at x
        // = 760, past the middle of the 1400-wide page.
        for (int i = 1; i <= 6; ++i) {
            left << QStringLiteral("left column line %1 reads here").arg(i);
            right << QStringLiteral("right side row %1 says this").arg(i);
            painter.drawText(60, 10 + 70 * i, left.last());
            painter.drawText(760, 10 + 70 * i, right.last());
        }
    }
    const Answer answer = callAndWait(channel, QStringLiteral("recognize"), request(encodedImage(page), {"en"}));
    ASSERT_EQ(answer.reply.kind, OcrReply::Kind::success) << qPrintable(answer.reply.message);
    QStringList texts;
    for (const QVariant &item : answer.reply.value.toMap().value("lines").toList()) {
        const QVariantMap line = item.toMap();
        texts << line.value("t").toString();
        const bool isLeft = texts.last().startsWith("left");
        // An x below half the page marks the left column, and a width under half shows that no
        // line runs across both columns.
        EXPECT_EQ(line.value("x").toDouble() < 0.5, isLeft) << qPrintable(texts.last());
        EXPECT_LT(line.value("w").toDouble(), 0.5) << "one column wide: " << qPrintable(texts.last());
    }
    // Every left line, exactly as drawn, must come before every right line.
    EXPECT_EQ(texts.join('\n').toStdString(), (left + right).join('\n').toStdString());
    channel.setHandler({});
}

TEST(OcrRecognition, TwoCallsAtOnceAreAnsweredApartOnTheChannelThread)
{
    if (!hasEnglishAndSpanish())
        GTEST_SKIP() << "needs tesseract-ocr-eng and tesseract-ocr-spa";
    OcrChannel channel;
    OcrBackend backend(OcrBackend::Options{.workers = 2});
    backend.install(channel);
    // Both calls are made before waiting, so with two workers allowed the pages are in flight
    // together; each reply must still hold its own page's text.
    Answer first, second;
    call(channel, QStringLiteral("recognize"), request(encodedImage(textPicture({"ALPHA LIMA"}, {700, 160})), {"en"}),
         first);
    call(channel, QStringLiteral("recognize"), request(encodedImage(textPicture({"BRAVO KILO"}, {700, 160})), {"en"}),
         second);
    ASSERT_TRUE(waitFor([&] { return first.done && second.done; }));
    EXPECT_EQ(first.reply.value.toMap().value("text"), QStringLiteral("ALPHA LIMA"));
    EXPECT_EQ(second.reply.value.toMap().value("text"), QStringLiteral("BRAVO KILO"));
    // Both continuations run on the test's thread.
    EXPECT_EQ(first.thread, QThread::currentThread());
    EXPECT_EQ(second.thread, QThread::currentThread());
    channel.setHandler({});
}

// Tesseract's OpenMP sections would start helper threads for one page.
TEST(OcrRecognition, OnePageRunsOnOneThread)
{
    if (!hasEnglishAndSpanish())
        GTEST_SKIP() << "needs tesseract-ocr-eng and tesseract-ocr-spa";
    OcrChannel channel;
    OcrBackend backend(OcrBackend::Options{.workers = 1});
    backend.install(channel);
    QStringList many;
    // Fourteen long lines on a large page keep recognition busy long enough for any extra thread
    // to be seen while sampling.
    for (int i = 0; i < 14; ++i)
        many << QStringLiteral("Line %1 of a page with enough text to take a while").arg(i);
    const QVariantMap page = request(encodedImage(textPicture(many, {1800, 1300}, 40)), {"en"});
    // Warm up: the pool thread, its engine and Qt's image-conversion threads
    // (the global pool) exist before counting, and no idle pool thread ends
    // and comes back during the page (on a loaded machine they did).
    QThreadPool *global = QThreadPool::globalInstance();
    const int expiry = global->expiryTimeout();
    global->setExpiryTimeout(-1);
    const auto restore = qScopeGuard([&] { global->setExpiryTimeout(expiry); });
    callAndWait(channel, QStringLiteral("recognize"), page);
    const QStringList before = processThreads();
    Answer answer;
    call(channel, QStringLiteral("recognize"), page, answer);
    QStringList most = before;
    // Samples the thread list every 5 ms while the page runs and keeps the largest list seen;
    // qWait also processes events, which lets the answer arrive.
    while (!answer.done) {
        const QStringList now = processThreads();
        if (now.size() > most.size())
            most = now;
        QTest::qWait(5);
    }
    EXPECT_EQ(answer.reply.kind, OcrReply::Kind::success);
    // most starts as before and is only ever replaced by a longer list, so this passes only when
    // no sample had more threads than before.
    EXPECT_LE(most.size() - before.size(), 0) << "during the page: " << qPrintable(most.join(", "))
                                              << "; before: " << qPrintable(before.join(", "));
    channel.setHandler({});
}

// A worker's engine serves every page that follows while it works, loaded
// once, and goes with the worker once it has had no page for a while, its
// memory given back to the system; the next page loads it again.
TEST(OcrRecognition, TheEngineServesARunAndGoesWhenIdle)
{
    if (!installedOcrLanguages(defaultTessdataDir()).contains(QStringLiteral("eng")))
        GTEST_SKIP() << "needs tesseract-ocr-eng";
    // Engines of earlier tests' backends must be gone first, or the live counts below would
    // include them.
    ASSERT_TRUE(waitFor([] { return ocrEngineCount().live == 0; })) << "the engines of earlier backends are gone";
    // Trims asked for once no engine is left (the pages' own trims come while it lives).
    struct Trims {
        // Shared with the releaser through a shared_ptr, and atomic so the releaser and the test
        // thread can read and write it without a data race.
        std::atomic_bool counting = false;
        std::atomic_int withoutEngine = 0;
    };
    auto trims = std::make_shared<Trims>();
    // Returns the previous releaser, which the guard puts back; the new one counts only the trims
    // asked for while counting is on and no engine is live.
    const auto releaser = setFreeMemoryReleaser([trims] {
        if (trims->counting.load() && ocrEngineCount().live == 0)
            ++trims->withoutEngine;
    });
    const auto restore = qScopeGuard([&] { setFreeMemoryReleaser(releaser); });

    OcrChannel channel;
    OcrBackend backend(OcrBackend::Options{.installed = QStringList{"eng"}, .workers = 1});
    backend.install(channel);
    const int initsBefore = ocrEngineCount().inits;
    const QStringList texts = {"ALPHA LIMA", "BRAVO KILO", "CHARLIE MIKE"};
    // Two pages in a row on one worker: the engine stays live between them and is initialised
    // once.
    for (const QString &text : texts.first(2)) {
        const Answer answer = callAndWait(channel, QStringLiteral("recognize"),
                                          request(encodedImage(textPicture({text}, {700, 160})), {"en"}));
        EXPECT_EQ(answer.reply.value.toMap().value("text"), text);
        EXPECT_EQ(ocrEngineCount().live, 1) << qPrintable(text);
    }
    EXPECT_EQ(ocrEngineCount().inits - initsBefore, 1) << "the second page uses the first one's engine";

    // Counting starts only after the run, so the pages' own trims are left out; the wait needs the
    // idle engine to end and a trim to come after it.
    trims->counting.store(true);
    EXPECT_TRUE(waitFor([&] { return ocrEngineCount().live == 0 && trims->withoutEngine.load() > 0; }))
        << "live engines " << ocrEngineCount().live << ", trims " << trims->withoutEngine.load();
    trims->counting.store(false);

    // A page after the idle end loads an engine again, making two inits in all since initsBefore.
    const Answer again = callAndWait(channel, QStringLiteral("recognize"),
                                     request(encodedImage(textPicture({texts[2]}, {700, 160})), {"en"}));
    EXPECT_EQ(again.reply.value.toMap().value("text"), texts[2]);
    EXPECT_EQ(ocrEngineCount().inits - initsBefore, 2) << "loaded again after the worker ended";
    channel.setHandler({});
}
