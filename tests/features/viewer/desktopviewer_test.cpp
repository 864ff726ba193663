#include "support/appharness.h"
#include "l10n/applocalizations.h"
#include "app/appframe.h"
#include "ui/apptheme.h"
#include "core/approuter.h"
#include "core/appstate.h"
#include "app/desktopsettings.h"
#include "core/deviceprofile.h"
#include "app/startup.h"
#include "ui/uimetrics.h"
#include "features/shell/openactions.h"
#include "features/viewer/documentopener.h"
#include "features/viewer/incomingfiles.h"
#include "features/viewer/viewercontroller.h"
#include "core/notices.h"
#include "pdfview/pdfthumbnail.h"

#include "support/fakefiledialogs.h"
#include "support/fixtures.h"
#include "support/formfixtures.h"
#include "support/testing.h"
#include "support/textfixtures.h"
#include "support/tools.h"
#include "support/viewerfixtures.h"

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QScopeGuard>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

#include "support/appwindowtest.h"

using namespace zuvo;

namespace {

// The whole app in a wide window, English, with the viewer pushed on top.
class DesktopViewerTest : public zuvo::test::AppWindowTest {
protected:
    void SetUp() override { startApp(1300, 860); }

    ViewerController *open(const ViewerArgs &args, int pages)
    {
        ViewerController *viewer = showViewer(args);
        if (!waitForPages(viewer, pages))
            return nullptr;
        QCoreApplication::processEvents();
        return viewer;
    }
    void resize(int width, int height = 860)
    {
        window->resize(width, height);
        EXPECT_TRUE(waitFor([&] { return std::abs(UiMetrics::instance().width() - UiMetrics::layoutSize(QSizeF(width, height)).width()) < 1; }));
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(DesktopViewerTest, ToolsButtonFloatsThePanelBelowTheDockingWidthAndDocksAbove)
{
    ViewerController *viewer = open(ViewerArgs::fromBytes("tools.pdf", fixtures::simple(2)), 2);
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(find("desktopViewer"), nullptr);
    EXPECT_NE(find("viewerDockedTools"), nullptr) << "docked and open at the start";

    click(find("deskToolsToggle"));
    EXPECT_FALSE(viewer->toolsPanelOpen());
    EXPECT_EQ(find("viewerDockedTools"), nullptr);

    resize(1000); // seen as about 1149: below the docking width
    EXPECT_EQ(find("viewerFloatingTools"), nullptr);
    click(find("deskToolsToggle"));
    EXPECT_TRUE(viewer->toolsOverlayOpen());
    EXPECT_FALSE(viewer->toolsPanelOpen());
    ASSERT_NE(find("viewerFloatingTools"), nullptr);
    click(find("deskToolsHide"));
    EXPECT_EQ(find("viewerFloatingTools"), nullptr);
    EXPECT_FALSE(viewer->toolsOverlayOpen());
}

TEST_F(DesktopViewerTest, TabsSwitchAndCloseToTheLastTab)
{
    const ViewerArgs a = ViewerArgs::fromBytes("a.pdf", fixtures::simple(1));
    const ViewerArgs c = ViewerArgs::fromBytes("c.pdf", fixtures::simple(3));
    AppState::instance().openDocuments()->add(a);
    AppState::instance().openDocuments()->add(c);
    ViewerController *viewer = open(ViewerArgs::fromBytes("b.pdf", fixtures::simple(2)), 2);
    ASSERT_NE(viewer, nullptr);
    QQuickItem *b = find("deskTab-b.pdf");
    ASSERT_NE(b, nullptr) << "the document shown has a tab though not in the list yet";

    click(find("deskTab-a.pdf"));
    EXPECT_EQ(viewer->displayName(), "a.pdf");
    ASSERT_TRUE(waitFor([&] { return viewer->pageCount() == 1; }));

    // Closing the current first tab goes to the last one, not its neighbour.
    QQuickItem *closeMark = nullptr;
    for (QQuickItem *child : find("deskTab-a.pdf")->findChildren<QQuickItem *>())
        if (child->objectName() == "deskTabClose")
            closeMark = child;
    click(closeMark);
    EXPECT_EQ(viewer->displayName(), "b.pdf");
    EXPECT_EQ(AppState::instance().openDocuments()->count(), 2);
}

// Long names: the tabs narrow to share the bar before the strip scrolls, so
// all three show whole; in the narrowest desktop window the current one
// still does.
TEST_F(DesktopViewerTest, TabsShareTheBarBeforeTheStripScrolls)
{
    const QString stem = QStringLiteral("informe-trimestral-de-ventas-2026-final-revisado-");
    AppState::instance().openDocuments()->add(ViewerArgs::fromBytes(stem + "a.pdf", fixtures::simple(1)));
    AppState::instance().openDocuments()->add(ViewerArgs::fromBytes(stem + "b.pdf", fixtures::simple(1)));
    ASSERT_NE(open(ViewerArgs::fromBytes(stem + "c.pdf", fixtures::simple(1)), 1), nullptr);
    QQuickItem *strip = find("deskTabs");
    ASSERT_NE(strip, nullptr);
    const auto box = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    const auto whole = [&](const char *letter) {
        QQuickItem *tab = find("deskTab-" + stem + letter + ".pdf");
        return tab && box(strip).adjusted(-0.5, -0.5, 0.5, 0.5).contains(box(tab));
    };
    EXPECT_TRUE(waitFor([&] { return whole("a") && whole("b") && whole("c"); }))
        << "strip " << strip->width() << " wide, its tabs " << strip->property("contentWidth").toDouble();

    resize(900);
    EXPECT_TRUE(waitFor([&] { return whole("c"); })) << "strip " << strip->width() << " wide";
    EXPECT_GE(find("deskTab-" + stem + "c.pdf")->width(), 110);
}

// The new user's two manuals: in a wide window both names read whole; in
// the narrowest desktop window the strip starts after the product mark, the
// search gives way first and no tab is narrower than a readable least.
TEST_F(DesktopViewerTest, TabsStartAfterTheProductMarkAndReadWholeWhileTheyFit)
{
    AppState::instance().openDocuments()->add(ViewerArgs::fromBytes("shared-mime-info-data.pdf", fixtures::simple(1)));
    ASSERT_NE(open(ViewerArgs::fromBytes("libtasn1.pdf", fixtures::simple(1)), 1), nullptr);
    const auto names = [&] {
        QList<QQuickItem *> found;
        for (const char *tab : {"deskTab-libtasn1.pdf", "deskTab-shared-mime-info-data.pdf"})
            if (QQuickItem *item = find(tab))
                found << item->findChild<QQuickItem *>("deskTabName");
        return found;
    };
    const auto noneCut = [&] {
        const QList<QQuickItem *> shown = names();
        return shown.size() == 2
               && std::none_of(shown.begin(), shown.end(), [](QQuickItem *t) { return t->property("truncated").toBool(); });
    };
    EXPECT_TRUE(waitFor(noneCut)) << [&] {
        std::string widths;
        for (QQuickItem *t : names())
            widths += t->property("text").toString().toStdString() + " " + std::to_string(t->width()) + " of "
                      + std::to_string(t->implicitWidth()) + "; ";
        return widths;
    }();

    resize(900);
    QQuickItem *home = find("deskHome");
    QQuickItem *strip = find("deskTabs");
    const auto left = [](QQuickItem *item) { return item->mapToScene({0, 0}).x(); };
    const auto right = [](QQuickItem *item) { return item->mapToScene({item->width(), 0}).x(); };
    EXPECT_TRUE(waitFor([&] { return left(strip) >= right(home) && home->width() >= home->implicitWidth(); }))
        << "strip at " << left(strip) << ", the mark ends at " << right(home);
    for (const char *name : {"deskTab-libtasn1.pdf", "deskTab-shared-mime-info-data.pdf"}) {
        QQuickItem *tab = find(name);
        ASSERT_NE(tab, nullptr) << name;
        EXPECT_GE(tab->width(), 110) << name;
    }
    EXPECT_LT(find("deskSearchField")->width(), 340) << "the search gives way first";
    EXPECT_LE(right(find("deskShare")), window->width() + 0.5);
}

// Each property label reads whole beside its value, in both languages.
TEST_F(DesktopViewerTest, PropertyLabelsReadWholeInEveryLanguage)
{
    ASSERT_NE(open(ViewerArgs::fromBytes("props.pdf", fixtures::simple(1)), 1), nullptr);
    for (const char *language : {"es", "en"}) {
        L10n::instance().setLanguage(language);
        QCoreApplication::processEvents();
        for (const char *key : {"name", "pages", "size", "format", "modified"}) {
            QQuickItem *label = find(QStringLiteral("deskPropLabel-") + key);
            QQuickItem *value = find(QStringLiteral("deskProp-") + key);
            if (!label || !value) {
                ADD_FAILURE() << "no label or value for " << key;
                continue;
            }
            EXPECT_TRUE(waitFor([&] { return label->width() >= label->implicitWidth(); }))
                << language << " " << key << ": " << label->width() << " of " << label->implicitWidth();
            EXPECT_LE(label->mapToScene({label->width(), 0}).x(), value->mapToScene({0, 0}).x()) << language << " " << key;
        }
    }
}

TEST_F(DesktopViewerTest, RibbonTabsSelectCollapseAndRunCommands)
{
    ViewerController *viewer = open(ViewerArgs::fromBytes("ribbon.pdf", fixtures::simple(4)), 4);
    ASSERT_NE(viewer, nullptr);
    EXPECT_NE(find("ribbonCommand-Highlight"), nullptr) << "Home at the start";

    click(find("ribbonTab-1"));
    EXPECT_EQ(viewer->ribbonTab(), 1);
    QQuickItem *first = find("ribbonCommand-First");
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_DOUBLE_EQ(first->opacity(), 0.4);
    click(find("ribbonCommand-Next page"));
    EXPECT_TRUE(waitFor([&] { return viewer->currentPage() == 2; }));
    EXPECT_TRUE(waitFor([&] { return find("ribbonCommand-First")->isEnabled(); }));

    click(find("ribbonTab-1")); // the selected label collapses
    EXPECT_FALSE(viewer->ribbonOpen());
    EXPECT_TRUE(waitFor([&] { return find("ribbonCommands")->height() == 0; }));
    click(find("ribbonTab-9")); // another label selects and expands
    EXPECT_TRUE(viewer->ribbonOpen());
    EXPECT_EQ(viewer->ribbonTab(), 9);
    click(find("ribbonFile"));
    EXPECT_TRUE(viewer->fileMenuOpen());
}

TEST_F(DesktopViewerTest, BottomBarPagesBookmarksAndFullScreen)
{
    ViewerController *viewer = open(ViewerArgs::fromBytes("outlined.pdf", fixtures::outlined()), 4);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(find("deskPageTotal")->property("text").toString(), "/ 4");
    EXPECT_FALSE(find("deskPreviousPage")->isEnabled());

    click(find("deskBookmarksSegment"));
    EXPECT_EQ(viewer->leftTab(), 1);
    QQuickItem *detail = nullptr;
    ASSERT_TRUE(waitFor([&] { return (detail = find("deskBookmark-Detail")) != nullptr; }));
    EXPECT_DOUBLE_EQ(detail->property("leftPadding").toDouble(), 36);
    EXPECT_FALSE(find("deskBookmark-Nowhere")->isEnabled()) << "no destination: no tap";
    click(find("deskBookmark-Section 1.1"));
    EXPECT_TRUE(waitFor([&] { return viewer->currentPage() == 2; }));
    click(find("deskBookmarksSegment")); // shown: hides the panel
    EXPECT_FALSE(viewer->leftPanelOpen());

    click(find("deskFullScreen"));
    EXPECT_TRUE(viewer->fullScreen());
    EXPECT_EQ(find("deskTopBar"), nullptr);
    click(find("viewerExitFullScreen"));
    EXPECT_FALSE(viewer->fullScreen());
    EXPECT_NE(find("deskTopBar"), nullptr);
}

TEST_F(DesktopViewerTest, ThumbnailsAreRenderedNoFinerThan96Dpi)
{
    // Pages one inch wide: the panel's box is wider than 96 pixels.
    ViewerController *viewer = open(ViewerArgs::fromBytes("small.pdf", fixtures::pages({{72, 72}, {72, 144}})), 2);
    ASSERT_NE(viewer, nullptr);
    auto *thumb = qobject_cast<PdfThumbnail *>(find("deskThumb-2"));
    ASSERT_NE(thumb, nullptr);
    ASSERT_GT(thumb->width(), 96);
    ASSERT_TRUE(waitFor([&] { return thumb->status() == PdfThumbnail::Status::Ready; }));
    EXPECT_DOUBLE_EQ(thumb->property("dpiCap").toDouble(), ViewerController::kThumbnailDpi);
    EXPECT_LE(thumb->image().width(), 96); // one inch
    EXPECT_LE(thumb->image().height(), 192);
    EXPECT_GE(thumb->image().height(), 190);

    click(find("deskThumbFrame-2"));
    EXPECT_TRUE(waitFor([&] { return viewer->currentPage() == 2; }));
}

// A jump far down brings the current page's thumbnail into the column,
// framed; scrolling the pages leaves the column where it is.
TEST_F(DesktopViewerTest, TheThumbnailColumnFollowsAJump)
{
    ViewerController *viewer = open(ViewerArgs::fromBytes("long.pdf", fixtures::simple(300)), 300);
    ASSERT_NE(viewer, nullptr);
    QQuickItem *column = find("deskThumbnails");
    ASSERT_NE(column, nullptr);
    const auto inColumn = [&](int page) {
        QQuickItem *frame = find(QStringLiteral("deskThumbFrame-%1").arg(page));
        if (!frame)
            return false;
        const QRectF box = frame->mapRectToItem(column, QRectF(0, 0, frame->width(), frame->height()));
        return box.top() >= 0 && box.bottom() <= column->height();
    };
    ASSERT_TRUE(inColumn(1));

    viewer->goToPageText("300");
    ASSERT_TRUE(waitFor([&] { return viewer->currentPage() == 300 && inColumn(300); }));
    QObject *border = find("deskThumbFrame-300")->property("border").value<QObject *>();
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->property("color").value<QColor>(), AppTheme::instance().colors().primary);

    const qreal kept = column->property("contentY").toReal();
    viewer->onPageChanged(150); // the pages scrolled there
    QCoreApplication::processEvents();
    EXPECT_EQ(column->property("contentY").toReal(), kept);
}

TEST_F(DesktopViewerTest, RibbonMoreTabOpensWordCountBookmarksAndTheFileMenu)
{
    ViewerController *viewer = open(ViewerArgs::fromBytes("outlined.pdf", fixtures::outlined()), 4);
    ASSERT_NE(viewer, nullptr);
    click(find("ribbonTab-9"));

    click(find("ribbonCommand-Word count"));
    QQuickItem *line = nullptr;
    ASSERT_TRUE(waitFor([&] { return (line = find("wordCountLine")) != nullptr; }));
    EXPECT_TRUE(line->property("text").toString().endsWith(" · 4 pages"))
        << line->property("text").toString().toStdString();
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return find("wordCountLine") == nullptr; }));
    EXPECT_FALSE(viewer->busy());

    click(find("ribbonCommand-Show bookmarks"));
    QQuickItem *section = nullptr;
    ASSERT_TRUE(waitFor([&] { return (section = find("bookmarkRow-Section 1.1")) != nullptr; }));
    click(section);
    EXPECT_TRUE(waitFor([&] { return viewer->currentPage() == 2; }));
    ASSERT_TRUE(waitFor([&] { return find("bookmarksList") == nullptr; }));

    // Both ways into the File menu open it on the Open pane.
    click(find("ribbonCommand-Document properties"));
    EXPECT_TRUE(viewer->fileMenuOpen());
    ASSERT_TRUE(waitFor([&] { return find("fileMenuOpenPane") != nullptr; }));
    click(find("fileMenuBack"));
    ASSERT_TRUE(waitFor([&] { return find("fileMenuOverlay") == nullptr; }));
    click(find("ribbonFile"));
    ASSERT_TRUE(waitFor([&] { return find("fileMenuOpenPane") != nullptr; }));
}

