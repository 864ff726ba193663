/*
 * Reads a JPEG's size, component count and sample precision from its header through libjpeg,
 * without decoding the image. libjpeg's fatal errors become a longjmp back into readJpegInfo,
 * which formats the message, destroys the decompressor if it was created, and then throws
 * std::invalid_argument.
 */
#include "jpeginfo.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <stdexcept>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

namespace zuvo::pdf {
namespace {

struct Errors {
    jpeg_error_mgr base{}; // first: libjpeg hands it back as the whole
    std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<Errors *>(info->err)->jump, 1); }

void quiet(j_common_ptr, int) {}

[[noreturn]] void unreadable(const std::string &why)
{
    throw std::invalid_argument("image is not a usable JPEG: " + why);
}

} // namespace

JpegInfo readJpegInfo(const QByteArray &jpeg)
{
    if (jpeg.size() < 4 || uchar(jpeg[0]) != 0xFF || uchar(jpeg[1]) != 0xD8)
        unreadable("no start-of-image marker");
    jpeg_decompress_struct info{};
    Errors errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpBack;
    // Warnings are dropped instead of printed.
    errors.base.emit_message = quiet;
    // volatile, so that the value written before a longjmp is still read correctly after it.
    volatile bool created = false;
    JpegInfo found;
    char why[JMSG_LENGTH_MAX] = {};
    // Only trivially destroyed state from here to the jump's target.
    if (setjmp(errors.jump) == 0) {
        jpeg_create_decompress(&info);
        created = true;
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                     static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&info, TRUE);
        found.width = int(info.image_width);
        found.height = int(info.image_height);
        found.components = info.num_components;
        found.bitsPerComponent = info.data_precision;
        found.adobeInverted = info.saw_Adobe_marker && info.num_components == 4;
    } else {
        errors.base.format_message(reinterpret_cast<j_common_ptr>(&info), why);
        // A 12-bit file fails inside libjpeg with JERR_BAD_PRECISION; its precision is still kept,
        // so the 8-bit check below wins over libjpeg's own message.
        if (errors.base.msg_code == JERR_BAD_PRECISION)
            found.bitsPerComponent = info.data_precision;
    }
    if (created)
        jpeg_destroy_decompress(&info);
    if (found.bitsPerComponent != 8)
        unreadable("only 8-bit samples are supported");
    if (why[0])
        unreadable(why);
    if (found.components != 1 && found.components != 3 && found.components != 4)
        unreadable("unsupported component count");
    return found;
}

} // namespace zuvo::pdf
