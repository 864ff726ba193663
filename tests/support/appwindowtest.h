#pragma once

#include "support/appharness.h"
#include "support/loopbackservices.h"
#include "support/quickfind.h"
#include "app/appframe.h"
#include "core/approuter.h"
#include "core/appstate.h"
#include "app/desktopsettings.h"
#include "core/deviceprofile.h"
#include "app/startup.h"
#include "core/viewerargs.h"
#include "features/viewer/viewercontroller.h"
#include "support/testing.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace zuvo::test {

// A light desktop without animations: views settle at once.
class StillDesktop : public DesktopSettings {
public:
    bool prefersDark() const override { return false; }
    bool animationsEnabled() const override { return false; }
};

// The whole app in a window, in English, for a returning user: no start
// layer covers the pages. Fixtures call startApp from SetUp.
class AppWindowTest : public ::testing::Test {
protected:
    void startApp(int width, int height)
    {
        AppState &state = AppState::install(PreferenceStore::open(dir.filePath("prefs.json")));
        frame = std::make_unique<AppFrame>(state, desktop, device, [] { return QStringList{"en-US"}; });
        becomeReturningUser(state);
        AppRouter::instance().go("/");
        engine = std::make_unique<QQmlApplicationEngine>();
        configureEngine(*engine);
        engine->load(QUrl("qrc:/Zuvo/app/qml/Main.qml"));
        ASSERT_EQ(engine->rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        skipSplash(window);
        window->resize(width, height);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kHangGuardMs));
    }
    void TearDown() override
    {
        // Pages go with deferred deletes; their documents must close while
        // the PDF worker still runs.
        AppRouter::instance().go("/");
        engine.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        frame.reset();
        AppState::uninstall();
    }

    // The visible item of that name (repeater items have no QObject parent,
    // so the item tree is walked).
    QQuickItem *find(const QString &name) const { return findVisibleItem(window, name); }
    // The shown item named `name` under the shown item `parentName`
    // (segments repeat their names per choice), else null.
    QQuickItem *findUnder(const QString &parentName, const QString &name) const
    {
        QQuickItem *parent = find(parentName);
        if (!parent)
            return nullptr;
        QList<QQuickItem *> items{parent};
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items[i]->objectName() == name && items[i]->isVisible())
                return items[i];
            items += items[i]->childItems();
        }
        return nullptr;
    }
    // Shows `route` as the sidebar does: over the catalog, as from it.
    static void goTo(const QString &route)
    {
        AppRouter::instance().go(route == "/" ? "/" : "/tools");
        if (route != "/" && route != "/tools")
            AppRouter::instance().push(route);
    }
    // Whether the popup showing `item` is past its entry transition, so a
    // click lands where the item rests.
    static bool popupFullyOpen(QQuickItem *item)
    {
        for (; item; item = item->parentItem()) {
            if (QObject *owner = item->parent(); owner && owner->inherits("QQuickPopup"))
                return owner->property("opened").toBool();
        }
        return false;
    }
    // Pushes a viewer and gives its controller once the screen shows.
    ViewerController *showViewer(const ViewerArgs &args) const
    {
        AppRouter::instance().push("/viewer", QVariant::fromValue(args));
        QQuickItem *screen = nullptr;
        if (!waitFor([&] { return (screen = find("viewerScreen")) != nullptr; }))
            return nullptr;
        return screen->property("controller").value<ViewerController *>();
    }
    // Waits until the viewer has loaded `pages` pages (any number when 0).
    static bool waitForPages(ViewerController *viewer, int pages = 0)
    {
        return viewer && waitFor([&] { return pages ? viewer->pageCount() == pages : viewer->pageCount() > 0; });
    }
    // Lets the work under way end and the window draw what it did: a check
    // that something did not happen comes after this.
    void settleView() const
    {
        runQueuedWork();
        ASSERT_TRUE(waitForFrame(window));
    }
    void click(QQuickItem *item) const
    {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    QTemporaryDir dir;
    // Online services point at a closed loopback port: nothing leaves the machine.
    ScopedServiceSettings services{loopbackServices(closedLoopbackUrl())};
    StillDesktop desktop;
    DeviceProfile device{8, 16384};
    std::unique_ptr<AppFrame> frame;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
};

} // namespace zuvo::test
