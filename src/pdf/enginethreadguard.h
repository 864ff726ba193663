#pragma once

#include <stdexcept>

namespace zuvo::pdf {

// The interface thread never calls the engine: a render or an open there
// would freeze the window. When the guard is on, every engine entry point
// checks that it is not running on the application's main thread and
// throws EngineThreadViolation if it is (after logging it as critical).
// Off by default so that plain engine tests may call the engine directly;
// the application and the viewer tests turn it on.
class EngineThreadViolation : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Any thread.
void setInterfaceThreadGuard(bool on);
bool interfaceThreadGuard();

// Throws EngineThreadViolation when the guard is on and the caller is the
// application's main thread. `what` names the entry point in the message.
void requireEngineThread(const char *what);

} // namespace zuvo::pdf
