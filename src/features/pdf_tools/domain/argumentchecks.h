#pragma once

// Checks the page operations make on their arguments: a caller's mistake,
// thrown as the standard exception for it.

#include <cmath>
#include <stdexcept>
#include <string>

namespace zuvo {

inline void checkPage(int page, int count)
{
    if (page < 1 || page > count)
        throw std::out_of_range("Page " + std::to_string(page) + " outside 1.." + std::to_string(count));
}

inline void checkScale(double scale)
{
    if (!std::isfinite(scale) || scale <= 0)
        throw std::invalid_argument("scale must be a positive number");
}

template <typename Callback> void requireProgress(const Callback &onProgress)
{
    if (!onProgress)
        throw std::invalid_argument("a progress callback is required");
}

} // namespace zuvo
