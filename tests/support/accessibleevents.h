#pragma once

#include <QAccessible>
#include <QList>
#include <QStringList>

namespace zuvo::test {

// Qt's recorder of accessibility events (QTestAccessibility), reached
// through here: its header defines an operator that is not inline, so only
// one file of a test program, whose files are compiled in batches, may
// include it. Interface thread.
//
// As under a screen reader, the way Qt's own tests do it: the recorder on
// and the controls told a reader listens, before the window is built (they
// fill in their roles and states as they are made); stopped after the
// window is gone.
void startScreenReader();
void stopScreenReader();
// The events recorded since the last clear; owned by the recorder.
QList<QAccessibleEvent *> recordedAccessibleEvents();
void clearRecordedAccessibleEvents();
// The names of the notifications shown since the last clear, read as each
// was shown (as a reader reads it).
QStringList notificationsTold();

} // namespace zuvo::test
