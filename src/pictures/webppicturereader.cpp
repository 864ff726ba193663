#include "webppicturereader.h"

#include "exifblock.h"

#include <QColorSpace>
#include <QtEndian>

#include "boxaverager.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// libwebp's names in its renamed archive (cmake/LimitedWebp.cmake).
#define WebPGetFeaturesInternal zuvo_WebPGetFeaturesInternal
#define WebPInitDecoderConfigInternal zuvo_WebPInitDecoderConfigInternal
#define WebPDecode zuvo_WebPDecode
#define WebPFreeDecBuffer zuvo_WebPFreeDecBuffer
#define WebPAnimDecoderOptionsInitInternal zuvo_WebPAnimDecoderOptionsInitInternal
#define WebPAnimDecoderNewInternal zuvo_WebPAnimDecoderNewInternal
#define WebPAnimDecoderGetNext zuvo_WebPAnimDecoderGetNext
#define WebPAnimDecoderDelete zuvo_WebPAnimDecoderDelete
#include <webp/decode.h>
#include <webp/demux.h>

namespace zuvo {

namespace {

const uchar *webpData(const QByteArray &bytes) { return reinterpret_cast<const uchar *>(bytes.constData()); }

quint32 le24(const uchar *at) { return quint32(at[0]) | quint32(at[1]) << 8 | quint32(at[2]) << 16; }

void includeInWebp(WebpCanvas &header, qint64 right, qint64 bottom)
{
    header.widest = std::max(header.widest, right);
    header.tallest = std::max(header.tallest, bottom);
}

// The image size a VP8 (lossy) or VP8L (lossless) bitstream starts with.
QSize bitstreamSize(QByteArrayView fourcc, const uchar *payload, quint32 length)
{
    if (fourcc == "VP8 " && length >= 10 && payload[3] == 0x9D && payload[4] == 0x01 && payload[5] == 0x2A)
        return {qFromLittleEndian<quint16>(payload + 6) & 0x3FFF, qFromLittleEndian<quint16>(payload + 8) & 0x3FFF};
    if (fourcc == "VP8L" && length >= 5 && payload[0] == 0x2F) {
        const quint32 bits = qFromLittleEndian<quint32>(payload + 1);
        return {int(bits & 0x3FFF) + 1, int((bits >> 14) & 0x3FFF) + 1};
    }
    return {};
}

// The first bitstream among the chunks in [from, to) (an ANMF frame's).
QSize firstBitstreamSize(const QByteArray &bytes, qsizetype from, qsizetype to)
{
    const uchar *data = webpData(bytes);
    for (qsizetype pos = from; to - pos >= 8;) {
        const QByteArrayView fourcc(bytes.constData() + pos, 4);
        const quint32 length = qFromLittleEndian<quint32>(data + pos + 4);
        if (length > quint64(to - pos - 8))
            return {};
        if (const QSize size = bitstreamSize(fourcc, data + pos + 8, length); size.isValid())
            return size;
        pos += 8 + qsizetype(length) + (length & 1);
    }
    return {};
}


// A chunk's data in a RIFF WebP, or an empty view.
QByteArrayView chunk(const QByteArray &bytes, const char (&fourcc)[5])
{
    qsizetype pos = 12;
    while (pos + 8 <= bytes.size()) {
        const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + pos + 4);
        const qsizetype available = bytes.size() - (pos + 8);
        if (QByteArrayView(bytes).sliced(pos, 4) == QByteArrayView(fourcc, 4))
            return QByteArrayView(bytes).sliced(pos + 8, std::min<qsizetype>(length, available));
        if (length > quint64(available))
            break;
        pos += 8 + qsizetype(length) + (length & 1);
    }
    return {};
}

// Pixels a lossless picture's decoder holds per pixel of the picture's
// width: a palette of at most 16 colours packs 2, 4 or 8 indices a pixel.
// A colour-indexing transform coded first is read from its bits (the others
// are costed unpacked).
int losslessPacking(QByteArrayView vp8l)
{
    // A signature byte, then 32 bits of size and flags; then a transform's
    // present bit, its 2-bit type and, for colour indexing (3), 8 bits of
    // colours - 1, least significant bit first.
    if (vp8l.size() < 7 || uchar(vp8l[0]) != 0x2F)
        return 1;
    const quint32 bits = uchar(vp8l[5]) | (quint32(uchar(vp8l[6])) << 8);
    if (!(bits & 1) || ((bits >> 1) & 3) != 3)
        return 1;
    const int colours = int((bits >> 3) & 0xFF) + 1;
    return colours > 16 ? 1 : colours > 4 ? 2 : colours > 2 ? 4 : 8;
}

// libwebp holds the prefix codes of each group its lossless entropy image
// names, ~20 KB a group at most (a colour cache's codes included). A group
// covers at least 4 x 4 pixels and codes its five prefix codes in at least
// 20 bits. Real files name few: cwebp's own (-m 0 to 6) hold under 25 KB of
// codes a megapixel (measured: a 12 MP photo under 0.5 MB). A picture may
// name 32 groups and one more for each 128 K pixels; a file naming more
// (65,536 ask for 1.3 GB) fails in libwebp's allocation limit.
constexpr qint64 kPrefixGroupBytes = 20 << 10;

qint64 prefixGroupBytes(qint64 width, qint64 height, qint64 codedBytes)
{
    const qint64 groups = std::min({((width + 3) / 4) * ((height + 3) / 4), codedBytes * 8 / 20 + 1,
                                    32 + width * height / (128 << 10)});
    return groups * kPrefixGroupBytes;
}

// What libwebp allocates to decode a still picture of `size` into a buffer
// of ours at `to`.
struct WebpHolding {
    qint64 whole = 0; // held at the picture's full size
    qint64 total = 0; // with its rows, caches, prefix codes and scaler
};

WebpHolding libwebpHolding(const QByteArray &bytes, QSize size, QSize to, bool hasAlpha)
{
    const qint64 width = size.width();
    const qint64 height = size.height();
    // Its scaler: a few rows of 32-bit sums at the answer's width a channel.
    const qint64 scaler = to != size ? qint64(to.width()) * 4 * 4 * 4 + (64 << 10) : 0;
    const QByteArrayView vp8l = chunk(bytes, "VP8L");
    WebpHolding held;
    if (!vp8l.isEmpty()) {
        // The packed pixels, and its transforms' and entropy codes' images
        // (each at least 4 x 4 pixels a pixel of theirs), rows of 32-bit
        // pixels it scales or copies from.
        const qint64 packed = (width + losslessPacking(vp8l) - 1) / losslessPacking(vp8l) * height;
        held.whole = packed * 4 + packed * 3 * 4 / 16;
        held.total = held.whole + width * 17 * 4 + scaler + prefixGroupBytes(width, height, vp8l.size()) + (256 << 10);
        return held;
    }
    if (hasAlpha) {
        // The alpha plane is decoded whole, by the lossless decoder when
        // compressed (costed unpacked).
        const QByteArrayView alpha = chunk(bytes, "ALPH");
        const bool compressed = alpha.isEmpty() || (uchar(alpha[0]) & 3) != 0;
        held.whole = width * height
                     + (compressed ? width * height * 4 + width * height * 3 / 4
                                         + prefixGroupBytes(width, height, alpha.size())
                                   : 0);
    }
    // Macroblock rows, their filter caches and coefficients.
    held.total = held.whole + width * 320 + (1LL << 20) + scaler;
    return held;
}

// libwebp's allocations on this thread while a limit is set: its archive is
// linked with malloc, calloc and free renamed to the functions below, and it
// takes a null answer as out of memory (VP8_STATUS_OUT_OF_MEMORY).
struct WebpAllocations {
    qint64 limit = -1; // none
    qint64 held = 0;
    qint64 peak = 0;
    bool refused = false;
};
thread_local WebpAllocations t_webp;

// Each block carries its size before it, aligned as malloc aligns.
constexpr size_t kBlockHeader = alignof(std::max_align_t);

} // namespace

