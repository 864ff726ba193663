#include "support/accessibleevents.h"

#include <QtTest/qtestaccessible.h>

namespace zuvo::test {

void startRecordingAccessibleEvents() { QTestAccessibility::initialize(); }

void stopRecordingAccessibleEvents() { QTestAccessibility::cleanup(); }

QList<QAccessibleEvent *> recordedAccessibleEvents() { return QTestAccessibility::events(); }

void clearRecordedAccessibleEvents() { QTestAccessibility::clearEvents(); }

} // namespace zuvo::test
