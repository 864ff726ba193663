// The EXIF reader and writer: the block of a JPEG, PNG or WebP file, its
// orientation, the block set upright, and the block put into a JPEG or PNG.
// The input serves both as a file and as a block.

#include "fuzzsupport.h"

#include "pictures/exifblock.h"

#include <cstdlib>

using namespace zuvo;

namespace {

// An upright copy says 1, or nothing where the block had no orientation.
void checkUpright(const QByteArray &block)
{
    const QByteArray upright = withUprightOrientation(block);
    if (!upright.isEmpty() && exifOrientation(upright) > 1)
        std::abort();
    if (!upright.isEmpty() && upright.size() != block.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    const QByteArray block = readExifBlock(input);
    checkUpright(block);
    checkUpright(input);
    const QByteArray carried = block.isEmpty() ? input.left(96) : block;
    insertExifIntoJpeg(input, carried);
    const QByteArray png = insertExifIntoPng(input, carried);
    // A block put after a well-formed PNG header is the one read back.
    const bool pngHeader = input.startsWith(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
    if (pngHeader && png != input && readExifBlock(png) != carried)
        std::abort();
    return 0;
}
