/*
 * Walks a tour through its steps. attachLayer and next each run reveal after a frame, which
 * scrolls the enclosing flickables and then calls rebuild to map the target into the layer and
 * recompute the layout. Measuring waits for the next frame so bindings and scrolling have settled
 * first. close and abandon both end through stop, so the close callback or abandoned fires at most
 * once.
 */
#include "toursession.h"

#include "ui/framecallback.h"
#include "ui/uimetrics.h"

#include <QEasingCurve>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QQuickWindow>

namespace zuvo {

namespace {

// Desktop windows have no safe-area insets.
constexpr TourInsets kInsets{};

// The scrollables around `item`, innermost first.
QList<QQuickItem *> scrollablesAround(QQuickItem *item)
{
    QList<QQuickItem *> found;
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem())
        if (p->inherits("QQuickFlickable"))
            found << p;
    return found;
}

} // namespace

TourSession::TourSession(QList<TourStep> steps, QObject *parent) : QObject(parent), m_steps(std::move(steps))
{
    Q_ASSERT(!m_steps.isEmpty());
}

TourSession::~TourSession() = default;

void TourSession::attachLayer(QQuickItem *layer)
{
    // Only the first non-null layer counts, and none after closing.
    if (m_layer || !layer || m_closed)
        return;
    m_layer = layer;
    // Losing the layer ends the tour as abandoned, so the close callback never runs.
    connect(layer, &QObject::destroyed, this, &TourSession::abandon);
    // A window-size change measures again after the next frame, once the new layout has settled.
    connect(&UiMetrics::instance(), &UiMetrics::changed, this, [this] {
        afterNextFrame(m_layer ? m_layer->window() : nullptr, this, [this] { rebuild(); });
    });
    rebuild(); // the spotlight starts at its hole
    revealAfterFrame();
}

void TourSession::next()
{
    if (m_closed)
        return;
    if (isLast()) {
        close();
        return;
    }
    ++m_index;
    emit stepChanged();
    rebuild();
    revealAfterFrame();
}

void TourSession::revealAfterFrame()
{
    afterNextFrame(m_layer ? m_layer->window() : nullptr, this, [this] { reveal(); });
}

void TourSession::rebuild()
{
    if (m_closed || !m_layer)
        return;
    const std::optional<QRectF> target = this->target()->rectIn(m_layer);
    if (!target) {
        // Only the loss is signalled, once, so the view hides the spotlight.
        if (m_hasTarget) {
            m_hasTarget = false;
            emit layoutChanged();
        }
        // The close is scheduled a single time, however often rebuild runs without a target.
        if (!m_closePending) {
            m_closePending = true;
            afterNextFrame(m_layer->window(), this, [this] { close(); });
        }
        return;
    }
    m_layout = tourgeometry::layout(*target, m_layer->size(), kInsets);
    m_hasTarget = true;
    emit layoutChanged();
}

void TourSession::reveal()
{
    if (m_closed || !m_layer)
        return;
    if (m_scroll)
        m_scroll->stop();
    delete m_scroll;
    QQuickItem *item = target()->item();
    // No scrolling is needed when the target already clears the margins or has no carrier;
    // measuring is enough.
    if (tourgeometry::sitsComfortably(target()->rectIn(m_layer), m_layer->height(), kInsets) || !item) {
        rebuild();
        return;
    }
    const bool animate = !UiMetrics::instance().reduceMotion();
    auto *group = new QParallelAnimationGroup(this);
    // Each enclosing flickable, innermost first, gets its own offset, and all of them scroll in
    // parallel.
    for (QQuickItem *scroller : scrollablesAround(item)) {
        auto *content = scroller->property("contentItem").value<QQuickItem *>();
        if (!content)
            continue;
        const QRectF box = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        const qreal from = scroller->property("contentY").toReal();
        const qreal to = tourgeometry::revealOffset(box.top(), box.height(), scroller->height(),
                                                    scroller->property("contentHeight").toReal(),
                                                    scroller->property("originY").toReal());
        // Adding 1 makes qFuzzyCompare usable for offsets near 0.
        if (qFuzzyCompare(from + 1, to + 1))
            continue;
        if (!animate) {
            scroller->setProperty("contentY", to);
            continue;
        }
        auto *move = new QPropertyAnimation(scroller, "contentY", group);
        move->setStartValue(from);
        move->setEndValue(to);
        move->setDuration(kScrollMs);
        move->setEasingCurve(QEasingCurve::OutCubic);
    }
    // There is nothing to animate, so no finished signal will come; measure now.
    if (group->animationCount() == 0) {
        delete group;
        rebuild();
        return;
    }
    m_scroll = group;
    // Measuring after the scroll ends puts the hole on the target's new position.
    connect(group, &QAbstractAnimation::finished, this, [this] { rebuild(); });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

bool TourSession::stop()
{
    if (m_closed)
        return false;
    m_closed = true;
    if (m_scroll)
        m_scroll->stop();
    // Dropping the metrics connection stops further rebuilds from being scheduled.
    disconnect(&UiMetrics::instance(), nullptr, this, nullptr);
    return true;
}

void TourSession::abandon()
{
    if (stop())
        emit abandoned();
}

void TourSession::close()
{
    if (stop() && m_close)
        m_close();
}

} // namespace zuvo
