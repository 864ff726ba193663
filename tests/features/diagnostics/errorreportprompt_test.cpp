#include "features/diagnostics/errorreporter.h"
#include "features/diagnostics/errorreportnotifier.h"
#include "support/appwindowtest.h"
#include "support/fakehttpserver.h"
#include "support/testcertificates.h"
#include "support/testing.h"

#include <QQmlComponent>

#include <stdexcept>

namespace zuvo {
namespace {

class ErrorReportPromptTest : public test::AppWindowTest {
protected:
    void TearDown() override
    {
        ErrorReporter::uninstall();
        AppWindowTest::TearDown();
    }
    QQuickItem *prompt() const { return find("errorReportPrompt"); }
    // A segment of the settings card's mode choice ("ask", "auto", "never").
    QQuickItem *modeSegment(const QString &mode) const
    {
        QQuickItem *choice = find("errorReportModeChoice");
        QList<QQuickItem *> items{choice};
        for (qsizetype i = 0; choice && i < items.size(); ++i) {
            if (items[i]->objectName() == "segment_" + mode)
                return items[i];
            items += items[i]->childItems();
        }
        return nullptr;
    }
};

TEST_F(ErrorReportPromptTest, UncaughtErrorsOfTheAppBecomeReportsAndTheAppGoesOn)
{
    startApp(1280, 820);
    ErrorReporter::install(AppState::instance().sharedPrefs(), engine.get());

    // An exception leaving a queued call.
    QMetaObject::invokeMethod(
        qApp, [] { throw std::runtime_error("queued failure"); }, Qt::QueuedConnection);
    ASSERT_TRUE(waitFor([] { return ErrorReporter::pending().size() == 1; }));
    EXPECT_EQ(ErrorReporter::pending()[0].kind, "platform");
    EXPECT_EQ(ErrorReporter::pending()[0].message, "std::runtime_error: queued failure");

    // A TypeError in a QML handler, and a plain warning that is no report.
    QQmlComponent component(engine.get());
    component.setData(R"(import QtQuick
Item {
    Image { source: "file:///nonexistent/missing.png" }
    Component.onCompleted: { var nothing = null; nothing.go() }
})",
                      QUrl("qrc:/test/Broken.qml"));
    std::unique_ptr<QObject> broken(component.create());
    ASSERT_TRUE(waitFor([] { return ErrorReporter::pending().size() == 2; }));
    const ErrorReport report = ErrorReporter::pending()[1];
    EXPECT_EQ(report.kind, "qt");
    EXPECT_TRUE(report.message.startsWith("TypeError:")) << report.message.toStdString();
    EXPECT_TRUE(report.stack.startsWith("qrc:/test/Broken.qml:4:")) << report.stack.toStdString();
    runQueuedWork();
    EXPECT_EQ(ErrorReporter::pending().size(), 2);

