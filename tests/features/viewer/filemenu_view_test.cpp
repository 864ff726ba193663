/*
 * Drives the real app window with a viewer on top, and finds items by object name to click them,
 * type into them and read them. Each test opens a document, either from a file path or from bytes,
 * and waits for its pages. It then opens the File menu through the controller and waits for the
 * menu to be laid out before using its items. The checks cover the recent-file list and its
 * filter, the Properties pane, Revert and Back, the faded file commands of an in-memory document,
 * and where keyboard focus goes while the menu is open and after it closes.
 */
#include "support/appharness.h"
#include "l10n/applocalizations.h"
#include "app/appframe.h"
#include "core/approuter.h"
#include "core/appstate.h"
#include "app/desktopsettings.h"
#include "core/formatting.h"
#include "core/deviceprofile.h"
#include "app/startup.h"
#include "features/viewer/viewercontroller.h"

#include "support/fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

#include "support/appwindowtest.h"
#include "support/testing.h"

using namespace zuvo;

namespace {

// The app in a window with a viewer on top, for the File menu and the
// dialogs of the file actions.
class FileMenuViewTest : public zuvo::test::AppWindowTest {
protected:
    void SetUp() override { startApp(1300, 850); }

    ViewerController *open(const ViewerArgs &args)
    {
        ViewerController *viewer = showViewer(args);
        // Gives null when the pages never appear, so every caller asserts on the result before it
        // goes on.
        return waitForPages(viewer) ? viewer : nullptr;
    }
    // Opens the File menu and waits until its column is laid out.
    bool openMenu(ViewerController *viewer)
    {
        viewer->setFileMenuOpen(true);
        return waitFor([&] {
            QQuickItem *exit = find("fileMenuExit");
            // An Exit item that exists but still sits at scene y 0 is taken as not yet placed. A
            // positive y counts as laid out, so the clicks that follow land on the right spots.
            return exit && exit->mapToScene(QPointF()).y() > 0;
        });
    }
    QString text(const QString &name)
    {
        QQuickItem *item = find(name);
        return item ? item->property("value").toString() : QStringLiteral("<none>");
    }
};

} // namespace

TEST_F(FileMenuViewTest, MenuShowsRecentsAndPropertiesAndClosesBeforeItsCommands)
{
    const QString path = dir.filePath("Three pages.pdf");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(fixtures::simple(3));
    }
    // Both records are awaited before the viewer opens, so the list already holds them. "BUD" then
    // matches Budget.pdf regardless of case, giving 1. "work" matches neither, although both paths
    // contain /work, so the filter compares names only.
    AppState::instance().recentFiles()->record("Budget.pdf", "/work/Budget.pdf", 2048).waitForFinished();
    AppState::instance().recentFiles()->record("Notes.pdf", "/work/Notes.pdf", 10).waitForFinished();
    ViewerController *viewer = open(ViewerArgs::fromPath("Three pages.pdf", path));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(find("fileMenuOverlay"), nullptr);

    ASSERT_TRUE(openMenu(viewer));
    QQuickItem *list = find("fileMenuRecentList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->property("count").toInt(), 2);
    find("fileMenuFilter")->setProperty("text", "BUD");
    EXPECT_EQ(list->property("count").toInt(), 1);
    find("fileMenuFilter")->setProperty("text", "work");
    EXPECT_EQ(list->property("count").toInt(), 0);
    EXPECT_NE(find("fileMenuNoRecents"), nullptr);
    EXPECT_TRUE(find("fileMenuRename")->isEnabled());

    click(find("fileMenuProperties"));
    ASSERT_TRUE(waitFor([&] { return find("fileMenuPropertiesPane") != nullptr; }));
    EXPECT_EQ(text("propertyName"), "Three pages.pdf");
    EXPECT_EQ(text("propertyLocation"), path);
    EXPECT_EQ(text("propertyPages"), "3");
    EXPECT_EQ(text("propertyPageSize"), QString::fromUtf8("210 × 297 mm"));
    // The Modified row appears later than the other rows, so it gets its own wait rather than an
    // immediate check.
    ASSERT_TRUE(waitFor([&] { return find("propertyModified") != nullptr; }));
    EXPECT_EQ(text("propertyFileSize"), formatBytes(QFileInfo(path).size()));

    // Revert closes the menu first, then loads the document again.
    const int key = viewer->reloadKey();
    click(find("fileMenuRevert"));
    EXPECT_FALSE(viewer->fileMenuOpen());
    // Both checks run right after the click: the menu is already closed and the reload key has
    // risen by exactly one. The overlay itself goes away a little later.
    EXPECT_EQ(viewer->reloadKey(), key + 1);
    ASSERT_TRUE(waitFor([&] { return find("fileMenuOverlay") == nullptr; }));

    // Each opening starts on the Open pane with an empty filter; Back closes.
    ASSERT_TRUE(openMenu(viewer));
    ASSERT_NE(find("fileMenuOpenPane"), nullptr);
    EXPECT_EQ(find("fileMenuRecentList")->property("count").toInt(), 2);
    click(find("fileMenuBack"));
    EXPECT_FALSE(viewer->fileMenuOpen());
}

