#include "l10n/applocalizations.h"
#include "ui/apptheme.h"
#include "files/filedialogservice.h"
#include "ui/focusgroup.h"
#include "ui/keyboardfocus.h"
#include "features/shell/openactions.h"
#include "features/pdf_tools/toolinputnotifier.h"
#include "support/appwindowtest.h"
#include "support/colorcontrast.h"
#include "support/fakefiledialogs.h"
#include "support/fixtures.h"
#include "support/keyedwindow.h"
#include "support/qtprinters.h"
#include "support/testing.h"

#include <QAbstractItemModel>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlProperty>

using namespace zuvo;

namespace {

// What a screen reader is told an item is called: its Accessible.name, else
// what the controls give it when a reader listens (a button's text, a
// field's placeholder).
QString accessibleName(QQuickItem *item)
{
    if (!item)
        return {};
    QQmlContext *context = qmlContext(item);
    QString name;
    if (context) {
        QQmlExpression expression(context, item, QStringLiteral("Accessible.name"));
        name = expression.evaluate().toString();
    }
    for (const char *fallback : {"text", "placeholderText"}) {
        if (name.trimmed().isEmpty())
            name = item->property(fallback).toString();
    }
    return name.trimmed();
}

QString describe(QQuickItem *item)
{
    return item ? QStringLiteral("%1 '%2' \"%3\"")
                      .arg(item->metaObject()->className(), item->objectName(), accessibleName(item))
                : QStringLiteral("<none>");
}

// Whether `item` is something a user acts on: Tab reaches it, or it is a
// button or a text field of the controls.
bool isInteractive(QQuickItem *item)
{
    return item->isVisible() && item->isEnabled() && item->width() > 0 && item->height() > 0
           && (item->activeFocusOnTab() || item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextInput"))
           && !item->inherits("QQuickPopupItem");
}

// The interactive items under `root` without a name.
QStringList unnamedUnder(QQuickItem *root)
{
    QStringList unnamed;
    QList<QQuickItem *> items{root};
    for (qsizetype i = 0; i < items.size(); ++i) {
        QQuickItem *item = items[i];
        if (!item->isVisible())
            continue;
        if (isInteractive(item) && accessibleName(item).isEmpty()
            && !(item->parentItem() && item->parentItem()->inherits("QQuickTextField")))
            unnamed << describe(item);
        items += item->childItems();
    }
    return unnamed;
}

// What is wrong with `item` holding the keys in `window`: hidden (itself or
// an item above it, or fully transparent there), disabled, outside the
// window's items or its bounds; empty when nothing.
QString hiddenFocus(QQuickWindow *window, QQuickItem *item)
{
    if (!item)
        return QStringLiteral("no focus");
    if (!window->contentItem()->isAncestorOf(item))
        return "outside the window: " + describe(item);
    if (!item->isEnabled())
        return "disabled: " + describe(item);
    for (QQuickItem *above = item; above; above = above->parentItem()) {
        if (!above->isVisible() || qFuzzyIsNull(above->opacity()))
            return "hidden under " + describe(above) + ": " + describe(item);
    }
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (!box.intersects(QRectF(0, 0, window->width(), window->height())))
        return "off the window: " + describe(item);
    return {};
}

// The items Tab may stop on under `root`.
int tabStopsUnder(QQuickItem *root)
{
    int stops = 0;
    QList<QQuickItem *> items{root};
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items[i]->isVisible())
            continue;
        stops += items[i]->activeFocusOnTab() && items[i]->isEnabled() ? 1 : 0;
        items += items[i]->childItems();
    }
    return stops;
}

