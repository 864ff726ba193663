/*
 * Holds the viewer screen's state and routes user actions. The constructor relays the
 * PdfViewerController's zoom, readiness, page-size and outline signals as its own notifications.
 * The view calls start after the first frame, onViewerReady once a document has loaded, and
 * onPageChanged as it scrolls. Actions then go either to the PDF controller or to ViewerServices
 * for navigation, open documents, recent files and tool input. switchTo resets every per-document
 * field and bumps reloadKey. Background file-fact reads are compared against the document key when
 * they return, so results for a document no longer shown are dropped.
 */
#include "viewercontroller.h"

#include "core/editorargs.h"
#include "l10n/applocalizations.h"
#include "concurrency/futurecontext.h"
#include "features/pdf_tools/domain/pagetext.h"
#include "viewerpagelayouts.h"

#include <QFileInfo>
#include "concurrency/workerpool.h"

#include <algorithm>
#include <cmath>

namespace zuvo {

namespace {

// What a worker learns about the file on disk, carried back to the interface thread in one value.
struct FileFacts {
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
};

} // namespace

// Uses the application's services; the other constructor lets a caller supply its own.
ViewerController::ViewerController(QObject *parent) : ViewerController(makeAppViewerServices(), parent) {}

ViewerController::ViewerController(std::unique_ptr<ViewerServices> services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    // Single shot and restarted by each page change, so the indicator hides kIndicatorMs after the
    // last change, not the first.
    m_indicatorTimer.setSingleShot(true);
    m_indicatorTimer.setInterval(kIndicatorMs);
    connect(&m_indicatorTimer, &QTimer::timeout, this, [this] {
        m_indicatorVisible = false;
        emit indicatorVisibleChanged();
    });
    connect(&m_pdf, &PdfViewerController::zoomChanged, this, &ViewerController::zoomChanged);
    // zoomPercent depends on readiness too, returning 100 until ready, so readiness changes are
    // reported as zoom changes.
    connect(&m_pdf, &PdfViewerController::readyChanged, this, &ViewerController::zoomChanged);
    // The two-page and horizontal layouts are built from the page sizes.
    connect(&m_pdf, &PdfViewerController::pageSizesChanged, this, &ViewerController::layoutChanged);
    // The outline is only read here if loadOutline was asked for before the view had it.
    connect(&m_pdf, &PdfViewerController::outlineChanged, this, [this] {
        if (m_outlineWanted)
            loadOutline();
    });
    wireFileActions();
}

ViewerController::~ViewerController()
{
    if (m_searcher)
        m_searcher->setController(nullptr); // its painter must leave before m_pdf goes
}

// Equal args are ignored. Unlike switchTo, this keeps the page, search and form state and only
// re-reads the file facts.
void ViewerController::setArgs(const ViewerArgs &args)
{
    if (m_args == args)
        return;
    m_args = args;
    emit argsChanged();
    loadFileInfo();
}

void ViewerController::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    m_view = view;
    emit viewChanged();
}

void ViewerController::setWide(bool wide)
{
    if (m_wide == wide)
        return;
    m_wide = wide;
    emit wideChanged();
}

// Runs once. Until then documentClosed reports false, since this viewer has added nothing to the
// open documents.
void ViewerController::start()
{
    if (m_started)
        return;
    m_started = true;
    m_services->addOpenDocument(m_args);
}

bool ViewerController::documentClosed() const
{
    if (!m_started)
        return false;
    const QString key = viewerKey(m_args);
    const QList<ViewerArgs> open = m_services->openDocuments();
    // Documents are matched by viewerKey, not by full equality of their args.
    return std::none_of(open.cbegin(), open.cend(), [&key](const ViewerArgs &d) { return viewerKey(d) == key; });
}

