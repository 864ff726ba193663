/*
 * Checks the desktop viewer. The ribbon table is built by deskTabs from localized messages, a
 * RibbonState and a RibbonActions sink. RibbonModel exposes that table as variants and runs its
 * commands on a ViewerController. The tests then cover how the controller closes tabs and follows
 * panel and ribbon flags, and they check its formatting helpers, zoom clamps, page field and
 * outline. DeskServices makes the open-documents list really change, and RecordingActions turns
 * each command into one string. ViewerWithPagesTest adds a real PdfView with reduced motion, and
 * its show() must follow setArgs with the same byte-backed arguments.
 */
#include "l10n/applocalizations.h"
#include "ui/uimetrics.h"
#include "core/editorargs.h"
#include "features/viewer/ribbonmodel.h"
#include "features/viewer/viewercontroller.h"
#include "pdfview/pdfview.h"

#include "support/fixtures.h"
#include "support/testing.h"
#include "support/viewerfixtures.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "fakeviewerservices.h"

using namespace zuvo;

namespace {

// The open-documents list really changes here, as the tab bar sees it.
class DeskServices : public zuvo::test::FakeViewerServices {
public:
    // Appends, so tab order is the order documents were added.
    void addOpenDocument(const ViewerArgs &d) override { documents << d; }
    // Keeps the base behaviour, then drops every entry whose key matches, so all entries with that
    // key go.
    void removeOpenDocument(const ViewerArgs &d) override
    {
        FakeViewerServices::removeOpenDocument(d);
        documents.removeIf([&d](const ViewerArgs &o) { return o.key() == d.key(); });
    }
};

// Writes down every command the ribbon runs.
class RecordingActions : public RibbonActions {
public:
    // One string per call. Page and layout calls carry their argument, and editor and tool calls
    // carry their tool name or route.
    QStringList calls;
    void zoomBy(bool up) override { calls << (up ? "zoomIn" : "zoomOut"); }
    void fitPage() override { calls << "fitPage"; }
    void fitWidth() override { calls << "fitWidth"; }
    void enterFullScreen() override { calls << "fullScreen"; }
    void goToPage(int page) override { calls << QString("page:%1").arg(page); }
    void setLayoutMode(int mode) override { calls << QString("layout:%1").arg(mode); }
    void toggleLeftPanel() override { calls << "leftPanel"; }
    void toggleToolsPanel() override { calls << "toolsPanel"; }
    void showBookmarksPanel() override { calls << "bookmarksPanel"; }
    void focusSearch() override { calls << "focusSearch"; }
    void openEditor(const QString &tool) override { calls << "editor:" + tool; }
    void openToolWithDocument(const QString &route) override { calls << "tool:" + route; }
    void share() override { calls << "share"; }
    void print() override { calls << "print"; }
    void saveCopy() override { calls << "saveCopy"; }
    void countWords() override { calls << "countWords"; }
    void showBookmarks() override { calls << "showBookmarks"; }
    void openFileMenu() override { calls << "fileMenu"; }
};

// Searches only the given tab and returns the first command with that label, or nullptr when none
// has it. The pointer points into tabs, so it is valid only while tabs lives.
const RibbonCommand *findCommand(const QList<RibbonTab> &tabs, int tab, const QString &label)
{
    for (const RibbonGroup &g : tabs.at(tab).groups)
        for (const RibbonCommand &c : g.commands)
            if (c.label == label)
                return &c;
    return nullptr;
}

// Lists the labels of disabled commands in tab, group and command order, which is the order the
// cases expect.
QStringList disabledLabels(const QList<RibbonTab> &tabs)
{
    QStringList labels;
    for (const RibbonTab &t : tabs)
        for (const RibbonGroup &g : t.groups)
            for (const RibbonCommand &c : g.commands)
                if (!c.enabled())
                    labels << c.label;
    return labels;
}

ViewerArgs openedDoc(const QString &name) { return ViewerArgs::fromPath(name, "/docs/" + name); }

// Ribbon tab indexes in display order, matching the ten labels that the first Ribbon test checks.
enum Tab { Home, View, Comment, Edit, Organize, Convert, Protect, Sign, Ocr, More };

class ViewerDesktopTest : public ::testing::Test {
protected:
    // English is set before the controller exists so that labels compare in English. The raw
    // services pointer is taken before ownership moves into the controller, so it lives only as
    // long as viewer does.
    void SetUp() override
    {
        L10n::instance().setLanguage("en");
        auto owned = std::make_unique<DeskServices>();
        services = owned.get();
        viewer = std::make_unique<ViewerController>(std::move(owned));
        viewer->setWide(true);
    }

