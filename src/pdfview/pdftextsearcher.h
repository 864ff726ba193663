#pragma once

#include "pagepainter.h"
#include "features/pdf_tools/domain/pagetext.h"
#include "pdfviewercontroller.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>


namespace zuvo {

// Finds a text in the controller's document and paints the matches. A
// search starts 500 ms after the last change of the text, ignores letter
// case and runs on background threads with their own engine contexts. The
// matches come in page order while it searches: the view moves to the
// first one as soon as it is found, and the count grows until the search
// ends. Interface thread.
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

    explicit PdfTextSearcher(QObject *parent = nullptr);
    ~PdfTextSearcher() override;

    PdfViewerController *controller() const { return m_controller; }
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
