#include "l10n/applocalizations.h"
#include "app/startup.h"
#include "files/filedialogservice.h"
#include "host/htmltopdfconverter.h"
#include "host/ocrchannel.h"
#include "ui/keyboardfocus.h"
#include "ui/saveddialogcontroller.h"
#include "features/editor/domain/pageoverlay.h"
#include "features/editor/editorcontroller.h"
#include "features/pdf_tools/toolinputnotifier.h"
#include "support/appwindowtest.h"
#include "support/fakefiledialogs.h"
#include "support/fakehttpserver.h"
#include "support/fixtures.h"
#include "support/imagefixtures.h"
#include "support/keyedwindow.h"
#include "support/testing.h"
#include "support/textfixtures.h"
#include "support/tools.h"

#include <QPromise>
#include <QQmlComponent>
#include <QSignalSpy>
#include "support/accessibleevents.h"

using namespace zuvo;

// Named: the test files are compiled together in batches.
namespace keysstaywithwork {

// File dialogs that stay open until the test answers them: a screen's work
// runs on (busy) until then, however fast the machine.
class HeldFileDialogs : public FakeFileDialogs {
public:
    QFuture<std::optional<QUrl>> saveFile(const SaveRequest &request) override
    {
        saveRequests << request;
        return hold(saveAnswer);
    }
    QFuture<std::optional<QUrl>> pickFolder(const QString &title) override
    {
        folderTitles << title;
        return hold(folderAnswer);
    }
    bool holding() const { return !m_held.isEmpty(); }
    // Answers every dialog held so far.
    void answer()
    {
        for (const auto &[promise, answer] : std::exchange(m_held, {})) {
            promise->addResult(answer);
            promise->finish();
        }
    }

private:
    QFuture<std::optional<QUrl>> hold(const std::optional<QUrl> &answer)
    {
        auto promise = std::make_shared<QPromise<std::optional<QUrl>>>();
        promise->start();
        m_held.append({promise, answer});
        return promise->future();
    }
    QList<std::pair<std::shared_ptr<QPromise<std::optional<QUrl>>>, std::optional<QUrl>>> m_held;
};

// A web page "printed" at once: the page of the HTML screen is its own.
class InstantHtmlConverter : public HtmlToPdfConverter {
public:
    QFuture<QByteArray> convert(const QString &, const QUrl &, const PdfPageFormat &) override
    {
        return QtFuture::makeReadyFuture(fixtures::simple(1));
    }
};

QString named(QQuickItem *item)
{
    return item ? QStringLiteral("%1 '%2'").arg(item->metaObject()->className(), item->objectName())
                : QStringLiteral("<none>");
}

class KeysStayWithWorkTest : public test::AppWindowTest {
protected:
    void SetUp() override
    {
        zuvo::test::startScreenReader(); // the controls fill in what a reader reads
        startApp(1280, 820);
        dialogs = installFakeFileDialogs<HeldFileDialogs>();
    }
    void TearDown() override
    {
        dialogs->answer();
        OcrChannel::instance().setHandler({});
        ToolInputNotifier::instance().take();
        ToolInputNotifier::instance().setSeeds({});
        ToolInputNotifier::instance().setConverterSeeds({});
        test::AppWindowTest::TearDown();
        zuvo::test::stopScreenReader();
    }
    QQuickItem *focused() const { return window->activeFocusItem(); }
    // Lets the change a key made settle: the keyboard rule checks the focus
    // with the window's next frame.
    void settle() const
    {
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(waitForFrame(window));
    }
    QString write(const QString &name, const QByteArray &bytes) const { return tools::writeFile(dir, name, bytes); }

    HeldFileDialogs *dialogs = nullptr;
};

// A screen with an action that starts work, and what it needs first.
struct Screen {
    const char *route;    // as the router lists it; the editor is no route
    const char *location; // what is opened, when not `route`
    const char *action;
    QList<NamedBytes> handed; // the hand-off: the first is the document, the rest seeds
    QVariantMap options;      // set on the screen's state
    // Gives the screen what the hand-off cannot; null when nothing.
    std::function<void(QObject *state)> prepare;
    // What the work leaves when it is over, besides a Done dialog; empty: the dialog.
    const char *result = "";
};

QByteArray picture() { return test::encodedImage(test::halvesImage({200, 150}, Qt::darkBlue, Qt::white), "PNG"); }

} // namespace keysstaywithwork

