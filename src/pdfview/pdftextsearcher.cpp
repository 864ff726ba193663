#include "pdftextsearcher.h"

#include "pdf/background.h"
#include "pdfview.h"
#include "pdfviewercontroller.h"

#include <QFile>

namespace zuvo {

namespace {
const QColor kMatch(255, 200, 0, 90);
const QColor kCurrentMatch(255, 120, 0, 140);

struct SearchStopped {};
} // namespace

PdfTextSearcher::PdfTextSearcher(QObject *parent) : QObject(parent)
{
    m_debounce.setParent(this); // a member: it leaves its parent before the parent goes
    m_debounce.setObjectName(QStringLiteral("searchDebounce"));
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &PdfTextSearcher::runSearch);
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &PdfTextSearcher::onFinished);
}

PdfTextSearcher::~PdfTextSearcher()
{
    stopRunning();
    if (m_controller)
        m_controller->removePagePainter(this);
}

void PdfTextSearcher::setController(PdfViewerController *controller)
{
    if (m_controller == controller)
        return;
    if (m_controller) {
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
    stopRunning();
    m_text = trimmed;
    m_matches.clear();
    m_current = -1;
    if (trimmed.isEmpty()) {
        m_debounce.stop();
        m_searching = false;
    } else {
        m_searching = true;
        m_debounce.start(); // restarts the pause
    }
    repaint();
    emit changed();
}

void PdfTextSearcher::resetTextSearch() { startTextSearch(QString()); }

void PdfTextSearcher::stopRunning()
{
    if (m_stop)
        m_stop->store(true);
    m_stop.reset(); // its answer, should it still come, is not heard
}

void PdfTextSearcher::runSearch()
{
    if (!m_controller || !m_controller->isReady()) {
        m_searching = false;
        emit changed();
        return;
    }
    const pdf::ViewerSource source = m_controller->source();
    const QString text = m_text;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stop = stop;
    // A background thread with its own context: a long search never holds up the pages.
    m_watcher.setFuture(pdf::runWithOwnContext([source, text, stop](pdf::EngineContext &context) {
        PdfSource input{source.name, source.bytes};
        if (!source.path.isEmpty()) {
            QFile file(source.path);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read the document");
            input.bytes = file.readAll();
        }
        try {
            return findTextHits(context, input, {text}, [stop](int, int) {
                if (stop->load())
                    throw SearchStopped{};
            });
        } catch (const SearchStopped &) {
            return QList<TextHit>();
        }
    }));
}

void PdfTextSearcher::onFinished()
{
    if (!m_stop || !m_searching)
        return;
    m_searching = false;
    m_stop.reset();
    try {
        m_matches = m_watcher.future().result();
    } catch (const std::exception &e) {
        qInfo("search failed: %s", e.what());
        m_matches.clear();
    }
    m_current = m_matches.isEmpty() ? -1 : 0;
    goToCurrent();
    repaint();
    emit changed();
}

void PdfTextSearcher::goToNextMatch()
{
    if (m_matches.isEmpty())
        return;
    m_current = (m_current + 1) % int(m_matches.size());
    goToCurrent();
    repaint();
    emit changed();
}

void PdfTextSearcher::goToPreviousMatch()
{
    if (m_matches.isEmpty())
        return;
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
        marks.append({area.adjusted(-0.002, -0.002, 0.002, 0.002), i == m_current ? kCurrentMatch : kMatch});
    }
}

} // namespace zuvo
