#pragma once

#include <exception>
#include <functional>

namespace zuvo {

// Where an error that no screen handled ends up. No exception may cross the
// event loop: a continuation that cannot handle what it caught hands it here.
// Any thread; the handler runs on the calling thread.
void reportUncaughtError(std::exception_ptr error);

// Replaces the destination (the error reporter installs itself here); an
// empty handler restores the default, which only logs. Returns the previous one.
using UncaughtErrorHandler = std::function<void(std::exception_ptr)>;
UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler);

} // namespace zuvo
