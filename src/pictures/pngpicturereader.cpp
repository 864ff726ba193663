#include "pngpicturereader.h"

#include "boxaverager.h"
#include "exifblock.h"

#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

namespace zuvo {

namespace {

// libpng's own bound for a chunk's data and for an ICC profile it
// inflates: a larger profile is one it gives up on, leaving the picture
// untagged.
constexpr png_alloc_size_t kLibpngChunkLimit = 8'000'000;
// The most a kept ancillary chunk other than iCCP and eXIf carries (a
// palette's tRNS); libpng checks each one's exact length itself.
constexpr png_alloc_size_t kSmallChunkLimit = 256;
// libpng's state beside its rows: its inflate window and the structs.
constexpr qint64 kLibpngStateBytes = 64 << 10;
constexpr png_uint_32 kIend = 0x49454e44; // "IEND" as libpng names chunks

// Known ancillary chunks the answer is not made from: nothing here shows or
// keeps them, so libpng skips them as it reads, holding none of their data.
// Unknown ones are skipped likewise, by default.
constexpr png_byte kSkippedChunks[] = "bKGD\0hIST\0iTXt\0oFFs\0pCAL\0sBIT\0sCAL\0sPLT\0sTER\0tEXt\0tIME\0zTXt";
constexpr int kSkippedChunkCount = 12;

// The ancillary chunks the answer is made from (its alpha, colour space,
// resolution and orientation) and how large each may be; 0 for the rest.
png_alloc_size_t keptChunkLimit(const uchar *type)
{
    if (std::memcmp(type, "iCCP", 4) == 0)
        return kLibpngChunkLimit;
    if (std::memcmp(type, "eXIf", 4) == 0)
        return png_alloc_size_t(kMaxExifBytes);
    for (const char *small : {"tRNS", "gAMA", "cHRM", "sRGB", "pHYs"}) {
        if (std::memcmp(type, small, 4) == 0)
            return kSmallChunkLimit;
    }
    return 0;
}

void onError(png_structp png, png_const_charp message)
{
    *static_cast<QByteArray *>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// A row of `format` made premultiplied ARGB32 into `to` as Qt converts a
// whole picture of that format.
void convertRow(const uchar *row, int width, QImage::Format format, const QList<QRgb> &table, quint32 *to)
{
    QImage wrapped(row, width, 1, format);
    if (!table.isEmpty())
        wrapped.setColorTable(table);
    const QImage converted = wrapped.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (converted.isNull())
        throw std::bad_alloc();
    std::memcpy(to, converted.constScanLine(0), size_t(width) * 4);
}

} // namespace

PngPictureReader::~PngPictureReader()
{
    if (m_png)
        png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr);
}

void PngPictureReader::readBytes(png_structp png, png_bytep to, size_t length)
{
    auto *self = static_cast<PngPictureReader *>(png_get_io_ptr(png));
    const qsizetype left = self->m_bytes->size() - self->m_pos;
    const png_uint_32 state = png_get_io_state(png);
    if ((state & PNG_IO_MASK_LOC) == PNG_IO_CHUNK_CRC && png_get_io_chunk_type(png) == kIend && length == 4
        && left < 4) {
        // Files whose IEND lacks its CRC, which Qt's reader let through.
        std::memcpy(to, "\xae\x42\x60\x82", 4);
        self->m_pos = self->m_bytes->size();
        return;
    }
    if (qsizetype(length) > left)
        png_error(png, "the file ends early");
    std::memcpy(to, self->m_bytes->constData() + self->m_pos, length);
    self->m_pos += qsizetype(length);
    if ((state & PNG_IO_MASK_LOC) == PNG_IO_CHUNK_HDR && length == 8)
        self->chooseChunkHandling(to);
}

// libpng checks every chunk's length against one allocation bound before
// it handles or skips the chunk, so the bound is set per chunk as libpng
// reads its header: libpng's own for critical chunks, the chunk's for the
// ancillary ones kept, none for those skipped (never allocated). A kept
// kind past its bound is skipped rather than refusing the picture.
void PngPictureReader::chooseChunkHandling(const uchar *header)
{
    const png_uint_32 length = qFromBigEndian<quint32>(header);
    const uchar *type = header + 4;
    if ((type[0] & 0x20) == 0) {
        png_set_chunk_malloc_max(m_png, kLibpngChunkLimit);
        return;
    }
    const png_alloc_size_t limit = keptChunkLimit(type);
    if (limit == 0) {
        png_set_chunk_malloc_max(m_png, 0);
        return;
    }
    const png_byte name[5] = {type[0], type[1], type[2], type[3], 0};
    const bool kept = length <= limit;
    png_set_keep_unknown_chunks(m_png, kept ? PNG_HANDLE_CHUNK_AS_DEFAULT : PNG_HANDLE_CHUNK_NEVER, name, 1);
    png_set_chunk_malloc_max(m_png, kept ? limit : 0);
}

bool PngPictureReader::fail(PictureFailure *failure, const char *what) const
{
    return failWith(failure, ImageRefusal::Kind::damaged,
                    QStringLiteral("damaged PNG: %1").arg(m_error.isEmpty() ? QLatin1String(what) : QLatin1String(m_error)));
}

bool PngPictureReader::open(const QByteArray &bytes, int, PictureFailure *failure)
{
    m_bytes = &bytes;
    m_pos = 0;
    m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &m_error, onError, onWarning);
    if (!m_png || !(m_info = png_create_info_struct(m_png)))
        return failWith(failure, ImageRefusal::Kind::busy, QStringLiteral("not enough memory for the picture"));
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colourType = 0;
    int interlace = 0;
    if (setjmp(png_jmpbuf(m_png)))
        return fail(failure, "its header does not read");
    png_set_read_fn(m_png, this, readBytes);
    // As Qt's reader: files whose deflate streams claim a smaller window
    // than they use still read.
    png_set_option(m_png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
    png_set_keep_unknown_chunks(m_png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(m_png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, kSkippedChunkCount);
    png_set_chunk_cache_max(m_png, 16);
    png_read_info(m_png, m_info);
    png_get_IHDR(m_png, m_info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);

    m_depth = depth;
    m_colourType = colourType;
    m_interlaced = interlace != PNG_INTERLACE_NONE;
    m_transparentColour = png_get_valid(m_png, m_info, PNG_INFO_tRNS) != 0;
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(m_png, m_info, &name, &compression, &profile, &profileLength))
        m_iccBytes = profileLength;
    png_bytep exif = nullptr;
    png_uint_32 exifLength = 0;
    if (png_get_eXIf_1(m_png, m_info, &exifLength, &exif) && exifLength <= png_uint_32(kMaxExifBytes))
        m_header.exif = QByteArray(reinterpret_cast<const char *>(exif), qsizetype(exifLength));
    if (width == 0 || height == 0)
        return failWith(failure, ImageRefusal::Kind::damaged, QStringLiteral("the picture's header gives no size"));
    if (exceedsOuterBound(width, height))
        return failTooLarge(failure, width, height);
    m_header.stored = QSize(int(width), int(height));
    m_header.turn = transformationOf(exifOrientation(m_header.exif));
    m_header.alpha = (colourType & PNG_COLOR_MASK_ALPHA) || m_transparentColour;
    return true;
}

// The format Qt's reader gave: 1-bit grey and palette pictures Mono, other
// grey and palette ones Indexed8 (8-bit grey without a transparent colour
// Grayscale8), 16-bit grey Grayscale16 (RGBA64 with a transparent colour),
// 16-bit colour RGBA64 (RGBX64 when opaque), the rest ARGB32 (RGB32 when
// opaque).
QImage::Format PngPictureReader::decodedFormat() const
{
    if (m_colourType == PNG_COLOR_TYPE_GRAY) {
        if (m_depth == 1)
            return QImage::Format_Mono;
        if (m_depth == 16)
            return m_transparentColour ? QImage::Format_RGBA64 : QImage::Format_Grayscale16;
        return m_depth == 8 && !m_transparentColour ? QImage::Format_Grayscale8 : QImage::Format_Indexed8;
    }
    if (m_colourType == PNG_COLOR_TYPE_PALETTE)
        return m_depth == 1 ? QImage::Format_Mono : QImage::Format_Indexed8;
    const bool alpha = (m_colourType & PNG_COLOR_MASK_ALPHA) || m_transparentColour;
    if (m_depth == 16)
        return alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64;
    return alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

int PngPictureReader::decodedBits() const
{
    switch (decodedFormat()) {
    case QImage::Format_Mono:
        return 1;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
        return 8;
    case QImage::Format_Grayscale16:
        return 16;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBX64:
        return 64;
    default:
        return 32;
    }
}

void PngPictureReader::setTransforms()
{
    const QImage::Format format = decodedFormat();
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_Grayscale8:
        break;
    case QImage::Format_Indexed8:
        if (m_depth < 8)
            png_set_packing(m_png);
        break;
    case QImage::Format_Grayscale16:
        png_set_swap(m_png);
        break;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBX64:
        if (format == QImage::Format_RGBX64)
            png_set_filler(m_png, 0xffff, PNG_FILLER_AFTER);
        else
            png_set_expand(m_png); // a transparent colour becomes alpha
        if (!(m_colourType & PNG_COLOR_MASK_COLOR))
            png_set_gray_to_rgb(m_png);
        png_set_swap(m_png);
        break;
    default:
        png_set_expand(m_png);
        if (m_colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(m_png);
        if (format == QImage::Format_RGB32)
            png_set_filler(m_png, 0xff, PNG_FILLER_AFTER);
        png_set_bgr(m_png); // QRgb in memory on a little-endian machine
        break;
    }
    if (m_interlaced)
        png_set_interlace_handling(m_png);
    png_read_update_info(m_png, m_info);
}

QList<QRgb> PngPictureReader::colourTable() const
{
    png_bytep alpha = nullptr;
    int transparent = 0;
    png_color_16p colour = nullptr;
    const bool trns = png_get_tRNS(m_png, m_info, &alpha, &transparent, &colour);
    QList<QRgb> table;
    if (m_colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int entries = 0;
        png_get_PLTE(m_png, m_info, &palette, &entries);
        for (int i = 0; i < entries; ++i)
            table.append(qRgba(palette[i].red, palette[i].green, palette[i].blue,
                               trns && alpha && i < transparent ? alpha[i] : 0xff));
        if (m_depth == 1)
            table.resize(2, 0);
        return table;
    }
    if (m_colourType != PNG_COLOR_TYPE_GRAY || (m_depth > 8) || (m_depth == 8 && !m_transparentColour))
        return table;
    const int count = 1 << m_depth;
    for (int i = 0; i < count; ++i) {
        const int c = i * 255 / (count - 1);
        table.append(qRgb(c, c, c));
    }
    if (trns && colour && colour->gray < count)
        table[colour->gray] = m_depth == 1 ? table[colour->gray] & 0x00ffffff : 0;
    return table;
}

// As Qt's reader: an ICC profile that parses, else an sRGB chunk, else a
// gamma (with the chromaticities where they are valid).
QColorSpace PngPictureReader::colourSpace() const
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(m_png, m_info, &name, &compression, &profile, &length)) {
        const QColorSpace icc =
            QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char *>(profile), qsizetype(length)));
        if (icc.isValid())
            return icc;
    }
    int intent = -1;
    if (png_get_sRGB(m_png, m_info, &intent) && intent >= 0 && intent <= 3)
        return QColorSpace::SRgb;
    double gamma = 0;
    if (png_get_gAMA(m_png, m_info, &gamma) && gamma > 0) {
        double wx = 0, wy = 0, rx = 0, ry = 0, gx = 0, gy = 0, bx = 0, by = 0;
        if (png_get_cHRM(m_png, m_info, &wx, &wy, &rx, &ry, &gx, &gy, &bx, &by)) {
            const QPointF points[] = {{wx, wy}, {rx, ry}, {gx, gy}, {bx, by}};
            const bool valid = std::all_of(std::begin(points), std::end(points), [](QPointF p) {
                return p.x() >= 0 && p.x() <= 1 && p.y() >= 0 && p.y() <= 1;
            });
            if (valid)
                return QColorSpace(points[0], points[1], points[2], points[3], QColorSpace::TransferFunction::Gamma,
                                   float(1.0 / gamma));
        }
        return QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma, float(1.0 / gamma));
    }
    return {};
}

