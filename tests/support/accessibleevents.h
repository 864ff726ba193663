#pragma once

#include <QAccessible>
#include <QList>

namespace zuvo::test {

// Qt's recorder of accessibility events (QTestAccessibility), reached
// through here: its header defines an operator that is not inline, so only
// one file of a test program, whose files are compiled in batches, may
// include it. Interface thread.
void startRecordingAccessibleEvents();
void stopRecordingAccessibleEvents();
// The events recorded since the last clear; owned by the recorder.
QList<QAccessibleEvent *> recordedAccessibleEvents();
void clearRecordedAccessibleEvents();

} // namespace zuvo::test
