#include "jpegpicturereader.h"

#include "boxaverager.h"
#include "exifblock.h"
#include "jpegdcarrays.h"

#include <QColorSpace>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <jerror.h>

namespace zuvo {

namespace {

[[noreturn]] void jumpBack(j_common_ptr info)
{
    std::longjmp(*reinterpret_cast<JpegErrors *>(info->err)->jump, 1);
}

[[noreturn]] void stopWith(j_common_ptr info, int code)
{
    info->err->msg_code = code;
    info->err->error_exit(info);
    std::abort(); // error_exit does not return
}

qint64 blocksOf(const jpeg_component_info &component)
{
    return qint64(component.width_in_blocks) * component.height_in_blocks;
}

// libjpeg supplies an end marker where the bytes end and warns; it warns
// again where a scan's codes are missing (the Huffman decoder reads a few
// bytes ahead, so only that second warning tells a cut scan). The
// arithmetic decoder is fed zeros silently, so for it the bytes ending
// before a scan's last row does. Between scans, the scans read so far must
// have coded the picture whole.
void countWarning(j_common_ptr common, int level)
{
    if (level >= 0)
        return;
    auto *errors = reinterpret_cast<JpegErrors *>(common->err);
    ++errors->warnings;
    if (common->err->msg_code == JWRN_JPEG_EOF)
        errors->ranOut = true;
    if (!common->is_decompressor || !errors->watching)
        return;
    const auto *info = reinterpret_cast<j_decompress_ptr>(common);
    if (common->err->msg_code == JWRN_JPEG_EOF) {
        const bool inScan = info->input_iMCU_row < info->total_iMCU_rows;
        if (inScan ? info->arith_code && info->input_iMCU_row + 1 < info->total_iMCU_rows
                   : !errors->codedWhole(*info))
            stopWith(common, kJpegEndsEarly);
    } else if (common->err->msg_code == JWRN_HIT_MARKER && errors->ranOut) {
        stopWith(common, kJpegEndsEarly);
    }
}

// Called as each scan starts (before its data is decoded) and between its
// rows: a new scan adds the blocks of its components.
void countScanWork(j_common_ptr common)
{
    if (!common->is_decompressor)
        return;
    auto *info = reinterpret_cast<j_decompress_ptr>(common);
    auto *errors = reinterpret_cast<JpegErrors *>(common->err);
    if (info->input_scan_number == errors->scan)
        return;
    errors->scan = info->input_scan_number;
    for (int i = 0; i < info->comps_in_scan; ++i) {
        errors->blockWork += blocksOf(*info->cur_comp_info[i]);
        errors->componentsScanned |= 1u << (info->cur_comp_info[i]->component_index & 31);
    }
    if (errors->blockWork > errors->blockWorkLimit)
        stopWith(common, kJpegTooMuchWork);
}

// The APP1 processor: keeps the first segment that holds an EXIF block, in
// libjpeg's image pool; skips the rest. Memory sources never suspend.
boolean keepExifSegment(j_decompress_ptr info)
{
    auto *errors = reinterpret_cast<JpegErrors *>(info->err);
    jpeg_source_mgr *source = info->src;
    const auto take = [&](JOCTET *to, size_t count) {
        while (count > 0) {
            if (source->bytes_in_buffer == 0 && !source->fill_input_buffer(info))
                ERREXIT(info, JERR_CANT_SUSPEND);
            const size_t n = std::min(count, source->bytes_in_buffer);
            std::memcpy(to, source->next_input_byte, n);
            source->next_input_byte += n;
            source->bytes_in_buffer -= n;
            to += n;
            count -= n;
        }
    };
    JOCTET length[2];
    take(length, 2);
    long left = long((length[0] << 8) | length[1]) - 2;
    constexpr size_t idLength = 6;
    if (!errors->exif && left > long(idLength)) {
        JOCTET id[idLength];
        take(id, idLength);
        left -= long(idLength);
        if (std::memcmp(id, "Exif\0\0", idLength) == 0) {
            auto *block = static_cast<JOCTET *>(
                info->mem->alloc_small(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, size_t(left)));
            take(block, size_t(left));
            errors->exif = block;
            errors->exifSize = unsigned(left);
            return TRUE;
        }
    }
    if (left > 0)
        source->skip_input_data(info, left);
    return TRUE;
}

// The rows libjpeg decodes at `readSize` go into `out`, held whole, or
// through `averager` down to `to`. Throws std::bad_alloc when neither can be
// made.
void makeAnswerOrAverager(QSize readSize, QSize to, bool whole, QImage &out, std::optional<BoxAverager> &averager)
{
    if (whole) {
        out = QImage(readSize, QImage::Format_ARGB32_Premultiplied);
        if (out.isNull())
            throw std::bad_alloc();
    } else {
        averager.emplace(readSize, to);
        if (!averager->isValid())
            throw std::bad_alloc();
    }
}

qint64 coefficientBytes(const jpeg_decompress_struct &info)
{
    if (!jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&info)))
        return 0;
    qint64 bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        bytes += roundedUpToMultiple(component.width_in_blocks, component.h_samp_factor)
                 * roundedUpToMultiple(component.height_in_blocks, component.v_samp_factor) * qint64(sizeof(JBLOCK));
    }
    return bytes;
}

