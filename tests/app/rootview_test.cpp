/*
 * Loads the application's main QML window over a fixture that installs a fresh AppState in a
 * temporary folder and builds an AppFrame over a fake desktop, a device profile and a de-DE system
 * language list. Each test then drives process-wide instances the window reads, such as AppRouter,
 * AppTheme, Notices, OpenActions and UiMetrics, and inspects the item tree by object name or
 * route. Pages sit in repeaters and lists whose items have no QObject parent, so lookups walk
 * child items breadth first instead of using findChild. These instances outlive each test, so most
 * tests put back the route, theme, cache limit or window size they change.
 */
#include "l10n/applocalizations.h"
#include "app/appframe.h"
#include "core/approuter.h"
#include "core/appstate.h"
#include "ui/apptheme.h"
#include "app/desktopsettings.h"
#include "core/deviceprofile.h"
#include "core/notices.h"
#include "ui/saveddialogcontroller.h"
#include "app/startup.h"
#include "ui/uimetrics.h"
#include "features/shell/openactions.h"
#include "features/viewer/incomingfiles.h"
#include "core/viewerargs.h"

#include "support/appharness.h"
#include "support/quickfind.h"
#include "support/qtprinters.h"
#include "support/steppedanimations.h"
#include "support/testing.h"

#include <QJSValue>
#include <QPixmapCache>
#include <QScopeGuard>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <algorithm>

// The QML modules are imported as static plugins, so they must be registered here for the engine
// to resolve the Zuvo imports in Main.qml and in the inline components.
Q_IMPORT_QML_PLUGIN(ZuvoPlugin)
Q_IMPORT_QML_PLUGIN(Zuvo_CorePlugin)
Q_IMPORT_QML_PLUGIN(Zuvo_UiPlugin)
Q_IMPORT_QML_PLUGIN(Zuvo_PdfViewPlugin)

using namespace zuvo;

namespace {


// Stands in for the desktop so tests can flip dark mode and animations; after changing a flag a
// test emits changed so listeners read it again.
class FakeDesktop : public DesktopSettings {
public:
    bool dark = false;
    bool animations = true;
    bool prefersDark() const override { return dark; }
    bool animationsEnabled() const override { return animations; }
};

// The root view over a fresh profile, a fake desktop and a German system.
class RootViewTest : public ::testing::Test {
protected:
    // The state is installed, the frame built, the user marked as returning and the route set to
    // home before Main.qml loads. The splash is skipped before waiting for exposure, which must
    // happen within the hang guard.
    void SetUp() override
    {
        AppState &state = AppState::install(PreferenceStore::open(dir.filePath("prefs.json")));
        frame = std::make_unique<AppFrame>(state, desktop, device, [] { return QStringList{"de-DE"}; });
        becomeReturningUser(state);
        AppRouter::instance().go("/");
        configureEngine(engine);
        engine.load(QUrl("qrc:/Zuvo/app/qml/Main.qml"));
        // Main.qml must yield exactly one root object, which must be the window.
        ASSERT_EQ(engine.rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        ASSERT_NE(window, nullptr);
        skipSplash(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kHangGuardMs));
    }
    // The frame was built over the installed state, so it is dropped first and never outlives the
    // state.
    void TearDown() override
    {
        frame.reset();
        AppState::uninstall();
    }

    // A route set from QML can arrive as a QJSValue, so it is converted to a plain variant first;
    // anything that is not a map gives an empty map, and so an empty screen name.
    static QVariantMap routeOf(QQuickItem *item)
    {
        QVariant v = item->property("route");
        if (v.canConvert<QJSValue>())
            v = v.value<QJSValue>().toVariant();
        return v.toMap();
    }