    DeskServices *services = nullptr;
    std::unique_ptr<ViewerController> viewer;
};

// A real page view driven by the viewer, for zoom and outline.
class ViewerWithPagesTest : public ViewerDesktopTest {
protected:
    // Reduced motion is global and is undone in TearDown. The view is deleted there as well,
    // before the window goes away.
    void SetUp() override
    {
        ViewerDesktopTest::SetUp();
        UiMetrics::instance().setReduceMotion(true);
        window.resize(500, 400);
        view = new PdfView(window.contentItem());
        view->setSize(QSizeF(500, 400));
        view->setController(viewer->pdfController());
        window.show();
    }
    void TearDown() override
    {
        delete view;
        UiMetrics::instance().setReduceMotion(false);
    }
    // Shows `args` in the view as the screen would, and waits until ready.
    bool show(const ViewerArgs &args)
    {
        // The document id taken beforehand makes the wait end only when a new document is loaded
        // and ready, not when the previous one still counts as ready.
        const quint64 before = view->documentId();
        view->setSourceName(args.name());
        // args.bytes() is dereferenced, so only byte-backed arguments such as those from fromBytes
        // can be shown.
        view->setBytes(*args.bytes());
        if (!waitFor([&] { return view->documentId() != before && view->status() == PdfView::Status::Ready; }))
            return false;
        // The controller is told the view is ready, just as the viewerReady signal would tell it.
        viewer->onViewerReady();
        QCoreApplication::processEvents(); // its first move to page 1
        return true;
    }

    QQuickWindow window;
    PdfView *view = nullptr;
};

} // namespace

// Both languages give ten tabs whose group counts are 5, 4, 3, 3, 2, 2, 2, 1, 1 and 2, which sum
// to 25, with 77 commands in all.
TEST(Ribbon, HasTenTabsOfTwentyFiveGroupsAndSeventySevenCommands)
{
    RecordingActions actions;
    for (const char *language : {"en", "es"}) {
        const auto messages = lookupAppLocalizations(language);
        const QList<RibbonTab> tabs = deskTabs(*messages, RibbonState{}, actions);
        ASSERT_EQ(tabs.size(), 10);
        QList<int> groups;
        int commands = 0;
        for (const RibbonTab &t : tabs) {
            groups << int(t.groups.size());
            for (const RibbonGroup &g : t.groups)
                commands += int(g.commands.size());
        }
        EXPECT_EQ(groups, (QList<int>{5, 4, 3, 3, 2, 2, 2, 1, 1, 2})) << language;
        EXPECT_EQ(commands, 77) << language;
    }
    const auto es = lookupAppLocalizations("es");
    const QList<RibbonTab> tabs = deskTabs(*es, RibbonState{}, actions);
    QStringList labels;
    for (const RibbonTab &t : tabs)
        labels << t.label;
    EXPECT_EQ(labels, (QStringList{"Inicio", "Ver", "Comentar", "Editar", "Organizar", "Convertir", "Proteger",
                                   "Firma", "OCR", "Más"}));
}

TEST(Ribbon, PageMovesAreEnabledByThePageAndModesAndPanelsShowAsActive)
{
    RecordingActions actions;
    const auto en = lookupAppLocalizations("en");
    struct Case {
        const char *why;
        int page, count;
        QStringList disabled;
    };
    const QList<Case> cases{
        {"one page: no move at all", 1, 1, {"First", "Previous page", "Next page", "Last"}},
        {"first of many: only forward", 1, 5, {"First", "Previous page"}},
        {"in the middle: all moves", 3, 5, {}},
        {"last page: only back", 5, 5, {"Next page", "Last"}},
        {"not ready: no move", 1, 0, {"First", "Previous page", "Next page", "Last"}},
    };
    for (const Case &c : cases) {
        // The state fields are, in order, the page, the page count, a layout mode and two panel
        // flags. Only the page moves depend on the first two. A count of 0 disables all four
        // moves, just as a single page does.
        const QList<RibbonTab> tabs = deskTabs(*en, RibbonState{c.page, c.count, 0, true, true}, actions);
        EXPECT_EQ(disabledLabels(tabs), c.disabled) << c.why;
    }

    auto active = [&](const RibbonState &s) {
        QStringList labels;
        for (const RibbonGroup &g : deskTabs(*en, s, actions).at(View).groups)
            for (const RibbonCommand &c : g.commands)
                if (c.active)
                    labels << c.label;
        return labels;
    };
    // By the cases, the third field picks Continuous (0), Two pages (1) or Horizontal (2). The
    // fourth marks Pages as active and the fifth marks Tools panel.
    EXPECT_EQ(active(RibbonState{}), (QStringList{"Continuous", "Pages", "Tools panel"})) << "the start state";
    EXPECT_EQ(active(RibbonState{1, 3, 1, false, false}), QStringList{"Two pages"});
    EXPECT_EQ(active(RibbonState{1, 3, 2, true, false}), (QStringList{"Horizontal", "Pages"}));
}

