#include "toolinputnotifier.h"

namespace zuvo {

ToolInputNotifier &ToolInputNotifier::instance()
{
    static ToolInputNotifier slot;
    return slot;
}

} // namespace zuvo
