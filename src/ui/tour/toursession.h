#pragma once

#include "tourgeometry.h"
#include "tourstep.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QParallelAnimationGroup;

namespace zuvo {

// The state of the tour being shown: the current step, where its hole and
// card go, and the way out. The view (TourOverlay) hands in its layer and
// forwards Skip and Next; this follows the target through scrolling and
// window changes. Interface thread.
class TourSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("from GuidedTour")
    Q_PROPERTY(int index READ index NOTIFY stepChanged)
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(bool last READ isLast NOTIFY stepChanged)
    Q_PROPERTY(QString title READ title NOTIFY stepChanged)
    Q_PROPERTY(QString body READ body NOTIFY stepChanged)
    // False once the current target can no longer be measured: show nothing.
    Q_PROPERTY(bool hasTarget READ hasTarget NOTIFY layoutChanged)
    Q_PROPERTY(QRectF hole READ hole NOTIFY layoutChanged)
    Q_PROPERTY(qreal cardLeft READ cardLeft NOTIFY layoutChanged)
    Q_PROPERTY(qreal cardTop READ cardTop NOTIFY layoutChanged)
    Q_PROPERTY(qreal cardWidth READ cardWidth NOTIFY layoutChanged)
public:
    static constexpr int kScrollMs = 320;

    explicit TourSession(QList<TourStep> steps, QObject *parent = nullptr); // steps: at least one
    ~TourSession() override;

    void setCloseCallback(std::function<void()> close) { m_close = std::move(close); }

    int index() const { return m_index; }
    int count() const { return int(m_steps.size()); }
    bool isLast() const { return m_index == count() - 1; }
    QString title() const { return m_steps[m_index].title; }
    QString body() const { return m_steps[m_index].body; }
    TourTarget *target() const { return m_steps[m_index].target; }
    bool isClosed() const { return m_closed; }

    bool hasTarget() const { return m_hasTarget; }
    QRectF hole() const { return m_layout.hole; }
    qreal cardLeft() const { return m_layout.cardLeft; }
    qreal cardTop() const { return m_layout.cardTop; }
    qreal cardWidth() const { return m_layout.cardWidth; }

    // The view is in place: lay out over `layer` (whose coordinates are the
    // pages'), follow window changes, and bring the first target into view.
    Q_INVOKABLE void attachLayer(QQuickItem *layer);
    // The next step, or the end on the last one.
    Q_INVOKABLE void next();
    Q_INVOKABLE void skip() { close(); }

    // Measures the current target again; with none, the tour ends after
    // this frame.
    void rebuild();
    // Scrolls the current target into comfortable view when needed, then
    // rebuilds.
    void reveal();
    // Ends the tour through the close callback, once.
    void close();

signals:
    void stepChanged();
    void layoutChanged();
    // The layer went away with its window before the tour ended: the tour
    // is over without being finished, so nothing is recorded.
    void abandoned();

private:
    void revealAfterFrame();
    void abandon();
    // Ends the session once; false when it had ended already.
    bool stop();

    QList<TourStep> m_steps;
    std::function<void()> m_close;
    QPointer<QQuickItem> m_layer;
    QPointer<QParallelAnimationGroup> m_scroll;
    int m_index = 0;
    bool m_closed = false;
    bool m_closePending = false;
    bool m_hasTarget = false;
    TourLayout m_layout;
};

} // namespace zuvo