TEST(Ribbon, EveryCommandRunsOneActionAndHandsOverByRouteOrEditorTool)
{
    RecordingActions actions;
    const auto en = lookupAppLocalizations("en");
    // From page 2 of 5, Previous page goes to 1, Next page to 3 and Last to 5.
    const QList<RibbonTab> tabs = deskTabs(*en, RibbonState{2, 5, 0, true, true}, actions);

    struct Case {
        Tab tab;
        const char *label;
        const char *call;
    };
    const QList<Case> cases{
        {More, "Word count", "countWords"},
        {More, "Show bookmarks", "showBookmarks"},
        {More, "Document properties", "fileMenu"},
        {More, "Share", "share"},
        {Home, "Print", "print"},
        {Home, "Save as", "saveCopy"},
        {Home, "Search in document", "focusSearch"},
        {Ocr, "Search in document", "focusSearch"},
        {Home, "Full screen", "fullScreen"},
        {Home, "Shapes", "editor:rect"},
        {Organize, "Merge PDF", "tool:/merge"},
        {Convert, "PDF to Image", "tool:/pdf-to-images"},
        {Protect, "Cover", "editor:redact"},
        {Edit, "Edit text", "editor:editText"},
        {View, "Previous page", "page:1"},
        {View, "Next page", "page:3"},
        {View, "Last", "page:5"},
        {View, "Two pages", "layout:1"},
        {View, "Fit width", "fitWidth"},
        {View, "Bookmarks", "bookmarksPanel"},
        {View, "Tools panel", "toolsPanel"},
    };
    for (const Case &c : cases) {
        actions.calls.clear();
        const RibbonCommand *command = findCommand(tabs, c.tab, c.label);
        ASSERT_NE(command, nullptr) << c.label;
        command->action();
        EXPECT_EQ(actions.calls, QStringList{c.call}) << c.label;
    }

    // Each command does exactly one thing, and every editor tool is one the editor knows.
    for (const RibbonTab &t : tabs)
        for (const RibbonGroup &g : t.groups)
            for (const RibbonCommand &c : g.commands) {
                actions.calls.clear();
                c.action();
                ASSERT_EQ(actions.calls.size(), 1) << c.label.toStdString();
                // mid(7) drops the seven characters of "editor:", which leaves the tool name for
                // the editor's list.
                const QString call = actions.calls.first();
                if (call.startsWith("editor:")) {
                    EXPECT_TRUE(editorToolNames().contains(call.mid(7))) << call.toStdString();
                }
            }
}