// layoutChanged is emitted because customLayout returns nothing while m_pageCount is 0. The
// searcher is made once, parented to this object, and kept across document switches.
void ViewerController::onViewerReady()
{
    loadForm();
    m_pageCount = m_pdf.pageCount();
    emit pageChanged();
    emit layoutChanged();
    if (!m_searcher) {
        m_searcher = new PdfTextSearcher(findTermByPage, this);
        m_searcher->setController(&m_pdf);
        connect(m_searcher, &PdfTextSearcher::changed, this, &ViewerController::searchStateChanged);
        emit searcherChanged();
        emit searchStateChanged();
    }
    // After the view's next layout pass the fit-width position is known.
    QTimer::singleShot(0, this, [this] {
        if (m_pdf.isReady())
            m_pdf.goToPosition(m_pdf.fitWidthPosition(1));
    });
}

void ViewerController::onOpenFailed()
{
    // A document known only by its bytes has no recent entry or cached copy to drop.
    if (!m_args.hasPath())
        return;
    const QString path = m_args.pathText();
    m_services->forgetCachedCopy(path);
    // The list changes at once; a failed write of it needs no second notice
    // over the banner.
    m_services->removeRecent(path);
}

void ViewerController::onPageChanged(int page)
{
    // Non-positive pages are ignored. Otherwise the indicator is shown and its timer restarted, so
    // it stays up while the pages keep scrolling.
    if (page <= 0)
        return;
    m_currentPage = page;
    m_pageText = QString::number(page);
    emit pageChanged();
    if (!m_indicatorVisible) {
        m_indicatorVisible = true;
        emit indicatorVisibleChanged();
    }
    m_indicatorTimer.start();
}

void ViewerController::retry()
{
    // Only the key changes; a new value tells the view to load the same source again.
    ++m_reloadKey;
    emit reloadKeyChanged();
}

void ViewerController::setLayoutMode(int mode)
{
    if (m_layoutMode == mode)
        return;
    m_layoutMode = mode;
    emit layoutChanged();
}

QVariant ViewerController::customLayout() const
{
    // Mode 1 is two pages side by side and mode 2 is horizontal, both built from the page sizes.
    // Continuous mode, or no pages yet, gives a null QVariant.
    if (m_pageCount == 0 || (m_layoutMode != 1 && m_layoutMode != 2))
        return {};
    const QList<QSizeF> pages = m_pdf.pageSizes();
    return layoutToVariant(m_layoutMode == 1 ? twoPageLayout(pages, kPageMargin)
                                             : horizontalLayout(pages, kPageMargin));
}

int ViewerController::zoomPercentFor(bool ready, double zoom, double cover)
{
    if (!ready || cover <= 0)
        return 100;
    // Zoom 1.5 over cover 1.2 gives 125, and 1.005 over 1.0 gives 100.5, which rounds to 101.
    return int(std::round(zoom / cover * 100)); // std::round takes halves away from zero
}

int ViewerController::zoomPercent() const
{
    return zoomPercentFor(m_pdf.isReady(), m_pdf.currentZoom(), m_pdf.coverScale());
}

void ViewerController::goToPage(int page)
{
    if (!m_pdf.isReady() || m_pageCount == 0)
        return;
    // Page 0 goes to 1 and page 99 of 12 goes to 12. pageJumped carries the clamped page.
    const int target = std::clamp(page, 1, m_pageCount);
    m_pdf.goToPage(target);
    emit pageJumped(target);
}

void ViewerController::zoomBy(bool up)
{
    if (!m_pdf.isReady())
        return;
    up ? m_pdf.zoomUp() : m_pdf.zoomDown();
}

void ViewerController::fitWidth()
{
    // Fits the current page's width, where onViewerReady always uses page 1. Unlike fitPage, the
    // position is not checked for validity.
    if (m_pdf.isReady())
        m_pdf.goToPosition(m_pdf.fitWidthPosition(m_currentPage));
}

void ViewerController::fitPage()
{
    if (!m_pdf.isReady())
        return;
    const PdfViewPosition position = m_pdf.fitPagePosition(m_currentPage);
    if (position.valid)
        m_pdf.goToPosition(position);
}

