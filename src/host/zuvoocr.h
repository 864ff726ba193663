#pragma once

namespace zuvo {

class OcrBackend;

// The app's Tesseract backend behind OcrChannel::instance(), made and
// installed once, with W from the device profile (startApplication).
// Interface thread.
void registerZuvoOcr();

// The registered backend, or null before registerZuvoOcr or after
// stopZuvoOcr. The OCR screen reads its workerCount.
OcrBackend *zuvoOcrBackend();

// Closes the app's channel (no answer runs after the window is gone),
// cancels and waits for the recognitions, and frees the engines.
// stopApplication calls it. Interface thread.
void stopZuvoOcr();

} // namespace zuvo