class KeyboardTest : public test::AppWindowTest {
protected:
    void SetUp() override
    {
        startApp(1280, 820);
        dialogs = installFakeFileDialogs();
    }
    void TearDown() override
    {
        OpenActions::instance().setHandlers({});
        ToolInputNotifier::instance().setSeeds({});
        test::AppWindowTest::TearDown();
    }
    // Shows `route` (over the catalog, as from it) and waits until its page holds the focus.
    void open(const QString &route) const
    {
        goTo(route);
        ASSERT_TRUE(waitFor([&] {
            // The page on top takes the focus once it has come in, on its
            // heading or first control.
            QQuickItem *frame = focused();
            while (frame && !QByteArray(frame->metaObject()->className()).startsWith("PageFrame"))
                frame = frame->parentItem();
            return AppRouter::instance().path() == route && frame && focused()->isVisible()
                   && focused() == KeyboardFocus::landingOf(frame);
        })) << route.toStdString() << " took no focus: " << describe(focused()).toStdString();
    }
    QQuickItem *focused() const { return window->activeFocusItem(); }
    // Tab once for each control that could take it and twice more: no stop
    // may be hidden, disabled or outside the window.
    QStringList tabRound() const
    {
        QStringList problems;
        const int presses = tabStopsUnder(window->contentItem()) + 2;
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            if (const QString problem = hiddenFocus(window, focused()); !problem.isEmpty())
                problems << "Tab " + QString::number(i + 1) + ": " + problem;
        }
        return problems;
    }
    // Tabs until `target` has the focus (at most `limit` presses); every
    // stop must be a visible, enabled control with a name, ringed.
    QStringList tabTo(const QString &target, int limit = 60) const
    {
        QStringList problems;
        auto *ring = window->findChild<QQuickItem *>("focusRing");
        for (int i = 0; i < limit; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            QQuickItem *item = focused();
            if (!item || !item->isVisible() || !item->isEnabled() || accessibleName(item).isEmpty())
                problems << "stop " + QString::number(i) + ": " + describe(item);
            else if (!ring || !ring->isVisible())
                problems << "no ring on " + describe(item);
            if (item && item->objectName() == target)
                return problems;
        }
        problems << target + " not reached";
        return problems;
    }

    FakeFileDialogs *dialogs = nullptr;
};

} // namespace

TEST_F(KeyboardTest, TabReachesEachScreensControlsUpToItsMainActionAndEnterActs)
{
    int picks = 0;
    OpenActions::instance().setHandlers({.pickAndOpenPdf = [&](QQuickItem *) { ++picks; },
                                         .pickAndOpenEditor = [&](QQuickItem *, const QString &) { ++picks; }});
    ToolInputNotifier::instance().setSeeds({});
    // Home: the first Tab lands on the page, and Enter on "Open PDF" asks for a file.
    open("/");
    EXPECT_EQ(tabTo("homeOpenPdf", 1), QStringList{});
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(picks, 1);

    // The catalog: its rows are reached, and Enter opens the tool.
    open("/tools");
    EXPECT_EQ(tabTo("toolsSearch"), QStringList{});
    QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_TRUE(focused()->inherits("QQuickAbstractButton")) << describe(focused()).toStdString();
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(waitFor([] { return AppRouter::instance().path() != "/tools"; }));

    const auto dialogsAsked = [this] { return int(dialogs->saveRequests.size() + dialogs->openRequests.size()); };
    const auto compressed = [this] { return find("compressScreen")->findChild<QObject *>("toolState")->property("hasResult").toBool(); };
    const struct {
        const char *route;
        QList<NamedBytes> inputs;
        const char *action;
        std::function<bool()> acted;
    } screens[] = {
        {"/page-numbers", {{"a.pdf", fixtures::simple(2)}}, "toolActionButton", [&] { return dialogsAsked() == 1; }},
        {"/compress", {{"a.pdf", fixtures::simple(2)}}, "toolActionButton", compressed},
        {"/merge", {{"a.pdf", fixtures::simple(1)}, {"b.pdf", fixtures::simple(2)}}, "toolActionButton",
         [&] { return dialogsAsked() == 2; }},
        {"/open-editor", {}, "editorStartOpen", [&] { return picks == 2; }},
    };
    for (const auto &s : screens) {
        SCOPED_TRACE(s.route);
        if (!s.inputs.isEmpty()) {
            ToolInputNotifier::instance().set(s.inputs.first());
            ToolInputNotifier::instance().setSeeds(s.inputs.mid(1));
        }
        open(s.route);
        ASSERT_TRUE(waitFor([&] { return find(s.action) && find(s.action)->isEnabled(); }));
        EXPECT_EQ(tabTo(s.action), QStringList{});
        QTest::keyClick(window, Qt::Key_Return);
        EXPECT_TRUE(waitFor(s.acted)) << "Enter on the main action runs it";
        ToolInputNotifier::instance().setSeeds({});
    }
}

