/*
 * Sets up the application object by installing AccessibleControl on construction, and catches any
 * exception thrown during event delivery so the run continues.
 */
#include "zuvoapplication.h"

#include "ui/accessiblecontrol.h"
#include "core/uncaughterror.h"

namespace zuvo {

ZuvoApplication::ZuvoApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    AccessibleControl::install();
}

bool ZuvoApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportUncaughtError(std::current_exception());
        // True counts the failed event as handled, so the exception does not propagate into Qt's
        // event loop.
        return true;
    }
}

} // namespace zuvo