TEST_F(DesktopViewerTest, ToolsPanelHandsTheDocumentToToolsAndTheEditor)
{
    struct Case {
        const char *tile;
        QString location;
    };
    const QList<Case> cases{
        {"deskToolTile-/compress", "/compress"},
        {"deskToolTile-text", "/edit"},
    };
    for (const Case &c : cases) {
        ViewerController *viewer = open(ViewerArgs::fromBytes("handoff.pdf", fixtures::simple(2)), 2);
        ASSERT_NE(viewer, nullptr) << c.tile;
        click(find(c.tile));
        EXPECT_TRUE(waitFor([&] { return AppRouter::instance().location() == c.location; }))
            << c.tile << " went to " << AppRouter::instance().location().toStdString();
        AppRouter::instance().go("/");
        ASSERT_TRUE(waitFor([&] { return find("viewerScreen") == nullptr; })) << c.tile;
    }
}

// Documents opened from the viewer's "+" do not pile viewers up: the back
// arrow closes the shown document and returns to the screen the user came
// from, the other documents stay open and the closed one never comes back.
TEST_F(DesktopViewerTest, BackAfterSeveralOpensLeavesTheViewerAndKeepsTheOthersOpen)
{
    FakeFileDialogs dialogs;
    DocumentOpener opener(dialogs, *AppState::instance().recentFiles(),
                          RecentCache([this] { return std::optional<QString>(dir.filePath("cache")); }),
                          AppRouter::instance(), Notices::instance());
    IncomingFiles incoming(AppRouter::instance());
    connectOpenActions(AppState::instance(), incoming); // the "+" goes through the shell's actions
    const auto unwire = qScopeGuard([] { OpenActions::instance().setHandlers({}); });
    const QStringList names{"a.pdf", "b.pdf", "c.pdf", "d.pdf"};
    for (const QString &name : names)
        tools::writeBytes(dir.filePath(name), fixtures::simple(2));
    const auto openNames = [] {
        QStringList shown;
        for (const ViewerArgs &d : AppState::instance().openDocuments()->documents())
            shown << d.name();
        return shown;
    };
    const auto shownName = [this] {
        QQuickItem *screen = find("viewerScreen");
        auto *viewer = screen ? screen->property("controller").value<ViewerController *>() : nullptr;
        return viewer && viewer->pageCount() > 0 ? viewer->displayName() : QString();
    };

    AppRouter::instance().push("/tools");
    opener.openPdfPath(window->contentItem(), dir.filePath(names[0]));
    ASSERT_TRUE(waitFor([&] { return openNames() == names.mid(0, 1); }));
    for (int i = 1; i < names.size(); ++i) {
        dialogs.openAnswer = {QUrl::fromLocalFile(dir.filePath(names[i]))};
        click(find("deskOpenPdf"));
        ASSERT_TRUE(waitFor([&] { return shownName() == names[i] && openNames() == names.mid(0, i + 1); }))
            << i << " shows " << shownName().toStdString() << " open " << openNames().join(',').toStdString();
    }

    click(find("deskTab-a.pdf"));
    ASSERT_TRUE(waitFor([&] { return shownName() == "a.pdf"; }));
    click(find("deskBack"));
    ASSERT_TRUE(waitFor([&] { return find("viewerScreen") == nullptr; })) << "still shows " << shownName().toStdString();
    EXPECT_EQ(AppRouter::instance().location(), "/tools");
    settleView(); // nothing comes back once the work under way is done
    EXPECT_EQ(AppRouter::instance().location(), "/tools");
    EXPECT_EQ(find("viewerScreen"), nullptr);
    EXPECT_EQ(openNames(), names.mid(1));
}

