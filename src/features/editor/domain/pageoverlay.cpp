/*
 * Issues overlay ids from one process-wide atomic counter, starting at 1.
 */
#include "pageoverlay.h"

#include <atomic>

namespace zuvo {

int takeOverlayId()
{
    static std::atomic<int> counter{1};
    return counter++;
}

} // namespace zuvo