using namespace keysstaywithwork;

// Every screen with an action: Enter twice, and Space twice, right after
// the work starts. The keys stay on the action while the work runs (never
// on Cancel, Back, Remove or Delete, where the second press would throw the
// work away), and the work completes: its Done dialog or its result.
TEST_F(KeysStayWithWorkTest, ASecondEnterOrSpaceRightAfterTheActionNeverStopsTheWorkOnAnyScreen)
{
    dialogs->saveAnswer = QUrl::fromLocalFile(dir.filePath("saved.out"));
    dialogs->folderAnswer = QUrl::fromLocalFile(dir.filePath("folder"));
    test::FakeHttpServer server(test::FakeHttpServer::Http);
    server.answer("/page.html", {.body = "<h1>A page</h1>", .headers = {{"Content-Type", "text/html"}}});
    struct Installed {
        std::shared_ptr<HtmlToPdfConverter> previous;
        ~Installed() { installAppHtmlToPdfConverter(previous); }
    } installed{installAppHtmlToPdfConverter(std::make_shared<InstantHtmlConverter>())};

    const QByteArray kPicture = picture();
    const QByteArray words = fixtures::textPages({{595, 842, 0, {{72, 700, 24, "John met Mary"}}}});
    const QList<NamedBytes> onePdf{{"a.pdf", fixtures::simple(2)}};
    const QList<NamedBytes> onePicture{{"a.png", kPicture}};
    const Screen screens[] = {
        {"/convert", "", "converterRun", {}, {}, {}},
        {"/merge", "", "toolActionButton", {{"a.pdf", fixtures::simple(1)}, {"b.pdf", fixtures::simple(2)}}, {}, {}},
        {"/split", "", "toolActionButton", {{"a.pdf", fixtures::simple(3)}}, {}, {}},
        {"/organize", "", "toolActionButton", onePdf, {}, {}},
        {"/pdf-to-images", "", "toolActionButton", onePdf, {}, {}},
        {"/unlock", "", "toolActionButton", {{"a.pdf", fixtures::encrypted(fixtures::simple(1), "secret", "owner")}},
         {{"password", "secret"}}, {}},
        {"/compress", "", "toolActionButton", onePdf, {}, {}, "hasResult"},
        {"/protect", "", "toolActionButton", onePdf, {{"password", "Secret-42"}, {"repeatedPassword", "Secret-42"}}, {}},
        {"/convert-pdf", "/convert-pdf?to=txt", "toolActionButton", {{"a.pdf", words}}, {}, {}},
        {"/ocr", "", "toolActionButton", {{"a.pdf", words}}, {}, [](QObject *) {
             // The recognition answers at once, as the engine would after a while.
             OcrChannel::instance().setHandler([](const QString &, const QVariant &, OcrResponder responder) {
                 responder.success(QVariantMap{{"text", "John met Mary"}, {"lines", QVariantList{}}});
             });
         }, "hasResults"},
        {"/scan", "", "scanCreate", {}, {}, [&](QObject *state) {
             dialogs->openAnswer = {QUrl::fromLocalFile(write("one.png", kPicture)),
                                    QUrl::fromLocalFile(write("two.png", kPicture))};
             QMetaObject::invokeMethod(state, "pickImages");
         }},
        {"/page-numbers", "", "toolActionButton", onePdf, {}, {}},
        {"/watermark", "", "toolActionButton", onePdf, {{"text", "DRAFT"}}, {}},
        {"/crop", "", "toolActionButton", onePdf, {}, {}},
        {"/rotate", "", "toolActionButton", onePdf, {}, {}},
        {"/delete-pages", "", "toolActionButton", onePdf, {{"pages", "1"}}, {}},
        {"/repair", "", "toolActionButton", onePdf, {}, {}},
        {"/compare", "", "compareButton", {}, {}, [this](QObject *state) {
             QMetaObject::invokeMethod(state, "chooseFile", Q_ARG(int, 0),
                                       Q_ARG(QString, write("old.pdf", fixtures::simple(1))));
             QMetaObject::invokeMethod(state, "chooseFile", Q_ARG(int, 1),
                                       Q_ARG(QString, write("new.pdf", fixtures::simple(2))));
         }, "hasResults"},
        {"/html-to-pdf", "", "htmlConvertButton", {}, {}, [&server](QObject *state) {
             state->setProperty("address", server.url("/page.html").toString());
         }},
        {"/office-to-pdf", "", "officeConvertButton", {}, {}, [this](QObject *state) {
             const QList<QUrl> notes{QUrl::fromLocalFile(write("notes.txt", "Some notes\n"))};
             QMetaObject::invokeMethod(state, "dropDocuments", Q_ARG(QList<QUrl>, notes));
         }},
        {"/reverse", "", "toolActionButton", onePdf, {}, {}},
        {"/duplicate-pages", "", "toolActionButton", onePdf, {{"pages", "1"}}, {}},
        {"/header-footer", "", "toolActionButton", onePdf, {{"header", "Top"}}, {}},
        {"/grayscale", "", "toolActionButton", onePdf, {}, {}},
        {"/flatten", "", "toolActionButton", onePdf, {}, {}},
        {"/blank-pages", "", "toolActionButton", onePdf, {}, {}},
        {"/extract-text", "", "toolActionButton", {{"a.pdf", words}}, {}, {}},
        {"/clean-metadata", "", "toolActionButton", onePdf, {}, {}},
        {"/find-redact", "", "toolActionButton", {{"a.pdf", words}}, {{"terms", "John"}}, {}},
        {"/image-compress", "", "toolActionButton", onePicture, {}, {}},
        {"/image-resize", "", "toolActionButton", onePicture, {}, {}},
        {"/image-crop", "", "toolActionButton", onePicture, {}, {}},
        {"/image-rotate", "", "toolActionButton", onePicture, {}, {}},
        {"/image-watermark", "", "toolActionButton", onePicture, {{"watermarkText", "DRAFT"}}, {}},
        {"/image-meme", "", "toolActionButton", onePicture, {{"topText", "TOP"}}, {}},
        {"/image-pixelate", "", "toolActionButton", onePicture, {}, {}},
        {"/photo-editor", "", "toolActionButton", onePicture, {}, {}},
        {"/edit", "", "editorSave", {}, {}, {}},
    };
    // Every route the router lists has its row, or no action that starts work.
    const QStringList withoutWork{"/", "/files", "/favorites", "/tools", "/settings", "/open-editor"};
    for (const QString &route : AppRouter::shellPaths()) {
        const bool listed = std::any_of(std::begin(screens), std::end(screens),
                                        [&](const Screen &s) { return route == QLatin1String(s.route); });
        EXPECT_TRUE(listed || withoutWork.contains(route)) << route.toStdString() << " has no row";
    }

    QSignalSpy saved(&SavedDialogController::instance(), &SavedDialogController::openRequested);
    for (const Screen &s : screens) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            SCOPED_TRACE(std::string(s.route) + (key == Qt::Key_Return ? " Enter" : " Space"));
            saved.clear();
            QFile::remove(dir.filePath("saved.out"));
            QDir(dir.filePath("folder")).removeRecursively();
            QDir(dir.path()).mkpath("folder");
            const auto savesAsked = [&] { return dialogs->saveRequests.size() + dialogs->folderTitles.size(); };
            const qsizetype asked = savesAsked();
            QObject *state = nullptr;
            if (QLatin1String(s.route) == "/edit") {
                AppRouter::instance().go("/");
                ViewerController *viewer = showViewer(ViewerArgs::fromBytes("a.pdf", fixtures::simple(2)));
                ASSERT_TRUE(waitForPages(viewer, 2));
                viewer->openEditor("select");
                ASSERT_TRUE(waitFor([&] {
                    QQuickItem *screen = find("editorScreen");
                    state = screen ? screen->property("controller").value<QObject *>() : nullptr;
                    // Once the editor's heading has taken the keys, as it does on arrival.
                    return state && state->property("ready").toBool() && focused()
                           && focused()->objectName() == "editorTitle";
                }));
                PageOverlay mark(OverlayKind::rect);
                mark.rect = QRectF(0.5, 0.5, 0.2, 0.1);
                qobject_cast<EditorController *>(state)->placeOverlay(mark);
            } else {
                if (QLatin1String(s.route) == "/convert") {
                    ToolInputNotifier::instance().setConverterSeeds(
                        {{"one.png", kPicture}, {"two.png", kPicture}, {"three.png", kPicture}});
                } else if (!s.handed.isEmpty()) {
                    ToolInputNotifier::instance().set(s.handed.first());
                    ToolInputNotifier::instance().setSeeds(s.handed.mid(1));
                }
                AppRouter::instance().go("/tools");
                AppRouter::instance().push(*s.location ? s.location : s.route);
                ASSERT_TRUE(waitFor([&] {
                    for (QQuickItem *top = find(s.action); top; top = top->parentItem())
                        if ((state = top->findChild<QObject *>("toolState", Qt::FindDirectChildrenOnly)))
                            return true;
                    return false;
                })) << "no state found above " << s.action;
                if (s.prepare)
                    s.prepare(state);
            }
            QQuickItem *action = nullptr;
            ASSERT_TRUE(waitFor([&] {
                // Again until the document is in: a load starts the options afresh.
                for (auto option = s.options.cbegin(); option != s.options.cend(); ++option)
                    state->setProperty(option.key().toLatin1(), option.value());
                return (action = find(s.action)) && action->property("acts").toBool();
            })) << s.action << " never ready";
            action->forceActiveFocus(Qt::TabFocusReason);
            ASSERT_TRUE(waitFor([&] { return focused() == action; }));

            const auto workOver = [&] {
                return !saved.isEmpty() || (*s.result && state->property(s.result).toBool() && !action->property("busy").toBool());
            };
            for (int press = 1; press <= 2; ++press) {
                QTest::keyClick(window, key);
                settle();
                // Work that is over already has handed the keys to its result.
                EXPECT_TRUE(focused() == action || workOver())
                    << "after press " << press << " the keys are on " << named(focused()).toStdString();
                EXPECT_FALSE(KeyboardFocus::discards(focused()))
                    << "after press " << press << " on " << named(focused()).toStdString();
                if (press == 1 && !workOver()) {
                    EXPECT_TRUE(action->property("busy").toBool()) << "the first press starts the work";
                }
            }
            // The dialogs answer: the work goes on to its end and is saved.
            ASSERT_TRUE(waitFor([&] {
                dialogs->answer();
                return workOver();
            })) << "the work never ended";
            if (!*s.result) {
                // Saved once: the second press started no second run.
                EXPECT_EQ(savesAsked(), asked + 1);
                EXPECT_TRUE(QFileInfo(dir.filePath("saved.out")).size() > 0
                            || !QDir(dir.filePath("folder")).isEmpty(QDir::Files | QDir::NoDotAndDotDot))
                    << "nothing written";
            }
            // The keys are on the result, something a reader names.
            settle();
            {
                QAccessibleInterface *node = focused() ? QAccessible::queryAccessibleInterface(focused()) : nullptr;
                EXPECT_TRUE(node && !node->text(QAccessible::Name).trimmed().isEmpty())
                    << "the work over, the keys are on " << named(focused()).toStdString();
            }
            if (find("keepEditingButton")) {
                QTest::keyClick(window, Qt::Key_Escape);
                ASSERT_TRUE(waitFor([&] { return find("keepEditingButton") == nullptr; }));
            }
            runQueuedWork();
        }
    }
}