// A viewer covered by a tool screen, whose document is closed from the
// shell's strip meanwhile, is never shown again: back passes it by.
TEST_F(DesktopViewerTest, ACoveredViewerWhoseDocumentWasClosedIsNotShownAgain)
{
    const ViewerArgs a = ViewerArgs::fromBytes("a.pdf", fixtures::simple(1));
    ASSERT_NE(open(a, 1), nullptr);
    ASSERT_TRUE(waitFor([&] { return AppState::instance().openDocuments()->count() == 1; }));
    AppRouter::instance().push("/compress"); // as the viewer's tools do
    ASSERT_TRUE(waitFor([&] { return find("viewerScreen") == nullptr; }));
    AppState::instance().openDocuments()->remove(a); // the strip's close mark
    settleView();
    AppRouter::instance().pop();
    settleView();
    EXPECT_EQ(AppRouter::instance().location(), "/");
    EXPECT_EQ(find("viewerScreen"), nullptr);
    EXPECT_EQ(AppState::instance().openDocuments()->count(), 0);
}

// The viewer lands on its document, read by the document's name, each time
// it shows: when it opens and when the editor over it is left (not on its
// first control, the back arrow); the editor lands on its heading.
TEST_F(DesktopViewerTest, TheViewerLandsOnItsDocumentAgainAfterTheEditor)
{
    ViewerController *viewer = open(ViewerArgs::fromBytes("report.pdf", fixtures::simple(2)), 2);
    ASSERT_NE(viewer, nullptr);
    const auto focusedName = [this] { return window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString(); };
    ASSERT_TRUE(waitFor([&] { return focusedName() == "pdfView"; })) << focusedName().toStdString();
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(window->activeFocusItem());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Document);
    EXPECT_EQ(node->text(QAccessible::Name), "report.pdf");

    // The editor's heading, also once its document has opened (a placing
    // tool keeps the focus where the landing put it).
    click(find("deskToolTile-text"));
    const auto editorReady = [this] {
        QQuickItem *editor = find("editorScreen");
        auto *controller = editor ? editor->property("controller").value<QObject *>() : nullptr;
        return controller && controller->property("ready").toBool();
    };
    ASSERT_TRUE(waitFor([&] { return editorReady() && focusedName() == "editorTitle"; })) << focusedName().toStdString();
    runQueuedWork();
    ASSERT_EQ(focusedName(), "editorTitle");
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return AppRouter::instance().path() == "/viewer" && focusedName() == "pdfView"; }))
        << focusedName().toStdString();
    // The pages hold the keys again.
    QTest::keyClick(window, Qt::Key_End);
    EXPECT_TRUE(waitFor([&] { return viewer->currentPage() == 2; }));
}

