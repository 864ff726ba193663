/*
 * Loads the real FilesScreen and HomeScreen QML into a window of their own over a fresh profile
 * with three recent files. The tests check which named items are visible as the search query and
 * the recent list change. Items are found by objectName through a walk of the whole item tree,
 * keeping only visible ones.
 */
#include "l10n/applocalizations.h"
#include "core/appstate.h"
#include "app/startup.h"
#include "support/qtprinters.h"
#include "support/testing.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;

namespace {

// A screen in a window of its own over a fresh profile with three recent files.
class RecentViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L10n::instance().setLanguage("en");
        state = &AppState::install(PreferenceStore::open(dir.filePath("prefs.json")));
        for (const char *n : {"alpha.pdf", "beta.pdf", "gamma.pdf"})
            state->recentFiles()->record(n, dir.filePath(n), 100).waitForFinished();
        // configureEngine prepares the engine so that the "Zuvo" import in show() resolves.
        configureEngine(engine);
    }
    void TearDown() override
    {
        // The window goes before the state is uninstalled, because its screen still refers to that
        // state.
        delete window;
        AppState::uninstall();
    }
    void show(const QByteArray &screen)
    {
        QQmlComponent component(&engine);
        // Wraps the screen type in a 1100x1400 window, so "FilesScreen" becomes "FilesScreen {
        // anchors.fill: parent }" inside it.
        component.setData("import QtQuick\nimport Zuvo\nWindow { width: 1100; height: 1400; visible: true\n" + screen
                              + " { anchors.fill: parent } }",
                          QUrl("qrc:/test/View.qml"));
        window = qobject_cast<QQuickWindow *>(component.create());
        ASSERT_NE(window, nullptr) << component.errorString().toStdString();
        // A null window or a window not exposed within kHangGuardMs ends the test here instead of
        // failing later.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kHangGuardMs));
    }
    QList<QQuickItem *> visibleItems(const QString &name)
    {
        // Processes pending events first, so bindings that depend on a just-changed query or list
        // are up to date before the walk.
        QCoreApplication::processEvents();
        QList<QQuickItem *> items{window->contentItem()}, found;
        for (qsizetype i = 0; i < items.size(); ++i)
            items += items[i]->childItems();
        for (QQuickItem *item : items)
            if (item->objectName() == name && item->isVisible())
                found << item;
        return found;
    }
    void click(QQuickItem *item)
    {
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    QTemporaryDir dir;
    AppState *state = nullptr;
    QQmlEngine engine;
    QQuickWindow *window = nullptr;
};

} // namespace

// Three rows give two dividers and three stars, and the first star belongs to the newest file,
// gamma.
TEST_F(RecentViewsTest, FilesScreenRowsStarAndEmptyText)
{
    show("FilesScreen");
    EXPECT_EQ(visibleItems("recentDivider").size(), 2) << "dividers only between rows";
    ASSERT_EQ(visibleItems("recentStar").size(), 3);
    EXPECT_EQ(visibleItems("thumbBadge").size(), 3) << "files that are not on disk show the badge";

    click(visibleItems("recentStar").first()); // the newest row
    EXPECT_TRUE(state->recentFiles()->files().first().favorite);

    // A query that matches nothing shows the empty text and still keeps the clear button, because
    // the list has entries.
    state->searchQuery()->set("nothing like it");
    EXPECT_EQ(visibleItems("recentEmptyText").size(), 1);
    EXPECT_EQ(visibleItems("clearRecents").size(), 1);

    state->searchQuery()->set("");
    // The query is cleared first so that the clear button is tapped with all rows shown;
    // afterwards the button goes and the empty state shows.
    click(visibleItems("clearRecents").first());
    EXPECT_EQ(state->recentFiles()->count(), 0);
    EXPECT_EQ(visibleItems("clearRecents").size(), 0);
    EXPECT_EQ(visibleItems("recentEmptyState").size(), 1);
}

// With no query, home shows the continue section, two dividers and the quick tools. A query hides
// the continue section and the dividers, and the tools grid shows its no-match item.
TEST_F(RecentViewsTest, HomeShowsItsSectionsAndTheDropOverlay)
{
    show("HomeScreen");
    EXPECT_EQ(visibleItems("homeContinue").size(), 1);
    EXPECT_EQ(visibleItems("recentDivider").size(), 2);
    ASSERT_EQ(visibleItems("quickToolsGrid").size(), 1);
    EXPECT_EQ(visibleItems("homeDropOverlay").size(), 0);

    state->searchQuery()->set("gamma");
    EXPECT_EQ(visibleItems("homeContinue").size(), 0);
    EXPECT_EQ(visibleItems("recentDivider").size(), 0);
    EXPECT_EQ(visibleItems("quickToolsNoMatch").size(), 1);
}
