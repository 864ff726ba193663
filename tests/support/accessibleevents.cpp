#include "support/accessibleevents.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtTest/qtestaccessible.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace zuvo::test {

namespace {

void setReaderListening(bool on) { QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(on); }

} // namespace

void startScreenReader()
{
    QTestAccessibility::initialize();
    setReaderListening(true);
}

void stopScreenReader()
{
    setReaderListening(false);
    QTestAccessibility::cleanup();
}

QList<QAccessibleEvent *> recordedAccessibleEvents() { return QTestAccessibility::events(); }

void clearRecordedAccessibleEvents() { QTestAccessibility::clearEvents(); }

} // namespace zuvo::test