TEST_F(DesktopViewerTest, CtrlWClosesTheCurrentTabWhereverTheFocusIs)
{
    const ViewerArgs a = ViewerArgs::fromBytes("a.pdf", fixtures::simple(1));
    AppState::instance().openDocuments()->add(a);
    ViewerController *viewer = open(ViewerArgs::fromBytes("b.pdf", fixtures::simple(2)), 2);
    ASSERT_NE(viewer, nullptr);

    click(find("viewerPagesArea")); // the pages may take the focus
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(viewer->displayName(), "a.pdf");

    // A clicked ribbon tile keeps the focus; the last tab's Ctrl+W leaves.
    click(find("ribbonCommand-Zoom in"));
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return find("viewerScreen") == nullptr; }));
    EXPECT_EQ(AppState::instance().openDocuments()->count(), 0);
}

TEST_F(DesktopViewerTest, EscapeLeavesFullScreenEnteredFromTheBottomBar)
{
    ViewerController *viewer = open(ViewerArgs::fromBytes("full.pdf", fixtures::simple(2)), 2);
    ASSERT_NE(viewer, nullptr);
    click(find("deskFullScreen")); // the button hides with the bar that held the focus
    ASSERT_TRUE(viewer->fullScreen());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(viewer->fullScreen());
    QTest::keyClick(window, Qt::Key_F11);
    EXPECT_TRUE(viewer->fullScreen());
}