// "Start a new one" after Done opens the same tool afresh: the keys land on
// its heading, never on Back.
TEST_F(KeysStayWithWorkTest, StartANewOneLandsOnTheNewScreenNotOnBack)
{
    for (const char *route : {"/page-numbers", "/merge", "/protect"}) {
        SCOPED_TRACE(route);
        AppRouter::instance().go("/tools");
        AppRouter::instance().push(route);
        ASSERT_TRUE(waitFor([&] { return find("toolHeaderBack") != nullptr; }));
        EXPECT_TRUE(KeyboardFocus::discards(find("toolHeaderBack")));
        // The work is done well after the screen has landed.
        ASSERT_TRUE(waitFor([&] { return focused() && focused()->objectName() == "toolHeaderTitle"; }));
        SavedDialogController::instance().show(find("toolHeaderBack"), QStringLiteral("Saved"));
        // The dialog lands on "Keep editing"; the user goes on to "Start a new one".
        ASSERT_TRUE(waitFor([&] { return find("keepEditingButton") && find("keepEditingButton")->hasActiveFocus(); }));
        QTest::keyClick(window, Qt::Key_Backtab);
        ASSERT_TRUE(waitFor([&] { return find("startNewOneButton")->hasActiveFocus(); })) << named(focused()).toStdString();
        QTest::keyClick(window, Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return find("startNewOneButton") == nullptr; }));
        settle();
        EXPECT_TRUE(waitFor([&] { return focused() && focused()->objectName() == "toolHeaderTitle"; }))
            << named(focused()).toStdString();
        EXPECT_FALSE(KeyboardFocus::discards(focused())) << named(focused()).toStdString();
    }
}

