#pragma once

#include <functional>

namespace zuvo {

// Calls work(begin, end) over the rows 0..rows in bands of `band` rows, spread
// over the global thread pool; returns when every band is done. The calling
// thread takes bands too, so this never waits for a free pool thread and may
// run on any pool. `work` must not throw and must touch only its own rows.
void parallelRows(int rows, const std::function<void(int begin, int end)> &work, int band = 32);

} // namespace zuvo