TEST_F(FileMenuViewTest, InMemoryDocumentOffersNoFileCommands)
{
    ViewerController *viewer = open(ViewerArgs::fromBytes("memory.pdf", fixtures::simple(1)));
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(openMenu(viewer));
    for (const char *name : {"fileMenuRename", "fileMenuMove", "fileMenuDelete"}) {
        EXPECT_FALSE(find(name)->isEnabled()) << name;
        // An opacity of 0.4 is how a disabled file command shows as faded.
        EXPECT_DOUBLE_EQ(find(name)->opacity(), 0.4) << name;
    }
    click(find("fileMenuDelete"));
    EXPECT_TRUE(viewer->fileMenuOpen()); // a faded item does not react
    click(find("fileMenuProperties"));
    ASSERT_TRUE(waitFor([&] { return find("fileMenuPropertiesPane") != nullptr; }));
    // A document held only in memory has no Location or Modified row; its file size is the length
    // of its bytes.
    EXPECT_EQ(find("propertyLocation"), nullptr);
    EXPECT_EQ(find("propertyModified"), nullptr);
    EXPECT_EQ(text("propertyFileSize"), formatBytes(fixtures::simple(1).size()));
}

TEST_F(FileMenuViewTest, CtrlGOpensGoToPageAndEnterJumps)
{
    ViewerController *viewer = open(ViewerArgs::fromBytes("three.pdf", fixtures::simple(3)));
    ASSERT_NE(viewer, nullptr);
    QTest::keyClick(window, Qt::Key_G, Qt::ControlModifier);
    QQuickItem *field = nullptr;
    ASSERT_TRUE(waitFor([&] { return (field = find("goToPageField")) != nullptr; }));
    // The field opens on the current page, "1", and its placeholder gives the valid range, here "1
    // – 3" for three pages.
    EXPECT_EQ(field->property("text").toString(), "1");
    EXPECT_EQ(field->property("placeholderText").toString(), QString::fromUtf8("1 – 3"));
    // Keys are typed only after the field has focus; typed earlier, they would go to whichever
    // item held focus before.
    ASSERT_TRUE(waitFor([&] { return field->hasActiveFocus(); }));
    QTest::keyClick(window, Qt::Key_3); // replaces the selected "1"
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return viewer->currentPage() == 3; })) << viewer->currentPage();
}

