/*
 * Decodes the JPEG streams of one TIFF picture (its strips or tiles) one after another through a
 * single libjpeg decompress state, and bounds the work they take, counted in 8x8 blocks.
 * jpegFrameBlocks counts a frame's blocks, jpegSetUpBlocks estimates one stream's work beyond its
 * scans, and jpegSetUpWithinBound weighs that work for all streams against their area before
 * anything decodes. JpegStripDecoder reads the shared tables once in its constructor; each decode
 * call then resets the error watch, checks the stream's header against the frame and hands rows to
 * the caller. m_done adds up block work across calls against m_limit, and libjpeg's errors return
 * to the setjmp of whichever method is running.
 */
#include "jpegstripdecoder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <jerror.h>

namespace zuvo {

namespace {

// Division rounding up for positive values: upDiv(17, 8) is 3.
qint64 upDiv(qint64 value, qint64 by) { return (value + by - 1) / by; }

} // namespace

// Component 0 takes the frame's sampling and every other component 1 x 1, so for a 17x9 segment of
// 3 components at 2x2 luma gives 3 x 2 = 6 blocks and each chroma component ceil(17/2)=9 by
// ceil(9/2)=5 samples, 2 x 1 blocks: 10 in all.
qint64 jpegFrameBlocks(QSize segment, int components, QSize sampling)
{
    // Clamped to at least 1 so no division below is by zero.
    const qint64 most[2] = {std::max(1, sampling.width()), std::max(1, sampling.height())};
    qint64 blocks = 0;
    for (int c = 0; c < components; ++c) {
        const qint64 h = c == 0 ? most[0] : 1;
        const qint64 v = c == 0 ? most[1] : 1;
        // libjpeg's own count: the component's samples, then its blocks.
        blocks += upDiv(upDiv(segment.width() * h, most[0]), 8) * upDiv(upDiv(segment.height() * v, most[1]), 8);
    }
    return blocks;
}

qint64 jpegSetUpBlocks(const JpegStripFrame &frame)
{
    const qint64 h = std::max(1, frame.sampling.width());
    const qint64 v = std::max(1, frame.sampling.height());
    // Blocks in one MCU: h x v of luma plus one for each other component, 4 + 2 = 6 at 2x2 with 3
    // components.
    const qint64 perMcu = h * v + frame.components - 1;
    // At least one MCU row, 8 x v samples high, even for a strip of one row: height 1 at v = 2
    // gives upDiv(1, 16) = 1.
    const qint64 mcuRows = upDiv(std::max(1, frame.segment.height()), 8 * v);
    // Width 100 at h = 2 gives 7 MCUs, so 7 x 6 x 1 + 32 = 74 blocks for the example above.
    return upDiv(frame.segment.width(), 8 * h) * perMcu * mcuRows + kJpegSetUpFixedBlocks;
}

bool jpegSetUpWithinBound(qint64 count, const JpegStripFrame &frame)
{
    const qint64 h = std::max(1, frame.sampling.width());
    const qint64 v = std::max(1, frame.sampling.height());
    const qint64 w = frame.segment.width();
    const qint64 rows = frame.segment.height();
    const qint64 others = frame.components - 1;
    // Luma's samples and every other component's at its sampling, in blocks.
    const qint64 area = upDiv(w * rows + others * upDiv(w, h) * upDiv(rows, v), 64);
    // An allowance for any picture, whatever its own size: a picture of kPixelsAlwaysAllowed
    // pixels taken kMaxJpegSetUpPasses times, shared over the count streams on the right-hand side
    // below.
    const qint64 anyPicture = upDiv(kPixelsAlwaysAllowed * (1 + others), 64) * kMaxJpegSetUpPasses;
    const qint64 each = jpegSetUpBlocks(frame);
    // Both sides over the piece count, so nothing overflows.
    return each <= area * kMaxJpegSetUpPasses + anyPicture / std::max<qint64>(1, count);
}

QString jpegSetUpOverBound()
{
    return QStringLiteral("damaged JPEG: its strips or tiles would take libjpeg more than %1 times "
                          "the work of its blocks")
        .arg(kMaxJpegSetUpPasses);
}

// pictureBlocks is capped first so that multiplying by kMaxJpegPasses cannot overflow qint64.
JpegStripDecoder::JpegStripDecoder(QByteArrayView tables, qint64 pictureBlocks)
    : m_limit(std::min(pictureBlocks, std::numeric_limits<qint64>::max() / kMaxJpegPasses) * kMaxJpegPasses)
{
    m_errors.attach(*reinterpret_cast<j_common_ptr>(&m_info), m_jump);
    // Failing to create the state or read the tables lands here; m_tablesError keeps the message,
    // and every later decode refuses with it.
    if (setjmp(m_jump) != 0) {
        m_tablesError = QStringLiteral("damaged JPEG: its tables do not read (")
                        + m_errors.message(*reinterpret_cast<j_common_ptr>(&m_info)) + QLatin1Char(')');
        return;
    }
    jpeg_create_decompress(&m_info);
    // Marks the struct as one the destructor must destroy; it stays false if creation fails.
    m_created = true;
    if (!tables.isEmpty()) {
        jpeg_mem_src(&m_info, reinterpret_cast<const unsigned char *>(tables.data()), (unsigned long)tables.size());
        // FALSE lets a stream hold tables and no image; the tables stay in m_info for the streams
        // decoded later.
        jpeg_read_header(&m_info, FALSE);
    }
}

JpegStripDecoder::~JpegStripDecoder()
{
    if (m_created)
        jpeg_destroy_decompress(&m_info);
}

bool JpegStripDecoder::decode(QByteArrayView stream, const JpegStripFrame &frame, int rows, uchar *line,
                              qsizetype rowBytes, const std::function<void(int, const uchar *)> &take, QString *why)
{
    // A decoder whose constructor failed refuses every stream.
    if (!m_tablesError.isEmpty() || !m_created) {
        *why = m_tablesError;
        return false;
    }
    auto *common = reinterpret_cast<j_common_ptr>(&m_info);
    // Armed again on each call because the constructor's setjmp frame is gone. On an error the
    // block work done so far still counts against the picture, and the state is aborted so the
    // next stream can start.
    if (setjmp(m_jump) != 0) {
        m_done += m_errors.blockWork;
        *why = QStringLiteral("damaged JPEG: ") + m_errors.message(*common);
        jpeg_abort_decompress(&m_info);
        return false;
    }
    // Nothing of the last stream's counts is this one's.
    m_errors.ranOut = false;
    m_errors.watching = false;
    m_errors.blockWork = 0;
    jpeg_mem_src(&m_info, reinterpret_cast<const unsigned char *>(stream.data()), (unsigned long)stream.size());
    jpeg_read_header(&m_info, TRUE);
    const QSize size(int(m_info.image_width), int(m_info.image_height));
    // The stream must match the frame: same component count, 8-bit samples, no wider than its
    // place, at least `rows` rows, and no taller unless it is a last strip at full width. With a
    // 256x16 segment and mayBeTaller, 256x64 passes and 200x64 does not.
    bool fits = m_info.num_components == frame.components && m_info.data_precision == 8
                && size.width() <= frame.segment.width() && size.height() >= rows
                && (size.height() <= frame.segment.height()
                    || (frame.mayBeTaller && size.width() == frame.segment.width()));
    for (int c = 0; fits && c < m_info.num_components; ++c) {
        const QSize sampling = c == 0 ? frame.sampling : QSize(1, 1);
        fits = m_info.comp_info[c].h_samp_factor == sampling.width()
               && m_info.comp_info[c].v_samp_factor == sampling.height();
    }
    if (!fits) {
        *why = QStringLiteral("damaged TIFF: a strip's JPEG data is %1x%2 of %3 components at %4x%5, "
                              "where its place holds %6x%7 of %8")
                   .arg(size.width())
                   .arg(size.height())
                   .arg(m_info.num_components)
                   .arg(m_info.comp_info[0].h_samp_factor)
                   .arg(m_info.comp_info[0].v_samp_factor)
                   .arg(frame.segment.width())
                   .arg(frame.segment.height())
                   .arg(frame.components);
        // Clears the header just read so the next stream starts afresh.
        jpeg_abort_decompress(&m_info);
        return false;
    }
    // As libtiff's codec sets it: converted from YCbCr, or left as stored.
    m_info.jpeg_color_space = frame.toRgb ? JCS_YCbCr : JCS_UNKNOWN;
    m_info.out_color_space = frame.toRgb ? JCS_RGB : JCS_UNKNOWN;
    // Output at eighths/8 of full size: 4 gives half.
    m_info.scale_num = unsigned(frame.eighths);
    m_info.scale_denom = 8;
    m_errors.watchDecode(m_info);
    // Each stream may spend only what the picture has left: with m_limit 1000 and m_done 900, at
    // most 100.
    m_errors.blockWorkLimit = std::min(m_errors.blockWorkLimit, m_limit - m_done);
    jpeg_start_decompress(&m_info);
    const size_t decoded = size_t(m_info.output_width) * size_t(m_info.output_components);
    // A row wider than the caller's buffer is raised as an error, taking the setjmp path.
    if (decoded > size_t(rowBytes))
        ERREXIT(&m_info, JERR_BAD_DCTSIZE);
    // Rows after scaling, rounded up: 10 rows at 4 eighths are (40 + 7) / 8 = 5.
    const int scaledRows = int((qint64(rows) * frame.eighths + 7) / 8);
    // The tail past the decoded width is zeroed once, since reads only overwrite the first
    // `decoded` bytes.
    std::memset(line + decoded, 0, size_t(rowBytes) - decoded);
    for (int r = 0; r < scaledRows; ++r) {
        JSAMPROW into[1] = {line};
        if (jpeg_read_scanlines(&m_info, into, 1) != 1)
            ERREXIT(&m_info, JERR_INPUT_EOF);
        take(r, line);
    }
    // The rows read may all be there while the scans stopped short.
    if (m_errors.ranOut && !m_errors.codedWhole(m_info)) {
        // Raised through error_exit so it takes the same setjmp path, with its counting and abort,
        // as libjpeg's own errors.
        common->err->msg_code = kJpegEndsEarly;
        common->err->error_exit(common);
    }
    m_done += m_errors.blockWork;
    // A taller last strip's rows past the page are not read.
    jpeg_abort_decompress(&m_info);
    return true;
}

} // namespace zuvo