TEST_F(DesktopViewerTest, FullScreenExitPillLeavesTheFormBandButtonFree)
{
    ViewerController *viewer = open(ViewerArgs::fromBytes("Form.pdf", fixtures::form()), 2);
    ASSERT_NE(viewer, nullptr);
    QQuickItem *save = nullptr;
    ASSERT_TRUE(waitFor([&] { return (save = find("formSaveButton")) != nullptr; }));
    viewer->setFullScreen(true);
    QCoreApplication::processEvents();
    QQuickItem *pill = find("viewerExitFullScreen");
    ASSERT_NE(pill, nullptr);
    const auto sceneRect = [](QQuickItem *item) { return item->mapRectToScene(item->boundingRect()); };
    EXPECT_TRUE(waitFor([&] { return !sceneRect(save).intersects(sceneRect(pill)); }))
        << "the pill covers the button";
    EXPECT_GT(sceneRect(save).width(), 0);

    viewer->setFullScreen(false);
    QQuickItem *band = find("formBand");
    EXPECT_TRUE(waitFor([&] {
        return std::abs(save->mapRectToItem(band, save->boundingRect()).right() - (band->width() - 12)) < 1;
    })) << "the band's own margin once the pill is gone";
}

// The top bar's count shows the search going on ("…"), then the matches.
TEST_F(DesktopViewerTest, TheSearchCountShowsProgressThenTheMatches)
{
    const QByteArray pdf = fixtures::textPages({{595.28, 841.89, 0, {{72, 700, 12, "a needle and a NEEDLE"}}},
                                                {595.28, 841.89, 0, {{72, 700, 12, "a needle again"}}}});
    ViewerController *viewer = open(ViewerArgs::fromBytes("search.pdf", pdf), 2);
    ASSERT_NE(viewer, nullptr);
    viewer->setSearchText("needle");
    QQuickItem *counter = nullptr;
    ASSERT_TRUE(waitFor([&] { return (counter = find("deskSearchCounter")) != nullptr; }));
    EXPECT_EQ(counter->property("text").toString(), "…");
    ASSERT_TRUE(waitFor([&] { return !viewer->searcher()->isSearching(); }));
    EXPECT_TRUE(waitFor([&] { return counter->property("text").toString() == "1 of 3"; }))
        << counter->property("text").toString().toStdString();
}