TEST_F(ViewerDesktopTest, RibbonModelRunsCommandsOnTheViewerAndFollowsItsState)
{
    const QByteArray bytes("%PDF-bytes");
    viewer->setArgs(ViewerArgs::fromBytes("a.pdf", bytes));
    RibbonModel model;
    model.setViewer(viewer.get());
    // Walks the model's variants from a tab, through its "groups" list and one group's command
    // list, to one command map.
    auto command = [&](int tab, int group, int index) {
        return model.tabs().at(tab).toMap().value("groups").toList().at(group).toList().at(index).toMap();
    };
    // View group 3 begins with Pages, which is active at the start. The first command of group 2
    // is First, which is disabled on page 1.
    EXPECT_EQ(command(View, 3, 0).value("label").toString(), "Pages");
    EXPECT_TRUE(command(View, 3, 0).value("active").toBool());
    EXPECT_FALSE(command(View, 2, 0).value("enabled").toBool()) << "First on page 1";
    EXPECT_EQ(command(Home, 1, 0).value("accent").value<QColor>(), QColor(0xFFE9A800));

    // Running a command changes the viewer, and the model's table follows that state without being
    // set up again.
    model.run(View, 3, 0); // Pages hides the panel and the table follows
    EXPECT_FALSE(viewer->leftPanelOpen());
    EXPECT_FALSE(command(View, 3, 0).value("active").toBool());
    model.run(View, 3, 2); // Bookmarks shows it on its bookmarks tab
    EXPECT_TRUE(viewer->leftPanelOpen());
    EXPECT_EQ(viewer->leftTab(), 1);
    model.run(More, 1, 2);
    EXPECT_TRUE(viewer->fileMenuOpen());

    // A disabled command and an index outside the table both do nothing.
    model.run(View, 2, 0); // disabled: nothing
    model.run(42, 0, 0);   // outside the table: nothing
    EXPECT_TRUE(services->pushes.isEmpty());

    model.run(Organize, 1, 1); // Merge PDF
    // The tool hand-over is queued, so events are processed before the push is checked. The tool
    // then receives the document's own bytes.
    QCoreApplication::processEvents();
    ASSERT_EQ(services->pushes.size(), 1);
    EXPECT_EQ(services->pushes.first().first, "/merge");
    ASSERT_TRUE(services->toolInput.has_value());
    EXPECT_EQ(services->toolInput->bytes, bytes);
    // An editor command pushes at once, and its EditorArgs carry the stamp tool.
    model.run(Sign, 0, 1); // Stamp
    ASSERT_EQ(services->pushes.size(), 2);
    EXPECT_EQ(services->pushes.last().second.value<EditorArgs>().tool(), EditorTool::stamp);

    // Labels follow a language change on the same model.
    L10n::instance().setLanguage("es");
    EXPECT_EQ(command(More, 1, 0).value("label").toString(), "Contar palabras");
    L10n::instance().setLanguage("en");
}

TEST_F(ViewerDesktopTest, ClosingATabSwitchesToTheLastRemainingOrLeaves)
{
    const ViewerArgs a = openedDoc("a.pdf"), b = openedDoc("b.pdf"), c = openedDoc("c.pdf");
    struct Case {
        const char *why;
        QList<ViewerArgs> open;
        ViewerArgs current, closed;
        bool isCurrent;
        ViewerArgs shownAfter;
        int pops;
        QList<ViewerArgs> openAfter;
    };
    // Closing the current tab shows the last remaining tab, not a neighbour. Closing the only tab
    // pops the viewer. A shown document that is not in the list counts as the last tab.
    const QList<Case> cases{
        {"B current: the last tab C follows", {a, b, c}, b, b, true, c, 0, {a, c}},
        {"A current: C, the last tab, not the neighbour B", {a, b, c}, a, a, true, c, 0, {b, c}},
        {"C current and last: B, now last", {a, b, c}, c, c, true, b, 0, {a, b}},
        {"not current: the document shown stays", {a, b, c}, a, b, false, a, 0, {a, c}},
        {"the only tab: the viewer leaves", {a}, a, a, true, a, 1, {}},
        {"shown but not open: it was the last tab, A follows", {a}, c, c, true, a, 0, {a}},
        {"shown and not open, closing another: stays", {a, b}, c, a, false, c, 0, {b}},
    };
    for (const Case &k : cases) {
        services->documents = k.open;
        services->pops = 0;
        viewer->setArgs(k.current);
        viewer->closeTab(k.closed, k.isCurrent);
        EXPECT_EQ(viewer->args(), k.shownAfter) << k.why;
        EXPECT_EQ(services->pops, k.pops) << k.why;
        EXPECT_EQ(services->documents, k.openAfter) << k.why;
    }

    // The tab strip: the list's order, the document shown last when not in it.
    EXPECT_EQ(ViewerController::tabDocuments({a, b}, c), (QList<ViewerArgs>{a, b, c}));
    EXPECT_EQ(ViewerController::tabDocuments({a, b}, a), (QList<ViewerArgs>{a, b}));

    // Back: the document leaves the list and the viewer closes, others stay.
    services->documents = {a, b};
    services->pops = 0;
    viewer->setArgs(a);
    viewer->closeDocument();
    EXPECT_EQ(services->documents, QList<ViewerArgs>{b});
    EXPECT_EQ(services->pops, 1);
}

