#include "jpeginfo.h"

#include <algorithm>
#include <stdexcept>

namespace zuvo::pdf {
namespace {

[[noreturn]] void unreadable(const char *why)
{
    throw std::invalid_argument(std::string("image is not a usable JPEG: ") + why);
}

bool isStartOfFrame(unsigned char marker)
{
    // C0..CF except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

} // namespace

JpegInfo readJpegInfo(const QByteArray &jpeg)
{
    const auto *data = reinterpret_cast<const unsigned char *>(jpeg.constData());
    const qsizetype size = jpeg.size();
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        unreadable("no start-of-image marker");

    JpegInfo info;
    qsizetype pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF)
            unreadable("marker expected");
        const unsigned char marker = data[pos + 1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            break; // end of image or start of scan: no frame header before it
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2; // markers without a length
            continue;
        }
        const int length = (data[pos + 2] << 8) | data[pos + 3];
        if (length < 2 || pos + 2 + length > size)
            unreadable("segment runs past the end");
        const unsigned char *segment = data + pos + 4;
        if (marker == 0xEE && length >= 14 && std::equal(segment, segment + 5, "Adobe"))
            info.adobeInverted = true;
        if (isStartOfFrame(marker)) {
            if (length < 8)
                unreadable("short frame header");
            info.bitsPerComponent = segment[0];
            info.height = (segment[1] << 8) | segment[2];
            info.width = (segment[3] << 8) | segment[4];
            info.components = segment[5];
            if (info.bitsPerComponent != 8)
                unreadable("only 8-bit samples are supported");
            if (info.width == 0 || info.height == 0)
                unreadable("size not given in the frame header");
            if (info.components != 1 && info.components != 3 && info.components != 4)
                unreadable("unsupported component count");
            if (info.components != 4)
                info.adobeInverted = false;
            return info;
        }
        pos += 2 + length;
    }
    unreadable("no frame header");
}

} // namespace zuvo::pdf