TEST_F(DesktopViewerTest, RibbonSearchPutsTypingIntoTheTopBarField)
{
    ViewerController *viewer = open(ViewerArgs::fromBytes("search.pdf", fixtures::simple(2)), 2);
    ASSERT_NE(viewer, nullptr);
    click(find("ribbonCommand-Search in document"));
    QQuickItem *field = find("deskSearchField");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(waitFor([&] { return field->hasActiveFocus(); }));
    QTest::keyClick(window, Qt::Key_Q);
    EXPECT_EQ(viewer->searchText(), "q");
}

// Narrowed below the docking width and widened again, the window docks the
// tools panel at the right end, beside the pages, not over them.
TEST_F(DesktopViewerTest, TheToolsPanelDocksBesideThePagesAfterANarrowWindowWidens)
{
    ASSERT_NE(open(ViewerArgs::fromBytes("tools.pdf", fixtures::simple(2)), 2), nullptr);
    resize(900, 800);
    resize(1380, 850);
    QQuickItem *panel = find("viewerDockedTools");
    QQuickItem *pages = find("viewerPageFrame");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(pages, nullptr);
    const auto box = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    const qreal scale = UiMetrics::instance().scale();
    const auto placed = [&] {
        return std::abs(box(panel).width() - 300 * scale) < 1 && box(pages).right() <= box(panel).left()
               && std::abs(box(panel).right() - (window->width() - 8 * scale)) < 2;
    };
    EXPECT_TRUE(waitFor(placed))
        << "panel " << box(panel).left() << ".." << box(panel).right() << ", pages " << box(pages).left() << ".."
        << box(pages).right() << ", window " << window->width();
}

