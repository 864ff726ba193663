#include "support/accessibleevents.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtTest/qtestaccessible.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace zuvo::test {

namespace {

void setReaderListening(bool on) { QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(on); }

QAccessible::UpdateHandler recorder = nullptr;
QStringList toldNotifications;

// What a reader reads of a notification as it appears: its name then, for
// one that is gone by the time a test looks.
void hearNotifications(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::ObjectShow)
        if (QAccessibleInterface *node = event->accessibleInterface(); node && node->role() == QAccessible::Notification)
            toldNotifications << node->text(QAccessible::Name);
    if (recorder)
        recorder(event);
}

} // namespace

void startScreenReader()
{
    QTestAccessibility::initialize();
    recorder = QAccessible::installUpdateHandler(hearNotifications);
    setReaderListening(true);
}

void stopScreenReader()
{
    setReaderListening(false);
    QAccessible::installUpdateHandler(recorder);
    recorder = nullptr;
    QTestAccessibility::cleanup();
}

QStringList notificationsTold() { return toldNotifications; }

QList<QAccessibleEvent *> recordedAccessibleEvents() { return QTestAccessibility::events(); }

void clearRecordedAccessibleEvents()
{
    QTestAccessibility::clearEvents();
    toldNotifications.clear();
}

} // namespace zuvo::test
