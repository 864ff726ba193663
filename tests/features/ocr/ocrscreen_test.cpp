/*
 * Drives the full app window to the OCR screen with a fake OCR handler that answers every request
 * with thirty short, positioned lines. It checks that the recognised text is shown in full and
 * stays inside its result card as the window narrows and widens. SetUp installs the OCR handler
 * and a Qt message handler that stores warnings in the fixture's list through a file-level
 * pointer. TearDown undoes both before the base teardown runs. At the end, any "Binding loop"
 * warning gathered during the run fails the test.
 */
#include "ui/uimetrics.h"
#include "features/pdf_tools/toolinputnotifier.h"
#include "host/ocrchannel.h"
#include "support/appwindowtest.h"
#include "support/fixtures.h"
#include "support/testing.h"

#include <QTest>

using namespace zuvo;

namespace {

// The message handler must be a capture-free function, so it reaches the fixture's list only
// through this pointer. While the pointer is null, warnings are dropped.
QStringList *g_ocrScreenWarnings = nullptr;

class OcrScreenTest : public test::AppWindowTest {
protected:
    void SetUp() override
    {
        startApp(1280, 820);
        // Every page reads as many short lines, as a scanned letter does.
        OcrChannel::instance().setHandler([](const QString &, const QVariant &, OcrResponder responder) {
            QStringList text;
            QVariantList lines;
            for (int i = 0; i < 30; ++i) {
                const QString line = QStringLiteral("Line %1 of the recognised letter").arg(i + 1);
                text << line;
                lines << QVariantMap{{"t", line}, {"x", 0.1}, {"y", 0.03 * i}, {"w", 0.6}, {"h", 0.02}};
            }
            responder.success(QVariantMap{{"text", text.join('\n')}, {"lines", lines}});
        });
        g_ocrScreenWarnings = &warnings;
        // The returned handler is kept so TearDown can restore it. This handler neither stores nor
        // forwards any message type other than warnings.
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg && g_ocrScreenWarnings)
                *g_ocrScreenWarnings << text;
        });
    }
    void TearDown() override
    {
        // The old handler is restored and the pointer cleared before the list is destroyed, so no
        // late warning writes into a dead fixture.
        qInstallMessageHandler(previous);
        g_ocrScreenWarnings = nullptr;
        // An empty handler removes the fake, so later tests see a channel with nothing answering.
        OcrChannel::instance().setHandler({});
        AppWindowTest::TearDown();
    }

    QStringList warnings;
    QtMessageHandler previous = nullptr;
};

} // namespace

TEST_F(OcrScreenTest, LongRecognisedTextShowsWithoutLayoutWarnings)
{
    ToolInputNotifier::instance().set(NamedBytes{"letter.pdf", fixtures::simple(2)});
    AppRouter::instance().go("/ocr");
    ASSERT_TRUE(waitFor([&] { return find("toolActionButton") && find("toolActionButton")->isEnabled(); }));
    click(find("toolActionButton"));
    ASSERT_TRUE(waitFor([&] { return find("ocrText") != nullptr; }));
    QQuickItem *text = find("ocrText");
    EXPECT_TRUE(text->property("text").toString().contains("Line 30 of the recognised letter"));
    QQuickItem *card = find("ocrResultCard");
    ASSERT_NE(card, nullptr);

    // Narrowing the window rewraps the text; it must stay within its card.
    for (const int width : {1000, 1280}) {
        window->resize(width, 820);
        // The resize counts only once UiMetrics reports the window width divided by 0.87 to within
        // one unit: for example, 1000 gives about 1149.4.
        ASSERT_TRUE(waitFor([&] { return std::abs(UiMetrics::instance().width() - width / 0.87) < 1; }));
        // The text's right edge is mapped into the card's coordinates and must not pass the card's
        // width. The width is streamed so a failure names the case.
        EXPECT_TRUE(waitFor(
            [&] { return text->mapToItem(card, QPointF(text->width(), 0)).x() <= card->width(); }))
            << width;
    }

    // The list holds every warning since SetUp, including those raised while the screen first
    // loaded.
    for (const QString &warning : std::as_const(warnings))
        EXPECT_FALSE(warning.contains("Binding loop")) << warning.toStdString();
}