TEST_F(ViewerDesktopTest, PanelAndRibbonFlagsFollowTheirControls)
{
    // Tools button: the docked column at 1180 and more, the floating panel below.
    viewer->toggleToolsPanel(true);
    EXPECT_FALSE(viewer->toolsPanelOpen());
    viewer->toggleToolsPanel(false);
    EXPECT_TRUE(viewer->toolsOverlayOpen());
    EXPECT_FALSE(viewer->toolsPanelOpen());
    viewer->setToolsPanelOpen(true);
    viewer->hideToolsPanel();
    EXPECT_FALSE(viewer->toolsPanelOpen());
    EXPECT_FALSE(viewer->toolsOverlayOpen());

    // Segments: the tab shown hides the panel; the other tab shows it there.
    viewer->toggleLeftTab(0);
    EXPECT_FALSE(viewer->leftPanelOpen());
    viewer->toggleLeftTab(1);
    EXPECT_TRUE(viewer->leftPanelOpen());
    EXPECT_EQ(viewer->leftTab(), 1);
    viewer->toggleLeftTab(0);
    EXPECT_EQ(viewer->leftTab(), 0);
    EXPECT_TRUE(viewer->leftPanelOpen());

    // Ribbon labels: the selected one collapses and expands; another selects and expands.
    viewer->tapRibbonTab(0);
    EXPECT_FALSE(viewer->ribbonOpen());
    viewer->tapRibbonTab(0);
    EXPECT_TRUE(viewer->ribbonOpen());
    viewer->tapRibbonTab(0);
    viewer->tapRibbonTab(3);
    EXPECT_TRUE(viewer->ribbonOpen());
    EXPECT_EQ(viewer->ribbonTab(), 3);
    viewer->setRibbonOpen(false);
    viewer->openMore();
    EXPECT_EQ(viewer->ribbonTab(), 9);
    EXPECT_TRUE(viewer->ribbonOpen());
}

TEST(ViewerDesktop, ZoomSliderStaysWithinItsRange)
{
    struct Case {
        int percent, slider;
    };
    // The slider clamps to 25–400: 600 gives 400 and 10 gives 25. Values inside that range pass
    // through.
    for (const Case &c : QList<Case>{{600, 400}, {400, 400}, {100, 100}, {25, 25}, {10, 25}})
        EXPECT_EQ(ViewerController::zoomSliderValue(c.percent), c.slider) << c.percent;
}

TEST(ViewerDesktop, ModificationTimeReadsInTheInterfaceLanguage)
{
    struct Case {
        const char *language;
        QDateTime time;
        const char *text;
    };
    const QList<Case> cases{
        {"en", QDateTime(QDate(2026, 9, 3), QTime(8, 5)), "Sep 3, 2026 08:05"},
        {"es", QDateTime(QDate(2026, 9, 3), QTime(8, 5)), "3 sept 2026 8:05"},
        {"es", QDateTime(QDate(2025, 12, 14), QTime(17, 30)), "14 dic 2025 17:30"},
        {"en", QDateTime(), "–"},
        {"es", QDateTime(), "–"},
    };
    // An invalid time gives an en dash in both languages. The date and clock formats follow the
    // language, for example "08:05" in English but "8:05" in Spanish.
    for (const Case &c : cases)
        EXPECT_EQ(ViewerController::formatModified(c.time, c.language), c.text) << c.text;
    // A size of -1 gives the dash, and 2048 bytes give "2.0 KB".
    EXPECT_EQ(ViewerController::formatFileSize(-1), "–");
    EXPECT_EQ(ViewerController::formatFileSize(2048), "2.0 KB");
}

TEST(ViewerDesktop, OutlineRowsAreIndentedByDepthInReadingOrder)
{
    using N = pdf::OutlineNode;
    const QList<N> tree{{"One", 1, {{"One.One", 2, {{"Deep", 3, {}}}}}}, {"Two", 0, {}}};
    QStringList rows;
    // The tree is flattened depth-first, with each parent before its children. The indent is 8 +
    // 14 × depth, so depths 0, 1 and 2 give 8, 22 and 36. Page 0 is kept as it is.
    for (const QVariant &v : ViewerController::panelOutline(tree)) {
        const QVariantMap m = v.toMap();
        rows << QString("%1 p%2 d%3 @%4").arg(m["title"].toString()).arg(m["page"].toInt())
                    .arg(m["depth"].toInt()).arg(m["indent"].toInt());
    }
    EXPECT_EQ(rows, (QStringList{"One p1 d0 @8", "One.One p2 d1 @22", "Deep p3 d2 @36", "Two p0 d0 @8"}));
}

