#include "webppicturereader.h"

#include "exifblock.h"

#include <QColorSpace>
#include <QtEndian>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// libwebp's names in its renamed archive (cmake/LimitedWebp.cmake).
#define WebPInitDecoderConfigInternal zuvo_WebPInitDecoderConfigInternal
#define WebPDecode zuvo_WebPDecode
#define WebPFreeDecBuffer zuvo_WebPFreeDecBuffer
#define WebPDemuxInternal zuvo_WebPDemuxInternal
#define WebPDemuxDelete zuvo_WebPDemuxDelete
#define WebPDemuxGetI zuvo_WebPDemuxGetI
#define WebPDemuxGetFrame zuvo_WebPDemuxGetFrame
#define WebPDemuxNextFrame zuvo_WebPDemuxNextFrame
#define WebPDemuxReleaseIterator zuvo_WebPDemuxReleaseIterator
#define WebPDemuxGetChunk zuvo_WebPDemuxGetChunk
#define WebPDemuxReleaseChunkIterator zuvo_WebPDemuxReleaseChunkIterator
#include <webp/decode.h>
#include <webp/demux.h>

namespace zuvo {

namespace {

// A chunk's payload as libwebp's demuxer found it (the first of its kind),
// a view into the file's bytes; empty when there is none.
QByteArrayView demuxedChunk(const WebPDemuxer *demux, const char (&fourcc)[5])
{
    WebPChunkIterator chunk;
    if (!WebPDemuxGetChunk(demux, fourcc, 1, &chunk))
        return {};
    const QByteArrayView payload(reinterpret_cast<const char *>(chunk.chunk.bytes), qsizetype(chunk.chunk.size));
    WebPDemuxReleaseChunkIterator(&chunk);
    return payload;
}

// The payload of the frame's chunk `fourcc` where the frame starts with it
// (the demuxer hands a frame over as its ALPH chunk, if any, then its
// bitstream's); empty otherwise.
QByteArrayView leadingChunk(QByteArrayView frame, QByteArrayView fourcc)
{
    if (frame.size() < 8 || frame.first(4) != fourcc)
        return {};
    const quint32 length = qFromLittleEndian<quint32>(frame.data() + 4);
    return frame.sliced(8, std::min<qsizetype>(length, frame.size() - 8));
}

// The EXIF block, from its TIFF header on.
QByteArrayView exifOf(const WebPDemuxer *demux)
{
    const QByteArrayView data = demuxedChunk(demux, "EXIF");
    // Writers differ on whether the chunk starts with "Exif\0\0".
    const QByteArrayView prefix("Exif\0\0", 6);
    return data.startsWith(prefix) ? data.sliced(prefix.size()) : data;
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

// What libwebp allocates to decode a frame of `size` into a buffer of ours
// at `to`.
struct WebpHolding {
    qint64 whole = 0; // held at the picture's full size
    qint64 total = 0; // with its rows, caches, prefix codes and scaler
};

WebpHolding libwebpHolding(QByteArrayView frame, QSize size, QSize to, bool hasAlpha)
{
    const qint64 width = size.width();
    const qint64 height = size.height();
    // Its scaler: a few rows of 32-bit sums at the answer's width a channel.
    const qint64 scaler = to != size ? qint64(to.width()) * 4 * 4 * 4 + (64 << 10) : 0;
    const QByteArrayView vp8l = leadingChunk(frame, "VP8L");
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
        const QByteArrayView alpha = leadingChunk(frame, "ALPH");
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

// Each block carries its size before it, aligned as malloc aligns, and is
// counted with that and the word or two the heap keeps beside a block: the
// demuxer's index is made of blocks of a few dozen bytes.
constexpr size_t kBlockHeader = alignof(std::max_align_t);
constexpr qint64 kBlockCost = qint64(kBlockHeader) + 16;

} // namespace

extern "C" {

void *zuvo_webp_malloc(size_t size)
{
    WebpAllocations &a = t_webp;
    if (size > size_t(PTRDIFF_MAX) - kBlockHeader - 64
        || (a.limit >= 0 && a.held + qint64(size) + kBlockCost > a.limit)) {
        a.refused = true;
        return nullptr;
    }
    auto *block = static_cast<unsigned char *>(std::malloc(size + kBlockHeader));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    a.held += qint64(size) + kBlockCost;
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
    t_webp.held -= qint64(size) + kBlockCost;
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

qint64 WebpAllocationLimit::held() const { return t_webp.held; }
qint64 WebpAllocationLimit::peak() const { return t_webp.peak; }
bool WebpAllocationLimit::refused() const { return t_webp.refused; }

namespace {

using Demuxer = std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer *)>;

// libwebp's index of the file's chunks, within kMaxWebpIndexBytes; a file
// cut short is indexed as far as it goes. `held` is what the index holds;
// `tooMany` when it would hold more.
Demuxer demuxed(const QByteArray &bytes, qint64 *held, bool *tooMany)
{
    const WebpAllocationLimit limit(kMaxWebpIndexBytes);
    const WebPData data{reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    Demuxer demux(WebPDemuxPartial(&data, &state), WebPDemuxDelete);
    if (demux && state < WEBP_DEMUX_PARSED_HEADER)
        demux.reset(); // not even its canvas
    *held = limit.held();
    *tooMany = limit.refused();
    return demux;
}

} // namespace

QByteArray webpExifBlock(const QByteArray &bytes)
{
    qint64 held = 0;
    bool tooMany = false;
    const Demuxer demux = demuxed(bytes, &held, &tooMany);
    return demux ? exifOf(demux.get()).toByteArray() : QByteArray();
}

WebpPictureReader::WebpPictureReader() : m_demux(nullptr, WebPDemuxDelete) {}

WebpPictureReader::~WebpPictureReader() = default;

bool WebpPictureReader::open(const QByteArray &bytes, int, PictureFailure *failure)
{
    bool tooMany = false;
    m_demux = demuxed(bytes, &m_indexBytes, &tooMany);
    if (tooMany)
        return failWith(failure, ImageRefusal::Kind::tooLarge,
                        QStringLiteral("too large to open on this computer: libwebp's index of its chunks would take "
                                       "over %1 MB")
                            .arg(kMaxWebpIndexBytes >> 20));
    const WebPDemuxer *demux = m_demux.get();
    if (!demux)
        return failWith(failure, ImageRefusal::Kind::damaged, QStringLiteral("the picture's header gives no size"));
    m_canvas.painted = QSize(int(WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH)), int(WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT)));
    m_canvas.include(m_canvas.painted.width(), m_canvas.painted.height());
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demux, 1, &frame))
        return failWith(failure, ImageRefusal::Kind::damaged, QStringLiteral("damaged WebP: it ends before its first frame does"),
                        m_canvas.painted);
    // The demuxer has checked that every frame lies on the canvas: the first
    // is the one shown, the rest are only counted.
    m_canvas.addFrame(frame.x_offset, frame.y_offset, frame.width, frame.height);
    m_frame = QByteArrayView(reinterpret_cast<const char *>(frame.fragment.bytes), qsizetype(frame.fragment.size));
    m_frameComplete = frame.complete;
    m_hasAlpha = frame.has_alpha;
    WebPDemuxReleaseIterator(&frame);
    m_canvas.frames = WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT);
    if (!m_canvas.accept(failure))
        return false;
    m_header.stored = m_canvas.painted;
    // libwebp's reading of the VP8X flag, the ALPH chunk or the VP8L hint;
    // a canvas the first frame leaves uncovered is transparent there.
    m_header.alpha = m_hasAlpha || !m_canvas.firstCoversCanvas();
    // The orientation is read of the EXIF block where it lies; a block of a
    // camera's size is kept for the converter.
    const QByteArrayView exif = exifOf(demux);
    m_header.turn = transformationOf(exifOrientation(QByteArray::fromRawData(exif.data(), exif.size())));
    if (exif.size() <= kMaxExifBytes)
        m_header.exif = exif.toByteArray();
    m_iccBytes = demuxedChunk(demux, "ICCP").size();
    return true;
}

