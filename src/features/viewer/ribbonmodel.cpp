/*
 * Builds the desk ribbon's table of tabs, groups and commands and hands it to the view as plain
 * values. deskTabs turns a RibbonState snapshot and localized labels into commands whose closures
 * call a RibbonActions by pointer. RibbonModel owns a ViewerRibbonActions that forwards each call
 * to its ViewerController. It rebuilds the whole table when the viewer's page, layout or chrome
 * signals fire or the language changes. tabs() flattens the table into nested variant lists, and
 * run() finds a command by its tab, group and command indices and calls its action.
 */
#include "ribbonmodel.h"

#include "l10n/applocalizations.h"
#include "viewercontroller.h"

namespace zuvo {

namespace {

constexpr QRgb kYellow = 0xFFE9A800;
constexpr QRgb kRed = 0xFFE5202A;
constexpr QRgb kBlue = 0xFF2D62D9;

// Every command starts inactive. A default-constructed QColor is invalid, which toVariant turns
// into a null accent. The icon name is read as Latin-1.
RibbonCommand cmd(const char *icon, QString label, std::function<void()> action, QColor accent = {})
{
    return RibbonCommand{QString::fromLatin1(icon), std::move(label), std::move(action), false, accent};
}

// A command that is active while `active` holds.
RibbonCommand toggle(const char *icon, QString label, std::function<void()> action, bool active)
{
    // A toggle never takes an accent, so its colour stays invalid.
    RibbonCommand c = cmd(icon, std::move(label), std::move(action));
    c.active = active;
    return c;
}

// A command that is disabled unless `enabled` holds.
RibbonCommand when(bool enabled, RibbonCommand c)
{
    // Disabling means dropping the action, because enabled() is only whether an action is set;
    // both run() and toVariant read it that way.
    if (!enabled)
        c.action = nullptr;
    return c;
}

} // namespace

QList<RibbonTab> deskTabs(const AppLocalizations &m, const RibbonState &s, RibbonActions &a)
{
    // Commands outlive this call: they hold the actions by pointer.
    RibbonActions *const act = &a;
    // `editor` and `tool` make a fresh closure per command. The names are string literals, so
    // capturing the raw pointer stays valid for the table's whole life, and the QString is only
    // built when the command runs.
    auto editor = [act](const char *tool) { return [act, tool] { act->openEditor(QString::fromLatin1(tool)); }; };
    auto tool = [act](const char *route) { return [act, route] { act->openToolWithDocument(QString::fromLatin1(route)); }; };
    const auto zoomOut = [act] { act->zoomBy(false); };
    const auto zoomIn = [act] { act->zoomBy(true); };
    const auto fitPage = [act] { act->fitPage(); };
    // Page and count are copied into the closures, so a command targets the pages as they were at
    // this build; pageChanged rebuilds the table. On page 1 of 5, first and previous are disabled
    // while next and last are enabled. With 0 pages, canGoOn is 1 < 0, false, so the forward
    // commands are disabled too.
    const int page = s.currentPage, count = s.pageCount;
    const bool canGoBack = page >= 2, canGoOn = page < count;

    // Each tab is {label, groups} and each group is a brace list of commands. The same command can
    // appear in several tabs, in a different order (zoom in and out on Home and View), each with
    // its own copy of the action. Only the View tab's toggles and page commands depend on `s`.
    return {
        {m.ribbonHome(),
         {{{cmd("zoom_out", m.deskZoomOut(), zoomOut), cmd("zoom_in", m.deskZoomIn(), zoomIn),
            cmd("fit_screen", m.viewerFitPage(), fitPage),
            cmd("fullscreen", m.deskFullScreen(), [act] { act->enterFullScreen(); })}},
          {{cmd("border_color", m.viewerHighlight(), editor("highlight"), QColor(kYellow)),
            cmd("format_underlined", m.ribbonUnderline(), editor("underline")),
            cmd("format_strikethrough", m.ribbonStrikeout(), editor("strikeout"))}},
          {{cmd("sticky_note_2", m.ribbonNote(), editor("note"), QColor(kYellow)),
            cmd("category", m.viewerShapes(), editor("rect"), QColor(kRed)),
            cmd("text_fields", m.viewerAddText(), editor("text")), cmd("image", m.ribbonImage(), editor("image"))}},
          {{cmd("search", m.viewerSearchHint(), [act] { act->focusSearch(); })}},
          {{cmd("print", m.viewerPrint(), [act] { act->print(); }),
            cmd("save_alt", m.viewerSaveAs(), [act] { act->saveCopy(); })}}}},
        {m.ribbonView(),
         {{{cmd("zoom_in", m.deskZoomIn(), zoomIn), cmd("zoom_out", m.deskZoomOut(), zoomOut),
            cmd("fit_screen", m.viewerFitPage(), fitPage),
            cmd("width_normal", m.ribbonFitWidth(), [act] { act->fitWidth(); })}},
          {{toggle("view_agenda", m.deskContinuous(), [act] { act->setLayoutMode(0); }, s.layoutMode == 0),
            toggle("menu_book", m.deskTwoPages(), [act] { act->setLayoutMode(1); }, s.layoutMode == 1),
            toggle("view_column", m.deskHorizontal(), [act] { act->setLayoutMode(2); }, s.layoutMode == 2)}},
          {{when(canGoBack, cmd("first_page", m.ribbonFirst(), [act] { act->goToPage(1); })),
            when(canGoBack, cmd("chevron_left", m.viewerPreviousPage(), [act, page] { act->goToPage(page - 1); })),
            when(canGoOn, cmd("chevron_right", m.viewerNextPage(), [act, page] { act->goToPage(page + 1); })),
            when(canGoOn, cmd("last_page", m.ribbonLast(), [act, count] { act->goToPage(count); }))}},
          {{toggle("view_sidebar", m.deskPages(), [act] { act->toggleLeftPanel(); }, s.leftPanelOpen),
            toggle("vertical_split", m.deskToolsPanel(), [act] { act->toggleToolsPanel(); }, s.toolsPanelOpen),
            cmd("bookmarks", m.deskBookmarks(), [act] { act->showBookmarksPanel(); })}}}},
        {m.ribbonComment(),
         {{{cmd("text_fields", m.viewerAddText(), editor("text")),
            cmd("border_color", m.viewerHighlight(), editor("highlight")),
            cmd("format_underlined", m.ribbonUnderline(), editor("underline")),
            cmd("format_strikethrough", m.ribbonStrikeout(), editor("strikeout")),
            cmd("sticky_note_2", m.ribbonNote(), editor("note"))}},
          {{cmd("gesture", m.viewerDraw(), editor("ink")), cmd("horizontal_rule", m.ribbonLine(), editor("line")),
            cmd("north_east", m.ribbonArrow(), editor("arrow")),
            cmd("crop_square", m.ribbonRectangle(), editor("rect")),
            cmd("radio_button_unchecked", m.ribbonEllipse(), editor("ellipse"))}},
          {{cmd("approval", m.ribbonStamp(), editor("stamp"), QColor(kRed)),
            cmd("cleaning_services", m.ribbonEraser(), editor("eraser"))}}}},
        {m.ribbonEdit(),
         {{{cmd("edit_note", m.ribbonEditText(), editor("editText"), QColor(kRed))}},
          {{cmd("text_fields", m.viewerAddText(), editor("text")), cmd("image", m.ribbonImage(), editor("image")),
            cmd("draw", m.toolSignTitle(), editor("signature"), QColor(kBlue))}},
          {{cmd("tag", m.toolPageNumbersTitle(), tool("/page-numbers")),
            cmd("vertical_split", m.toolHeaderFooterTitle(), tool("/header-footer")),
            cmd("branding_watermark", m.toolWatermarkTitle(), tool("/watermark")),
            cmd("crop", m.toolCropTitle(), tool("/crop"))}}}},
        {m.ribbonOrganize(),
         {{{cmd("grid_view", m.toolOrganizeTitle(), tool("/organize")),
            cmd("rotate_right", m.toolRotateTitle(), tool("/rotate")),
            cmd("delete_sweep", m.toolDeletePagesTitle(), tool("/delete-pages")),
            cmd("swap_vert", m.toolReverseTitle(), tool("/reverse")),
            cmd("copy_all", m.toolDuplicateTitle(), tool("/duplicate-pages"))}},
          {{cmd("call_split", m.toolSplitTitle(), tool("/split")), cmd("merge", m.toolMergeTitle(), tool("/merge")),
            cmd("build_circle", m.toolRepairTitle(), tool("/repair"))}}}},
        {m.ribbonConvert(),
         {{{cmd("swap_horiz", m.toolConvertPdfTitle(), tool("/convert-pdf")),
            cmd("photo_library", m.toolPdfToImageTitle(), tool("/pdf-to-images"))}},
          {{cmd("compress", m.toolCompressTitle(), tool("/compress")),
            cmd("invert_colors", m.toolGrayscaleTitle(), tool("/grayscale")),
            cmd("document_scanner", m.toolOcrTitle(), tool("/ocr"))}}}},
        {m.ribbonProtect(),
         {{{cmd("lock", m.toolProtectTitle(), tool("/protect")), cmd("lock_open", m.toolUnlockTitle(), tool("/unlock")),
            cmd("hide_source", m.toolCoverTitle(), editor("redact")),
            cmd("manage_search", m.toolFindRedactTitle(), tool("/find-redact"))}},
          {{cmd("cleaning_services", m.toolCleanMetadataTitle(), tool("/clean-metadata")),
            cmd("compare", m.toolCompareTitle(), tool("/compare"))}}}},
        {m.ribbonSign(),
         {{{cmd("draw", m.toolSignTitle(), editor("signature")), cmd("approval", m.ribbonStamp(), editor("stamp"))}}}},
        {m.ribbonOcr(),
         {{{cmd("document_scanner", m.toolOcrTitle(), tool("/ocr")),
            cmd("search", m.viewerSearchHint(), [act] { act->focusSearch(); })}}}},
        {m.ribbonMore(),
         {{{cmd("share", m.deskShare(), [act] { act->share(); }), cmd("print", m.viewerPrint(), [act] { act->print(); }),
            cmd("save_alt", m.viewerSaveAs(), [act] { act->saveCopy(); })}},
          {{cmd("tag", m.ribbonWordCount(), [act] { act->countWords(); }),
            cmd("bookmarks", m.ribbonShowBookmarks(), [act] { act->showBookmarks(); }),
            cmd("info", m.ribbonDocumentProperties(), [act] { act->openFileMenu(); })}}}},
    };
}

namespace {

// Forwards each ribbon command to the viewer controller. It holds the controller by reference, so
// that controller must outlive it; RibbonModel replaces it whenever its viewer changes.
class ViewerRibbonActions final : public RibbonActions {
public:
    explicit ViewerRibbonActions(ViewerController &viewer) : v(viewer) {}
    void zoomBy(bool up) override { v.zoomBy(up); }
    void fitPage() override { v.fitPage(); }
    void fitWidth() override { v.fitWidth(); }
    void enterFullScreen() override { v.setFullScreen(true); }
    void goToPage(int page) override { v.goToPage(page); }
    // Goes through chooseLayoutMode rather than setLayoutMode, so picking the mode already in
    // force still lays the pages out again.
    void setLayoutMode(int mode) override { v.chooseLayoutMode(mode); }
    // Reads the current flag and writes its opposite, so a toggle only ever flips the state it
    // sees now.
    void toggleLeftPanel() override { v.setLeftPanelOpen(!v.leftPanelOpen()); }
    // Only the docked flag: below the docking width the top bar's button
    // opens the floating panel.
    void toggleToolsPanel() override { v.setToolsPanelOpen(!v.toolsPanelOpen()); }
    // Tab 1 of the left panel is the bookmarks list; tab 0 is the pages.
    void showBookmarksPanel() override { v.showLeftTab(1); }
    void focusSearch() override { v.focusSearch(); }
    void openEditor(const QString &tool) override { v.openEditor(tool); }
    void openToolWithDocument(const QString &route) override { v.openToolWithDocument(route); }
    void share() override { v.share(); }
    void print() override { v.print(); }
    void saveCopy() override { v.saveCopy(); }
    void countWords() override { v.countWords(); }
    void showBookmarks() override { v.showBookmarks(); }
    // The document-properties command opens the File menu, whose pane shows those facts.
    void openFileMenu() override { v.setFileMenuOpen(true); }

private:
    ViewerController &v;
};

// The keys match the shape the view reads. A missing accent becomes a null QVariant rather than an
// invalid colour, so the view can test for it.
QVariantMap toVariant(const RibbonCommand &c)
{
    return {{QStringLiteral("icon"), c.icon},
            {QStringLiteral("label"), c.label},
            {QStringLiteral("enabled"), c.enabled()},
            {QStringLiteral("active"), c.active},
            {QStringLiteral("accent"), c.accent.isValid() ? QVariant(c.accent) : QVariant()}};
}

} // namespace

std::unique_ptr<RibbonActions> makeViewerRibbonActions(ViewerController &viewer)
{
    return std::make_unique<ViewerRibbonActions>(viewer);
}

// Without a viewer, a language change only empties the table, since rebuild returns early when no
// viewer is set.
RibbonModel::RibbonModel(QObject *parent) : QObject(parent)
{
    connect(&L10n::instance(), &L10n::changed, this, &RibbonModel::rebuild);
}

RibbonModel::~RibbonModel() = default;

// Setting the same viewer again does nothing. Otherwise the old viewer's connections are dropped,
// new actions are made, and three state signals are wired, followed by one rebuild.
void RibbonModel::setViewer(ViewerController *viewer)
{
    if (m_viewer == viewer)
        return;
    // Only the viewer connections are kept in m_connections, so the language connection made in
    // the constructor survives a viewer change.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_viewer = viewer;
    // The actions must exist before rebuild, because deskTabs binds every command to them by
    // pointer.
    m_actions = viewer ? makeViewerRibbonActions(*viewer) : nullptr;
    if (viewer) {
        // These three signals cover every RibbonState field: page and page count (pageChanged),
        // layout mode (layoutChanged), and the two panel flags (chromeChanged).
        for (auto signal : {&ViewerController::pageChanged, &ViewerController::layoutChanged,
                            &ViewerController::chromeChanged})
            m_connections << connect(viewer, signal, this, &RibbonModel::rebuild);
    }
    emit viewerChanged();
    rebuild();
}

// m_viewer is a QPointer, so a viewer that was never set or has since been destroyed reads as
// null, and the table empties.
void RibbonModel::rebuild()
{
    if (!m_viewer) {
        m_tabs.clear();
        emit tabsChanged();
        return;
    }
    // Snapshot of the state that deskTabs turns into enabled and active flags.
    const RibbonState state{m_viewer->currentPage(), m_viewer->pageCount(), m_viewer->layoutMode(),
                            m_viewer->leftPanelOpen(), m_viewer->toolsPanelOpen()};
    m_tabs = deskTabs(L10n::instance().current(), state, *m_actions);
    emit tabsChanged();
}

// Converts the table again on each read. A group becomes a bare list of command maps with no label
// of its own, and a tab becomes {label, groups}.
QVariantList RibbonModel::tabs() const
{
    QVariantList tabs;
    for (const RibbonTab &tab : m_tabs) {
        QVariantList groups;
        for (const RibbonGroup &group : tab.groups) {
            QVariantList commands;
            for (const RibbonCommand &c : group.commands)
                commands.append(toVariant(c));
            groups.append(QVariant(commands));
        }
        tabs.append(QVariantMap{{QStringLiteral("label"), tab.label}, {QStringLiteral("groups"), groups}});
    }
    return tabs;
}

// Every index is range-checked level by level, so stale indices from the view after a rebuild fall
// through quietly. A disabled command is ignored the same way.
void RibbonModel::run(int tab, int group, int command)
{
    if (tab < 0 || tab >= m_tabs.size())
        return;
    const QList<RibbonGroup> &groups = m_tabs.at(tab).groups;
    if (group < 0 || group >= groups.size())
        return;
    const QList<RibbonCommand> &commands = groups.at(group).commands;
    if (command < 0 || command >= commands.size() || !commands.at(command).enabled())
        return;
    // The action may change the viewer, which rebuilds the table under it.
    const std::function<void()> action = commands.at(command).action;
    action();
}

} // namespace zuvo