// Every component's DC has come in, to some precision (for a sequential
// file of several scans, every component's scan).
bool everyDcIn(const jpeg_decompress_struct &info, const JpegErrors &errors)
{
    if (!info.progressive_mode)
        return errors.codedWhole(info);
    if (!info.coef_bits)
        return false;
    for (int c = 0; c < info.num_components; ++c) {
        if (info.coef_bits[c][0] < 0)
            return false;
    }
    return true;
}

// Reads scans (buffered-image mode, the first one started) until every
// component's DC is in and the next scan is one of AC coefficients, or to
// the end; answers the last scan read. A later DC refinement is not waited
// for: its bit changes a pixel by a level or so. The watch is asked after
// each step, as jpeg_start_decompress would.
int readDcScans(jpeg_decompress_struct &info, const JpegErrors &errors)
{
    auto *common = reinterpret_cast<j_common_ptr>(&info);
    for (;;) {
        if (info.Ss != 0 && everyDcIn(info, errors))
            return info.input_scan_number - 1;
        int step;
        do {
            step = jpeg_consume_input(&info);
            if (info.progress)
                info.progress->progress_monitor(common);
        } while (step == JPEG_ROW_COMPLETED || step == JPEG_SCAN_COMPLETED);
        if (step != JPEG_REACHED_SOS)
            return info.input_scan_number;
    }
}

void inkToRgb(const uchar *in, QRgb *pixels, int width)
{
    // Inverted ink, as Adobe's files store it (Qt reads it so).
    for (int x = 0; x < width; ++x, in += 4) {
        const int k = in[3];
        pixels[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
    }
}

// The output pass's rows, into `out` or through `averager`, by way of `row`
// (a row of the read size). May jump through libjpeg's error exit: nothing
// here has a destructor.
void readRows(jpeg_decompress_struct &info, bool cmyk, std::vector<uchar> &row, QImage &out,
              std::optional<BoxAverager> &averager)
{
    while (info.output_scanline < info.output_height) {
        uchar *line = averager ? row.data() : out.scanLine(int(info.output_scanline));
        JSAMPROW rows[1] = {cmyk ? row.data() : line};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            ERREXIT(&info, JERR_INPUT_EOF);
        if (cmyk)
            inkToRgb(row.data(), reinterpret_cast<QRgb *>(line), int(info.output_width));
        if (averager)
            averager->addRow(reinterpret_cast<const quint32 *>(line));
    }
}

} // namespace

void JpegErrors::attach(jpeg_common_struct &info, std::jmp_buf &to)
{
    jpeg_std_error(&base);
    base.error_exit = jumpBack;
    base.emit_message = countWarning;
    jump = &to;
    info.err = &base;
}

void JpegErrors::keepExif(jpeg_decompress_struct &info)
{
    jpeg_set_marker_processor(&info, JPEG_APP0 + 1, keepExifSegment);
}

void JpegErrors::watchDecode(jpeg_decompress_struct &info)
{
    // An EXIF block between scans is not the picture's.
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0);
    qint64 blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += blocksOf(info.comp_info[c]);
    blockWorkLimit = blocks * kMaxJpegPasses;
    blockWork = 0;
    scan = 0;
    componentsScanned = 0;
    watching = true;
    progress = {};
    progress.progress_monitor = countScanWork;
    info.progress = &progress;
}

bool JpegErrors::codedWhole(const jpeg_decompress_struct &info) const
{
    if (!info.progressive_mode)
        return componentsScanned == (1u << info.num_components) - 1;
    if (!info.coef_bits)
        return false;
    // Every coefficient of every component refined to its last bit.
    for (int c = 0; c < info.num_components; ++c) {
        for (int k = 0; k < DCTSIZE2; ++k) {
            if (info.coef_bits[c][k] != 0)
                return false;
        }
    }
    return true;
}