qint64 WebpPictureReader::libwebpLimit(QSize to) const
{
    if (m_canvas.firstCoversCanvas())
        return libwebpHolding(m_frame, frameSize(), to, m_hasAlpha).total;
    return libwebpHolding(m_frame, frameSize(), frameSize(), m_hasAlpha).total;
}

PicturePlan WebpPictureReader::plan(QSize to) const
{
    // Beside the decode: the demuxer's index, kept while it reads, and the
    // ICC profile, copied into the colour space Qt reads from it (which
    // holds its curves as coded, each of the three at most the profile's
    // size).
    const qint64 kept = m_indexBytes + m_iccBytes * 4;
    const qint64 out = qint64(to.width()) * to.height() * 4;
    if (m_canvas.firstCoversCanvas()) {
        const WebpHolding held = libwebpHolding(m_frame, frameSize(), to, m_hasAlpha);
        return {libwebpLimit(to) + out + kept, held.whole};
    }
    // The first frame is decoded whole into a buffer of ours, then composed
    // on the canvas a row at a time.
    const QSize frame = frameSize();
    const qint64 decoded = qint64(frame.width()) * frame.height() * 4;
    const WebpHolding held = libwebpHolding(m_frame, frame, frame, m_hasAlpha);
    return {libwebpLimit(to) + decoded + AnimationCanvas::composingBytes(m_canvas.painted, to) + out + kept,
            decoded + held.whole};
}

std::optional<QImage> WebpPictureReader::read(QSize to, PictureFailure *failure)
{
    const auto fail = [&](ImageRefusal::Kind kind, const QString &reason) -> std::optional<QImage> {
        failWith(failure, kind, reason, m_header.stored);
        return std::nullopt;
    };
    if (!m_frameComplete)
        return fail(ImageRefusal::Kind::damaged, QStringLiteral("damaged WebP: it ends before its first frame does"));
    const bool straight = m_canvas.firstCoversCanvas();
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
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return failed(VP8_STATUS_INVALID_PARAM);
    const QSize frame = frameSize();
    QImage decoded(straight ? to : frame, QImage::Format_ARGB32_Premultiplied);
    if (decoded.isNull())
        throw std::bad_alloc();
    config.options.use_scaling = decoded.size() != frame;
    config.options.scaled_width = decoded.width();
    config.options.scaled_height = decoded.height();
    config.output.colorspace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_bgrA : MODE_Argb;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = decoded.bits();
    config.output.u.RGBA.stride = int(decoded.bytesPerLine());
    config.output.u.RGBA.size = size_t(decoded.sizeInBytes());
    const VP8StatusCode status =
        WebPDecode(reinterpret_cast<const uint8_t *>(m_frame.data()), size_t(m_frame.size()), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return failed(status);
    QImage out = straight ? std::move(decoded) : composedOnCanvas(decoded, m_canvas.first.topLeft(), m_canvas.painted, to);
    if (out.isNull())
        throw std::bad_alloc();
    if (m_iccBytes > 0) {
        const QColorSpace space = QColorSpace::fromIccProfile(demuxedChunk(m_demux.get(), "ICCP").toByteArray());
        if (space.isValid())
            out.setColorSpace(space);
    }
    return out;
}

} // namespace zuvo

