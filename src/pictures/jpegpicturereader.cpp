#include "jpegpicturereader.h"

#include "boxaverager.h"
#include "exifblock.h"

#include <QColorSpace>
#include <QtEndian>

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

void countWarning(j_common_ptr info, int level)
{
    if (level < 0)
        ++reinterpret_cast<JpegErrors *>(info->err)->warnings;
}

void stopPastScanLimit(j_common_ptr info)
{
    if (!info->is_decompressor)
        return;
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans) {
        info->err->msg_code = kJpegTooManyScans;
        info->err->error_exit(info);
    }
}

qint64 roundedUp(qint64 value, qint64 to) { return (value + to - 1) / to * to; }

qint64 coefficientBytes(j_decompress_ptr info)
{
    if (!jpeg_has_multiple_scans(info))
        return 0;
    qint64 bytes = 0;
    for (int c = 0; c < info->num_components; ++c) {
        const jpeg_component_info &component = info->comp_info[c];
        bytes += roundedUp(component.width_in_blocks, component.h_samp_factor)
                 * roundedUp(component.height_in_blocks, component.v_samp_factor) * qint64(sizeof(JBLOCK));
    }
    return bytes;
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

QString JpegErrors::message(const jpeg_common_struct &info) const
{
    if (tooManyScans())
        return QStringLiteral("more than %1 scans").arg(kMaxJpegScans);
    char text[JMSG_LENGTH_MAX] = {};
    base.format_message(const_cast<j_common_ptr>(&info), text);
    return QString::fromUtf8(text);
}

void limitJpegScans(jpeg_decompress_struct &info, jpeg_progress_mgr &progress)
{
    progress = {};
    progress.progress_monitor = stopPastScanLimit;
    info.progress = &progress;
}

JpegMarkers walkJpegMarkers(QByteArrayView bytes)
{
    JpegMarkers found;
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype size = bytes.size();
    struct Component {
        int id = 0;
        int h = 1;
        int v = 1;
    };
    std::vector<Component> components;
    qint64 width = 0;
    qint64 height = 0;
    qsizetype pos = 2; // after the start-of-image marker
    while (pos + 1 < size) {
        if (data[pos] != 0xFF)
            return found;
        while (pos + 1 < size && data[pos + 1] == 0xFF)
            ++pos; // fill bytes
        if (pos + 1 >= size)
            return found;
        const uchar marker = data[pos + 1];
        pos += 2;
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length follows
        if (marker == 0xD9 || pos + 2 > size)
            return found; // ends before any scan
        const int length = qFromBigEndian<quint16>(data + pos);
        if (length < 2 || pos + length > size)
            return found;
        const uchar *segment = data + pos + 2;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && length >= 8) {
            height = qFromBigEndian<quint16>(segment + 1);
            width = qFromBigEndian<quint16>(segment + 3);
            found.arithmetic = marker >= 0xC9;
            components.clear();
            for (int i = 0; i < segment[5] && 8 + 3 * (i + 1) <= length; ++i) {
                const uchar sampling = segment[6 + 3 * i + 1];
                components.push_back({segment[6 + 3 * i], std::max(1, sampling >> 4), std::max(1, sampling & 0x0F)});
            }
        } else if (marker == 0xDA) {
            if (components.empty() || length < 3)
                return found;
            found.scanFound = true;
            int hMax = 1;
            int vMax = 1;
            for (const Component &c : components) {
                hMax = std::max(hMax, c.h);
                vMax = std::max(vMax, c.v);
            }
            for (int i = 0; i < segment[0] && 3 + 2 * (i + 1) <= length; ++i) {
                for (const Component &c : components) {
                    if (c.id != segment[1 + 2 * i])
                        continue;
                    const qint64 columns = (width * c.h + hMax - 1) / hMax;
                    const qint64 rows = (height * c.v + vMax - 1) / vMax;
                    found.firstScanBlocks += ((columns + 7) / 8) * ((rows + 7) / 8);
                    break;
                }
            }
            // In coded data an FF byte is followed by 00 (a stuffed FF) or a
            // restart marker; any other marker ends the scan. So FF D9 can
            // only be the real end.
            const qsizetype start = pos + length;
            qsizetype end = start;
            for (;;) {
                const void *ff = std::memchr(data + end, 0xFF, size_t(size - end));
                if (!ff) {
                    end = size;
                    break;
                }
                end = static_cast<const uchar *>(ff) - data;
                if (end + 1 >= size)
                    break;
                const uchar next = data[end + 1];
                if (next != 0x00 && (next < 0xD0 || next > 0xD7))
                    break;
                end += 2;
            }
            found.firstScanBytes = end - start;
            found.endsItsImage = bytes.sliced(start).lastIndexOf(QByteArrayView("\xFF\xD9", 2)) >= 0;
            return found;
        }
        pos += length;
    }
    return found;
}

