#pragma once

#include "tourtarget.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// Attaches a tour anchor to a view:
//   TourAnchor.target: TourTargets.openPdf
// A view that carries an anchor only in some layouts binds it to null in
// the others. The anchor is let go when the view goes away.
class TourAnchor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("attached property: TourAnchor.target")
    QML_ATTACHED(TourAnchor)
    Q_PROPERTY(zuvo::TourTarget *target READ target WRITE setTarget NOTIFY targetChanged)
public:
    explicit TourAnchor(QObject *carrier);
    ~TourAnchor() override;

    static TourAnchor *qmlAttachedProperties(QObject *carrier) { return new TourAnchor(carrier); }

    TourTarget *target() const { return m_target; }
    void setTarget(TourTarget *target);

signals:
    void targetChanged();

private:
    QQuickItem *m_item; // the carrier, our parent
    QPointer<TourTarget> m_target;
};

} // namespace zuvo
