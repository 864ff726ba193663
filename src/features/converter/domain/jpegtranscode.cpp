#include "jpegtranscode.h"

#include "pictures/exifblock.h"
#include "pictures/imagememorybudget.h"
#include "pictures/jpegpicturereader.h"

#include <QSize>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>

#include <jerror.h>

namespace zuvo {
namespace {

// The encoder's output, grown by realloc and owned here: libjpeg's memory
// destination frees its first buffer as it grows and hands the last one
// back only when the encode ends, so a decode stopped half-way would leave
// the caller a freed pointer.
struct GrowingOutput {
    jpeg_destination_mgr base{}; // first: libjpeg hands it back as the whole
    unsigned char *data = nullptr;
    size_t capacity = 0;
    size_t size = 0;
};

void startOutput(j_compress_ptr info)
{
    auto *output = reinterpret_cast<GrowingOutput *>(info->dest);
    output->capacity = 64 * 1024;
    output->data = static_cast<unsigned char *>(std::malloc(output->capacity));
    if (!output->data)
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    output->base.next_output_byte = output->data;
    output->base.free_in_buffer = output->capacity;
}

boolean growOutput(j_compress_ptr info)
{
    auto *output = reinterpret_cast<GrowingOutput *>(info->dest);
    auto *grown = static_cast<unsigned char *>(std::realloc(output->data, output->capacity * 2));
    if (!grown)
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    output->data = grown;
    output->base.next_output_byte = grown + output->capacity;
    output->base.free_in_buffer = output->capacity;
    output->capacity *= 2;
    return TRUE;
}

void endOutput(j_compress_ptr info)
{
    auto *output = reinterpret_cast<GrowingOutput *>(info->dest);
    output->size = output->capacity - output->base.free_in_buffer;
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
    if (file.size() < 4 || uchar(file[0]) != 0xFF || uchar(file[1]) != 0xD8)
        return std::nullopt;

    jpeg_decompress_struct in{};
    jpeg_compress_struct out{};
    JpegErrors inErrors;  // the picture reader's judgement of the file
    JpegErrors outErrors;
    std::jmp_buf jump;
    GrowingOutput output;
    output.base.init_destination = startOutput;
    output.base.empty_output_buffer = growOutput;
    output.base.term_destination = endOutput;
    volatile bool done = false;
    ImageReservation reservation; // made outside the jump's reach
    inErrors.attach(*reinterpret_cast<j_common_ptr>(&in), jump);
    outErrors.attach(*reinterpret_cast<j_common_ptr>(&out), jump);
    // Only trivially destroyed state from here to the jump's target.
    if (setjmp(jump) == 0) {
        jpeg_create_decompress(&in);
        jpeg_mem_src(&in, reinterpret_cast<const unsigned char *>(file.constData()),
                     static_cast<unsigned long>(file.size()));
        jpeg_save_markers(&in, JPEG_APP0 + 2, 0xFFFF);
        inErrors.keepExif(in);
        jpeg_read_header(&in, TRUE);
        in.out_color_space = JCS_RGB;
        // The decoder's own checks of the header, and no EXIF turn.
        const bool plain = acceptJpegHeader(in, nullptr) && in.num_components == 3 && in.jpeg_color_space == JCS_YCbCr
                           && !hasColourProfile(in)
                           && exifOrientation(QByteArray::fromRawData(reinterpret_cast<const char *>(inErrors.exif),
                                                                      qsizetype(inErrors.exifSize)))
                                  <= 1;
        if (plain && reserve(reservation, in)) {
            inErrors.watchDecode(in);
            jpeg_start_decompress(&in);
            jpeg_create_compress(&out);
            out.dest = &output.base;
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
            if (in.output_scanline == in.output_height && (!inErrors.ranOut || inErrors.codedWhole(in))) {
                jpeg_finish_compress(&out);
                jpeg_finish_decompress(&in);
                done = outErrors.warnings == 0;
            }
        }
    }
    jpeg_destroy_compress(&out);
    jpeg_destroy_decompress(&in);
    std::optional<QByteArray> result;
    if (done && output.data)
        result = QByteArray(reinterpret_cast<const char *>(output.data), qsizetype(output.size));
    std::free(output.data);
    return result;
}

} // namespace zuvo