    // The screen shown by the top page of the top stack.
    QString shownScreen()
    {
        // processEvents does not deliver deferred deletes, so they are sent explicitly; pages
        // removed with deleteLater are then really gone before the walk.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QQuickItem *best = nullptr;
        QList<QQuickItem *> items{window->contentItem()};
        // Index-based because the list grows while it is walked; this visits every item breadth
        // first.
        for (qsizetype i = 0; i < items.size(); ++i)
            items += items[i]->childItems(); // repeater pages have no QObject parent
        for (QQuickItem *item : items) {
            // Items that carry a screenItem property are skipped, as is the shell itself, so only
            // page items naming a screen count. The last one met in breadth-first order wins,
            // which is the deepest or latest page.
            if (!item->isVisible() || item->property("screenItem").isValid())
                continue;
            const QString screen = routeOf(item).value("screen").toString();
            if (!screen.isEmpty() && screen != "AppShell")
                best = item;
        }
        return best ? routeOf(best).value("screen").toString() : QString();
    }

    QTemporaryDir dir;
    FakeDesktop desktop;
    // The normal profile. ALowEndDeviceLimitsTheImageCaches swaps in a profile that differs only
    // in its first field, 2 instead of 8.
    DeviceProfile device{8, 16384};
    std::unique_ptr<AppFrame> frame;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
};

} // namespace

TEST_F(RootViewTest, OpensWhereTheHostPutsItInTheSystemLanguage)
{
    EXPECT_EQ(window->title(), "Zuvo PDF Desk");
    EXPECT_EQ(window->geometry(), QRect(10, 10, 1280, 820));
    EXPECT_EQ(L10n::instance().languageCode(), "es"); // German system: Spanish
    // The toolkit's own texts follow.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancelar");
    // An explicit override switches both the app's strings and the toolkit's translations. The
    // last check shows that setting the override back to empty returns to the language chosen for
    // the system list.
    AppState::instance().localeOverride()->set("en");
    EXPECT_EQ(L10n::instance().done(), "Done");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    AppState::instance().localeOverride()->set("");
    EXPECT_EQ(L10n::instance().languageCode(), "es");
}

TEST_F(RootViewTest, WideWindowsAreLaidOutLargerAndScaled)
{
    auto *box = window->findChild<QQuickItem *>("desktopScaleBox");
    ASSERT_NE(box, nullptr);
    // Wide windows lay the box out larger and scale it down: 1280 / 0.87 ≈ 1471.26 wide at scale
    // 0.87 fills exactly the 1280-pixel window.
    EXPECT_NEAR(box->width(), 1280 / 0.87, 0.01);
    EXPECT_NEAR(box->scale(), 0.87, 1e-9);
    EXPECT_TRUE(UiMetrics::instance().isWideLayout());

    // 899 and 900 fall on either side of where the wide layout starts. At 899 the box matches the
    // window unscaled; at 900 it is laid out at 900 / 0.87 ≈ 1034.48 and scaled back.
    window->resize(899, 700);
    EXPECT_TRUE(waitFor([&] { return box->width() == 899; }));
    EXPECT_EQ(box->width(), 899);
    EXPECT_EQ(box->scale(), 1.0);
    EXPECT_FALSE(UiMetrics::instance().isWideLayout());
    window->resize(900, 700);
    EXPECT_TRUE(waitFor([&] { return box->scale() < 1; }));
    EXPECT_NEAR(box->width(), 900 / 0.87, 0.01);
    window->resize(1280, 820);
    // Back at 1280, the layout width returns to about 1471, so passing 1400 shows that the wide
    // layout is in place again.
    EXPECT_TRUE(waitFor([&] { return box->width() > 1400; }));
}

TEST_F(RootViewTest, EveryRouteShowsItsScreen)
{
    // processEvents lets the stack settle after each go, so the shown screen can be compared with
    // the screen the router's own match gives for that path.
    for (const QString &path : AppRouter::shellPaths()) {
        AppRouter::instance().go(path);
        QCoreApplication::processEvents();
        EXPECT_EQ(shownScreen(), AppRouter::match(path).screen) << path.toStdString();
    }
    // push keeps the shell page beneath the viewer, so the walk must end on the viewer and not on
    // the page it covers.
    AppRouter::instance().push("/viewer", QVariant::fromValue(ViewerArgs::fromBytes("a.pdf", "x")));
    // The shell below hides once the viewer is in.
    EXPECT_TRUE(waitFor([&] { return shownScreen() == "ViewerScreen"; })) << shownScreen().toStdString();
    // The router is a process-wide instance, so after the unknown path the test leaves it at home.
    AppRouter::instance().go("/no-such-page");
    QCoreApplication::processEvents();
    EXPECT_EQ(shownScreen(), "ErrorPage");
    AppRouter::instance().go("/");
}