QByteArray JpegErrors::exifBlock() const
{
    return exif ? QByteArray(reinterpret_cast<const char *>(exif), qsizetype(exifSize)) : QByteArray();
}

QString JpegErrors::message(const jpeg_common_struct &info) const
{
    if (base.msg_code == kJpegTooMuchWork)
        return QStringLiteral("its scans would go over its blocks more than %1 times").arg(kMaxJpegPasses);
    if (base.msg_code == kJpegEndsEarly)
        return QStringLiteral("it ends before its image does");
    char text[JMSG_LENGTH_MAX] = {};
    base.format_message(const_cast<j_common_ptr>(&info), text);
    return QString::fromUtf8(text);
}

bool acceptJpegHeader(const jpeg_decompress_struct &info, PictureFailure *failure)
{
    const qint64 width = info.image_width;
    const qint64 height = info.image_height;
    if (exceedsOuterBound(width, height))
        return failTooLarge(failure, width, height);
    qint64 blocks = 0;
    for (int i = 0; i < info.comps_in_scan; ++i)
        blocks += blocksOf(*info.cur_comp_info[i]);
    const qint64 left = qint64(info.src->bytes_in_buffer);
    if (!info.arith_code && width * height > kPixelsAlwaysAllowed && left * 8 < blocks)
        return failWith(failure, ImageRefusal::Kind::damaged,
                        QStringLiteral("damaged JPEG: the %1 bytes from its first scan on cannot hold its %2 blocks")
                            .arg(left)
                            .arg(blocks),
                        QSize(int(width), int(height)));
    return true;
}

qint64 libjpegDecodeBytes(const jpeg_decompress_struct &info, qint64 outputWidth)
{
    qint64 rows = 0;
    // The main buffer's rows of each component (three row groups of its
    // sampling), the upsampled and colour-converted rows.
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        rows += qint64(component.width_in_blocks) * 8 * component.v_samp_factor * 8 * 3;
    }
    rows += outputWidth * 4 * (info.max_v_samp_factor + 2) * info.num_components;
    return coefficientBytes(info) + rows + (256 << 10);
}

qint64 libjpegDecodeBytes(const jpeg_decompress_struct &info)
{
    return libjpegDecodeBytes(info, info.output_width);
}

QByteArray jpegExifBlock(QByteArrayView file)
{
    jpeg_decompress_struct info{};
    JpegErrors errors;
    std::jmp_buf jump;
    errors.attach(*reinterpret_cast<j_common_ptr>(&info), jump);
    volatile bool created = false;
    QByteArray block;
    if (setjmp(jump) == 0) {
        jpeg_create_decompress(&info);
        created = true;
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(file.data()), (unsigned long)file.size());
        errors.keepExif(info);
        jpeg_read_header(&info, TRUE);
        block = errors.exifBlock();
    }
    if (created)
        jpeg_destroy_decompress(&info);
    return block;
}

std::optional<qint64> jpegStreamCoefficientBytes(QByteArrayView tables, QByteArrayView stream)
{
    jpeg_decompress_struct info{};
    JpegErrors errors;
    std::jmp_buf jump;
    errors.attach(*reinterpret_cast<j_common_ptr>(&info), jump);
    volatile bool created = false;
    volatile qint64 bytes = -1; // none; volatile, as it is set after the setjmp
    if (setjmp(jump) == 0) {
        jpeg_create_decompress(&info);
        created = true;
        if (!tables.isEmpty()) {
            jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(tables.data()), (unsigned long)tables.size());
            jpeg_read_header(&info, FALSE);
        }
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(stream.data()), (unsigned long)stream.size());
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK)
            bytes = coefficientBytes(info);
    }
    if (created)
        jpeg_destroy_decompress(&info);
    return bytes < 0 ? std::nullopt : std::optional<qint64>(bytes);
}

JpegPictureReader::JpegPictureReader() = default;

JpegPictureReader::~JpegPictureReader()
{
    std::free(m_icc);
    if (m_created)
        jpeg_destroy_decompress(&m_info);
}

bool JpegPictureReader::fail(PictureFailure *failure) const
{
    return failWith(failure, ImageRefusal::Kind::damaged,
                    QStringLiteral("damaged JPEG: ") + m_errors.message(*reinterpret_cast<const jpeg_common_struct *>(&m_info)),
                    m_header.stored);
}

