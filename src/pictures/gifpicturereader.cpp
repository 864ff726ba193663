#include "gifpicturereader.h"

#include <QtEndian>

#include <algorithm>

namespace zuvo {

namespace {

// An LZW code is at most 12 bits and stands for at most 4,096 pixels, so a
// GIF's image data holds at most 4096 x 8 / 12 pixels a byte.
constexpr qint64 kGifPixelsPerByte = 2731;

const uchar *gifData(const QByteArray &bytes) { return reinterpret_cast<const uchar *>(bytes.constData()); }

} // namespace

std::optional<GifCanvas> readGifCanvas(const QByteArray &bytes)
{
    const uchar *data = gifData(bytes);
    const qsizetype size = bytes.size();
    if (size < 13 || !(bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")))
        return std::nullopt;
    const int screenWidth = qFromLittleEndian<quint16>(data + 6);
    const int screenHeight = qFromLittleEndian<quint16>(data + 8);
    GifCanvas header;
    header.include(screenWidth, screenHeight);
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
            header.addFrame(left, top, width, height);
            if (header.frames == 1) {
                // Qt's decoder paints the screen, or up to the first frame's
                // far edges where the screen states a side of 0.
                header.painted = QSize(screenWidth > 0 ? screenWidth : left + width,
                                       screenHeight > 0 ? screenHeight : top + height);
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
            if (!whole || header.frames > kMaxAnimationFrames)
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
    if (header.frames == 0)
        return std::nullopt;
    return header;
}

bool GifPictureReader::open(const QByteArray &bytes, int, PictureFailure *failure)
{
    if (!m_decoder.open(bytes, "gif", failure))
        return false;
    const std::optional<GifCanvas> canvas = readGifCanvas(bytes);
    if (!canvas || canvas->painted.isEmpty())
        return failWith(failure, ImageRefusal::Kind::damaged, QStringLiteral("the picture's header gives no size"));
    if (!canvas->accept(failure))
        return false;
    // A real frame's data codes every pixel of its rectangle.
    if (canvas->firstFramePixels > kPixelsAlwaysAllowed && canvas->firstFramePixels > canvas->firstFrameCodable)
        return failWith(failure, ImageRefusal::Kind::damaged,
                        QStringLiteral("damaged GIF: its first frame's image data cannot hold %1 pixels")
                            .arg(canvas->firstFramePixels),
                        canvas->painted);
    m_header.stored = canvas->painted;
    return true;
}

PicturePlan GifPictureReader::plan(QSize to) const
{
    // The screen Qt paints on and the copy of it the reader keeps for the
    // next frame, whatever the frame's size, and its LZW tables and rows.
    const QSize screen = m_header.stored;
    return QtPictureDecoder::wholePlan(screen, 32, qint64(screen.width()) * screen.height() * 4 + (1 << 20), to);
}

std::optional<QImage> GifPictureReader::read(QSize to, PictureFailure *failure)
{
    return m_decoder.read(to, false, failure);
}

} // namespace zuvo
