#pragma once

#include "tourtarget.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace zuvo {

// The five anchors of the guided tour, made on first use and kept for the
// process. Home places openPdf, tools and images; the shell menu and settings.
class TourTargets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(zuvo::TourTarget *openPdf READ openPdf CONSTANT)
    Q_PROPERTY(zuvo::TourTarget *tools READ tools CONSTANT)
    Q_PROPERTY(zuvo::TourTarget *images READ images CONSTANT)
    Q_PROPERTY(zuvo::TourTarget *menu READ menu CONSTANT)
    Q_PROPERTY(zuvo::TourTarget *settings READ settings CONSTANT)
public:
    static TourTargets &instance();
    static TourTargets *create(QQmlEngine *, QJSEngine *);

    static TourTarget *openPdf();
    static TourTarget *tools();
    static TourTarget *images();
    static TourTarget *menu();
    static TourTarget *settings();

private:
    TourTargets() = default;
    TourTarget *anchor(TourTarget *&slot, const char *label);

    TourTarget *m_openPdf = nullptr;
    TourTarget *m_tools = nullptr;
    TourTarget *m_images = nullptr;
    TourTarget *m_menu = nullptr;
    TourTarget *m_settings = nullptr;
};

} // namespace zuvo
