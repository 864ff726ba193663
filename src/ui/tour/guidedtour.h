#pragma once

#include "toursession.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;
class QQuickItem;

namespace zuvo {

// Shows one guided tour at a time. The tour layer is part of the overlay
// host (AppOverlays): it shows the session held here, above pages and
// dialogs. Interface thread.
class GuidedTour : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool showing READ isShowing NOTIFY sessionChanged)
    Q_PROPERTY(zuvo::TourSession *session READ session NOTIFY sessionChanged)
public:
    static GuidedTour &instance();
    static GuidedTour *create(QQmlEngine *, QJSEngine *);

    // Shows the steps whose anchor is laid out now on the window of
    // `context`, in their order. While a tour shows this does nothing and
    // `onDone` is never called; with no step left `onDone` runs at once.
    // Otherwise `onDone` runs once when the tour ends, however it ends.
    void start(QQuickItem *context, const QList<TourStep> &steps, std::function<void()> onDone);

    bool isShowing() const { return m_session != nullptr; }
    TourSession *session() const { return m_session; }

signals:
    void sessionChanged();

private:
    GuidedTour() = default;

    QPointer<TourSession> m_session; // the tour slot
};

} // namespace zuvo