TEST_F(FileMenuViewTest, MenuHoldsTheKeyboardAndGivesItBackOnClosing)
{
    ViewerController *viewer = open(ViewerArgs::fromBytes("keys.pdf", fixtures::simple(3)));
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(openMenu(viewer));

    // The viewer's shortcuts do not reach the pages under the menu.
    QTest::keyClick(window, Qt::Key_G, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_F11);
    // Pending events run before the checks, so a shortcut that did get through would already have
    // opened the field or entered full screen.
    QCoreApplication::processEvents();
    EXPECT_EQ(find("goToPageField"), nullptr);
    EXPECT_FALSE(viewer->fullScreen());
    EXPECT_TRUE(viewer->fileMenuOpen());

    // Tab moves among the menu's own controls, never into the viewer below.
    const auto focusInMenu = [&] {
        // Focus counts as inside the menu when the focused item or any of its parents is the
        // overlay.
        for (QQuickItem *item = window->activeFocusItem(); item; item = item->parentItem())
            if (item->objectName() == "fileMenuOverlay")
                return true;
        return false;
    };
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        EXPECT_TRUE(focusInMenu()) << "Tab " << i + 1;
    }

    // Typing still reaches the filter box.
    click(find("fileMenuFilter"));
    QTest::keyClick(window, Qt::Key_A);
    QTest::keyClick(window, Qt::Key_B);
    EXPECT_EQ(find("fileMenuFilter")->property("text").toString(), "ab");

    // Back hands the keyboard to the viewer again, though the item that had
    // it is gone with the menu.
    click(find("fileMenuBack"));
    ASSERT_FALSE(viewer->fileMenuOpen());
    // Ctrl+G opening the Go-to-page field again shows that the viewer's shortcuts have the
    // keyboard back.
    QTest::keyClick(window, Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return find("goToPageField") != nullptr; }));
}

// Escape backs out of the File menu and of a pop-up menu, and the keyboard
// goes back to the button that opened each, not to the viewer as a whole.
TEST_F(FileMenuViewTest, EscapeClosesTheFileMenuAndAPopUpMenuAndRefocusesTheOpener)
{
    ViewerController *viewer = open(ViewerArgs::fromBytes("keys.pdf", fixtures::simple(3)));
    ASSERT_NE(viewer, nullptr);
    // Each opener is tried twice, once clicked and once focused by Tab reason and pressed with
    // Space, since focus has to return to it in both cases.
    const struct {
        const char *opener;
        bool byMouse;
        std::function<bool()> isOpen;
    } cases[] = {
        {"ribbonFile", false, [&] { return viewer->fileMenuOpen(); }},
        {"ribbonFile", true, [&] { return viewer->fileMenuOpen(); }},
        {"deskShare", false, [&] { return find("deskShare-share") != nullptr; }},
        {"deskShare", true, [&] { return find("deskShare-share") != nullptr; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.opener) + (c.byMouse ? " clicked" : " from the keyboard"));
        QQuickItem *opener = find(c.opener);
        ASSERT_NE(opener, nullptr);
        if (c.byMouse) {
            click(opener);
        } else {
            opener->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(window, Qt::Key_Space);
        }
        ASSERT_TRUE(waitFor(c.isOpen)) << "it opens";
        // The test waits until focus has left the opener, so the Escape that follows goes to the
        // opened menu and not to the button.
        ASSERT_TRUE(waitFor([&] { return window->activeFocusItem() != opener; })) << "it takes the keys";
        if (std::string_view(c.opener) == "ribbonFile") {
            QQuickItem *first = window->activeFocusItem();
            // The File menu must put focus on its Open command, not on the overlay layer itself.
            EXPECT_EQ(first ? first->objectName() : QString(), "fileMenuOpen") << "a named command, not the bare layer";
        }
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(waitFor([&] { return !c.isOpen(); })) << "Escape closes it";
        EXPECT_TRUE(waitFor([&] { return window->activeFocusItem() == opener; }))
            << "the focus is on " << (window->activeFocusItem() ? window->activeFocusItem()->objectName().toStdString() : "nothing");
    }
    // The route is still /viewer after all four Escapes, so none of them also backed out of the
    // viewer.
    EXPECT_EQ(AppRouter::instance().path(), "/viewer") << "Escape went no further than the menu";
}