TEST_F(RootViewTest, PopupsFollowTheDesktopScaleAndLayersStandAboveDialogs)
{
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Zuvo
        Item {
            property alias popup: popup
            property alias dialog: dialog
            property alias overlayLayer: overlayLayer
            ZPopup { id: popup; width: 300; height: 200 }
            ZDialog { id: dialog; width: 400; height: 100 }
            OverlayLayer { id: overlayLayer }
        })", QUrl::fromLocalFile(dir.filePath("Popups.qml")));
    // Made inside the window, as every view is.
    auto *root = qobject_cast<QQuickItem *>(component.beginCreate(engine.rootContext()));
    // The parent item is set between beginCreate and completeCreate, so the popup and dialog are
    // completed already inside the scaled box.
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    root->setParentItem(window->findChild<QQuickItem *>("desktopScaleBox"));
    component.completeCreate();
    QObject *popup = root->property("popup").value<QObject *>();
    QObject *dialog = root->property("dialog").value<QObject *>();
    QMetaObject::invokeMethod(popup, "open");
    QMetaObject::invokeMethod(dialog, "open");
    ASSERT_TRUE(waitFor(
        [&] { return popup->property("opened").toBool() && dialog->property("opened").toBool(); }));

    auto *background = popup->property("background").value<QQuickItem *>();
    ASSERT_NE(background, nullptr);
    // At scale 0.87 the 300 × 200 background should cover about 261 × 174 scene pixels, within
    // half a pixel.
    const QRectF onScreen = background->mapRectToScene(QRectF(0, 0, 300, 200));
    EXPECT_NEAR(onScreen.width(), 300 * 0.87, 0.5);
    EXPECT_NEAR(onScreen.height(), 200 * 0.87, 0.5);

    auto *dialogItem = dialog->property("background").value<QQuickItem *>()->parentItem();
    auto *layer = root->property("overlayLayer").value<QQuickItem *>();
    EXPECT_EQ(layer->parentItem(), dialogItem->parentItem()); // both in the window overlay
    // The overlay layer must sit above the dialog in the same parent, or a layer opened from a
    // dialog would appear beneath it.
    EXPECT_GT(layer->z(), dialogItem->z());
    // setParentItem gives only a visual parent, not ownership, so the test deletes the root
    // itself.
    delete root;
}

TEST_F(RootViewTest, ThemeFollowsTheModeAndAnimatesUnlessMotionIsReduced)
{
    AppTheme &theme = AppTheme::instance();
    // The fixture's desktop is light, so the palette starts light.
    EXPECT_EQ(theme.colors(), ZuvoColors::light());
    {
        // Frames of a clock the test moves: a busy machine would draw the
        // 200 ms change in fewer frames, down to one.
        SteppedAnimations clock;
        QList<QColor> steps;
        const QMetaObject::Connection watch = QObject::connect(
            &theme, &AppTheme::colorsChanged, [&] { steps << theme.colors().background; });
        // With animations on, the switch to dark is driven by the test's clock, so nothing changes
        // until the clock steps.
        AppState::instance().themeMode()->set(ThemeModeNotifier::Dark);
        // Animated: the palette has not switched at once (the reduced-motion
        // case below does).
        EXPECT_EQ(theme.colors(), ZuvoColors::light());
        // The frame cap makes a palette that never reaches dark fail the checks rather than hang.
        for (int frame = 0; frame < 1000 && theme.colors() != ZuvoColors::dark(); ++frame)
            clock.step();
        // The handler captures steps by reference, so it is disconnected before steps goes out of
        // scope.
        QObject::disconnect(watch);
        EXPECT_EQ(theme.colors(), ZuvoColors::dark());
        EXPECT_GE(steps.size(), 2) << "a change over several frames, not one jump";
    }

    // "system" follows the desktop; with animations off the change is instant.
    desktop.animations = false;
    // changed makes listeners read animationsEnabled again, which turns on reduced motion; System
    // mode then follows the desktop's dark flag.
    emit desktop.changed();
    AppState::instance().themeMode()->set(ThemeModeNotifier::System);
    EXPECT_TRUE(UiMetrics::instance().reduceMotion());
    EXPECT_EQ(theme.colors(), ZuvoColors::light());
    desktop.dark = true;
    emit desktop.changed();
    EXPECT_EQ(theme.colors(), ZuvoColors::dark());
    desktop.dark = false;
    desktop.animations = true;
    emit desktop.changed();
    EXPECT_TRUE(waitFor([&] { return theme.colors() == ZuvoColors::light(); }));
}

