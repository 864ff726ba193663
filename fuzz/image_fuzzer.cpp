// The picture decoder and its size reader, as every screen that opens a
// picture calls them. A picture is decoded only at the size its header gave:
// a decode of any other size, or of a picture whose size was refused, is a
// finding.

#include "fuzzsupport.h"

#include "core/imagecodec.h"

#include <cstdlib>

using namespace zuvo;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QSize upright = readImageSize(bytes);
    // An allowed size costs its pixels (up to a gigabyte at the limit): past
    // a few megapixels the fuzzer would spend its time filling memory.
    if (upright.isValid() && qint64(upright.width()) * upright.height() > 4'000'000)
        return 0;
    const std::optional<QImage> full = decodeImage(bytes);
    if (full && full->size() != upright)
        std::abort(); // decoded at a size that was not checked
    // The scaled path (JPEG scales while it decodes).
    const std::optional<QImage> small = decodeImage(bytes, ImageTarget::longestSide(37));
    if (small && !upright.isValid())
        std::abort();
    return 0;
}
