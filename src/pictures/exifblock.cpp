#include "exifblock.h"

#include "jpegpicturereader.h"
#include "pngpicturereader.h"
#include "webppicturereader.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace zuvo {

namespace {

const QByteArray kExifPrefix("Exif\0\0", 6);

quint16 be16(const QByteArray &b, qsizetype at) { return qFromBigEndian<quint16>(b.constData() + at); }
quint32 be32(const QByteArray &b, qsizetype at) { return qFromBigEndian<quint32>(b.constData() + at); }
quint32 le32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

constexpr qsizetype kMalformed = -2;
constexpr qsizetype kNoOrientation = -1;

// Where IFD0's orientation value lies, kNoOrientation when IFD0 parses but
// has none, kMalformed when the header or IFD0's first entry does not fit
// the block or the entry is not one SHORT.
qsizetype orientationValueAt(const QByteArray &exif, bool *bigEndian)
{
    if (exif.size() < 8)
        return kMalformed;
    const bool big = exif.startsWith(QByteArray("MM\0\x2a", 4));
    if (!big && !exif.startsWith(QByteArray("II\x2a\0", 4)))
        return kMalformed;
    *bigEndian = big;
    auto u16 = [&](qsizetype at) {
        return big ? qFromBigEndian<quint16>(exif.constData() + at)
                   : qFromLittleEndian<quint16>(exif.constData() + at);
    };
    const quint32 ifd = big ? be32(exif, 4) : le32(exif, 4);
    if (ifd < 8 || qsizetype(ifd) + 2 > exif.size())
        return kMalformed;
    // A directory that states more entries than its block holds keeps
    // those that fit, as Qt and ImageMagick read it: writers cut blocks
    // short, and the orientation comes first.
    const int stated = u16(ifd);
    const int count = int(std::min<qsizetype>(stated, (exif.size() - qsizetype(ifd) - 2) / 12));
    if (stated > 0 && count == 0)
        return kMalformed;
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = qsizetype(ifd) + 2 + qsizetype(i) * 12;
        // SHORT, one value: stored in the entry itself.
        if (u16(entry) == 0x0112)
            return (u16(entry + 2) == 3 && (big ? be32(exif, entry + 4) : le32(exif, entry + 4)) == 1)
                       ? entry + 8
                       : kMalformed;
    }
    return kNoOrientation;
}

} // namespace

QByteArray readExifBlock(const QByteArray &file)
{
    if (file.startsWith("\xFF\xD8"))
        return jpegExifBlock(file); // as libjpeg finds it
    if (file.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8))) {
        PngPictureReader png; // libpng's eXIf, as the decoder reads it
        return png.open(file, 0, nullptr) ? png.header().exif : QByteArray();
    }
    if (file.startsWith("RIFF") && file.mid(8, 4) == "WEBP")
        return webpExifBlock(file);
    return {};
}

QByteArray withUprightOrientation(const QByteArray &exif)
{
    bool big = false;
    const qsizetype at = orientationValueAt(exif, &big);
    if (at == kMalformed)
        return {};
    if (at == kNoOrientation)
        return exif; // upright already
    QByteArray copy = exif;
    if (big)
        qToBigEndian<quint16>(1, copy.data() + at);
    else
        qToLittleEndian<quint16>(1, copy.data() + at);
    return copy;
}

int exifOrientation(const QByteArray &exif)
{
    bool big = false;
    const qsizetype at = orientationValueAt(exif, &big);
    if (at < 0)
        return 0;
    return big ? qFromBigEndian<quint16>(exif.constData() + at) : qFromLittleEndian<quint16>(exif.constData() + at);
}

QByteArray insertExifIntoJpeg(const QByteArray &jpeg, const QByteArray &exif)
{
    const qsizetype length = 2 + kExifPrefix.size() + exif.size();
    if (exif.isEmpty() || length > 0xFFFF || !jpeg.startsWith("\xFF\xD8"))
        return jpeg;
    qsizetype at = 2;
    if (jpeg.size() >= 6 && uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0)
        at = std::min<qsizetype>(4 + be16(jpeg, 4), jpeg.size());
    QByteArray segment("\xFF\xE1\0\0", 4);
    qToBigEndian<quint16>(quint16(length), segment.data() + 2);
    return jpeg.left(at) + segment + kExifPrefix + exif + jpeg.mid(at);
}

QByteArray insertExifIntoPng(const QByteArray &png, const QByteArray &exif)
{
    // Signature (8) and the IHDR chunk (4 + 4 + 13 + 4).
    constexpr qsizetype afterIhdr = 33;
    if (exif.isEmpty() || png.size() < afterIhdr || png.mid(12, 4) != "IHDR")
        return png;
    const QByteArray typeAndData = "eXIf" + exif;
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(exif.size()), chunk.data());
    chunk += typeAndData;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(typeAndData.constData()),
                                        uInt(typeAndData.size()))),
                          crc.data());
    return png.left(afterIhdr) + chunk + crc + png.mid(afterIhdr);
}

} // namespace zuvo