TEST_F(RootViewTest, SavedDialogOffersAFreshStartOnlyOnToolScreens)
{
    AppState::instance().localeOverride()->set("en");
    QObject *dialog = engine.rootObjects().first()->findChild<QObject *>("savedDialog");
    ASSERT_NE(dialog, nullptr);
    auto *content = dialog->property("contentItem").value<QQuickItem *>();
    auto *startAgain = content->findChild<QQuickItem *>("startNewOneButton");
    auto *keepEditing = content->findChild<QQuickItem *>("keepEditingButton");
    ASSERT_TRUE(startAgain && keepEditing);
    // Clicks the centre of a button, mapped to scene coordinates, as a user would.
    const auto click = [&](QQuickItem *button) {
        QTest::mouseClick(window, Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    };
    const auto opened = [&] { return waitFor([&] { return dialog->property("opened").toBool(); }); };
    const auto closed = [&] { return waitFor([&] { return !dialog->property("visible").toBool(); }); };
    // The first shell stack, whose top page key tells whether a page was replaced.
    PageStackModel *shell = AppRouter::instance().rootStack()->shellPages(0);

    AppRouter::instance().go("/compress");
    // Keeps the current page's key so that starting again can be told apart from staying on the
    // same page.
    const int firstPage = shell->top().key;
    showSaved(window->contentItem(), "Compressed\nSaved to Docs");
    ASSERT_TRUE(opened());
    EXPECT_EQ(content->findChild<QQuickItem *>("savedMessage")->property("text"), "Compressed\nSaved to Docs");
    EXPECT_TRUE(startAgain->isVisible());
    click(startAgain);
    ASSERT_TRUE(closed());
    EXPECT_EQ(AppRouter::instance().location(), "/compress");
    EXPECT_NE(shell->top().key, firstPage); // a new, empty page of the tool
    // A count of one means the new page replaced the old one and was not pushed over it.
    EXPECT_EQ(shell->count(), 1);

    AppRouter::instance().go("/");
    // Home is not a tool screen, so the start-again button stays hidden.
    showSaved(window->contentItem(), "Saved");
    ASSERT_TRUE(opened());
    EXPECT_FALSE(startAgain->isVisible());
    click(keepEditing);
    ASSERT_TRUE(closed());
    EXPECT_EQ(AppRouter::instance().location(), "/");

    // A click outside closes it and does what it was aimed at: one click on
    // the sidebar goes on to the next screen.
    showSaved(window->contentItem(), "Saved");
    ASSERT_TRUE(opened());
    QQuickItem *settings = test::findVisibleItem(window, "sidebarSettings");
    ASSERT_NE(settings, nullptr);
    click(settings);
    EXPECT_TRUE(closed());
    EXPECT_TRUE(waitFor([] { return AppRouter::instance().location() == "/settings"; }))
        << AppRouter::instance().location().toStdString();

    // Asking to show the dialog over a hidden item or over no item must not open it. Queued work
    // and a full frame run first, so an open that was merely delayed would still show up.
    QQuickItem hidden;
    hidden.setVisible(false);
    showSaved(&hidden, "Saved");
    showSaved(nullptr, "Saved");
    runQueuedWork();
    ASSERT_TRUE(waitForFrame(window));
    EXPECT_FALSE(dialog->property("visible").toBool());
}

TEST_F(RootViewTest, NoticesShowAtTheBottomUntilDismissed)
{
    auto *bar = window->findChild<QQuickItem *>("noticeBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    bool chosen = false;
    // The callback runs when the action button is clicked.
    Notices::instance().show("Pick it again once.", "Choose", [&] { chosen = true; });
    // Full opacity means the fade-in is done, so the bar is in its final place before being
    // measured and clicked.
    ASSERT_TRUE(waitFor([&] { return bar->opacity() == 1.0; }));
    auto *action = bar->findChild<QQuickItem *>("noticeAction");
    ASSERT_TRUE(action && action->isVisible());
    const QPointF bottom = bar->mapToScene(QPointF(0, bar->height()));
    // The bar's bottom edge must lie within 40 pixels of the window's bottom.
    EXPECT_GT(bottom.y(), window->height() - 40);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      action->mapToScene(QPointF(action->width() / 2, action->height() / 2)).toPoint());
    EXPECT_TRUE(chosen);
    // Clicking the action both runs the callback and dismisses the notice.
    EXPECT_FALSE(Notices::instance().shown());
}

// The bar's own colours: dark with white text on the light theme, light with
// near-black text on the dark one; corners 8.
TEST_F(RootViewTest, NoticeBarColoursFollowTheTheme)
{
    auto *bar = window->findChild<QQuickItem *>("noticeBar");
    auto *text = window->findChild<QQuickItem *>("noticeText");
    ASSERT_TRUE(bar && text);
    const struct {
        bool dark;
        QColor background, text;
    } cases[] = {{false, QColor(0x26, 0x26, 0x2B), Qt::white}, {true, QColor(0xED, 0xED, 0xF1), QColor(0x17, 0x17, 0x19)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dark ? "dark" : "light");
        // The colours are read straight after the call with no wait, so setDark with false as its
        // second argument must apply at once.
        AppTheme::instance().setDark(c.dark, false);
        EXPECT_EQ(bar->property("color").value<QColor>(), c.background);
        EXPECT_EQ(text->property("color").value<QColor>(), c.text);
        EXPECT_EQ(bar->property("radius").toReal(), 8);
    }
    // AppTheme outlives the test, so the light palette is put back.
    AppTheme::instance().setDark(false, false);
}

// A low-end device limits the pixmap cache and the tools list keeps no
// decoded pictures; a normal one keeps Qt's defaults.
TEST_F(RootViewTest, ALowEndDeviceLimitsTheImageCaches)
{
    // QPixmapCache's limit is process-wide, so the default is kept and restored at the end.
    const int defaultLimit = QPixmapCache::cacheLimit();
    const DeviceProfile lowEnd{2, 16384};
    // Replacing the frame with the low-end profile must switch UiMetrics and the cache limit at
    // once.
    frame = std::make_unique<AppFrame>(AppState::instance(), desktop, lowEnd, [] { return QStringList{"en"}; });
    EXPECT_TRUE(UiMetrics::instance().lowEnd());
    EXPECT_TRUE(UiMetrics::instance().reduceMotion());
    // QPixmapCache counts in kilobytes, so this is 40 × 1024 KB.
    EXPECT_EQ(QPixmapCache::cacheLimit(), 40 * 1024);
    AppRouter::instance().go("/tools");
    // Returns the first visible tool picture met breadth first, or null until the tools list has
    // rows.
    const auto findPicture = [this]() -> QQuickItem * {
        QList<QQuickItem *> items{window->contentItem()};
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items[i]->objectName() == "toolPicture" && items[i]->isVisible())
                return items[i];
            items += items[i]->childItems(); // list rows have no QObject parent
        }
        return nullptr;
    };
    QQuickItem *picture = nullptr;
    // The assignment inside the wait keeps the picture that was found for the checks below.
    ASSERT_TRUE(waitFor([&] { return (picture = findPicture()); }));
    EXPECT_FALSE(picture->property("cache").toBool());

    // Going back to the normal profile must flip the cache setting on the same item, with no
    // reload.
    frame = std::make_unique<AppFrame>(AppState::instance(), desktop, device, [] { return QStringList{"en"}; });
    EXPECT_FALSE(UiMetrics::instance().lowEnd());
    EXPECT_TRUE(picture->property("cache").toBool());
    QPixmapCache::setCacheLimit(defaultLimit);
    AppRouter::instance().go("/");
}

