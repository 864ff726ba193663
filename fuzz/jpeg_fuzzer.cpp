// The plain-JPEG transcoder that images-to-PDF and the converter use for
// photos: what it writes must be a JPEG the decoder reads at the size the
// source's header gave.

#include "fuzzsupport.h"

#include "pictures/imagecodec.h"
#include "features/converter/domain/jpegtranscode.h"

#include <cstdlib>

using namespace zuvo;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int quality = data[0] % 101;
    const QByteArray file = fuzz::bytesOf(data + 1, size - 1);
    const QSize stored = readImageSize(file);
    if (stored.isValid() && qint64(stored.width()) * stored.height() > 4'000'000)
        return 0; // as in the decoder's target: the fuzzer's time is not for filling memory
    const std::optional<QByteArray> jpeg = transcodePlainJpeg(file, quality);
    if (!jpeg)
        return 0;
    const std::optional<QImage> back = decodeImage(*jpeg);
    if (!back || back->size() != stored)
        std::abort();
    return 0;
}