    // The window still works and offers to send.
    ASSERT_TRUE(waitFor([&] { return prompt() != nullptr; }));
    AppRouter::instance().go("/settings");
    EXPECT_TRUE(waitFor([&] { return find("settingsScreen") != nullptr; }));
}

TEST_F(ErrorReportPromptTest, ThePromptWaitsForTheStartAndFollowsTheUsersChoice)
{
    test::trustTestAuthority();
    test::FakeHttpServer server;
    server.answer("/api/report", {.status = 204});
    // Each send here ends by the fake's answer; the short limit of the other
    // tests would end it instead on a busy machine.
    ServiceSettings settings = test::loopbackServices(server.baseUrl());
    settings.reportTimeout = std::chrono::milliseconds(kHangGuardMs);
    test::ScopedServiceSettings toFake(settings);

    // A first run with a report left from an earlier one.
    AppState &state = AppState::install(PreferenceStore::open(dir.filePath("prefs.json")));
    frame = std::make_unique<AppFrame>(state, desktop, device, [] { return QStringList{"en-US"}; });
    state.sharedPrefs().setString(QStringLiteral("whatsnew_seen_v1"), UiKit::version());
    state.tourDone()->set(true);
    ErrorReporter::install(state.sharedPrefs());
    ErrorReporter::capture("platform", "earlier failure", "");
    engine = std::make_unique<QQmlApplicationEngine>();
    configureEngine(*engine);
    engine->load(QUrl("qrc:/Zuvo/app/qml/Main.qml"));
    ASSERT_EQ(engine->rootObjects().size(), 1);
    window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    window->resize(1280, 1900); // the settings card stays in view
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kHangGuardMs));

    skipSplash(window);
    ASSERT_TRUE(waitForFrame(window));
    EXPECT_EQ(prompt(), nullptr) << "not over the first-run pages";
    state.onboardingDone()->set();
    ASSERT_TRUE(waitFor([&] { return prompt() != nullptr; }));
    QObject *overlays = window->findChild<QObject *>("appOverlays");
    overlays->setProperty("splashDone", false);
    EXPECT_EQ(prompt(), nullptr) << "not over the splash";
    skipSplash(window);
    ASSERT_TRUE(waitFor([&] { return prompt() != nullptr; }));

    // Details show the newest report.
    EXPECT_EQ(find("errorReportDetails"), nullptr);
    click(find("errorReportDetailsToggle"));
    ASSERT_NE(find("errorReportDetails"), nullptr);

    // Sending, then a failure the card keeps showing.
    server.answer("/api/report", {.status = 500, .hold = true});
    click(find("errorReportSend"));
    ASSERT_TRUE(server.waitForRequests(1));
    QQuickItem *sendButton = find("errorReportSend");
    ASSERT_NE(sendButton, nullptr);
    EXPECT_EQ(sendButton->property("text").toString(), "Sending…");
    EXPECT_FALSE(sendButton->isEnabled());
    EXPECT_TRUE(find("errorReportNotNow")->isEnabled());
    EXPECT_EQ(find("errorReportFailed"), nullptr);
    server.release();
    ASSERT_TRUE(waitFor([&] { return find("errorReportFailed") != nullptr; }));
    EXPECT_EQ(sendButton->property("text").toString(), "Send report");
    EXPECT_NE(prompt(), nullptr);
    server.answer("/api/report", {.status = 204});

    // Not now hides it; the next error brings it back.
    click(find("errorReportNotNow"));
    ASSERT_TRUE(waitFor([&] { return prompt() == nullptr; }));
    EXPECT_TRUE(ErrorReporter::pending().isEmpty());
    ErrorReporter::capture("platform", "second failure", "");
    ASSERT_TRUE(waitFor([&] { return prompt() != nullptr; }));

    // Automatic, chosen in the settings, sends at once.
    AppRouter::instance().go("/settings");
    QQuickItem *automatic = nullptr;
    ASSERT_TRUE(waitFor([&] { return (automatic = modeSegment("auto")) != nullptr; }));
    click(automatic);
    ASSERT_TRUE(server.waitForRequests(2));
    ASSERT_TRUE(waitFor([&] { return ErrorReporter::pending().isEmpty() && prompt() == nullptr; }));
    EXPECT_TRUE(server.requests()[1].body.contains("second failure"));

    // Back to asking; "Don't ask again" removes the prompt and the queue.
    click(modeSegment("ask"));
    ErrorReporter::capture("platform", "third failure", "");
    ASSERT_TRUE(waitFor([&] { return prompt() != nullptr; }));
    click(find("errorReportNeverAsk"));
    ASSERT_TRUE(waitFor([&] { return prompt() == nullptr; }));
    EXPECT_EQ(ErrorReporter::mode(), ErrorReportMode::never);
    EXPECT_TRUE(ErrorReporter::pending().isEmpty());
    EXPECT_EQ(ErrorReportNotifier::of(state).modeName(), "never");
    QQuickItem *never = modeSegment("never");
    ASSERT_NE(never, nullptr);
    EXPECT_TRUE(never->property("selected").toBool());
}

TEST_F(ErrorReportPromptTest, ThePromptWaitsUnderAModalDialogAndLeavesTheFloatingBarFree)
{
    startApp(1280, 820);
    ErrorReporter::install(AppState::instance().sharedPrefs(), engine.get());
    ErrorReporter::capture("platform", "first failure", "");
    ASSERT_TRUE(waitFor([&] { return prompt() != nullptr; }));
    click(find("errorReportDetailsToggle"));
    ASSERT_NE(find("errorReportDetails"), nullptr);

    // A modal dialog opens: the card, which could not be clicked above it, waits.
    QQmlComponent component(engine.get());
    component.setData("import QtQuick\nimport Zuvo\nZDialog { width: 300; height: 200 }", QUrl("qrc:/test/Modal.qml"));
    std::unique_ptr<QObject> dialog(component.createWithInitialProperties(
        {{"parent", QVariant::fromValue(window->contentItem())}}, qmlContext(window->contentItem())));
    ASSERT_NE(dialog, nullptr) << component.errorString().toStdString();
    QMetaObject::invokeMethod(dialog.get(), "open");
    ASSERT_TRUE(waitFor([&] { return prompt() == nullptr; }));
    QMetaObject::invokeMethod(dialog.get(), "close");
    ASSERT_TRUE(waitFor([&] { return prompt() != nullptr; }));
    EXPECT_NE(find("errorReportDetails"), nullptr) << "the card kept its state";
    click(find("errorReportNotNow"));
    ASSERT_TRUE(waitFor([&] { return prompt() == nullptr; })) << "clickable once the dialog closed";

    // Narrow: the card sits above the floating bar, whose buttons stay reachable.
    window->resize(600, 900);
    ErrorReporter::capture("platform", "second failure", "");
    ASSERT_TRUE(waitFor([&] { return prompt() != nullptr && find("bottomBar") != nullptr; }));
    QQuickItem *card = prompt();
    QQuickItem *bar = find("bottomBar");
    const QRectF cardBox = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    const QRectF barBox = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
    EXPECT_FALSE(cardBox.intersects(barBox));
    EXPECT_LE(cardBox.bottom(), barBox.top());
}

} // namespace
} // namespace zuvo