void ViewerController::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    // The raw text is stored while the trimmed text is searched. Before the document is ready
    // there is no searcher, so the text is kept but no search starts.
    m_searchText = text;
    emit searchTextChanged();
    emit searchStateChanged();
    if (m_searcher)
        m_searcher->startTextSearch(text.trimmed());
}

QString ViewerController::searchCounter() const
{
    if (m_searchText.trimmed().isEmpty())
        return {};
    const bool searching = m_searcher && m_searcher->isSearching();
    const int count = m_searcher ? m_searcher->matchCount() : 0;
    // With no matches yet, "…" shows while searching and the no-matches text once done.
    // currentIndex is zero-based, so index 2 of 12 still searching reads "3 of 12…".
    if (count == 0)
        return searching ? QStringLiteral("…") : L10n::instance().viewerNoMatches();
    // Matches show while the later pages are still searched: the count so
    // far, marked as growing.
    const QString counter =
        L10n::instance().viewerMatchOf(QString::number(m_searcher->currentIndex() + 1), QString::number(count));
    return searching ? counter + QStringLiteral("…") : counter;
}

QString ViewerController::searchResult() const
{
    return m_searcher && m_searcher->isSearching() ? QString() : searchCounter();
}

bool ViewerController::canStepMatches() const { return m_searcher && m_searcher->matchCount() > 0; }

// The searcher is always reset, but the signals fire only when there was text to clear.
void ViewerController::resetSearch()
{
    if (m_searcher)
        m_searcher->resetTextSearch();
    if (!m_searchText.isEmpty()) {
        m_searchText.clear();
        emit searchTextChanged();
        emit searchStateChanged();
    }
}

// Closing the bar also clears the text and the searcher's matches.
void ViewerController::toggleSearch()
{
    m_searchOpen = !m_searchOpen;
    emit searchOpenChanged();
    if (m_searchOpen)
        emit searchFocusRequested();
    else
        resetSearch();
}

void ViewerController::focusSearch()
{
    // The wide layout keeps the field visible, so it only asks for focus. The narrow one toggles
    // the bar, which closes it if it is open.
    if (m_wide)
        emit searchFocusRequested();
    else
        toggleSearch();
}

void ViewerController::nextMatch()
{
    if (m_searcher)
        m_searcher->goToNextMatch();
}

void ViewerController::previousMatch()
{
    if (m_searcher)
        m_searcher->goToPreviousMatch();
}

void ViewerController::setFullScreen(bool on)
{
    if (m_fullScreen == on)
        return;
    m_fullScreen = on;
    emit fullScreenChanged();
}

// A document with the same key is left alone. The search is reset before the args change. Bumping
// m_formRead drops a form read still pending for the old document, and bumping reloadKey makes the
// view load the new one. loadFileInfo runs last so the key it captures is the new document's.
void ViewerController::switchTo(const ViewerArgs &args)
{
    if (viewerKey(args) == viewerKey(m_args))
        return;
    resetSearch();
    m_args = args;
    m_pageCount = 0;
    m_currentPage = 1;
    m_pageText = QStringLiteral("1");
    m_fileSize = -1;
    m_modified = {};
    ++m_formRead;
    setForm(nullptr);
    m_outline.clear();
    m_outlineLoaded = false;
    m_outlineWanted = false;
    ++m_reloadKey;
    emit argsChanged();
    emit pageChanged();
    emit layoutChanged();
    emit fileInfoChanged();
    emit reloadKeyChanged();
    emit outlineChanged();
    loadFileInfo();
}

void ViewerController::cycleTab(int delta)
{
    const QList<ViewerArgs> docs = tabDocuments(m_services->openDocuments(), m_args);
    const QString key = viewerKey(m_args);
    auto isCurrent = [&key](const ViewerArgs &d) { return viewerKey(d) == key; };
    const int count = int(docs.size());
    if (count < 2)
        return;
    const int i = int(std::find_if(docs.cbegin(), docs.cend(), isCurrent) - docs.cbegin());
    // Wraps in both directions: with 3 tabs, index 0 and delta -1 gives ((-1 % 3) + 3) % 3 = 2,
    // the last tab.
    const int target = ((i + delta) % count + count) % count;
    switchTo(docs.at(target));
}

