/*
 * Holds the tour's fixed targets on one process-wide object shared by QML and C++. Each target is
 * made lazily on first access, with that object as its parent.
 */
#include "tourtargets.h"

#include <QJSEngine>

namespace zuvo {

TourTargets &TourTargets::instance()
{
    static TourTargets *targets = new TourTargets; // lives for the process
    return *targets;
}

TourTargets *TourTargets::create(QQmlEngine *, QJSEngine *)
{
    TourTargets *targets = &instance();
    // C++ ownership keeps the QML engine from deleting the shared instance when it drops its
    // reference.
    QJSEngine::setObjectOwnership(targets, QJSEngine::CppOwnership);
    return targets;
}

TourTarget *TourTargets::anchor(TourTarget *&slot, const char *label)
{
    if (!slot) {
        slot = new TourTarget(QString::fromLatin1(label), this);
        QJSEngine::setObjectOwnership(slot, QJSEngine::CppOwnership);
    }
    return slot;
}

TourTarget *TourTargets::openPdf() { return instance().anchor(instance().m_openPdf, "tour-open-pdf"); }
TourTarget *TourTargets::tools() { return instance().anchor(instance().m_tools, "tour-tools"); }
TourTarget *TourTargets::images() { return instance().anchor(instance().m_images, "tour-images"); }
TourTarget *TourTargets::menu() { return instance().anchor(instance().m_menu, "tour-menu"); }
TourTarget *TourTargets::settings() { return instance().anchor(instance().m_settings, "tour-settings"); }

} // namespace zuvo