qint64 libjpegDecodeBytes(const jpeg_decompress_struct &constInfo)
{
    auto *info = const_cast<j_decompress_ptr>(&constInfo);
    qint64 rows = 0;
    // The main buffer's rows of each component (three row groups of its
    // sampling), the upsampled and colour-converted rows.
    for (int c = 0; c < info->num_components; ++c) {
        const jpeg_component_info &component = info->comp_info[c];
        rows += qint64(component.width_in_blocks) * 8 * component.v_samp_factor * 8 * 3;
    }
    rows += qint64(info->output_width) * 4 * (info->max_v_samp_factor + 2) * info->num_components;
    return coefficientBytes(info) + rows + (256 << 10);
}

std::optional<qint64> jpegStreamCoefficientBytes(QByteArrayView tables, QByteArrayView stream)
{
    jpeg_decompress_struct info{};
    JpegErrors errors;
    std::jmp_buf jump;
    errors.attach(*reinterpret_cast<j_common_ptr>(&info), jump);
    volatile bool created = false;
    std::optional<qint64> bytes;
    if (setjmp(jump) == 0) {
        jpeg_create_decompress(&info);
        created = true;
        if (!tables.isEmpty()) {
            jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(tables.data()), (unsigned long)tables.size());
            jpeg_read_header(&info, FALSE);
        }
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(stream.data()), (unsigned long)stream.size());
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK)
            bytes = coefficientBytes(&info);
    }
    if (created)
        jpeg_destroy_decompress(&info);
    return bytes;
}

JpegPictureReader::JpegPictureReader() = default;

JpegPictureReader::~JpegPictureReader()
{
    if (m_created)
        jpeg_destroy_decompress(&m_info);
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
        return failWith(failure, ImageRefusal::Kind::damaged,
                        QStringLiteral("damaged JPEG: ") + m_errors.message(*reinterpret_cast<j_common_ptr>(&m_info)));
    }
    jpeg_create_decompress(&m_info);
    m_created = true;
    jpeg_mem_src(&m_info, reinterpret_cast<const unsigned char *>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&m_info, JPEG_APP0 + 2, 0xFFFF); // the ICC profile
    jpeg_read_header(&m_info, TRUE);
    jpeg_save_markers(&m_info, JPEG_APP0 + 2, 0); // none of those between scans
    for (jpeg_saved_marker_ptr m = m_info.marker_list; m; m = m->next)
        m_savedMarkerBytes += qint64(m->data_length) + 64;
    const qint64 width = m_info.image_width;
    const qint64 height = m_info.image_height;
    if (exceedsOuterBound(width, height))
        return failTooLarge(failure, width, height);
    const QSize size{int(width), int(height)};
    const JpegMarkers markers = walkJpegMarkers(bytes);
    if (!markers.scanFound)
        return failWith(failure, ImageRefusal::Kind::damaged,
                        QStringLiteral("damaged JPEG: no scan follows its frame header"), size);
    // Every block of a Huffman-coded scan spends at least one bit, so a scan
    // of fewer bits than blocks stops short and libjpeg fills the rest grey.
    if (!markers.arithmetic && width * height > kPixelsAlwaysAllowed
        && markers.firstScanBytes * 8 < markers.firstScanBlocks)
        return failWith(failure, ImageRefusal::Kind::damaged,
                        QStringLiteral("damaged JPEG: a first scan of %1 bytes cannot hold %2 blocks")
                            .arg(markers.firstScanBytes)
                            .arg(markers.firstScanBlocks),
                        size);
    m_endsItsImage = markers.endsItsImage;
    m_header.stored = size;
    m_header.turn = transformationOf(exifOrientation(readExifBlock(bytes)));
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
    auto *info = const_cast<j_decompress_ptr>(&m_info);
    const int eighths = scaleFor(to);
    // libjpeg's own rounding of a scaled output.
    const QSize read(int((qint64(m_info.image_width) * eighths + 7) / 8),
                     int((qint64(m_info.image_height) * eighths + 7) / 8));
    const qint64 out = qint64(to.width()) * to.height() * 4;
    const qint64 coefficients = coefficientBytes(info);
    qint64 rows = 0;
    for (int c = 0; c < m_info.num_components; ++c) {
        const jpeg_component_info &component = m_info.comp_info[c];
        rows += qint64(component.width_in_blocks) * 8 * component.v_samp_factor * 8 * 3;
    }
    rows += qint64(read.width()) * 4 * (m_info.max_v_samp_factor + 2) * m_info.num_components + (256 << 10);
    // Rows go straight into the answer when the DCT scaling gives its size,
    // else through a row buffer into the averager.
    const qint64 averaging = read == to ? 0 : qint64(read.width()) * 4 + BoxAverager::workingBytes(read, to);
    return {out + coefficients + rows + averaging + m_savedMarkerBytes, coefficients};
}

