#pragma once

#include <QStringList>

namespace zuvo {

// The arguments after the program name, each decoded as strict UTF-8: one
// that is not valid UTF-8 becomes an empty text in its place (a path that
// cannot be decoded faithfully must not open some other file). Call after
// QApplication has taken its own options out of argv. Pure.
QStringList commandLineArgsUtf8(int argc, const char *const *argv);

// Whether Qt has a display to open the window on: QT_QPA_PLATFORM, DISPLAY
// or WAYLAND_DISPLAY is set, or the command line picks a platform
// ("-platform NAME"). Without one Qt aborts inside its platform plug-in.
// Pure given the environment.
bool hasDisplayChoice(int argc, const char *const *argv);

// The X display Qt would open by default when it cannot be reached (no
// server there, or access refused), else null. Only the default case is
// checked: DISPLAY set, no Wayland display and no platform chosen. Without
// the check Qt aborts inside its platform plug-in. Connects to the display
// and stays connected until releaseDisplayCheck(), called once Qt has its
// own connection: a bare X server (Xvfb) resets itself when its last client
// leaves, which would hold Qt's connection up for 50-90 ms.
const char *unreachableX11Display(int argc, const char *const *argv);
void releaseDisplayCheck();

// Ties the window to the installed desktop file (docks, Wayland
// compositors) and gives it the logo as its icon. After QApplication.
void applyWindowIdentity();

} // namespace zuvo
