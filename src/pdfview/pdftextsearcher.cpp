/*
 * Runs a debounced, incremental text search over the controller's document and paints the matches
 * over the pages. startTextSearch resets the state and restarts the timer, whose timeout calls
 * runSearch. runSearch starts a background stream whose page results arrive in onFound, and
 * onFinished closes the stream. stopRunning cancels and disconnects the current watcher before any
 * new text, so each search has its own watcher. m_current indexes m_matches for navigation through
 * the controller's goToArea and for the colours in paintPage. Each change calls repaint and emits
 * changed.
 */
#include "pdftextsearcher.h"

#include "pdf/owncontextjobs.h"
#include "pdfview.h"
#include "pdfviewercontroller.h"

#include <QFile>
#include <QPromise>

namespace zuvo {

namespace {
// The current match is drawn in a stronger, more opaque colour than the others.
const QColor kMatch(255, 200, 0, 90);
const QColor kCurrentMatch(255, 120, 0, 140);

// Thrown from the page callback to unwind out of the page search once the search is cancelled. The
// job catches it, so a cancel is not reported as a failure.
struct SearchStopped {};
} // namespace

// With an empty PageSearch, the background job returns at once and finds nothing.
PdfTextSearcher::PdfTextSearcher(QObject *parent) : PdfTextSearcher(PageSearch(), parent) {}

PdfTextSearcher::PdfTextSearcher(PageSearch search, QObject *parent) : QObject(parent), m_search(std::move(search))
{
    m_debounce.setParent(this); // a member: it leaves its parent before the parent goes
    m_debounce.setObjectName(QStringLiteral("searchDebounce"));
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &PdfTextSearcher::runSearch);
}

PdfTextSearcher::~PdfTextSearcher()
{
    // Cancels any running search and removes this painter from the controller before the object
    // goes.
    stopRunning();
    if (m_controller)
        m_controller->removePagePainter(this);
}

void PdfTextSearcher::setController(PdfViewerController *controller)
{
    if (m_controller == controller)
        return;
    if (m_controller) {
        // Drops the old controller's documentReplaced connection along with any others to this
        // object.
        disconnect(m_controller, nullptr, this, nullptr);
        m_controller->removePagePainter(this);
    }
    m_controller = controller;
    if (m_controller) {
        m_controller->addPagePainter(this);
        // Matches of another document mean nothing here.
        connect(m_controller, &PdfViewerController::documentReplaced, this, &PdfTextSearcher::resetTextSearch);
    }
    emit controllerChanged();
}

void PdfTextSearcher::startTextSearch(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The old search is stopped before the list is cleared, so no late result of the old text
    // lands in it.
    stopRunning();
    m_text = trimmed;
    m_matches.clear();
    m_current = -1;
    if (trimmed.isEmpty()) {
        m_debounce.stop();
        m_searching = false;
    } else {
        m_searching = true;
        // Each call postpones the search, so it runs kDebounceMs after the last change of the
        // text.
        m_debounce.start(); // restarts the pause
    }
    repaint();
    emit changed();
}

void PdfTextSearcher::resetTextSearch() { startTextSearch(QString()); }

void PdfTextSearcher::stopRunning()
{
    if (!m_watcher)
        return;
    m_watcher->disconnect(this); // its answers, should they still come, are not heard
    m_watcher->future().cancel(); // the search stops at its next page
    m_watcher->deleteLater();
    m_watcher = nullptr;
}

