#pragma once

#include "core/deviceprofile.h"
#include "documentinfo.h"
#include "features/viewer/forms/formsession.h"
#include "core/opendocumentsnotifier.h"
#include "pdfview/pdftextsearcher.h"
#include "pdfview/pdfview.h" // completes the controller's view pointer
#include "pdfview/pdfviewercontroller.h"
#include "core/viewerargs.h"
#include "viewerkeys.h"
#include "viewerservices.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace zuvo {

// The state of the "/viewer" screen: the document shown, its pages, search,
// zoom, page layout and the hand-offs to tools and the editor. The view binds
// to it and forwards the component's callbacks and key presses. Interface
// thread; the engine is only reached through the PdfView it drives.
class ViewerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zuvo::ViewerArgs args READ args WRITE setArgs NOTIFY argsChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY argsChanged)
    Q_PROPERTY(QString sourcePath READ sourcePath NOTIFY argsChanged)
    // The document's bytes when it has no path; read in C++ by the view
    // (FollowedBytes), never by a script.
    Q_PROPERTY(QByteArray sourceBytes READ sourceBytes SCRIPTABLE false NOTIFY argsChanged)
    Q_PROPERTY(int reloadKey READ reloadKey NOTIFY reloadKeyChanged)
    Q_PROPERTY(zuvo::PdfViewerController *pdfController READ pdfController CONSTANT)
    Q_PROPERTY(zuvo::PdfTextSearcher *searcher READ searcher NOTIFY searcherChanged)
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(bool wide READ isWide WRITE setWide NOTIFY wideChanged)

    Q_PROPERTY(int currentPage READ currentPage NOTIFY pageChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageChanged)
    Q_PROPERTY(QString pageText READ pageText NOTIFY pageChanged)
    Q_PROPERTY(bool indicatorVisible READ indicatorVisible NOTIFY indicatorVisibleChanged)

    Q_PROPERTY(int layoutMode READ layoutMode WRITE setLayoutMode NOTIFY layoutChanged)
    Q_PROPERTY(QVariant customLayout READ customLayout NOTIFY layoutChanged)
    Q_PROPERTY(int zoomPercent READ zoomPercent NOTIFY zoomChanged)

    Q_PROPERTY(bool searchOpen READ searchOpen NOTIFY searchOpenChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // The counter after the search field: empty, "…", "3 of 12…" while more
    // pages are searched, "3 of 12" or "No matches".
    Q_PROPERTY(QString searchCounter READ searchCounter NOTIFY searchStateChanged)
    // The counter once the search is through, for screen readers; empty
    // while it runs and without search text.
    Q_PROPERTY(QString searchResult READ searchResult NOTIFY searchStateChanged)
    Q_PROPERTY(bool canStepMatches READ canStepMatches NOTIFY searchStateChanged)

    Q_PROPERTY(bool fullScreen READ fullScreen WRITE setFullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(qint64 fileSize READ fileSize NOTIFY fileInfoChanged) // -1 while unknown
    Q_PROPERTY(QDateTime modified READ modified NOTIFY fileInfoChanged)
    Q_PROPERTY(bool hasForm READ hasForm NOTIFY hasFormChanged)
    // The form being filled in; null unless the document has a fillable field.
    Q_PROPERTY(zuvo::FormSession *form READ form NOTIFY hasFormChanged)
    // A low-end machine: no page shadow, a smaller cache, less pre-rendering.
    Q_PROPERTY(bool lowEnd READ lowEnd CONSTANT)
    Q_PROPERTY(qint64 pageCacheBytes READ pageCacheBytes CONSTANT)
    Q_PROPERTY(qreal pageMargin READ pageMargin CONSTANT)

    // Desktop chrome (wide layout only; the narrow layout ignores them).
    Q_PROPERTY(bool leftPanelOpen READ leftPanelOpen WRITE setLeftPanelOpen NOTIFY chromeChanged)
    Q_PROPERTY(int leftTab READ leftTab WRITE setLeftTab NOTIFY chromeChanged) // 0 pages, 1 bookmarks
    Q_PROPERTY(bool toolsPanelOpen READ toolsPanelOpen WRITE setToolsPanelOpen NOTIFY chromeChanged)
    Q_PROPERTY(bool toolsOverlayOpen READ toolsOverlayOpen WRITE setToolsOverlayOpen NOTIFY chromeChanged)
    Q_PROPERTY(bool ribbonOpen READ ribbonOpen WRITE setRibbonOpen NOTIFY chromeChanged)
    Q_PROPERTY(int ribbonTab READ ribbonTab WRITE setRibbonTab NOTIFY chromeChanged)
    Q_PROPERTY(bool fileMenuOpen READ fileMenuOpen WRITE setFileMenuOpen NOTIFY chromeChanged)
    // The bookmarks of the document shown: {title, page (0 without destination), depth}.
    Q_PROPERTY(QVariantList outline READ outline NOTIFY outlineChanged)
    Q_PROPERTY(bool outlineLoaded READ outlineLoaded NOTIFY outlineChanged)
    // The File menu's inputs: the commands this document offers (FileMenuActions
    // member names) and the facts of its properties pane.
    Q_PROPERTY(QStringList fileActions READ fileActions NOTIFY argsChanged)
    Q_PROPERTY(zuvo::DocumentInfo documentInfo READ documentInfo NOTIFY documentInfoChanged)
public:
    static constexpr double kPageMargin = 14;
    static constexpr int kIndicatorMs = 1400;

    explicit ViewerController(QObject *parent = nullptr);
    explicit ViewerController(std::unique_ptr<ViewerServices> services, QObject *parent = nullptr);
    ~ViewerController() override;

    const ViewerArgs &args() const { return m_args; }
    // The route argument: set once when the screen starts.
    void setArgs(const ViewerArgs &args);
    QString displayName() const { return m_args.name(); }
    QString sourcePath() const { return m_args.pathText(); }
    QByteArray sourceBytes() const { return m_args.bytes().value_or(QByteArray()); }
    int reloadKey() const { return m_reloadKey; }
    PdfViewerController *pdfController() { return &m_pdf; }
    PdfTextSearcher *searcher() const { return m_searcher; }
    // The screen's item: where dialogs the screen opens belong.
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    bool isWide() const { return m_wide; }
    void setWide(bool wide);

    int currentPage() const { return m_currentPage; }
    int pageCount() const { return m_pageCount; }
    QString pageText() const { return m_pageText; }
    bool indicatorVisible() const { return m_indicatorVisible; }
    const QTimer &indicatorTimer() const { return m_indicatorTimer; }

    int layoutMode() const { return m_layoutMode; }
    void setLayoutMode(int mode);
    QVariant customLayout() const;
    int zoomPercent() const;
    // 100 while not ready or without a cover scale, else zoom over cover in percent.
    static int zoomPercentFor(bool ready, double zoom, double cover);

    bool searchOpen() const { return m_searchOpen; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QString searchCounter() const;
    QString searchResult() const;
    bool canStepMatches() const;

    bool fullScreen() const { return m_fullScreen; }
    void setFullScreen(bool on);
    bool busy() const { return m_busy; }
    qint64 fileSize() const { return m_fileSize; }
    QDateTime modified() const { return m_modified; }
    bool hasForm() const { return m_hasForm; }
    FormSession *form() const { return m_form.get(); }
    static bool lowEnd() { return DeviceProfile::current().isLowEnd(); }
    static qreal pageMargin() { return kPageMargin; }
    static qint64 pageCacheBytes() { return DeviceProfile::current().pageCacheBytes(); }

    // After the screen's first frame: the document joins the open documents.
    Q_INVOKABLE void start();
    // Whether the document this viewer put into the open documents has left
    // them since (closed from the shell's strip while the viewer was covered).
    Q_INVOKABLE bool documentClosed() const;
    // The component's callbacks.
    Q_INVOKABLE void onViewerReady();
    // A file that does not open as a PDF leaves the recent files and the cache.
    Q_INVOKABLE void onOpenFailed();
    Q_INVOKABLE void onPageChanged(int page);
    // The error banner's Retry: the same source loads again.
    Q_INVOKABLE void retry();

    // A jump the user asked for: emits pageJumped with the page, clamped.
    Q_INVOKABLE void goToPage(int page);
    Q_INVOKABLE void zoomBy(bool up);
    Q_INVOKABLE void fitWidth();
    Q_INVOKABLE void fitPage();

    Q_INVOKABLE void toggleSearch();
    Q_INVOKABLE void focusSearch();
    Q_INVOKABLE void nextMatch();
    Q_INVOKABLE void previousMatch();

    Q_INVOKABLE void switchTo(const zuvo::ViewerArgs &args);
    Q_INVOKABLE void cycleTab(int delta);

    // Leaves the viewer; the document stays open.
    Q_INVOKABLE void close();
    Q_INVOKABLE void openEditor(const QString &toolName);
    Q_INVOKABLE void openToolWithDocument(const QString &route);
    // Runs a file action by name: "saveCopy", "print", "share", "closeTab",
    // "goToPage" or a File menu member ("onSaveAs", "onRename", ...); then
    // tells listeners through fileActionRequested.
    Q_INVOKABLE void requestFileAction(const QString &action);

    // Desktop chrome flags.
    bool leftPanelOpen() const { return m_leftPanelOpen; }
    void setLeftPanelOpen(bool on);
    int leftTab() const { return m_leftTab; }
    void setLeftTab(int tab);
    bool toolsPanelOpen() const { return m_toolsPanelOpen; }
    void setToolsPanelOpen(bool on);
    bool toolsOverlayOpen() const { return m_toolsOverlayOpen; }
    void setToolsOverlayOpen(bool on);
    bool ribbonOpen() const { return m_ribbonOpen; }
    void setRibbonOpen(bool on);
    int ribbonTab() const { return m_ribbonTab; }
    void setRibbonTab(int tab);
    bool fileMenuOpen() const { return m_fileMenuOpen; }
    void setFileMenuOpen(bool on);

    // Outline for the left panel and the bookmarks dialog (viewerdesktop.cpp).
    QVariantList outline() const { return m_outline; }
    bool outlineLoaded() const { return m_outlineLoaded; }
    // Loads the outline once per document shown; nothing before the document is ready.
    Q_INVOKABLE void loadOutline();

    // Desktop frame (viewerdesktop.cpp).
    static constexpr int kMinZoomPercent = 25;
    static constexpr int kMaxZoomPercent = 400;
    static constexpr qreal kThumbnailDpi = 96; // the left panel's thumbnails
    static constexpr int kRibbonTabCount = 10;
    // The tabs: the open documents, and the one shown last when it is not among them.
    static QList<ViewerArgs> tabDocuments(QList<ViewerArgs> open, const ViewerArgs &current);
    Q_INVOKABLE QVariantList tabsFor(const QVariantList &openDocuments, const zuvo::ViewerArgs &current) const;
    // Removes `document` from the open documents; closing the current one
    // switches to the last remaining tab, or leaves the viewer after the last.
    Q_INVOKABLE void closeTab(const zuvo::ViewerArgs &document, bool isCurrent);
    // The back arrow: the document leaves the open documents and the viewer closes.
    Q_INVOKABLE void closeDocument();
    // Zoom to `percent` of the cover scale around the view's centre; nothing before ready.
    Q_INVOKABLE void setZoomPercent(double percent);
    // The zoom slider's position for a zoom percent: 25..400.
    Q_INVOKABLE static int zoomSliderValue(int zoomPercent);
    // The page field's submit: a whole number goes to that page, clamped; anything else nothing.
    Q_INVOKABLE void goToPageText(const QString &text);
    // Sets the page layout and lays the pages out again, also for the mode in force.
    Q_INVOKABLE void chooseLayoutMode(int mode);
    // The left panel on `tab`; a tab already shown hides the panel instead.
    Q_INVOKABLE void toggleLeftTab(int tab);
    Q_INVOKABLE void showLeftTab(int tab);
    // The top bar's button: the docked column when docked, else the floating panel.
    Q_INVOKABLE void toggleToolsPanel(bool docked);
    Q_INVOKABLE void hideToolsPanel();
    // The selected tab's label collapses or expands; another one selects and expands.
    Q_INVOKABLE void tapRibbonTab(int tab);
    // The tools panel's More tile: the ribbon's More tab, expanded.
    Q_INVOKABLE void openMore();
    // {title, page, depth, indent} in reading order; indent is depth x 14 + 8 px.
    static QVariantList panelOutline(const QList<pdf::OutlineNode> &nodes);
    // "Dec 14, 2026 17:05" / "14 dic 2026 17:05"; "–" for no time.
    Q_INVOKABLE static QString formatModified(const QDateTime &time, const QString &language);
    Q_INVOKABLE static QString formatFileSize(qint64 bytes);

    // File actions on the document shown (viewerfileactions.cpp). Guarded ones
    // run one at a time; a failure becomes one notice.
    Q_INVOKABLE void saveCopy();
    Q_INVOKABLE void print();
    Q_INVOKABLE void share();
    Q_INVOKABLE void newDocument();
    Q_INVOKABLE void renameFile();
    Q_INVOKABLE void moveFile();
    Q_INVOKABLE void deleteFile();
    Q_INVOKABLE void countWords();
    Q_INVOKABLE void showBookmarks();
    Q_INVOKABLE void focusPageField();
    Q_INVOKABLE void saveFilledForm(); // viewerformactions.cpp
    // File menu's Revert: the same source loads again, file facts re-read.
    Q_INVOKABLE void revert();
    // Runs `action` unless a guarded action is running: sets busy meanwhile
    // and turns a failure into the "could not be completed" notice.
    void guarded(std::function<QFuture<void>()> action);
    // The File menu's recent row: opens `path` as the opener does.
    Q_INVOKABLE void openRecent(const QString &path);
    // Ctrl+W: the current document leaves the open list; the last other one
    // shows in its place, else the viewer closes.
    Q_INVOKABLE void closeTab();
    QStringList fileActions() const;
    DocumentInfo documentInfo() const;

    // The shortcut table; true when the key was one of it.
    Q_INVOKABLE bool handleKey(int key, int modifiers);

signals:
    void argsChanged();
    void reloadKeyChanged();
    void searcherChanged();
    void viewChanged();
    void wideChanged();
    void pageChanged();
    // goToPage moved to `page`: the thumbnail column brings it into view,
    // which scrolling through the pages does not do.
    void pageJumped(int page);
    void indicatorVisibleChanged();
    void layoutChanged();
    void zoomChanged();
    void searchOpenChanged();
    void searchTextChanged();
    void searchStateChanged();
    void fullScreenChanged();
    void busyChanged();
    void fileInfoChanged();
    void hasFormChanged();
    // The search field should take the keyboard focus.
    void searchFocusRequested();
    void fileActionRequested(const QString &action);
    void chromeChanged();
    void outlineChanged();
    void documentInfoChanged();

private:
    void loadFileInfo();
    // Form reading and filling (viewerformactions.cpp).
    void loadForm();
    void setForm(std::unique_ptr<FormSession> form);
    void setHasForm(bool on);
    void setBusy(bool on);
    void resetSearch();
    // viewerfileactions.cpp
    void wireFileActions();
    QFuture<QByteArray> readBytes();
    void reopenAt(const QString &path);
    // Renames or moves the file of `document` to `newPath`, never over another file.
    void relocate(const ViewerArgs &document, const QString &newPath);

    std::unique_ptr<ViewerServices> m_services;
    PdfViewerController m_pdf;
    PdfTextSearcher *m_searcher = nullptr;
    QPointer<QQuickItem> m_view;
    QTimer m_indicatorTimer;

    ViewerArgs m_args;
    bool m_started = false;
    int m_reloadKey = 0;
    bool m_wide = false;
    int m_currentPage = 1;
    int m_pageCount = 0;
    QString m_pageText = QStringLiteral("1");
    bool m_indicatorVisible = false;
    int m_layoutMode = 0;
    bool m_searchOpen = false;
    QString m_searchText;
    bool m_fullScreen = false;
    bool m_busy = false;
    qint64 m_fileSize = -1;
    QDateTime m_modified;
    bool m_hasForm = false;
    std::unique_ptr<FormSession> m_form;
    int m_formRead = 0; // a read that finishes after a newer one began is dropped

    bool m_leftPanelOpen = true;
    int m_leftTab = 0;
    bool m_toolsPanelOpen = true;
    bool m_toolsOverlayOpen = false;
    bool m_ribbonOpen = true;
    int m_ribbonTab = 0;
    bool m_fileMenuOpen = false;
    QVariantList m_outline;
    bool m_outlineLoaded = false;
    bool m_outlineWanted = false; // asked for before the view had read it
};

} // namespace zuvo