PicturePlan PngPictureReader::plan(QSize to) const
{
    const QSize stored = m_header.stored;
    const int bits = decodedBits();
    // libpng's row and previous row in the file's layout (8 bytes a pixel
    // at most), a decoded row and it made premultiplied.
    const qint64 rows = qint64(stored.width()) * (8 * 2 + 4) + bytesFor(stored.width(), bits) + kLibpngStateBytes;
    // Interlaced rows come in seven passes: the picture is held decoded.
    const qint64 whole = m_interlaced ? bytesFor(qint64(stored.width()) * stored.height(), bits) : 0;
    const qint64 out = qint64(to.width()) * to.height() * 4;
    const qint64 composing = to == stored ? 0 : BoxAverager::workingBytes(stored, to);
    // An ICC profile is held by libpng, copied and parsed into the
    // answer's colour space: three times its size.
    return {out + composing + rows + whole + m_iccBytes * 3, whole};
}

std::optional<QImage> PngPictureReader::read(QSize to, PictureFailure *failure)
{
    const QSize stored = m_header.stored;
    const int width = stored.width();
    const int height = stored.height();
    const QImage::Format format = decodedFormat();
    const qsizetype rowBytes = qsizetype(bytesFor(width, decodedBits()));
    const bool atFullSize = to == stored;

    QImage answer;
    std::optional<BoxAverager> averager; // holds the smaller answer
    if (atFullSize) {
        answer = QImage(to, QImage::Format_ARGB32_Premultiplied);
        if (answer.isNull())
            throw std::bad_alloc();
    } else {
        averager.emplace(stored, to);
        if (!averager->isValid())
            throw std::bad_alloc();
    }
    std::vector<uchar> decoded(size_t(rowBytes) * size_t(m_interlaced ? height : 1));
    std::vector<quint32> converted(atFullSize ? 0 : size_t(width));
    const auto rowOf = [&](int y) { return decoded.data() + (m_interlaced ? size_t(y) * size_t(rowBytes) : 0); };
    QList<QRgb> table;
    int tableSize = 0;

    // No object with a destructor is made between here and a libpng call.
    if (setjmp(png_jmpbuf(m_png))) {
        fail(failure, "its image data does not decode");
        return std::nullopt;
    }
    setTransforms();
    if (png_get_rowbytes(m_png, m_info) != size_t(rowBytes)) {
        fail(failure, "its rows are not as its header says");
        return std::nullopt;
    }
    table = colourTable();
    tableSize = int(table.size());
    // A decoded row into the answer, or through the averager.
    const auto handOver = [&](int y) {
        if (format == QImage::Format_Indexed8 && m_colourType == PNG_COLOR_TYPE_PALETTE) {
            // Qt's reader takes an index past the palette as its first colour.
            uchar *p = rowOf(y);
            for (int x = 0; x < width; ++x)
                p[x] = p[x] < tableSize ? p[x] : 0;
        }
        quint32 *out = atFullSize ? reinterpret_cast<quint32 *>(answer.scanLine(y)) : converted.data();
        convertRow(rowOf(y), width, format, table, out);
        if (!atFullSize)
            averager->addRow(out);
    };
    const int passes = m_interlaced ? png_set_interlace_handling(m_png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            png_read_row(m_png, rowOf(y), nullptr);
            if (!m_interlaced)
                handOver(y);
        }
    }
    // An interlaced picture's rows are whole only after its last pass.
    if (m_interlaced) {
        for (int y = 0; y < height; ++y)
            handOver(y);
    }
    // On to IEND, as Qt's reader: a file cut after its rows is damaged.
    png_read_end(m_png, nullptr);

    if (!atFullSize)
        answer = averager->finish();
    else {
        answer.setDotsPerMeterX(int(png_get_x_pixels_per_meter(m_png, m_info)));
        answer.setDotsPerMeterY(int(png_get_y_pixels_per_meter(m_png, m_info)));
    }
    const QColorSpace space = colourSpace();
    if (space.isValid())
        answer.setColorSpace(space);
    return answer;
}

} // namespace zuvo