extern "C" {

void *zuvo_webp_malloc(size_t size)
{
    WebpAllocations &a = t_webp;
    if (size > size_t(PTRDIFF_MAX) - kBlockHeader
        || (a.limit >= 0 && a.held + qint64(size) > a.limit)) {
        a.refused = true;
        return nullptr;
    }
    auto *block = static_cast<unsigned char *>(std::malloc(size + kBlockHeader));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    a.held += qint64(size);
    a.peak = std::max(a.peak, a.held);
    return block + kBlockHeader;
}

void *zuvo_webp_calloc(size_t count, size_t size)
{
    if (size != 0 && count > size_t(PTRDIFF_MAX) / size) {
        t_webp.refused = true;
        return nullptr;
    }
    void *memory = zuvo_webp_malloc(count * size);
    if (memory)
        std::memset(memory, 0, count * size);
    return memory;
}

void zuvo_webp_free(void *memory)
{
    if (!memory)
        return;
    unsigned char *block = static_cast<unsigned char *>(memory) - kBlockHeader;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    t_webp.held -= qint64(size);
    std::free(block);
}

void *zuvo_webp_realloc(void *memory, size_t size)
{
    if (!memory)
        return zuvo_webp_malloc(size);
    size_t old = 0;
    std::memcpy(&old, static_cast<unsigned char *>(memory) - kBlockHeader, sizeof old);
    void *moved = zuvo_webp_malloc(size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, memory, std::min(old, size));
    zuvo_webp_free(memory);
    return moved;
}

} // extern "C"

