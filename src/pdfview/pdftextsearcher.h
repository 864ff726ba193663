#pragma once

#include "pagepainter.h"
#include "pagetext.h"
#include "pdfviewercontroller.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

namespace zuvo {

// Finds a text in the controller's document and paints the matches. A
// search starts 500 ms after the last change of the text, ignores letter
// case, runs on a background thread with its own engine context and moves
// the view to the first match. Interface thread.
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

    // Searching from a change of the text until its answer arrives.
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
    std::shared_ptr<std::atomic<bool>> m_stop; // of the search running
    QFutureWatcher<QList<TextHit>> m_watcher;
};

} // namespace zuvo
