#pragma once

#include "pictures/imagecodec.h"

#include <QByteArray>
#include <QImage>

#include <optional>

// One photographed page made ready for a scanned PDF: upright, at most 2200
// pixels a side, the user's quarter turns, a look, JPEG 88. Pure; run it on a
// worker (the codec pool), one page at a time.
namespace zuvo {

enum class ScanFilter { color, grayscale, blackWhite };

struct ScanRequest {
    QByteArray bytes;
    ScanFilter filter = ScanFilter::grayscale;
    int quarterTurns = 0; // clockwise, any integer
};

inline constexpr int kScanMaxSide = 2200;
inline constexpr int kScanJpegQuality = 88;

// The page as JPEG; nothing when the photo cannot be decoded or its copies
// find no room in the pictures' budget, why in `refusal`. Never throws.
std::optional<QByteArray> prepareScanPage(const ScanRequest &request, ImageRefusal *refusal = nullptr);

// Every pixel whose red is at least 0.82 x the mean red becomes white, every
// other black; alpha stays. For a grey picture red is the grey level.
void _threshold(QImage &image);

} // namespace zuvo
