/*
 * Keeps one process-wide switch; when it is on, requireEngineThread logs a critical line and then
 * throws for any call made on the application object's thread.
 */
#include "enginethreadguard.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

#include <atomic>
#include <string>

namespace zuvo::pdf {
namespace {
std::atomic<bool> g_guard{false};
}

void setInterfaceThreadGuard(bool on) { g_guard.store(on); }
bool interfaceThreadGuard() { return g_guard.load(); }

void requireEngineThread(const char *what)
{
    if (!g_guard.load())
        return;
    const QCoreApplication *app = QCoreApplication::instance();
    // With no application object there is no interface thread to protect, so the call goes ahead.
    if (!app || QThread::currentThread() != app->thread())
        return;
    qCritical("engine called on the interface thread: %s", what);
    throw EngineThreadViolation(std::string("engine called on the interface thread: ") + what);
}

} // namespace zuvo::pdf