bool JpegPictureReader::open(const QByteArray &bytes, int, PictureFailure *failure)
{
    m_bytes = &bytes;
    m_errors.attach(*reinterpret_cast<j_common_ptr>(&m_info), m_jump);
    if (setjmp(m_jump) != 0) {
        // A 12-bit file is a real picture that this build of libjpeg does
        // not decode, not a damaged one.
        if (m_errors.base.msg_code == JERR_BAD_PRECISION)
            return failWith(failure, ImageRefusal::Kind::notAPicture,
                            QStringLiteral("a JPEG of %1-bit samples, which the app does not read")
                                .arg(m_info.data_precision));
        return fail(failure);
    }
    jpeg_create_decompress(&m_info);
    m_created = true;
    jpeg_mem_src(&m_info, reinterpret_cast<const unsigned char *>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&m_info, JPEG_APP0 + 2, 0xFFFF); // the ICC profile
    m_errors.keepExif(m_info);
    jpeg_read_header(&m_info, TRUE);
    jpeg_save_markers(&m_info, JPEG_APP0 + 2, 0); // none of those between scans
    for (jpeg_saved_marker_ptr m = m_info.marker_list; m; m = m->next)
        m_savedMarkerBytes += qint64(m->data_length) + 64;
    m_savedMarkerBytes += m_errors.exifSize;
    if (!acceptJpegHeader(m_info, failure))
        return false;
    m_header.stored = QSize(int(m_info.image_width), int(m_info.image_height));
    m_header.exif = m_errors.exifBlock();
    m_header.turn = transformationOf(exifOrientation(m_header.exif));
    return true;
}

int JpegPictureReader::scaleFor(QSize to) const
{
    const qint64 w = m_info.image_width;
    const qint64 h = m_info.image_height;
    for (int eighths = 1; eighths < 8; ++eighths) {
        if ((w * eighths + 7) / 8 >= to.width() && (h * eighths + 7) / 8 >= to.height())
            return eighths;
    }
    return 8;
}

PicturePlan JpegPictureReader::plan(QSize to) const
{
    const int eighths = scaleFor(to);
    // libjpeg's own rounding of a scaled output.
    const QSize read(int((qint64(m_info.image_width) * eighths + 7) / 8),
                     int((qint64(m_info.image_height) * eighths + 7) / 8));
    const qint64 out = qint64(to.width()) * to.height() * 4;
    // Rows go straight into the answer when the DCT scaling gives its size,
    // else through a row buffer into the averager.
    const qint64 averaging = read == to ? 0 : qint64(read.width()) * 4 + BoxAverager::workingBytes(read, to);
    return {out + libjpegDecodeBytes(m_info, read.width()) + averaging + m_savedMarkerBytes, coefficientBytes(m_info)};
}

std::optional<QImage> JpegPictureReader::read(QSize to, PictureFailure *failure)
{
    const int eighths = scaleFor(to);
    const QSize readSize(int((qint64(m_info.image_width) * eighths + 7) / 8),
                         int((qint64(m_info.image_height) * eighths + 7) / 8));
    const bool cmyk = m_info.jpeg_color_space == JCS_CMYK || m_info.jpeg_color_space == JCS_YCCK;
    // Allocated before libjpeg may jump: nothing with a destructor is made
    // between the jump's start and its end.
    QImage out;
    std::optional<BoxAverager> averager;
    makeAnswerOrAverager(readSize, to, readSize == to, out, averager);
    std::vector<uchar> row(size_t(readSize.width()) * 4);
    if (setjmp(m_jump) != 0) {
        std::free(m_icc);
        m_icc = nullptr;
        fail(failure);
        return std::nullopt;
    }
    m_info.scale_num = unsigned(eighths);
    m_info.scale_denom = 8;
    m_info.out_color_space =
        cmyk ? JCS_CMYK : (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB);
    m_errors.watchDecode(m_info);
    jpeg_start_decompress(&m_info);
    if (int(m_info.output_width) != readSize.width() || int(m_info.output_height) != readSize.height())
        ERREXIT(&m_info, JERR_BAD_DCTSIZE);
    readRows(m_info, cmyk, row, out, averager);
    // libjpeg decodes a file whose bytes end early, as it does one that
    // only lacks its end marker: it warns, then reads zeros.
    if (m_errors.ranOut && !m_errors.codedWhole(m_info))
        stopWith(reinterpret_cast<j_common_ptr>(&m_info), kJpegEndsEarly);
    unsigned int iccLength = 0;
    jpeg_read_icc_profile(&m_info, &m_icc, &iccLength); // its markers go with the decode
    jpeg_finish_decompress(&m_info);
    const QColorSpace space =
        m_icc ? QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char *>(m_icc), qsizetype(iccLength)))
              : QColorSpace();
    std::free(m_icc);
    m_icc = nullptr;

    if (averager)
        out = averager->finish();
    if (space.isValid())
        out.setColorSpace(space);
    // Dots per inch or per centimetre, as Qt's reader sets them.
    const double perUnit = m_info.density_unit == 1 ? 100 / 2.54 : m_info.density_unit == 2 ? 100 : 0;
    if (perUnit > 0 && m_info.X_density > 0 && m_info.Y_density > 0) {
        out.setDotsPerMeterX(qRound(m_info.X_density * perUnit));
        out.setDotsPerMeterY(qRound(m_info.Y_density * perUnit));
    }
    return out;
}

