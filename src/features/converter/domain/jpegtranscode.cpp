#include "jpegtranscode.h"

#include "pictures/exifblock.h"
#include "pictures/imagecodec.h"
#include "pictures/imagememorybudget.h"
#include "pictures/jpegpicturereader.h"

#include <QSize>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>

namespace zuvo {
namespace {

// libjpeg reports errors by a call that must not return: it jumps back to
// the transcode. Warnings (a file cut short decodes grey) count as damage.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf *jump = nullptr;
    bool warned = false;
};

[[noreturn]] void onError(j_common_ptr info)
{
    std::longjmp(*reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

void onMessage(j_common_ptr info, int level)
{
    if (level < 0)
        reinterpret_cast<ErrorManager *>(info->err)->warned = true;
}

void useManager(ErrorManager &manager, std::jmp_buf &jump)
{
    jpeg_std_error(&manager.base);
    manager.base.error_exit = onError;
    manager.base.emit_message = onMessage;
    manager.jump = &jump;
}

bool hasColourProfile(const jpeg_decompress_struct &in)
{
    for (jpeg_saved_marker_ptr m = in.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 2 && m->data_length >= 12
            && std::memcmp(m->data, "ICC_PROFILE", 12) == 0)
            return true;
    }
    return false;
}

// What the transcode holds, from the image budget every picture decode
// shares: what libjpeg holds to decode (the picture reader's own model, so
// a file of several scans counts its coefficients), and the encoder's
// output at a byte a pixel. False when the budget has no room (the full
// decoder then says why).
bool reserve(ImageReservation &reservation, jpeg_decompress_struct &in)
{
    jpeg_calc_output_dimensions(&in);
    const qint64 cost = libjpegDecodeBytes(in) + qint64(in.output_width) * in.output_height;
    ImageMemoryBudget &budget = ImageMemoryBudget::process();
    if (budget.reserve(cost, ImageMemoryBudget::waitOnThisThread()) != ImageMemoryBudget::Outcome::reserved)
        return false;
    reservation = ImageReservation(budget, cost);
    return true;
}

} // namespace

std::optional<QByteArray> transcodePlainJpeg(const QByteArray &file, int quality)
{
    // The decoder's own checks first: its size limits, and no EXIF turn.
    if (file.size() < 4 || uchar(file[0]) != 0xFF || uchar(file[1]) != 0xD8 || !readImageSize(file).isValid()
        || exifOrientation(readExifBlock(file)) > 1)
        return std::nullopt;

    jpeg_decompress_struct in{};
    jpeg_compress_struct out{};
    ErrorManager inErrors;
    ErrorManager outErrors;
    std::jmp_buf jump;
    unsigned char *buffer = nullptr; // the encoder's output, malloc'd by it
    unsigned long size = 0;
    volatile bool done = false;
    jpeg_progress_mgr progress; // a file of endless scans stops at the scan limit
    ImageReservation reservation; // made outside the jump's reach
    useManager(inErrors, jump);
    useManager(outErrors, jump);
    in.err = &inErrors.base;
    out.err = &outErrors.base;
    // Only trivially destroyed state from here to the jump's target.
    if (setjmp(jump) == 0) {
        jpeg_create_decompress(&in);
        jpeg_mem_src(&in, reinterpret_cast<const unsigned char *>(file.constData()),
                     static_cast<unsigned long>(file.size()));
        jpeg_save_markers(&in, JPEG_APP0 + 2, 0xFFFF);
        jpeg_read_header(&in, TRUE);
        in.out_color_space = JCS_RGB;
        if (in.num_components == 3 && in.jpeg_color_space == JCS_YCbCr && !hasColourProfile(in)
            && reserve(reservation, in)) {
            limitJpegScans(in, progress);
            jpeg_start_decompress(&in);
            jpeg_create_compress(&out);
            jpeg_mem_dest(&out, &buffer, &size);
            out.image_width = in.output_width;
            out.image_height = in.output_height;
            out.input_components = 3;
            out.in_color_space = JCS_RGB;
            jpeg_set_defaults(&out);
            jpeg_set_quality(&out, quality, TRUE);
            jpeg_start_compress(&out, TRUE);
            const JSAMPARRAY rows = (*in.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&in), JPOOL_IMAGE,
                                                            in.output_width * 3, 1);
            while (in.output_scanline < in.output_height) {
                if (jpeg_read_scanlines(&in, rows, 1) != 1)
                    break;
                jpeg_write_scanlines(&out, rows, 1);
            }
            if (in.output_scanline == in.output_height) {
                jpeg_finish_compress(&out);
                jpeg_finish_decompress(&in);
                done = !inErrors.warned && !outErrors.warned;
            }
        }
    }
    jpeg_destroy_compress(&out);
    jpeg_destroy_decompress(&in);
    std::optional<QByteArray> result;
    if (done && buffer)
        result = QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return result;
}

} // namespace zuvo
