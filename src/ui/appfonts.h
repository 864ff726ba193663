#pragma once

namespace zuvo {

// Loads the bundled Roboto weights and the Material Icons font and makes
// Roboto the application font, so every machine draws the same text; the
// bundled Liberation Serif and Mono stand in for Times New Roman and Courier New.
// Idempotent; interface thread, after the application object exists.
void loadAppFonts();

} // namespace zuvo
