#include "canvasheader.h"

#include <QtEndian>

#include <algorithm>

namespace zuvo {

namespace {

// An LZW code is at most 12 bits and stands for at most 4,096 pixels, so a
// GIF's image data holds at most 4096 x 8 / 12 pixels a byte.
constexpr qint64 kGifPixelsPerByte = 2731;

const uchar *dataOf(const QByteArray &bytes) { return reinterpret_cast<const uchar *>(bytes.constData()); }

quint32 le24(const uchar *at) { return quint32(at[0]) | quint32(at[1]) << 8 | quint32(at[2]) << 16; }

void include(CanvasHeader &header, qint64 right, qint64 bottom)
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
    const uchar *data = dataOf(bytes);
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

} // namespace

std::optional<CanvasHeader> readGifCanvas(const QByteArray &bytes)
{
    const uchar *data = dataOf(bytes);
    const qsizetype size = bytes.size();
    if (size < 13 || !(bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")))
        return std::nullopt;
    const int screenWidth = qFromLittleEndian<quint16>(data + 6);
    const int screenHeight = qFromLittleEndian<quint16>(data + 8);
    CanvasHeader header;
    include(header, screenWidth, screenHeight);
    bool framed = false;
    qsizetype pos = 13;
    if (data[10] & 0x80)
        pos += 3 * (qsizetype(2) << (data[10] & 0x07)); // the global colour table

    // Sub-blocks (a length byte, then that many bytes) up to an empty one;
    // false when the bytes end first. `carried` counts the bytes held.
    const auto skipSubBlocks = [&](qint64 &carried) {
        while (pos < size) {
            const int length = data[pos];
            carried += std::min<qint64>(length, size - pos - 1);
            pos += 1 + length;
            if (length == 0)
                return true;
        }
        return false;
    };
    while (pos < size) {
        const uchar introducer = data[pos++];
        if (introducer == 0x2C) { // image descriptor
            if (size - pos < 9)
                break;
            const int left = qFromLittleEndian<quint16>(data + pos);
            const int top = qFromLittleEndian<quint16>(data + pos + 2);
            const int width = qFromLittleEndian<quint16>(data + pos + 4);
            const int height = qFromLittleEndian<quint16>(data + pos + 6);
            const uchar flags = data[pos + 8];
            include(header, qint64(left) + width, qint64(top) + height);
            if (!framed) {
                // Qt's decoder paints the screen, or up to the first frame's
                // far edges where the screen states a side of 0.
                header.painted = QSize(screenWidth > 0 ? screenWidth : left + width,
                                       screenHeight > 0 ? screenHeight : top + height);
                framed = true;
            }
            pos += 9;
            if (flags & 0x80)
                pos += 3 * (qsizetype(2) << (flags & 0x07)); // a local colour table
            ++pos;                                           // the LZW code size
            qint64 imageData = 0;
            const bool whole = skipSubBlocks(imageData);
            if (header.firstFramePixels < 0) {
                header.firstFramePixels = qint64(width) * height;
                header.firstFrameCodable = imageData * kGifPixelsPerByte;
            }
            if (!whole)
                break;
        } else if (introducer == 0x21) { // extension: its label, then sub-blocks
            ++pos;
            qint64 ignored = 0;
            if (!skipSubBlocks(ignored))
                break;
        } else {
            break; // the trailer, or bytes no decoder reads on from
        }
    }
    if (!framed)
        return std::nullopt;
    return header;
}

std::optional<CanvasHeader> readWebpCanvas(const QByteArray &bytes)
{
    const uchar *data = dataOf(bytes);
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || QByteArrayView(bytes).sliced(8, 4) != "WEBP")
        return std::nullopt;
    // The file ends where its RIFF header says, or sooner when cut short.
    const quint64 riffEnd = 8 + quint64(qFromLittleEndian<quint32>(data + 4));
    const qsizetype end = qsizetype(std::min(quint64(bytes.size()), riffEnd));
    CanvasHeader header;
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
            include(header, canvas.width(), canvas.height());
        } else if (fourcc == "ANMF" && length >= 16 && available >= 16) {
            header.animated = true;
            const qint64 x = 2 * qint64(le24(payload));
            const qint64 y = 2 * qint64(le24(payload + 3));
            include(header, x + le24(payload + 6) + 1, y + le24(payload + 9) + 1);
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
        include(header, firstImage.width(), firstImage.height());
    header.painted = canvas.isValid() ? canvas : firstImage;
    if (!header.painted.isValid())
        return std::nullopt;
    return header;
}

} // namespace zuvo