TEST_F(RootViewTest, ShellFramesWideAndNarrow)
{
    // Pages stand in repeaters, whose items have no QObject parent.
    const auto findItem = [this](const char *name) -> QQuickItem * {
        QList<QQuickItem *> items{window->contentItem()};
        // Starting from the content item's parent also searches items outside the content item,
        // such as the add sheet opened below.
        if (QQuickItem *overlay = window->contentItem()->parentItem())
            items = {overlay};
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items[i]->objectName() == QLatin1String(name))
                return items[i];
            items += items[i]->childItems();
        }
        return nullptr;
    };
    AppRouter::instance().go("/settings");
    QCoreApplication::processEvents();
    auto *sidebar = findItem("sidebar");
    ASSERT_NE(sidebar, nullptr);
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_EQ(sidebar->width(), 248);
    // No search on "/settings"; the strip takes no width with no documents.
    EXPECT_EQ(findItem("shellSearch"), nullptr);
    EXPECT_EQ(findItem("openDocsStrip")->width(), 0);
    AppRouter::instance().go("/compress");
    QCoreApplication::processEvents();
    ASSERT_NE(findItem("shellSearch"), nullptr);
    auto *searchArea = findItem("topBarSearchArea");
    auto *stripArea = findItem("topBarStripArea");
    // The search area and the open-documents strip split the top bar 5 to 3, for example 500 and
    // 300 pixels.
    EXPECT_NEAR(searchArea->width() / stripArea->width(), 5.0 / 3.0, 1e-6);

    window->resize(800, 700);
    // At 800 wide the narrow frame replaces the sidebar with a bottom bar.
    EXPECT_TRUE(waitFor([&] { return !sidebar->isVisible(); }));
    auto *bar = findItem("bottomBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->height(), 66);
    auto *add = findItem("addButton");
    // The add button's top stands 16 pixels above the bar's top.
    EXPECT_EQ(bar->mapToScene({0, 0}).y() - add->mapToScene({0, 0}).y(), 16);
    QTest::mouseClick(window, Qt::LeftButton, {}, add->mapToScene({28, 28}).toPoint());
    QQuickItem *grid = nullptr;
    EXPECT_TRUE(waitFor([&] { return (grid = findItem("addSheetGrid")) != nullptr; }));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->property("columns").toInt(), 3);
    // One child of the grid is its repeater, so 40 tiles remain.
    EXPECT_EQ(grid->childItems().size() - 1, 40); // the tiles and their repeater
    window->resize(1280, 820);
    AppRouter::instance().go("/");
}

