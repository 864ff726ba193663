#pragma once

#include <QByteArray>

namespace zuvo::pdf {

// What a PDF image dictionary needs to know of a JPEG that is embedded as it
// is (DCTDecode): read by libjpeg from its header, never decoded.
struct JpegInfo {
    int width = 0;
    int height = 0;
    int components = 0;     // 1 (grey), 3 (colour) or 4 (CMYK)
    int bitsPerComponent = 8;
    bool adobeInverted = false; // an Adobe APP14 CMYK file stores inverted ink
};

// libjpeg's reading of the header, up to the first scan. Throws
// std::invalid_argument when the bytes are not a JPEG the writer can embed
// (no SOI, a header libjpeg refuses, no scan, a height left to a later DNL
// marker, 12-bit samples, or a component count other than 1, 3 or 4).
JpegInfo readJpegInfo(const QByteArray &jpeg);

} // namespace zuvo::pdf