// The column is one Tab stop, the page shown: from page 5's thumbnail one Tab
// reaches the next control and Shift+Tab comes back. The arrow keys walk the
// thumbnails in page order, also after the column scrolled up bit by bit
// (the upper thumbnails are then made last, so as children they come after
// the lower ones) and onto one not made yet; the page stays until Enter.
TEST_F(DesktopViewerTest, TheThumbnailColumnIsOneTabStopWalkedByTheArrows)
{
    ViewerController *viewer = open(ViewerArgs::fromBytes("long.pdf", fixtures::simple(30)), 30);
    ASSERT_NE(viewer, nullptr);
    QQuickItem *column = find("deskThumbnails");
    viewer->goToPageText("30");
    ASSERT_TRUE(waitFor([&] { return find("deskThumbButton-30") != nullptr; }));
    for (qreal y = column->property("contentY").toReal(); y > -20; y -= 40) {
        column->setProperty("contentY", std::max(y, -10.0));
        QCoreApplication::processEvents();
    }
    viewer->goToPageText("5");
    ASSERT_TRUE(waitFor([&] { return viewer->currentPage() == 5; }));
    const auto focused = [this] { return window->activeFocusItem(); };
    const auto thumb = [this](int page) { return find(QStringLiteral("deskThumbButton-%1").arg(page)); };

    QTest::keyClick(window, Qt::Key_Tab); // the keyboard is in use
    thumb(5)->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Tab);
    QQuickItem *after = focused();
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(column->isAncestorOf(after)) << "one Tab leaves the column: " << after->objectName().toStdString();
    QTest::keyClick(window, Qt::Key_Backtab);
    EXPECT_EQ(focused(), thumb(5)) << "and Shift+Tab comes back on the page shown";
    QTest::keyClick(window, Qt::Key_Backtab);
    ASSERT_NE(focused(), nullptr);
    EXPECT_FALSE(column->isAncestorOf(focused())) << "out at the top in one press too";
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_EQ(focused(), thumb(5));

    const struct {
        Qt::Key key;
        int page;
    } walk[] = {{Qt::Key_Down, 6}, {Qt::Key_Up, 5}, {Qt::Key_Left, 4}, {Qt::Key_Home, 1}, {Qt::Key_Up, 1},
                {Qt::Key_Right, 2}, {Qt::Key_Down, 3}, {Qt::Key_End, 30}};
    for (const auto &step : walk) {
        QTest::keyClick(window, step.key);
        ASSERT_NE(thumb(step.page), nullptr) << step.page;
        EXPECT_EQ(focused(), thumb(step.page)) << "to " << step.page;
    }
    EXPECT_TRUE(find("focusRing")->isVisible()) << "the ring follows the arrows";
    EXPECT_EQ(viewer->currentPage(), 5) << "walking is not going";
    // Tab comes back where the arrows left the focus.
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_EQ(focused(), after);
    QTest::keyClick(window, Qt::Key_Backtab);
    EXPECT_EQ(focused(), thumb(30));
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return viewer->currentPage() == 30; }));
}

