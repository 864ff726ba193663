#include "pngpicturereader.h"

#include "exifblock.h"

#include <QtEndian>

#include <zlib.h>

namespace zuvo {

namespace {

// What the chunks say that Qt's decoder answers by.
struct PngChunks {
    int depth = 0;
    int colourType = 0;
    int interlace = 0;
    bool transparentColour = false;
};

// libpng allocates a chunk's whole declared length before it reads it, and
// Qt's allocation limit only covers the pixels: a 90-byte file could ask for
// a gigabyte. Every chunk must therefore lie inside the file, and the file
// must reach IEND (Qt refuses one that does not, after decoding every row).
// libpng checks a chunk's CRC only once it has read the chunk, so a critical
// chunk whose stated length falls 1-4 bytes short (its data running into its
// CRC) lies inside the file and still cost a whole decode: its CRC is checked
// here. An ancillary chunk with a bad CRC is libpng's to skip. Text chunks
// are dropped before Qt sees them: nothing here shows or keeps them, and a
// compressed one could inflate. Nothing (and the reason) for a damaged file.
std::optional<QByteArray> pngForReading(const QByteArray &bytes, QString *whyNot, PngChunks *chunks)
{
    const auto damaged = [whyNot](const char *what) -> std::optional<QByteArray> {
        *whyNot = QStringLiteral("damaged PNG: ") + QLatin1String(what);
        return std::nullopt;
    };
    QByteArray kept;
    qsizetype copiedTo = 0; // bytes before this were kept or dropped already
    qsizetype pos = 8; // the signature
    for (;;) {
        if (bytes.size() - pos < 12)
            return damaged(pos == bytes.size() ? "it ends before IEND" : "a chunk runs past the end of the file");
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + pos);
        if (length > quint64(bytes.size() - pos - 12))
            return damaged("a chunk runs past the end of the file");
        const QByteArrayView type(bytes.constData() + pos + 4, 4);
        const qsizetype next = pos + 12 + qsizetype(length);
        const bool critical = (type[0] & 0x20) == 0; // an upper-case first letter
        if (critical) {
            const auto *typeAndData = reinterpret_cast<const Bytef *>(type.data());
            const uLong crc = crc32_z(crc32(0, nullptr, 0), typeAndData, z_size_t(length) + 4);
            if (crc != qFromBigEndian<quint32>(bytes.constData() + next - 4))
                return damaged("a chunk does not match its CRC");
        }
        if (type == "IHDR" && length >= 13 && pos == 8) {
            chunks->depth = uchar(bytes[pos + 8 + 8]);
            chunks->colourType = uchar(bytes[pos + 8 + 9]);
            chunks->interlace = uchar(bytes[pos + 8 + 12]);
        } else if (type == "tRNS") {
            chunks->transparentColour = true;
        }
        if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            kept.append(QByteArrayView(bytes).sliced(copiedTo, pos - copiedTo));
            copiedTo = next;
        }
        pos = next;
        if (type == "IEND")
            break;
    }
    if (copiedTo == 0)
        return bytes; // no text: no copy
    kept.append(QByteArrayView(bytes).sliced(copiedTo));
    return kept;
}

} // namespace

bool PngPictureReader::open(const QByteArray &bytes, int, PictureFailure *failure)
{
    QString damage;
    PngChunks chunks;
    std::optional<QByteArray> kept = pngForReading(bytes, &damage, &chunks);
    if (!kept)
        return failWith(failure, ImageRefusal::Kind::damaged, damage);
    m_kept = std::move(*kept);
    m_depth = chunks.depth;
    m_colourType = chunks.colourType;
    m_interlace = chunks.interlace;
    m_transparentColour = chunks.transparentColour;
    if (!m_decoder.open(m_kept, "png", failure))
        return false;
    const QSize size = m_decoder.reader().size();
    if (!size.isValid() || size.isEmpty())
        return failWith(failure, ImageRefusal::Kind::damaged, QStringLiteral("the picture's header gives no size"));
    if (exceedsOuterBound(size.width(), size.height()))
        return failTooLarge(failure, size.width(), size.height());
    m_header.stored = size;
    m_header.turn = transformationOf(exifOrientation(readExifBlock(bytes)));
    return true;
}

// 1-bit grey and palette stay 1-bit, other grey and palette pictures 8 bits
// (a colour table), 16-bit grey 16 (64 with a transparent colour), colour or
// grey with alpha 32, or 64 at 16 bits a channel.
int PngPictureReader::decodedBits() const
{
    if (m_colourType == 0 && m_depth == 16)
        return m_transparentColour ? 64 : 16;
    if (m_colourType == 0 || m_colourType == 3)
        return m_depth == 1 ? 1 : 8;
    return m_depth == 16 ? 64 : 32;
}

bool PngPictureReader::scalesWhileReading() const
{
    return m_depth == 8 && m_colourType == 2 && m_interlace == 0 && !m_transparentColour;
}

PicturePlan PngPictureReader::plan(QSize to) const
{
    if (to != m_header.stored && scalesWhileReading()) {
        // Qt's scaled read fills the answer a row at a time through
        // accumulators a few rows wide, and it is made premultiplied in
        // place: the answer, one spare for Qt's own turn of format, and the
        // rows.
        const qint64 out = qint64(to.width()) * to.height() * 4;
        return {out * 2 + qint64(m_header.stored.width()) * 16, 0};
    }
    return QtPictureDecoder::wholePlan(m_header.stored, decodedBits(), 0, to);
}

std::optional<QImage> PngPictureReader::read(QSize to, PictureFailure *failure)
{
    return m_decoder.read(to, to != m_header.stored && scalesWhileReading(), failure);
}

} // namespace zuvo