void ViewerController::close() { m_services->pop(); }

void ViewerController::openEditor(const QString &toolName)
{
    // The tool name is mapped to an editor tool, and the current args travel with it to the
    // "/edit" route.
    m_services->push(QStringLiteral("/edit"), QVariant::fromValue(EditorArgs(m_args, editorToolFromName(toolName))));
}

void ViewerController::openToolWithDocument(const QString &route)
{
    // Runs as a guarded action, one at a time with busy set. The document name is taken when the
    // read starts, and the route is pushed only after the bytes are handed over as tool input.
    guarded([this, route] {
        return readBytes().then(this, [this, name = m_args.name(), route](const QByteArray &data) {
            m_services->setToolInput(NamedBytes{name, data});
            m_services->push(route, {});
        });
    });
}

bool ViewerController::handleKey(int key, int modifiers)
{
    using A = ViewerKeyAction;
    // Any key in the table reports true, even when an open File menu swallows it. Only an unmapped
    // key returns false.
    const A action = viewerKeyAction(key, Qt::KeyboardModifiers::fromInt(modifiers));
    // The File menu covers the viewer: its shortcuts must not act unseen.
    if (action != A::none && m_fileMenuOpen)
        return true;
    switch (action) {
    case A::none: return false;
    case A::focusSearch: focusSearch(); break;
    case A::escape:
        // Full screen is left before the search closes. With neither open the key still counts as
        // handled.
        if (m_fullScreen)
            setFullScreen(false);
        else if (m_searchOpen)
            toggleSearch();
        break;
    case A::openPdf: m_services->pickAndOpenPdf(m_view); break;
    case A::saveCopy: saveCopy(); break;
    case A::print: print(); break;
    case A::closeTab: closeTab(); break;
    case A::goToPage: focusPageField(); break;
    case A::zoomUp: zoomBy(true); break;
    case A::zoomDown: zoomBy(false); break;
    case A::fitWidth: fitWidth(); break;
    case A::nextTab: cycleTab(+1); break;
    case A::previousTab: cycleTab(-1); break;
    case A::toggleFullScreen: setFullScreen(!m_fullScreen); break;
    case A::nextMatch: nextMatch(); break;
    case A::previousMatch: previousMatch(); break;
    }
    return true;
}

void ViewerController::loadFileInfo()
{
    // Without a path, the size comes from the in-memory bytes, or -1 without them. The
    // modification time stays empty.
    if (!m_args.hasPath()) {
        m_fileSize = m_args.bytes() ? m_args.bytes()->size() : -1;
        m_modified = {};
        emit fileInfoChanged();
        return;
    }
    const QString key = viewerKey(m_args);
    onContext(this, runInBackground(WorkerPool::jobs(), [path = m_args.pathText()] {
                  const QFileInfo info(path);
                  return FileFacts{info.exists(), info.size(), info.lastModified()};
              }))
        .then(this, [this, key](const FileFacts &facts) {
        // A result for a document no longer shown is dropped. A missing file leaves the previous
        // values, which are -1 and empty after switchTo.
        if (viewerKey(m_args) != key || !facts.exists)
            return;
        m_fileSize = facts.size;
        m_modified = facts.modified;
        emit fileInfoChanged();
    });
}

void ViewerController::setHasForm(bool on)
{
    // Notifies only on a real change, as setBusy below does too.
    if (m_hasForm == on)
        return;
    m_hasForm = on;
    emit hasFormChanged();
}

void ViewerController::setBusy(bool on)
{
    if (m_busy == on)
        return;
    m_busy = on;
    emit busyChanged();
}

} // namespace zuvo