QSize JpegPictureReader::eighthSize() const
{
    return {int((qint64(m_info.image_width) + 7) / 8), int((qint64(m_info.image_height) + 7) / 8)};
}

std::optional<PicturePlan> JpegPictureReader::previewPlan(QSize to) const
{
    if (!jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&m_info)))
        return std::nullopt; // a single scan is read at the size already
    const QSize read = eighthSize();
    const qint64 out = qint64(to.width()) * to.height() * 4;
    // libjpeg's own but its coefficient arrays, which the DC arrays replace.
    const qint64 decode = libjpegDecodeBytes(m_info, read.width()) - coefficientBytes(m_info) + jpegDcArrayBytes(m_info)
                          + m_savedMarkerBytes;
    if (read.width() >= to.width() && read.height() >= to.height()) {
        const qint64 averaging = read == to ? 0 : qint64(read.width()) * 4 + BoxAverager::workingBytes(read, to);
        return PicturePlan{out + decode + averaging, jpegDcWholeBytes(m_info)};
    }
    // Held whole, then drawn larger once libjpeg is done.
    return PicturePlan{qint64(read.width()) * read.height() * 4 + std::max(decode, out), jpegDcWholeBytes(m_info),
                       true};
}

std::optional<QImage> JpegPictureReader::readPreview(QSize to, PictureFailure *failure)
{
    const QSize readSize = eighthSize();
    const bool cmyk = m_info.jpeg_color_space == JCS_CMYK || m_info.jpeg_color_space == JCS_YCCK;
    // Allocated before libjpeg may jump, as in read().
    QImage out;
    std::optional<BoxAverager> averager;
    makeAnswerOrAverager(readSize, to, readSize == to || readSize.width() < to.width() || readSize.height() < to.height(),
                         out, averager);
    std::vector<uchar> row(size_t(readSize.width()) * 4);
    if (setjmp(m_jump) != 0) {
        std::free(m_icc);
        m_icc = nullptr;
        fail(failure);
        return std::nullopt;
    }
    unsigned int iccLength = 0;
    jpeg_read_icc_profile(&m_info, &m_icc, &iccLength);
    keepJpegDcOnly(m_info);
    m_info.buffered_image = TRUE;
    m_info.do_block_smoothing = FALSE; // it guesses AC from the DC, which 1/8 never uses
    m_info.scale_num = 1;
    m_info.scale_denom = 8;
    m_info.out_color_space =
        cmyk ? JCS_CMYK : (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB);
    m_errors.watchDecode(m_info);
    jpeg_start_decompress(&m_info);
    const int shown = readDcScans(m_info, m_errors);
    // Bytes that end before every DC is in end before the picture does.
    if (m_errors.ranOut && !everyDcIn(m_info, m_errors))
        stopWith(reinterpret_cast<j_common_ptr>(&m_info), kJpegEndsEarly);
    jpeg_start_output(&m_info, shown);
    if (int(m_info.output_width) != readSize.width() || int(m_info.output_height) != readSize.height())
        ERREXIT(&m_info, JERR_BAD_DCTSIZE);
    readRows(m_info, cmyk, row, out, averager);
    jpeg_abort_decompress(&m_info); // the scans past the DC stay unread
    const QColorSpace space =
        m_icc ? QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char *>(m_icc), qsizetype(iccLength)))
              : QColorSpace();
    std::free(m_icc);
    m_icc = nullptr;

    if (averager) {
        out = averager->finish();
    } else if (out.size() != to) {
        // Where a preview wants more than a pixel a block, the DC picture
        // drawn larger: softer, never the whole coefficients.
        out = out.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (out.isNull())
            throw std::bad_alloc();
    }
    if (space.isValid())
        out.setColorSpace(space);
    return out;
}

} // namespace zuvo