TEST_F(KeyboardTest, EscapeLeavesAToolScreenAndCtrlArrowsMoveTheFocusedMergeRow)
{
    open("/compress");
    ASSERT_EQ(AppRouter::instance().path(), "/compress");
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([] { return AppRouter::instance().path() == "/tools"; }));

    ToolInputNotifier::instance().set(NamedBytes{"first.pdf", fixtures::simple(1)});
    ToolInputNotifier::instance().setSeeds({NamedBytes{"second.pdf", fixtures::simple(2)},
                                            NamedBytes{"third.pdf", fixtures::simple(3)}});
    open("/merge");
    ASSERT_TRUE(waitFor([&] { return find("mergeRow2") != nullptr; }));
    auto *entries = find("mergeScreen")->findChild<QObject *>("toolState")->property("entries").value<QAbstractItemModel *>();
    const auto names = [entries] {
        QStringList list;
        for (int row = 0; row < entries->rowCount(); ++row)
            list << entries->index(row, 0).data(Qt::UserRole + 1).toString();
        return list;
    };
    EXPECT_EQ(tabTo("mergeRow0"), QStringList{});
    QQuickItem *row = focused();
    EXPECT_TRUE(accessibleName(row).startsWith("1 of 3. first.pdf")) << accessibleName(row).toStdString();
    QTest::keyClick(window, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(names(), (QStringList{"second.pdf", "third.pdf", "first.pdf"}));
    EXPECT_EQ(focused(), row) << "the moved row keeps the focus";
    EXPECT_TRUE(accessibleName(row).startsWith("3 of 3. first.pdf")) << accessibleName(row).toStdString();
    QTest::keyClick(window, Qt::Key_Down, Qt::ControlModifier); // already last: nothing moves
    QTest::keyClick(window, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(names(), (QStringList{"second.pdf", "first.pdf", "third.pdf"}));
    ToolInputNotifier::instance().setSeeds({});

    // Organize's pages move the same way, along the grid.
    ToolInputNotifier::instance().set(NamedBytes{"three.pdf", fixtures::simple(3)});
    open("/organize");
    ASSERT_TRUE(waitFor([&] { return find("pageTile-2") != nullptr; }));
    auto *pages = find("organizeScreen")->findChild<QObject *>("toolState")->property("pageSlots").value<QAbstractItemModel *>();
    ASSERT_NE(pages, nullptr);
    const auto order = [pages] {
        QList<int> list;
        for (int row = 0; row < pages->rowCount(); ++row)
            list << pages->index(row, 0).data(pages->roleNames().key("page")).toInt();
        return list;
    };
    EXPECT_EQ(tabTo("pageTile-0"), QStringList{});
    QTest::keyClick(window, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(order(), (QList<int>{2, 1, 3}));
    // The grid lays the moved tile out on its next pass; the focus goes with it.
    EXPECT_TRUE(waitFor([&] { return accessibleName(focused()).startsWith("2 of 3. Page 1"); }))
        << accessibleName(focused()).toStdString();
}

// A row of choices is one Tab stop, the chosen one: the next Tab leaves the
// row, Shift+Tab comes back on it, and the arrows, Home and End choose as
// they move. The language row rebuilds its segments on a choice; the chosen
// one keeps the focus.
TEST_F(KeyboardTest, ARowOfChoicesIsOneTabStopAndTheArrowsChoose)
{
    const struct {
        const char *route;
        QList<NamedBytes> inputs;
        const char *ready;  // there once the screen shows its rows
        const char *member; // the start of its members' objectName
        int rows;           // how many such rows come one after another
    } screens[] = {
        {"/settings", {}, "themeChoice", "segment_", 2},
        {"/page-numbers", {{"a.pdf", fixtures::simple(2)}}, "choiceChip", "choiceChip", 2},
        {"/compress", {{"a.pdf", fixtures::simple(1)}}, "compressLevel1", "compressLevel", 1},
    };
    for (const auto &s : screens) {
        SCOPED_TRACE(s.route);
        if (!s.inputs.isEmpty())
            ToolInputNotifier::instance().set(s.inputs.first());
        open(s.route);
        const auto member = [&] { return focused() && focused()->objectName().startsWith(s.member); };
        ASSERT_TRUE(waitFor([&] { return find(s.ready) != nullptr; }));
        for (int i = 0; i < 60 && !member(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        for (int row = 0; row < s.rows; ++row) {
            SCOPED_TRACE(row);
            ASSERT_TRUE(member()) << describe(focused()).toStdString();
            FocusGroup *group = FocusGroup::of(focused());
            ASSERT_NE(group, nullptr);
            const auto chosen = [&] { return group->indexOf(focused()) == group->current(); };
            EXPECT_TRUE(chosen()) << "Tab lands on the chosen one";
            const struct {
                Qt::Key key;
                int chosen; // -1: the last
            } walk[] = {{Qt::Key_Home, 0}, {Qt::Key_Right, 1}, {Qt::Key_Down, 2}, {Qt::Key_Left, 1},
                        {Qt::Key_Up, 0}, {Qt::Key_Left, 0}, {Qt::Key_End, -1}};
            for (const auto &step : walk) {
                QTest::keyClick(window, step.key);
                EXPECT_TRUE(waitFor([&] {
                    return member() && chosen() && (step.chosen < 0 ? group->current() >= 2 : group->current() == step.chosen);
                })) << step.key << " to " << step.chosen << ": " << describe(focused()).toStdString();
            }

            QQuickItem *stop = focused();
            QTest::keyClick(window, Qt::Key_Tab);
            EXPECT_FALSE(group->container()->isAncestorOf(focused())) << describe(focused()).toStdString();
            QTest::keyClick(window, Qt::Key_Backtab);
            EXPECT_EQ(focused(), stop);
            // On to the next row, in one press.
            QTest::keyClick(window, Qt::Key_Tab);
            if (row + 1 < s.rows) {
                EXPECT_NE(FocusGroup::of(focused()), group);
            }
        }
        L10n::instance().setLanguage("en");
    }
}

// The editor's tool row and Home's tiles are one Tab stop each: one round of
// Tab through the window stops once in each, on the active tool or the first
// tile; the arrows move the focus without choosing, and Enter chooses.
TEST_F(KeyboardTest, TheEditorsToolsHomesTilesAndOrganizesPagesAreOneTabStopEach)
{
    // Tab once round the window from where the focus is: how many stops in all and in `container`.
    const auto round = [this](const QQuickItem *container) {
        int all = 0;
        int inside = 0;
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem *first = focused();
        for (; all < 400 && first; ++all) {
            inside += container->isAncestorOf(focused()) ? 1 : 0;
            QTest::keyClick(window, Qt::Key_Tab);
            if (focused() == first)
                break;
        }
        return std::pair{all + 1, inside};
    };
    const auto tabInto = [this](const QQuickItem *container) {
        for (int i = 0; i < 400 && !container->isAncestorOf(focused()); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        return container->isAncestorOf(focused());
    };

    open("/");
    QQuickItem *tiles = find("quickToolsGrid");
    ASSERT_NE(tiles, nullptr);
    const auto [homeStops, inTiles] = round(tiles);
    EXPECT_EQ(inTiles, 1) << homeStops << " stops on Home";
    ASSERT_TRUE(tabInto(tiles));
    FocusGroup *group = FocusGroup::of(focused());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->indexOf(focused()), 0);
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_EQ(group->indexOf(focused()), 1);
    EXPECT_EQ(AppRouter::instance().path(), "/") << "moving is not opening";
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(waitFor([] { return AppRouter::instance().path() != "/"; }));

    ViewerController *viewer = showViewer(ViewerArgs::fromBytes("a.pdf", fixtures::simple(1)));
    ASSERT_TRUE(waitForPages(viewer, 1));
    viewer->openEditor("select");
    QQuickItem *tools = nullptr;
    ASSERT_TRUE(waitFor([&] { return (tools = find("editorToolRow")) && focused() && find("editorScreen")->isAncestorOf(focused()); }));
    QObject *editor = find("editorScreen")->property("controller").value<QObject *>();
    const auto [editorStops, inTools] = round(tools);
    EXPECT_EQ(inTools, 1) << editorStops << " stops in the editor";
    ASSERT_TRUE(tabInto(tools));
    EXPECT_EQ(focused(), find("editorTool_select")) << "on the active tool";
    for (int i = 0; i < 3; ++i) // past Edit text and Add text
        QTest::keyClick(window, Qt::Key_Right);
    EXPECT_EQ(focused(), find("editorTool_highlight")) << describe(focused()).toStdString();
    EXPECT_EQ(editor->property("tool").toString(), "select") << "moving is not choosing";
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(editor->property("tool").toString(), "highlight");
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_FALSE(tools->isAncestorOf(focused())) << describe(focused()).toStdString();
    QTest::keyClick(window, Qt::Key_Backtab);
    EXPECT_EQ(focused(), find("editorTool_highlight"));

    // Organize: Left and Right go from page to page on the same part, Up
    // and Down between a page and its buttons, which say their page.
    ToolInputNotifier::instance().set(NamedBytes{"four.pdf", fixtures::simple(4)});
    open("/organize");
    ASSERT_TRUE(waitFor([&] { return find("pageTile-3") != nullptr; }));
    QQuickItem *grid = find("organizeGrid");
    const auto [organizeStops, inGrid] = round(grid);
    EXPECT_EQ(inGrid, 1) << organizeStops << " stops on Organize";
    ASSERT_TRUE(tabInto(grid));
    EXPECT_EQ(focused(), find("pageTile-0"));
    const struct {
        Qt::Key key;
        const char *name; // of the control the key lands on
    } walk[] = {
        {Qt::Key_Right, "2 of 4. Page 2"},    {Qt::Key_Down, "90° left, page 2"}, {Qt::Key_Down, "90° right, page 2"},
        {Qt::Key_Right, "90° right, page 3"}, {Qt::Key_Down, "Delete page 3"},    {Qt::Key_Left, "Delete page 2"},
        {Qt::Key_Right, "Delete page 3"},     {Qt::Key_End, "4 of 4. Page 4"},    {Qt::Key_Home, "1 of 4. Page 1"},
        {Qt::Key_Right, "2 of 4. Page 2"},    {Qt::Key_Right, "3 of 4. Page 3"},  {Qt::Key_Down, "90° left, page 3"},
        {Qt::Key_Down, "90° right, page 3"},  {Qt::Key_Down, "Delete page 3"},
    };
    for (const auto &w : walk) {
        QTest::keyClick(window, w.key);
        EXPECT_EQ(accessibleName(focused()), QString::fromUtf8(w.name)) << w.name;
    }
    // Tab leaves the grid; Shift+Tab comes back where the arrows left off.
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_FALSE(grid->isAncestorOf(focused())) << describe(focused()).toStdString();
    QTest::keyClick(window, Qt::Key_Backtab);
    EXPECT_EQ(accessibleName(focused()), "Delete page 3");
    // A deleted page hands the keys to the same button of the page after it.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return find("pageTile-3") == nullptr && accessibleName(focused()) == "Delete page 3"; }))
        << describe(focused()).toStdString();
    QTest::keyClick(window, Qt::Key_Up);
    QTest::keyClick(window, Qt::Key_Up);
    QTest::keyClick(window, Qt::Key_Up);
    EXPECT_EQ(accessibleName(focused()), "3 of 3. Page 4");
    L10n::instance().setLanguage("es");
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_TRUE(waitFor([&] { return accessibleName(focused()) == QString::fromUtf8("90° a la izquierda, página 3"); }))
        << describe(focused()).toStdString();
    L10n::instance().setLanguage("en");
    ToolInputNotifier::instance().setSeeds({});
}

// Every screen the router knows, the viewer and the editor: Tab never
// stops on a hidden, transparent or disabled control, nor off the window.
TEST_F(KeyboardTest, TabStopsOnlyOnShownControlsOnEveryScreen)
{
    ToolInputNotifier::instance().setSeeds({});
    for (const QString &route : AppRouter::shellPaths()) {
        open(route);
        EXPECT_EQ(tabRound(), QStringList{}) << route.toStdString();
    }
    ViewerController *viewer = showViewer(ViewerArgs::fromBytes("a.pdf", fixtures::simple(2)));
    ASSERT_TRUE(waitForPages(viewer, 2));
    EXPECT_EQ(tabRound(), QStringList{}) << "/viewer";
    viewer->openEditor("select");
    ASSERT_TRUE(waitFor([&] { return find("editorScreen") && find("editorScreen")->isAncestorOf(focused()); }));
    EXPECT_EQ(tabRound(), QStringList{}) << "/edit";
}

// The viewer's Share is in the Tab round from the document, and Enter
// opens its menu on the first command.
TEST_F(KeyboardTest, TheViewersShareIsReachedByTab)
{
    ViewerController *viewer = showViewer(ViewerArgs::fromBytes("a.pdf", fixtures::simple(2)));
    ASSERT_TRUE(waitForPages(viewer, 2));
    ASSERT_TRUE(waitFor([&] { return find("viewerScreen")->isAncestorOf(focused()); }));
    EXPECT_EQ(tabTo("deskShare", 60), QStringList{});
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return focused() && focused()->objectName() == "deskShare-share"; }))
        << describe(focused()).toStdString();
    QTest::keyClick(window, Qt::Key_Escape);
}

// A file chosen from Organize's prompt hides the prompt's button: the keys
// go on to the pages that came in, never staying on the hidden button.
TEST_F(KeyboardTest, OrganizeHandsTheKeysToThePagesOnceAFileIsChosen)
{
    ToolInputNotifier::instance().setSeeds({});
    dialogs->openAnswer = {QUrl::fromLocalFile(dir.filePath("three.pdf"))};
    QFile file(dir.filePath("three.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(fixtures::simple(3)) > 0);
    file.close();
    open("/organize");
    EXPECT_EQ(tabTo("uploadPromptButton"), QStringList{});
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return find("pageTile-2") != nullptr; }));
    EXPECT_TRUE(waitFor([&] { return focused() == find("pageTile-0"); })) << describe(focused()).toStdString();
    EXPECT_EQ(hiddenFocus(window, focused()), QString());
    EXPECT_EQ(accessibleName(find("organizeGrid")), "Pages") << "the list of pages is named";
}