WebpAllocationLimit::WebpAllocationLimit(qint64 bytes)
{
    t_webp = {bytes, 0, 0, false};
}

WebpAllocationLimit::~WebpAllocationLimit()
{
    t_webp.limit = -1;
}

qint64 WebpAllocationLimit::peak() const { return t_webp.peak; }
bool WebpAllocationLimit::refused() const { return t_webp.refused; }

std::optional<WebpCanvas> readWebpCanvas(const QByteArray &bytes)
{
    const uchar *data = webpData(bytes);
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || QByteArrayView(bytes).sliced(8, 4) != "WEBP")
        return std::nullopt;
    // The file ends where its RIFF header says, or sooner when cut short.
    const quint64 riffEnd = 8 + quint64(qFromLittleEndian<quint32>(data + 4));
    const qsizetype end = qsizetype(std::min(quint64(bytes.size()), riffEnd));
    WebpCanvas header;
    QSize canvas;
    QSize firstImage;
    for (qsizetype pos = 12; end - pos >= 8;) {
        const QByteArrayView fourcc(bytes.constData() + pos, 4);
        const quint32 length = qFromLittleEndian<quint32>(data + pos + 4);
        const quint64 available = quint64(end - pos - 8);
        const uchar *payload = data + pos + 8;
        if (fourcc == "VP8X" && length >= 10 && available >= 10) {
            header.animated = header.animated || (payload[0] & 0x02);
            canvas = QSize(int(le24(payload + 4)) + 1, int(le24(payload + 7)) + 1);
            includeInWebp(header, canvas.width(), canvas.height());
        } else if (fourcc == "ANMF" && length >= 16 && available >= 16) {
            header.animated = true;
            const qint64 x = 2 * qint64(le24(payload));
            const qint64 y = 2 * qint64(le24(payload + 3));
            includeInWebp(header, x + le24(payload + 6) + 1, y + le24(payload + 9) + 1);
            if (firstImage.isEmpty()) {
                const qsizetype frameEnd = pos + 8 + qsizetype(std::min<quint64>(length, available));
                firstImage = firstBitstreamSize(bytes, pos + 8 + 16, frameEnd);
            }
        } else if (firstImage.isEmpty() && length <= available) {
            firstImage = bitstreamSize(fourcc, payload, length);
            header.lossless = firstImage.isValid() && fourcc == "VP8L";
        }
        if (length > available)
            break;
        pos += 8 + qsizetype(length) + (length & 1);
    }
    if (firstImage.isValid())
        includeInWebp(header, firstImage.width(), firstImage.height());
    header.painted = canvas.isValid() ? canvas : firstImage;
    if (!header.painted.isValid())
        return std::nullopt;
    return header;
}

bool WebpPictureReader::open(const QByteArray &bytes, int, PictureFailure *failure)
{
    m_bytes = &bytes;
    const std::optional<WebpCanvas> canvas = readWebpCanvas(bytes);
    if (canvas && exceedsOuterBound(canvas->widest, canvas->tallest))
        return failTooLarge(failure, canvas->widest, canvas->tallest);
    WebPBitstreamFeatures features;
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    if (!canvas || WebPGetFeatures(data, size_t(bytes.size()), &features) != VP8_STATUS_OK)
        return failWith(failure, ImageRefusal::Kind::damaged, QStringLiteral("the picture's header gives no size"));
    m_canvas = *canvas;
    m_canvas.animated = m_canvas.animated || features.has_animation;
    m_hasAlpha = features.has_alpha;
    m_header.stored = m_canvas.painted;
    m_header.turn = transformationOf(exifOrientation(readExifBlock(bytes)));
    return true;
}