std::optional<QImage> JpegPictureReader::read(QSize to, PictureFailure *failure)
{
    // libjpeg shows a file cut short as a success with a grey lower part;
    // the file must end its image after its first scan.
    if (!m_endsItsImage) {
        failWith(failure, ImageRefusal::Kind::damaged, QStringLiteral("damaged JPEG: it ends before its image does"),
                 m_header.stored);
        return std::nullopt;
    }
    const int eighths = scaleFor(to);
    const QSize readSize(int((qint64(m_info.image_width) * eighths + 7) / 8),
                         int((qint64(m_info.image_height) * eighths + 7) / 8));
    const bool cmyk = m_info.jpeg_color_space == JCS_CMYK || m_info.jpeg_color_space == JCS_YCCK;
    // Allocated before libjpeg may jump: nothing with a destructor is made
    // between the jump's start and its end.
    QImage out;
    std::optional<BoxAverager> averager;
    if (readSize == to) {
        out = QImage(to, QImage::Format_ARGB32_Premultiplied);
        if (out.isNull())
            throw std::bad_alloc();
    } else {
        averager.emplace(readSize, to);
        if (!averager->isValid())
            throw std::bad_alloc();
    }
    std::vector<uchar> row(size_t(readSize.width()) * 4);
    JOCTET *icc = nullptr;
    unsigned int iccLength = 0;
    if (setjmp(m_jump) != 0) {
        failWith(failure, ImageRefusal::Kind::damaged,
                 QStringLiteral("damaged JPEG: ") + m_errors.message(*reinterpret_cast<j_common_ptr>(&m_info)),
                 m_header.stored);
        return std::nullopt;
    }
    m_info.scale_num = unsigned(eighths);
    m_info.scale_denom = 8;
    m_info.out_color_space =
        cmyk ? JCS_CMYK : (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB);
    limitJpegScans(m_info, m_progress);
    jpeg_start_decompress(&m_info);
    if (int(m_info.output_width) != readSize.width() || int(m_info.output_height) != readSize.height())
        ERREXIT(&m_info, JERR_BAD_DCTSIZE);
    while (m_info.output_scanline < m_info.output_height) {
        uchar *line = averager ? row.data() : out.scanLine(int(m_info.output_scanline));
        JSAMPROW rows[1] = {cmyk ? row.data() : line};
        if (jpeg_read_scanlines(&m_info, rows, 1) != 1)
            ERREXIT(&m_info, JERR_INPUT_EOF);
        if (cmyk) {
            // Inverted ink, as Adobe's files store it (Qt reads it so).
            auto *pixels = reinterpret_cast<QRgb *>(line);
            const uchar *in = row.data();
            for (int x = 0; x < readSize.width(); ++x, in += 4) {
                const int k = in[3];
                pixels[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
            }
        }
        if (averager)
            averager->addRow(reinterpret_cast<const quint32 *>(line));
    }
    jpeg_read_icc_profile(&m_info, &icc, &iccLength);
    const int densityUnit = m_info.density_unit;
    const double xDensity = m_info.X_density;
    const double yDensity = m_info.Y_density;
    jpeg_abort_decompress(&m_info);

    if (averager)
        out = averager->finish();
    if (icc) {
        const QColorSpace space =
            QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char *>(icc), qsizetype(iccLength)));
        std::free(icc);
        if (space.isValid())
            out.setColorSpace(space);
    }
    // Dots per inch or per centimetre, as Qt's reader sets them.
    const double perUnit = densityUnit == 1 ? 100 / 2.54 : densityUnit == 2 ? 100 : 0;
    if (perUnit > 0 && xDensity > 0 && yDensity > 0) {
        out.setDotsPerMeterX(qRound(xDensity * perUnit));
        out.setDotsPerMeterY(qRound(yDensity * perUnit));
    }
    return out;
}

} // namespace zuvo