// The sidebar is one Tab stop, the entry of the page shown; the arrows walk
// it (Up on to the header), Home and End go to its first and last entries,
// and Enter opens the entry the keys are on.
TEST_F(KeyboardTest, TheSidebarIsOneTabStopWalkedWithTheArrows)
{
    open("/files");
    QQuickItem *sidebar = find("sidebar");
    ASSERT_NE(sidebar, nullptr);
    // Once round the window, back to the first stop.
    int inside = 0;
    QTest::keyClick(window, Qt::Key_Tab);
    QQuickItem *first = focused();
    for (int i = 0; i < 400; ++i) {
        inside += sidebar->isAncestorOf(focused()) ? 1 : 0;
        QTest::keyClick(window, Qt::Key_Tab);
        if (focused() == first)
            break;
    }
    EXPECT_EQ(inside, 1) << "once round the window";
    for (int i = 0; i < 60 && !sidebar->isAncestorOf(focused()); ++i)
        QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_EQ(focused(), find("sidebar_Files")) << "on the page shown";
    const struct {
        Qt::Key key;
        const char *name; // of the entry the key lands on
    } walk[] = {{Qt::Key_Down, "sidebar_PDF viewer"}, {Qt::Key_Up, "sidebar_Files"},     {Qt::Key_Home, "sidebar_Home"},
                {Qt::Key_Up, "sidebarHeader"},        {Qt::Key_Up, "sidebarHeader"},     {Qt::Key_End, "sidebarSettings"},
                {Qt::Key_Home, "sidebar_Home"},       {Qt::Key_Down, "sidebar_Files"},   {Qt::Key_Down, "sidebar_PDF viewer"},
                {Qt::Key_Down, "sidebar_Images"},     {Qt::Key_Down, "sidebar_Tools"}};
    for (const auto &w : walk) {
        QTest::keyClick(window, w.key);
        EXPECT_EQ(focused(), find(w.name)) << w.name << ": " << describe(focused()).toStdString();
    }
    EXPECT_EQ(AppRouter::instance().path(), "/files") << "walking is not opening";
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(waitFor([] { return AppRouter::instance().path() == "/tools"; }));
}