// What filters home and files is what a search box shows: a box that goes
// (a route without search, a change of layout) takes its text with it.
TEST_F(RootViewTest, TheSharedSearchTextLeavesWithTheBoxThatShowsIt)
{
    const auto findItem = [this](const char *name) { return zuvo::test::findVisibleItem(window, name); };
    IncomingFiles incoming(AppRouter::instance());
    connectOpenActions(AppState::instance(), incoming);
    // The guard unwires the actions even when an ASSERT leaves the test early.
    const auto unwire = qScopeGuard([] { OpenActions::instance().setHandlers({}); });
    SearchQueryNotifier *query = AppState::instance().searchQuery();
    AppRouter::instance().go("/image-crop");
    QQuickItem *box = nullptr;
    ASSERT_TRUE(waitFor([&] { return (box = findItem("shellSearch")) != nullptr; }));
    box->setProperty("text", "crop");
    // Text typed in the shell box writes straight through to the shared query.
    EXPECT_EQ(query->text(), "crop");
    AppRouter::instance().go("/compress");
    ASSERT_TRUE(waitForFrame(window));
    EXPECT_EQ(query->text(), "crop") << "the same box still shows it";
    // Passing through a route without search removes the box, and its text with it.
    AppRouter::instance().go("/convert"); // no search here
    AppRouter::instance().go("/");
    ASSERT_TRUE(waitFor([&] { return (box = findItem("shellSearch")) != nullptr; }));
    EXPECT_EQ(box->property("text").toString(), "");
    EXPECT_EQ(query->text(), "") << "home filtered by a text no box shows";

    // The tools screen shows its own box only: the shared one goes with its
    // text, which the tools list does not apply.
    box->setProperty("text", "crop");
    AppRouter::instance().go("/tools");
    QQuickItem *toolsBox = nullptr;
    // Both conditions must hold together: the tools box is shown and the shell box is gone.
    ASSERT_TRUE(waitFor([&] { return (toolsBox = findItem("toolsSearch")) != nullptr && !findItem("shellSearch"); }));
    EXPECT_EQ(query->text(), "");
    EXPECT_EQ(toolsBox->property("text").toString(), "");
    EXPECT_EQ(findItem("toolsNoMatch"), nullptr);
    AppRouter::instance().go("/");
    ASSERT_TRUE(waitFor([&] { return (box = findItem("shellSearch")) != nullptr; }));
    EXPECT_EQ(box->property("text").toString(), "");

    // Across a change of layout, both ways.
    box->setProperty("text", "merge");
    // The narrow layout shows a home search box of its own, which starts empty.
    window->resize(800, 700);
    QQuickItem *narrowBox = nullptr;
    ASSERT_TRUE(waitFor([&] { return (narrowBox = findItem("homeSearch")) != nullptr; }));
    EXPECT_EQ(narrowBox->property("text").toString(), "");
    EXPECT_EQ(query->text(), "");
    narrowBox->setProperty("text", "split");
    EXPECT_EQ(query->text(), "split");
    window->resize(1280, 820);
    ASSERT_TRUE(waitFor([&] { return findItem("shellSearch") != nullptr; }));
    EXPECT_EQ(query->text(), "");
}