qint64 WebpPictureReader::libwebpLimit(QSize to) const
{
    const QSize canvas = m_header.stored;
    if (!m_canvas.animated)
        return libwebpHolding(*m_bytes, canvas, to, m_hasAlpha).total;
    // The canvas the first frame is composed on and the one kept for the
    // next, and the first frame's decode (costed as a lossless frame as
    // large as the canvas, with alpha).
    const qint64 screen = qint64(canvas.width()) * canvas.height();
    const qint64 frame = screen * 4 + screen * 3 * 4 / 16 + canvas.width() * 17 * 4
                         + prefixGroupBytes(canvas.width(), canvas.height(), m_bytes->size()) + (256 << 10);
    return screen * 4 * 2 + std::max(frame, libwebpHolding(*m_bytes, canvas, canvas, true).total);
}

PicturePlan WebpPictureReader::plan(QSize to) const
{
    const qint64 out = qint64(to.width()) * to.height() * 4;
    if (m_canvas.animated) {
        // The composed canvas is averaged into the answer from libwebp's own
        // buffer.
        const qint64 screen = qint64(m_header.stored.width()) * m_header.stored.height();
        return {libwebpLimit(to) + out + BoxAverager::workingBytes(m_header.stored, to), screen * 4 * 3};
    }
    const WebpHolding held = libwebpHolding(*m_bytes, m_header.stored, to, m_hasAlpha);
    return {libwebpLimit(to) + out, held.whole};
}

std::optional<QImage> WebpPictureReader::read(QSize to, PictureFailure *failure)
{
    const auto fail = [&](ImageRefusal::Kind kind, const QString &reason) -> std::optional<QImage> {
        failWith(failure, kind, reason, m_header.stored);
        return std::nullopt;
    };
    // libwebp may take no more than its plan: a file that names more
    // prefix-code groups than its size needs fails in libwebp, cleanly.
    const WebpAllocationLimit limit(libwebpLimit(to));
    const auto failed = [&](int status) {
        if (limit.refused())
            return fail(ImageRefusal::Kind::damaged,
                        QStringLiteral("damaged WebP: its code asks libwebp for more memory than a picture of its size needs"));
        if (status == VP8_STATUS_OUT_OF_MEMORY)
            throw std::bad_alloc();
        return fail(ImageRefusal::Kind::damaged, QStringLiteral("damaged WebP: libwebp could not decode it (status %1)").arg(status));
    };
    const auto *data = reinterpret_cast<const uint8_t *>(m_bytes->constData());
    QImage out;
    if (m_canvas.animated) {
        WebPAnimDecoderOptions options;
        if (!WebPAnimDecoderOptionsInit(&options))
            return failed(VP8_STATUS_INVALID_PARAM);
        options.color_mode = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_bgrA : MODE_Argb;
        options.use_threads = 0;
        const WebPData webp{data, size_t(m_bytes->size())};
        const std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder *)> decoder(
            WebPAnimDecoderNew(&webp, &options), WebPAnimDecoderDelete);
        uint8_t *canvas = nullptr;
        int timestamp = 0;
        if (!decoder || !WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || !canvas)
            return failed(VP8_STATUS_BITSTREAM_ERROR);
        BoxAverager averager(m_header.stored, to);
        if (!averager.isValid())
            throw std::bad_alloc();
        const qsizetype stride = qsizetype(m_header.stored.width()) * 4;
        for (int y = 0; y < m_header.stored.height(); ++y)
            averager.addRow(reinterpret_cast<const quint32 *>(canvas + stride * y));
        out = averager.finish();
    } else {
        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config))
            return failed(VP8_STATUS_INVALID_PARAM);
        out = QImage(to, QImage::Format_ARGB32_Premultiplied);
        if (out.isNull())
            throw std::bad_alloc();
        config.options.use_scaling = to != m_header.stored;
        config.options.scaled_width = to.width();
        config.options.scaled_height = to.height();
        config.output.colorspace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_bgrA : MODE_Argb;
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = out.bits();
        config.output.u.RGBA.stride = int(out.bytesPerLine());
        config.output.u.RGBA.size = size_t(out.sizeInBytes());
        const VP8StatusCode status = WebPDecode(data, size_t(m_bytes->size()), &config);
        WebPFreeDecBuffer(&config.output);
        if (status != VP8_STATUS_OK)
            return failed(status);
    }
    if (const QByteArrayView icc = chunk(*m_bytes, "ICCP"); !icc.isEmpty()) {
        const QColorSpace space = QColorSpace::fromIccProfile(icc.toByteArray());
        if (space.isValid())
            out.setColorSpace(space);
    }
    return out;
}

} // namespace zuvo