void PdfTextSearcher::runSearch()
{
    // Without a ready document the search ends with no matches, and searching is cleared.
    if (!m_controller || !m_controller->isReady()) {
        m_searching = false;
        emit changed();
        return;
    }
    // Local copies are captured by value for the worker threads, since m_text and m_search may
    // change meanwhile.
    const pdf::ViewerSource source = m_controller->source();
    const QString text = m_text;
    const PageSearch search = m_search;
    m_watcher = new QFutureWatcher<QList<TextHit>>(this);
    connect(m_watcher, &QFutureWatcherBase::resultsReadyAt, this, &PdfTextSearcher::onFound);
    connect(m_watcher, &QFutureWatcherBase::finished, this, &PdfTextSearcher::onFinished);
    // Background threads with their own contexts: a long search never holds up the pages.
    watch(*m_watcher, pdf::streamWithOwnContext<QList<TextHit>>(
        [source, text, search](pdf::EngineContext &context, QPromise<QList<TextHit>> &promise) {
            if (!search)
                return;
            // The bytes come from the source unless it has a path; then the file is read on the
            // worker thread. A failed read throws, and onFinished reports it.
            QByteArray bytes = source.bytes;
            if (!source.path.isEmpty()) {
                QFile file(source.path);
                if (!file.open(QIODevice::ReadOnly))
                    throw std::runtime_error("cannot read the document");
                bytes = file.readAll();
            }
            try {
                // Called once per page: it checks for a cancel, adds the page's hits as one result
                // when there are any, and reports progress as page out of count.
                search(context, source.name, bytes, text, [&promise](int page, int count, QList<TextHit> &&hits) {
                    if (promise.isCanceled())
                        throw SearchStopped{};
                    if (!hits.isEmpty())
                        promise.addResult(std::move(hits));
                    promise.setProgressRange(0, count);
                    promise.setProgressValue(page);
                });
            } catch (const SearchStopped &) {
            }
        }));
}

void PdfTextSearcher::onFound(int begin, int end)
{
    // first records whether nothing had been found before this batch.
    const bool first = m_matches.isEmpty();
    for (int i = begin; i < end; ++i)
        m_matches.append(m_watcher->resultAt(i));
    // Jumps only to the first match of a search, and only while no match is current.
    if (first && !m_matches.isEmpty() && m_current < 0) {
        m_current = 0;
        goToCurrent();
    }
    repaint();
    emit changed();
}

void PdfTextSearcher::onFinished()
{
    m_searching = false;
    try {
        m_watcher->waitForFinished(); // rethrows the search's failure
    } catch (const std::exception &e) {
        // The pages searched before the failure keep their matches.
        qInfo("search failed: %s", e.what());
    }
    m_watcher->disconnect(this);
    m_watcher->deleteLater();
    m_watcher = nullptr;
    repaint();
    emit changed();
}

void PdfTextSearcher::goToNextMatch()
{
    if (m_matches.isEmpty())
        return;
    // Wraps around: with 3 matches, 2 goes to 0, and -1 goes to 0.
    m_current = (m_current + 1) % int(m_matches.size());
    goToCurrent();
    repaint();
    emit changed();
}

void PdfTextSearcher::goToPreviousMatch()
{
    if (m_matches.isEmpty())
        return;
    // From -1 or 0 it wraps to the last match.
    m_current = m_current <= 0 ? int(m_matches.size()) - 1 : m_current - 1;
    goToCurrent();
    repaint();
    emit changed();
}

void PdfTextSearcher::goToCurrent()
{
    if (!m_controller || m_current < 0)
        return;
    const TextHit &hit = m_matches[m_current];
    // The hit's edges become the area on the 1-based page that the controller brings into view.
    m_controller->goToArea(hit.page, QRectF(QPointF(hit.left, hit.top), QPointF(hit.right, hit.bottom)));
}

void PdfTextSearcher::repaint()
{
    if (m_controller)
        m_controller->repaintPages();
}

void PdfTextSearcher::paintPage(int page, QList<PageMark> &marks) const
{
    for (int i = 0; i < m_matches.size(); ++i) {
        const TextHit &hit = m_matches[i];
        if (hit.page != page)
            continue;
        const QRectF area(QPointF(hit.left, hit.top), QPointF(hit.right, hit.bottom));
        // The hit's area, in page fractions, is grown by 0.002 of the page on each side.
        marks.append({area.adjusted(-0.002, -0.002, 0.002, 0.002), i == m_current ? kCurrentMatch : kMatch});
    }
}

} // namespace zuvo