TEST_F(KeyboardTest, EveryInteractiveElementOfEachScreenHasAName)
{
    ToolInputNotifier::instance().setSeeds({});
    const char *routes[] = {"/",         "/tools",        "/files",  "/settings", "/compress", "/merge",
                            "/split",    "/page-numbers", "/protect", "/watermark", "/convert-pdf", "/open-editor",
                            "/image-resize", "/convert", "/scan",    "/ocr",      "/html-to-pdf", "/office-to-pdf"};
    for (const char *route : routes) {
        open(route);
        EXPECT_EQ(unnamedUnder(window->contentItem()), QStringList{}) << route;
    }
    ViewerController *viewer = showViewer(ViewerArgs::fromBytes("a.pdf", fixtures::simple(2)));
    ASSERT_TRUE(waitForPages(viewer, 2));
    EXPECT_EQ(unnamedUnder(window->contentItem()), QStringList{}) << "/viewer";
}

// The ring has two edges, `info` and an inner one; on every fill it may
// surround, in both themes, one of them stands out at least 3:1 (on the red
// buttons and the File menu `info` alone does not).
TEST_F(KeyboardTest, TheFocusRingStandsOutFromEveryFillItSurroundsInBothThemes)
{
    ToolInputNotifier::instance().set(NamedBytes{"a.pdf", fixtures::simple(1)});
    open("/compress");
    ASSERT_TRUE(waitFor([&] { return find("toolActionButton") && find("toolActionButton")->isEnabled(); }));
    EXPECT_EQ(tabTo("toolActionButton"), QStringList{});
    auto *ring = window->findChild<QQuickItem *>("focusRingOutline");
    auto *halo = window->findChild<QQuickItem *>("focusRingHalo");
    ASSERT_TRUE(ring && halo && ring->isVisible() && halo->isVisible());
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppTheme::instance().setDark(dark, false);
        const ZuvoColors c = AppTheme::instance().colors();
        const QColor outer = QQmlProperty::read(ring, "border.color").value<QColor>();
        const QColor inner = QQmlProperty::read(halo, "border.color").value<QColor>();
        EXPECT_GE(test::contrast(outer, inner), 3.0) << "the two edges tell apart";
        const QColor button = test::over(find("primaryButtonFill")->property("color").value<QColor>(), c.surface);
        const struct {
            const char *what;
            QColor fill;
        } fills[] = {
            {"the primary button it rings", button},
            {"the File menu", c.primary},
            {"a hovered File menu row", test::over(QColor(255, 255, 255, 20), c.primary)},
            {"a hovered button", c.primaryHover},
            {"a pressed button", c.primaryPressed},
            {"a delete button", c.error},
            {"a soft chip", c.primarySoft},
            {"the page", c.background},
            {"a card", c.surface},
            {"a sidebar", c.surfaceAlt},
            {"a segmented track", c.surfaceVariant},
        };
        for (const auto &f : fills) {
            EXPECT_GE(std::max(test::contrast(outer, f.fill), test::contrast(inner, f.fill)), 3.0)
                << f.what << " " << f.fill.name().toStdString();
        }
    }
    AppTheme::instance().setDark(false, false);
}

