// The picture decoder and its size reader, as every screen that opens a
// picture calls them. A picture is decoded only at the size its header gave:
// a decode of any other size, or of a picture whose size was refused, is a
// finding. Any header goes in, however large: the picture budget
// (ZUVO_IMAGE_MEMORY_LIMIT_MB, which `make fuzz` sets) must hold, and the
// fuzzer's malloc and RSS limits, set from it, make every allocation past it
// a finding.

#include "fuzzsupport.h"

#include "pictures/imagecodec.h"

#include <cstdlib>
#include <initializer_list>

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
    const std::optional<QImage> full = decodeImage(bytes);
    if (full && full->size() != upright)
        std::abort(); // decoded at a size that was not checked
    // The previews: a converter row's, a thumbnail. (The image tools' decode
    // to a longest side is the full decode's cost with a scale after it.)
    for (const ImageTarget target :
         {ImageTarget::width(220).asPreview(), ImageTarget::longestSide(37).asPreview()}) {
        const std::optional<QImage> small = decodeImage(bytes, target);
        if (small && (!upright.isValid() || small->size() != targetSize(upright, target)))
            std::abort();
    }
    return 0;
}