// Short names stay whole beside long ones while the strip's share has room
// for all; when it has not, only the longest are cut.
TEST_F(RootViewTest, OpenDocumentChipsKeepWholeNamesWhileTheyFit)
{
    // Collects the visible name texts of the chips breadth first.
    const auto chipNames = [this] {
        QList<QQuickItem *> names, items{window->contentItem()};
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items[i]->objectName() == QLatin1String("openDocChipName") && items[i]->isVisible())
                names << items[i];
            items += items[i]->childItems();
        }
        return names;
    };
    // A missing chip counts as cut after recording a failure, so a wait for a whole name never
    // passes on it.
    const auto truncated = [&](const QString &name) {
        for (QQuickItem *text : chipNames())
            if (text->property("text").toString() == name)
                return text->property("truncated").toBool();
        ADD_FAILURE() << "no chip for " << name.toStdString();
        return true;
    };
    QList<ViewerArgs> open;
    // Two short names and two long ones, so the checks can tell which names get cut first.
    for (const char *name : {"a.pdf", "libtasn1.pdf", "b.pdf", "mime-info-data.pdf"})
        open << ViewerArgs::fromBytes(name, QByteArray("%PDF-1.4"));
    OpenActions::instance().setOpenDocuments(open);
    // At 1920 wide the strip's share has room for all four names whole.
    window->resize(1920, 1000);
    AppRouter::instance().go("/merge");
    ASSERT_TRUE(waitFor([&] { return chipNames().size() == 4; }));
    for (const ViewerArgs &d : open)
        EXPECT_TRUE(waitFor([&] { return !truncated(d.name()); })) << d.name().toStdString();

    // A narrower window: the long name gives way, the short ones stay whole.
    window->resize(1280, 820);
    EXPECT_TRUE(waitFor([&] { return truncated("mime-info-data.pdf"); }));
    for (const char *name : {"a.pdf", "b.pdf"})
        EXPECT_FALSE(truncated(name)) << name;
    // The list is emptied so that no chips are left for the tests that follow.
    OpenActions::instance().setOpenDocuments({});
    AppRouter::instance().go("/");
}