// Keyboard after the mouse: a clicked thumbnail goes to its page and takes
// the focus, so the arrows walk on from it and Tab comes back to it.
TEST_F(DesktopViewerTest, AClickedThumbnailTakesTheArrows)
{
    ViewerController *viewer = open(ViewerArgs::fromBytes("six.pdf", fixtures::simple(6)), 6);
    ASSERT_NE(viewer, nullptr);
    const auto focused = [this] { return window->activeFocusItem(); };
    const auto thumb = [this](int page) { return find(QStringLiteral("deskThumbButton-%1").arg(page)); };
    ASSERT_TRUE(waitFor([&] { return thumb(3) != nullptr; }));
    click(thumb(3));
    EXPECT_TRUE(waitFor([&] { return viewer->currentPage() == 3; }));
    EXPECT_EQ(focused(), thumb(3));
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_EQ(focused(), thumb(4)) << "the arrows go on from the clicked one";
    click(thumb(2));
    QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_NE(focused(), nullptr);
    EXPECT_FALSE(find("deskThumbnails")->isAncestorOf(focused()));
    QTest::keyClick(window, Qt::Key_Backtab);
    EXPECT_EQ(focused(), thumb(2)) << "and it is the column's stop";
}

// The ribbon's tab labels are one Tab stop, the selected tab; the arrows,
// Home and End select another, as a tab bar does.
TEST_F(DesktopViewerTest, TheRibbonTabsAreOneTabStopAndTheArrowsSelect)
{
    ViewerController *viewer = open(ViewerArgs::fromBytes("ribbon.pdf", fixtures::simple(2)), 2);
    ASSERT_NE(viewer, nullptr);
    const auto focused = [this] { return window->activeFocusItem(); };
    QTest::keyClick(window, Qt::Key_Tab); // the keyboard is in use
    find("ribbonFile")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_EQ(focused(), find("ribbonTab-0"));
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_EQ(focused(), find("ribbonCollapse")) << "past the other nine in one press";

    QTest::keyClick(window, Qt::Key_Backtab);
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_EQ(focused(), find("ribbonTab-1"));
    EXPECT_EQ(viewer->ribbonTab(), 1);
    EXPECT_TRUE(viewer->ribbonOpen());
    QTest::keyClick(window, Qt::Key_End);
    EXPECT_EQ(focused(), find("ribbonTab-9"));
    EXPECT_EQ(viewer->ribbonTab(), 9);
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_EQ(viewer->ribbonTab(), 9) << "no way on past the last";
    EXPECT_TRUE(viewer->ribbonOpen()) << "nor a tap on the selected one";
    QTest::keyClick(window, Qt::Key_Left);
    EXPECT_EQ(viewer->ribbonTab(), 8);

    QTest::keyClick(window, Qt::Key_Backtab);
    EXPECT_EQ(focused(), find("ribbonFile"));
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_EQ(focused(), find("ribbonTab-8")) << "Tab comes back on the selected tab";
}

// The column shows the page shown, framed, after the window changes size:
// wider or narrower thumbnails move every page, and the column is built
// anew when the window comes back from the narrow layout.
TEST_F(DesktopViewerTest, TheThumbnailsKeepTheCurrentPageInViewWhenTheWindowResizes)
{
    ViewerController *viewer = open(ViewerArgs::fromBytes("long.pdf", fixtures::simple(300)), 300);
    ASSERT_NE(viewer, nullptr);
    const auto framedInView = [&](int page) {
        QQuickItem *column = find("deskThumbnails");
        QQuickItem *frame = find("deskThumbFrame-" + QString::number(page));
        if (!column || !frame || !frame->isVisible())
            return false;
        const QRectF box = frame->mapRectToItem(column, QRectF(0, 0, frame->width(), frame->height()));
        return box.top() >= -0.5 && box.bottom() <= column->height() + 0.5
               && frame->property("border").value<QObject *>()->property("color").value<QColor>().alpha() > 0;
    };
    viewer->goToPageText("300");
    ASSERT_TRUE(waitFor([&] { return viewer->currentPage() == 300 && framedInView(300); }));
    for (const int width : {1000, 1500, 800, 1300}) {
        resize(width);
        if (width < 900) // the narrow viewer has no column
            continue;
        // A taller view may show the last two pages, the one before the last counting as shown.
        EXPECT_GE(viewer->currentPage(), 299) << "at " << width;
        EXPECT_TRUE(waitFor([&] { return framedInView(viewer->currentPage()); })) << "at " << width;
    }
}
