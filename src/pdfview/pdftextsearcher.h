#pragma once

#include "pagepainter.h"
#include "pdf/texthit.h"
#include "pdfviewercontroller.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace zuvo {

namespace pdf {
class EngineContext;
}

// Finds a text in the controller's document and paints the matches. A
// search starts 500 ms after the last change of the text, ignores letter
// case and runs on background threads with their own engine contexts. The
// matches come in page order while it searches: the view moves to the
// first one as soon as it is found, and the count grows until the search
// ends. Interface thread.
//
// How it reads the pages is handed to it, since the text reading lives with
// the document operations above the view (their findTermByPage): every
// occurrence of the term in the PDF, page by page in page order, on the
// calling thread with that thread's engine context. One made without a
// search (as QML makes it) finds nothing until setPageSearch.
class PdfTextSearcher : public QObject, public PagePainter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zuvo::PdfViewerController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(bool searching READ isSearching NOTIFY changed)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed) // -1 while no match is current
    Q_PROPERTY(QString text READ text NOTIFY changed)
public:
    static constexpr int kDebounceMs = 500;

    using PageSearch = std::function<void(pdf::EngineContext &, const QString &name, const QByteArray &bytes,
                                          const QString &term, const PageHits &onPage)>;

    explicit PdfTextSearcher(QObject *parent = nullptr);
    explicit PdfTextSearcher(PageSearch search, QObject *parent = nullptr);
    ~PdfTextSearcher() override;

    PdfViewerController *controller() const { return m_controller; }
    // The next search reads the pages with this one.
    void setPageSearch(PageSearch search) { m_search = std::move(search); }
    void setController(PdfViewerController *controller);

    // Searching from a change of the text until its last page is searched;
    // the matches found so far are already shown meanwhile.
    bool isSearching() const { return m_searching; }
    int matchCount() const { return int(m_matches.size()); }
    int currentIndex() const { return m_current; }
    QString text() const { return m_text; }
    const QList<TextHit> &matches() const { return m_matches; }

    // Searches `text` (trimmed) after the pause; an empty text clears at once.
    Q_INVOKABLE void startTextSearch(const QString &text);
    Q_INVOKABLE void goToNextMatch();
    Q_INVOKABLE void goToPreviousMatch();
    Q_INVOKABLE void resetTextSearch();

    void paintPage(int page, QList<PageMark> &marks) const override;

signals:
    void controllerChanged();
    // Searching, the matches or the current one changed.
    void changed();

private:
    void runSearch();
    void onFound(int begin, int end);
    void onFinished();
    void goToCurrent();
    void repaint();
    void stopRunning();

    PageSearch m_search;
    QPointer<PdfViewerController> m_controller;
    QTimer m_debounce;
    QString m_text;
    bool m_searching = false;
    QList<TextHit> m_matches;
    int m_current = -1;
    // The running search, one page's matches a result; a new watcher for
    // each search, so that no late answer of an earlier one is heard.
    QFutureWatcher<QList<TextHit>> *m_watcher = nullptr;
};

} // namespace zuvo