// A landing waits for its own window: one asked in another window meanwhile
// neither replaces nor takes it.
TEST(KeyboardLanding, EachWindowKeepsItsOwnWaitingLanding)
{
    QQuickWindow first, second;
    QQuickItem a(first.contentItem()), b(second.contentItem());
    for (QQuickWindow *w : {&first, &second}) {
        w->resize(100, 100);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w, kHangGuardMs));
    }
    second.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second, kHangGuardMs));
    KeyboardFocus::land(&a); // waits: its window is not active
    KeyboardFocus::land(&b);
    EXPECT_TRUE(b.hasActiveFocus());
    EXPECT_FALSE(a.hasActiveFocus());
    first.requestActivate();
    EXPECT_TRUE(waitFor([&] { return a.hasActiveFocus(); }));
}

// The focused control hidden (itself, an item above it, or by a fully
// transparent one) or disabled: the keys go on to the next shown control
// of its screen, else its first; a screen hidden as a whole is left to
// whatever hid it.
TEST(KeyboardRehome, AHiddenOrDisabledFocusGoesOnToTheNextShownControl)
{
    test::KeyedWindow shown(R"(
        import QtQuick
        import QtQuick.Controls
        Window {
            width: 300; height: 400
            FocusScope {
                objectName: "page"; anchors.fill: parent; focus: true
                Column {
                    Button { objectName: "first"; text: "First" }
                    Item {
                        objectName: "box"; width: 100; height: 40
                        Button { objectName: "boxed"; text: "Boxed" }
                    }
                    Button { objectName: "after"; text: "After" }
                    Button { objectName: "last"; text: "Last" }
                }
            }
        })");
    QQuickWindow *window = shown.window;
    ASSERT_NE(window, nullptr) << shown.error();
    ASSERT_TRUE(shown.active);
    const auto item = [&](const char *name) {
        QList<QQuickItem *> items{window->contentItem()};
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items[i]->objectName() == QLatin1String(name))
                return items[i];
            items += items[i]->childItems();
        }
        return static_cast<QQuickItem *>(nullptr);
    };

    const struct {
        const char *focus;
        const char *changed;
        const char *property;
        QVariant value;
        const char *expected; // where the keys go
    } cases[] = {
        {"boxed", "boxed", "visible", false, "after"},
        {"boxed", "box", "visible", false, "after"},
        {"boxed", "box", "opacity", 0.0, "after"},
        {"boxed", "boxed", "enabled", false, "after"},
        {"boxed", "box", "enabled", false, "after"},
        {"last", "last", "visible", false, "first"},
        {"first", "page", "visible", false, "first"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.changed) + "." + c.property);
        item(c.focus)->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(item(c.focus)->hasActiveFocus());
        const QVariant before = item(c.changed)->property(c.property);
        item(c.changed)->setProperty(c.property, c.value);
        EXPECT_TRUE(waitFor([&] { return window->activeFocusItem() == item(c.expected); }))
            << describe(window->activeFocusItem()).toStdString();
        ASSERT_TRUE(waitForFrame(window));
        EXPECT_EQ(window->activeFocusItem(), item(c.expected)) << describe(window->activeFocusItem()).toStdString();
        item(c.changed)->setProperty(c.property, before);
    }

    // Tab passes over a control under a transparent item, as over a hidden one.
    item("box")->setOpacity(0);
    item("first")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_EQ(window->activeFocusItem(), item("after"));
    QTest::keyClick(window, Qt::Key_Backtab);
    EXPECT_EQ(window->activeFocusItem(), item("first"));
}