// The rule that moves the keys off a hidden or disabled control passes over
// the controls marked as discarding the user's work, and still rehomes to
// an ordinary one; a marked one that goes once used (Cancel) hands them
// back to the control they came from; a page with no heading lands past
// them too.
TEST(KeyboardRehome, TheKeysPassOverControlsThatDiscardTheWork)
{
    test::KeyedWindow shown(R"(
        import QtQuick
        import QtQuick.Controls
        import Zuvo.Ui
        Window {
            width: 300; height: 500
            FocusScope {
                objectName: "page"; anchors.fill: parent; focus: true
                Column {
                    Button { objectName: "back"; text: "Back"; KeyboardFocus.discards: true }
                    Button { objectName: "option"; text: "Option" }
                    Button { objectName: "action"; text: "Convert" }
                    Button { objectName: "cancel"; text: "Cancel"; KeyboardFocus.discards: true }
                    Button { objectName: "remove"; text: "Remove"; KeyboardFocus.discards: true }
                    Button { objectName: "after"; text: "After" }
                    Button { objectName: "last"; text: "Last"; KeyboardFocus.discards: true }
                }
            }
        })");
    QQuickWindow *window = shown.window;
    ASSERT_NE(window, nullptr) << shown.error();
    ASSERT_TRUE(shown.active);
    const auto item = [&](const char *name) { return window->findChild<QQuickItem *>(name); };
    ASSERT_TRUE(KeyboardFocus::discards(item("cancel")));
    ASSERT_FALSE(KeyboardFocus::discards(item("action")));

    const struct {
        const char *focus;
        const char *property;
        QVariant value;
        const char *expected; // where the keys go
    } cases[] = {
        {"action", "enabled", false, "after"}, // past Cancel and Remove
        {"action", "visible", false, "after"},
        {"after", "visible", false, "option"}, // wrapping round past Last and Back
        {"option", "visible", false, "action"}, // an ordinary next control
        {"cancel", "visible", false, "action"}, // a marked one hands them back where they came from
        {"after", "", {}, ""},                  // (the keys come to Remove from After)
        {"remove", "enabled", false, "after"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.focus) + "." + c.property);
        item(c.focus)->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(item(c.focus)->hasActiveFocus());
        if (!*c.property)
            continue;
        item(c.focus)->setProperty(c.property, c.value);
        EXPECT_TRUE(waitFor([&] { return window->activeFocusItem() == item(c.expected); }))
            << named(window->activeFocusItem()).toStdString();
        item(c.focus)->setProperty(c.property, true);
    }
    // Tab still reaches them: the user takes the keys there.
    item("action")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_EQ(window->activeFocusItem(), item("cancel"));
    // A page without a heading lands on its first control that discards nothing.
    EXPECT_EQ(KeyboardFocus::landingOf(item("page")), item("option"));
}
