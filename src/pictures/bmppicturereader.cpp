#include "bmppicturereader.h"

#include <QtEndian>

namespace zuvo {

namespace {

// What a BMP's header says, from our own reading: Qt reports a top-down
// picture (negative height) as an invalid size, so its own answer would skip
// the size check.
struct BmpHeader {
    qint64 dataOffset = 0;
    qint64 width = 0;
    qint64 height = 0; // rows, whichever way they run
    quint32 bitsPerPixel = 0;
    quint32 compression = 0;
};

std::optional<BmpHeader> readBmpHeader(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    if (bytes.size() < 26 || !bytes.startsWith("BM"))
        return std::nullopt;
    BmpHeader header;
    header.dataOffset = qFromLittleEndian<quint32>(data + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(data + 14);
    if (headerSize == 12) { // the old OS/2 header
        header.width = qFromLittleEndian<quint16>(data + 18);
        header.height = qFromLittleEndian<quint16>(data + 20);
        header.bitsPerPixel = qFromLittleEndian<quint16>(data + 24);
    } else {
        if (bytes.size() < 34)
            return std::nullopt;
        header.width = qFromLittleEndian<qint32>(data + 18);
        header.height = qFromLittleEndian<qint32>(data + 22);
        if (header.height < 0)
            header.height = -header.height; // top row first
        header.bitsPerPixel = qFromLittleEndian<quint16>(data + 28);
        header.compression = qFromLittleEndian<quint32>(data + 30);
    }
    if (header.width <= 0 || header.height <= 0)
        return std::nullopt;
    return header;
}

// Qt also decodes a BMP cut short as a success. Uncompressed rows have a
// known size, so the file must hold all of them. Sides beyond the decoder's
// limit never hold (and keep the sums below far from overflow).
bool bmpHoldsItsRows(const BmpHeader &header, qint64 fileSize)
{
    if (header.width > kMaxImageSide || header.height > kMaxImageSide)
        return false;
    const bool uncompressed = header.compression == 0 || header.compression == 3 || header.compression == 6;
    if (!uncompressed)
        return true; // run-length rows have no fixed size; Qt checks those itself
    const quint64 rowBytes = (quint64(header.bitsPerPixel) * quint64(header.width) + 31) / 32 * 4;
    return quint64(fileSize) >= quint64(header.dataOffset) + rowBytes * quint64(header.height);
}

} // namespace

bool BmpPictureReader::open(const QByteArray &bytes, int, PictureFailure *failure)
{
    m_fileSize = bytes.size();
    if (!m_decoder.open(bytes, "bmp", failure))
        return false;
    const std::optional<BmpHeader> header = readBmpHeader(bytes);
    if (!header)
        return failWith(failure, ImageRefusal::Kind::damaged, QStringLiteral("the picture's header gives no size"));
    if (exceedsOuterBound(header->width, header->height))
        return failTooLarge(failure, header->width, header->height);
    m_holdsItsRows = bmpHoldsItsRows(*header, bytes.size());
    m_decodedBits = header->bitsPerPixel == 1 ? 1 : header->bitsPerPixel <= 8 ? 8 : 32;
    m_header.stored = QSize(int(header->width), int(header->height));
    // Qt's reading of the header: 32 bits with an alpha mask.
    m_header.alpha = QImage::toPixelFormat(m_decoder.reader().imageFormat()).alphaUsage()
                     == QPixelFormat::UsesAlpha;
    return true;
}

PicturePlan BmpPictureReader::plan(QSize to) const
{
    return QtPictureDecoder::wholePlan(m_header.stored, m_decodedBits, 0, to);
}

std::optional<QImage> BmpPictureReader::read(QSize to, PictureFailure *failure)
{
    if (!m_holdsItsRows) {
        failWith(failure, ImageRefusal::Kind::damaged, QStringLiteral("damaged BMP: it ends before its last row"),
                 m_header.stored);
        return std::nullopt;
    }
    return m_decoder.read(to, false, failure);
}

} // namespace zuvo
