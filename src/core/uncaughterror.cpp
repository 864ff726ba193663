/*
 * Routes errors that nobody handled to one replaceable handler, which is held in a function-local
 * static behind a mutex. The handler is copied out under the lock and called after the lock is
 * released, so a handler may itself replace the handler. Without a handler, the error is logged
 * with its type and message.
 */
#include "uncaughterror.h"

#include <QtGlobal>

#include <mutex>
#include <typeinfo>
#include <utility>

namespace zuvo {
namespace {

std::mutex handlerLock;
UncaughtErrorHandler &handler()
{
    static UncaughtErrorHandler current;
    return current;
}

void logError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qCritical("Uncaught error (%s): %s", typeid(e).name(), e.what());
    } catch (...) {
        qCritical("Uncaught error of an unknown type");
    }
}

} // namespace

void reportUncaughtError(std::exception_ptr error)
{
    if (!error)
        return;
    UncaughtErrorHandler current;
    {
        std::lock_guard lock(handlerLock);
        current = handler();
    }
    if (current)
        current(error);
    else
        logError(error);
}

UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler next)
{
    std::lock_guard lock(handlerLock);
    return std::exchange(handler(), std::move(next));
}

} // namespace zuvo
