#pragma once

// Internal to src/pdf: a device in front of the draw device that bounds the
// work of tiling patterns and lets a cancelled cookie stop any drawing step.

#include "fz.h"

namespace zuvo::pdf::detail {

// Tiles of pattern cells one page render may paint. A page filled with
// 0.01 pt cells would need billions, and the engine's tile loop checks no
// cookie; hatching at 1 pt over a whole A4 page needs about half a million.
inline constexpr double kMaxPatternTiles = 4'000'000;

// Returns a new device that forwards every call to `target` (borrowed; it must
// outlive the new device), after two checks: a cancelled `cookie` (may be
// null) stops the drawing with FZ_ERROR_ABORT, and a pattern whose tiles over
// `deviceArea` (device space) would bring the render past kMaxPatternTiles
// stops it with FZ_ERROR_GENERIC before any tile is painted. Throws (engine
// style) when it cannot be made.
fz_device *newTileLimitDevice(fz_context *ctx, fz_device *target, fz_rect deviceArea,
                              fz_cookie *cookie);

// Yes once the device refused a pattern. The engine may swallow the error of
// one content operator, so the render checks this after the run. Never throws.
bool tileLimitReached(fz_device *device);

} // namespace zuvo::pdf::detail