TEST_F(ViewerWithPagesTest, TheOutlineIsTheDocumentShownsAndLoadsOnce)
{
    const ViewerArgs outlined = ViewerArgs::fromBytes("outlined.pdf", fixtures::outlined());
    const ViewerArgs plain = ViewerArgs::fromBytes("plain.pdf", fixtures::simple(2));
    viewer->setArgs(outlined);
    // Before the view is ready, loadOutline loads nothing and does not mark the outline as loaded,
    // so a later call may still load it.
    viewer->loadOutline(); // not ready: nothing, and a later call may load
    EXPECT_FALSE(viewer->outlineLoaded());
    ASSERT_TRUE(show(outlined));

    // Switched, but the view still holds the previous document: its outline is not taken.
    viewer->switchTo(plain);
    viewer->loadOutline();
    EXPECT_FALSE(viewer->outlineLoaded());
    EXPECT_TRUE(viewer->outline().isEmpty());

    ASSERT_TRUE(show(plain));
    viewer->loadOutline();
    EXPECT_TRUE(viewer->outlineLoaded());
    EXPECT_TRUE(viewer->outline().isEmpty()) << "a document without bookmarks";

    viewer->switchTo(outlined);
    ASSERT_TRUE(show(outlined));
    // Opening the bookmarks tab loads the outline, and the second explicit call does not emit
    // again: one load per document.
    QSignalSpy loaded(viewer.get(), &ViewerController::outlineChanged);
    viewer->showLeftTab(1); // the bookmarks segment loads it
    viewer->loadOutline();  // once per document
    EXPECT_EQ(loaded.count(), 1);
    // Five rows. The third, "Detail", sits at depth 2 (indent 36), and the fifth row has page 0.
    ASSERT_EQ(viewer->outline().size(), 5);
    EXPECT_EQ(viewer->outline().at(2).toMap().value("title").toString(), "Detail");
    EXPECT_EQ(viewer->outline().at(2).toMap().value("indent").toInt(), 36);
    EXPECT_EQ(viewer->outline().at(4).toMap().value("page").toInt(), 0);
}

TEST_F(ViewerWithPagesTest, ZoomPercentIsTakenOfTheCoverScaleAndClamped)
{
    const ViewerArgs args = ViewerArgs::fromBytes("zoom.pdf", fixtures::simple(3));
    viewer->setArgs(args);
    // Before the view is ready the request is ignored and the percent stays at 100.
    viewer->setZoomPercent(200); // not ready: nothing
    EXPECT_EQ(viewer->zoomPercent(), 100);
    ASSERT_TRUE(show(args));
    struct Case {
        double asked;
        int percent;
    };
    // Requests are clamped to 25–400: 1000 gives 400 and 5 gives 25.
    for (const Case &c : QList<Case>{{250, 250}, {60, 60}, {1000, 400}, {5, 25}}) {
        viewer->setZoomPercent(c.asked);
        EXPECT_EQ(viewer->zoomPercent(), c.percent) << c.asked;
    }
}

TEST_F(ViewerWithPagesTest, ChoosingTheLayoutInForceLaysThePagesOutAgain)
{
    const ViewerArgs args = ViewerArgs::fromBytes("layout.pdf", fixtures::simple(3));
    viewer->setArgs(args);
    ASSERT_TRUE(show(args));
    QSignalSpy layout(viewer.get(), &ViewerController::layoutChanged);
    // Choosing mode 0 emits layoutChanged even though it is the mode already in force, and
    // choosing mode 2 emits it again.
    viewer->chooseLayoutMode(0);
    EXPECT_EQ(layout.count(), 1);
    viewer->chooseLayoutMode(2);
    EXPECT_EQ(viewer->layoutMode(), 2);
    EXPECT_EQ(layout.count(), 2);
}

TEST_F(ViewerWithPagesTest, ThePageFieldTakesWholeNumbersOnly)
{
    const ViewerArgs args = ViewerArgs::fromBytes("pages.pdf", fixtures::simple(4));
    viewer->setArgs(args);
    ASSERT_TRUE(show(args));
    struct Case {
        const char *text;
        int page;
    };
    // An empty or non-numeric entry leaves the page where it is. "0" clamps to page 1. The wait
    // lets each move finish before the check.
    for (const Case &c : QList<Case>{{"3", 3}, {"", 3}, {"x2", 3}, {"0", 1}, {"2", 2}}) {
        viewer->goToPageText(c.text);
        EXPECT_TRUE(waitFor([&] { return view->currentPage() == c.page; }))
            << "'" << c.text << "' shows " << view->currentPage();
    }
}
