/*
 * Builds encoded pictures in many layouts for the decode peak checks, and derives each format's
 * fixed decode state from them. Local helpers write BMP, planar TIFF and PNG chunk bytes by hand,
 * and layoutPictures combines them with the shared image fixtures into named pictures.
 * pictureFormat sorts bytes by their leading signature. measureFixedStates decodes every layout at
 * 1024 x 16 for each entry of peakTargets and keeps, per format, the largest excess of the
 * caller's measured peak over imageDecodeCost.
 */
#include "decodepeak.h"

#include "imagefixtures.h"

#include <QColorSpace>
#include <QtEndian>

#include <algorithm>
#include <cstring>

#include <tiffio.h>
#include <zlib.h>

namespace zuvo::test {

namespace {

// An RGB888 picture built from three-channel photoRow rows; each scan line receives row.size()
// bytes, so photoRow's row must not be longer than the line.
QImage photo(QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y) {
        const QByteArray row = photoRow(y, size.width(), 3);
        std::memcpy(image.scanLine(y), row.constData(), size_t(row.size()));
    }
    return image;
}

// An uncompressed BMP of photo rows at 1, 4 or 8 bits (a grey palette of
// as many entries), 16 (5-5-5), 24 or 32 bits a pixel, bottom row first.
QByteArray bmpPicture(QSize size, int bits)
{
    // Palette entries: 2, 16 or 256 for 1, 4 or 8 bits, and none above.
    const int colours = bits <= 8 ? 1 << bits : 0;
    // Rows are padded to four bytes: a 10-pixel row at 24 bits is (240 + 31) / 32 * 4 = 32 bytes,
    // 30 of pixels and 2 of padding.
    const qint64 rowBytes = (qint64(size.width()) * bits + 31) / 32 * 4;
    // A 14-byte file header and a 40-byte info header, then the palette; at 8 bits the pixels
    // start at 1078.
    const quint32 offset = 14 + 40 + 4 * colours;
    QByteArray bmp(offset, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    // File size at 2, pixel offset at 10, then header size, width and a positive height (rows
    // stored bottom up), one plane and the depth; the compression field stays zero, which marks
    // uncompressed pixels.
    qToLittleEndian<quint32>(quint32(offset + rowBytes * size.height()), bmp.data() + 2);
    qToLittleEndian<quint32>(offset, bmp.data() + 10);
    qToLittleEndian<quint32>(40, bmp.data() + 14);
    qToLittleEndian<qint32>(size.width(), bmp.data() + 18);
    qToLittleEndian<qint32>(size.height(), bmp.data() + 22);
    qToLittleEndian<quint16>(1, bmp.data() + 26);
    qToLittleEndian<quint16>(quint16(bits), bmp.data() + 28);
    for (int i = 0; i < colours; ++i) {
        // Evenly spaced greys: at 4 bits entry i is i * 17, written as equal blue, green and red
        // bytes.
        const int grey = i * 255 / (colours - 1);
        qToLittleEndian<quint32>(quint32(grey * 0x010101), bmp.data() + 54 + 4 * i);
    }
    bmp.reserve(offset + rowBytes * size.height());
    for (int y = size.height() - 1; y >= 0; --y) {
        const QByteArray rgb = photoRow(y, size.width(), 3);
        QByteArray row(rowBytes, '\0');
        auto *out = reinterpret_cast<uchar *>(row.data());
        for (int x = 0; x < size.width(); ++x) {
            const uchar r = uchar(rgb[3 * x]);
            const uchar g = uchar(rgb[3 * x + 1]);
            const uchar b = uchar(rgb[3 * x + 2]);
            // The weights sum to 32, so white stays 255 and black stays 0.
            const int grey = (r * 11 + g * 16 + b * 5) / 32;
            switch (bits) {
            case 1:
            case 4:
            case 8: {
                // The top `bits` of the grey pick the palette entry, packed with the leftmost
                // pixel in the high bits: at 4 bits, x = 0 shifts by 4 into the high nibble of
                // byte 0 and x = 1 shifts by 0 into its low nibble.
                const int index = grey >> (8 - bits);
                const qint64 bit = qint64(x) * bits;
                out[bit / 8] |= uchar(index << (8 - bits - bit % 8));
                break;
            }
            case 16:
                // The top five bits of each channel, with red at bit 10, green at 5 and blue at 0.
                qToLittleEndian<quint16>(quint16((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)), out + 2 * x);
                break;
            default:
                // 24 and 32 bits store blue, green, red; 32-bit pixels add an opaque fourth byte.
                out[x * bits / 8] = b;
                out[x * bits / 8 + 1] = g;
                out[x * bits / 8 + 2] = r;
                if (bits == 32)
                    out[x * 4 + 3] = char(0xFF);
            }
        }
        bmp += row;
    }
    return bmp;
}

TiffPage planarPhoto(QSize size)
{
    // Strips of at most 64 rows: a 16-row picture makes one strip of 16 rows.
    const int rowsPerStrip = std::min(64, size.height());
    TiffPage page = tiffStrips(size, 1, 8, TiffCompression::deflate, rowsPerStrip,
                               [&](int y) { return photoRow(y, size.width(), 1); });
    const int strips = int(page.blocks.size());
    page.samples = 3;
    page.planarSeparate = true;
    for (int i = 0; i < strips; ++i)
        page.blockOf.append(i); // each plane is the grey one's strips
    return page;
}


// A PNG chunk: its length, type, data and CRC.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    // The length field counts only the data, while the CRC, from zlib's crc32 started at 0, covers
    // both type and data.
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray typeAndData = type + data;
    chunk += typeAndData;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(typeAndData.constData()),
                                        uInt(typeAndData.size()))),
                          crc.data());
    return chunk + crc;
}

// `png` with `chunks` right after its header chunk.
QByteArray afterPngHeader(const QByteArray &png, const QByteArray &chunks)
{
    // 33 bytes are the 8-byte signature plus the 25-byte IHDR chunk (length, type, 13 bytes of
    // data, CRC), so `png` must open with IHDR.
    return png.left(33) + chunks + png.mid(33);
}

// An iCCP chunk of an sRGB profile padded to `bytes` (as a printer's
// profile, mostly tables Qt does not parse), deflated.
QByteArray iccpChunk(qint64 bytes)
{
    // The zero padding makes the profile `bytes` long, and its first four bytes, the ICC header's
    // size field, are rewritten to the padded length. The chunk data is the name, its terminator,
    // compression method 0 and the zlib stream.
    QByteArray profile = QColorSpace(QColorSpace::SRgb).iccProfile();
    profile.append(QByteArray(std::max<qint64>(0, bytes - profile.size()), '\0'));
    qToBigEndian<quint32>(quint32(profile.size()), profile.data());
    return pngChunk("iCCP", QByteArray("profile\0\0", 9) + qCompress(profile).mid(4)); // zlib after qCompress's length
}

} // namespace

// Built once, on the first call, as a function-local static; every caller iterates the same list.
const QList<PeakTarget> &peakTargets()
{
    static const QList<PeakTarget> targets{
        {"the full decode", ImageTarget::full()},
        {"the 220-pixel row preview", ImageTarget::width(220).asPreview()},
        {"the 37-pixel thumbnail", ImageTarget::longestSide(37).asPreview()},
        {"the 700-pixel scaled read", ImageTarget::longestSide(700)},
    };
    return targets;
}

QList<LayoutPicture> layoutPictures(QSize size)
{
    const QImage picture = photo(size);
    const int tile = size.width() >= 512 ? 256 : 16;
    QList<LayoutPicture> pictures;
    const auto add = [&](const char *name, const QByteArray &bytes) { pictures.append({name, bytes}); };

    // Horizontal and vertical luma sampling factors for each JPEG subsampling name.
    const struct {
        const char *name;
        QSize luma;
    } samplings[] = {{"444", {1, 1}}, {"422", {2, 1}}, {"420", {2, 2}}, {"411", {4, 1}}};
    for (const bool progressive : {false, true}) {
        for (const auto &s : samplings) {
            add(QByteArray(progressive ? "jpeg-progressive-" : "jpeg-baseline-").append(s.name),
                photoJpeg(size, PhotoJpegCoding{.progressive = progressive, .lumaSampling = s.luma}));
        }
    }
    add("jpeg-arithmetic-progressive", photoJpeg(size, PhotoJpegCoding{.arithmetic = true, .progressive = true}));
    add("jpeg-grey-16-scans", tightJpeg(size, 1, true, 15)); // at the work limit
    add("jpeg-colour-43-scans", tightJpeg(size, 3, true, 42));

    // Each call returns a row generator for that channel count. It refers to `size` by reference,
    // so it may only be used inside this function, as each pngPicture call here does.
    const auto rows = [&](int channels) { return [&, channels](int y) { return photoRow(y, size.width(), channels); }; };
    add("png-rgb", pngPicture(size, {2, 8}, rows(3)));
    add("png-rgba", pngPicture(size, {6, 8}, rows(4)));
    add("png-grey", pngPicture(size, {0, 8}, rows(1)));
    // 256 entries with equal red, green and blue, so index i is grey i.
    QByteArray palette;
    for (int i = 0; i < 256; ++i)
        palette += QByteArray(3, char(i));
    add("png-palette", pngPicture(size, {3, 8, false, palette}, rows(1)));
    add("png-1bit", pngPicture(size, {0, 1}));
    add("png-grey-16bit", pngPicture(size, {0, 16}, rows(2)));
    add("png-rgba-16bit", pngPicture(size, {6, 16}));
    add("png-rgb-interlaced", pngPicture(size, {2, 8, true}));
    add("png-rgb-text", pngPicture(size, {2, 8, false, {}, QByteArray("Comment\0a line of text", 22)}));
    // The extras a reader counts beside the pixels, each a real share of the
    // reservation and growing with the picture's height (a few rows high,
    // where the fixed state is measured, they are small).
    const qint64 extra = qint64(size.width()) * size.height();
    const QByteArray rgbPng = pngPicture(size, {2, 8}, rows(3));
    add("png-icc-profile", afterPngHeader(rgbPng, iccpChunk(extra * 4 / 3)));
    add("png-large-ancillary", afterPngHeader(rgbPng, [&] {
            // Rounded down to a multiple of 6, the size of an sPLT entry at depth 8, so the
            // palette chunk holds whole entries.
            const qint64 each = extra / 2 / 6 * 6;
            return pngChunk("tEXt", QByteArray("Comment\0", 8) + QByteArray(each, 'x'))
                   + pngChunk("sPLT", QByteArray("p\0\x08", 3) + QByteArray(each, '\1'))
                   + pngChunk("eXIf", exifBlockWithOrientation(1) + QByteArray(each, '\0'))
                   + pngChunk("zzZz", QByteArray(each, '\2'));
        }()));

    add("gif-animation", gifAnimation(size, 2));
    add("gif-interlaced", gifAnimation(size, 1, true));
    add("gif-small-frame", gifPicture(size, {QRect(size.width() / 4, size.height() / 4, 8, 8)}));

    for (const int bits : {1, 4, 8, 16, 24, 32})
        add(QByteArray("bmp-") + QByteArray::number(bits) + "bit", bmpPicture(size, bits));
    add("bmp-rle8", runLengthBmp(size, 8));
    add("bmp-rle4", runLengthBmp(size, 4));

    // The lossy WebP is reused as the animation's frame and as the body that the many-chunks file
    // wraps.
    const QByteArray lossy = webpPicture(picture, size, false);
    add("webp-lossy", lossy);
    add("webp-lossless", webpPicture(picture, size, true));
    add("webp-lossless-palette", webpPicture(halvesImage({8, 8}, Qt::red, Qt::blue), size, true));
    add("webp-lossless-groups", webpLosslessPrefixGroups(size, 7));
    add("webp-animated", animatedWebp(size, lossy));
    // A first frame short of the canvas is decoded apart, then composed.
    add("webp-offset-frame", animatedWebp(size, webpPicture(picture, size - QSize(2, 2), false), QPoint(2, 2)));
    add("webp-many-chunks", webpWithChunks(lossy, size, extra / 4));

    add("tiff-lzw-strips", tiffPicture(picture, size, {.compression = 5}));
    add("tiff-deflate-tiles", tiffPicture(picture, size, {.compression = 8, .tile = {tile, tile}}));
    add("tiff-grey-packbits", tiffPicture(picture, size, {.samples = 1, .compression = 32773}));
    add("tiff-planar", tiffFile({planarPhoto(size)}));
    add("tiff-planar-one-strip", tiffFile({[&] {
            TiffPage page = tiffStrips(size, 1, 8, TiffCompression::lzw, size.height());
            page.samples = 3;
            page.planarSeparate = true;
            page.blockOf = {0};
            return page;
        }()}));
    add("tiff-rgb-16bit", tiffFile({tiffStrips(size, 3, 16, TiffCompression::lzw, 16)}));
    // As wide as a TIFF goes and a few rows high, so that libtiff's row of
    // float samples is as large as the answer.
    add("tiff-float-rows", floatTiff(QSize(int(std::min<qint64>(65535, extra / 4)), 4), 4, COMPRESSION_LZW, 64));
    add("tiff-group4", tiffFile({[&] {
            TiffPage page{size, 1, 1, TiffCompression::group4};
            page.blocks = {faxGroup4White(size)};
            return page;
        }()}));
    add("tiff-jpeg", tiffFile({[&] {
            TiffPage page{size, 3, 8, TiffCompression::jpeg};
            page.blocks = {photoJpeg(size)};
            page.replaced = {{262, 3, 1, 6}}; // YCbCr at 4:2:0, as the JPEG stores it
            return page;
        }()}));
    // libtiff's own JPEG TIFFs: strips of a row of MCUs, and tiles, whose
    // tables the page shares.
    add("tiff-jpeg-strips", tiffPicture(picture, size, {.compression = 7, .rowsPerStrip = 16, .ycbcr = true}));
    add("tiff-jpeg-tiles", tiffPicture(picture, size, {.compression = 7, .tile = {tile, tile}, .ycbcr = true}));
    add("tiff-jpeg-progressive", tiffFile({[&] {
            TiffPage page{size, 3, 8, TiffCompression::jpeg};
            page.blocks = {tightJpeg(size, 3, true, 6)};
            return page;
        }()}));
    return pictures;
}

// Only the leading bytes are checked, in this order. Anything starting with "II" or "MM" counts as
// TIFF, and unmatched bytes give an empty array.
QByteArray pictureFormat(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (bytes.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8)))
        return "png";
    if (bytes.startsWith("GIF8"))
        return "gif";
    if (bytes.startsWith("BM"))
        return "bmp";
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return "webp";
    if (bytes.startsWith("II") || bytes.startsWith("MM"))
        return "tiff";
    return {};
}

QHash<QByteArray, qint64> measureFixedStates(const std::function<qint64(const QByteArray &, ImageTarget)> &peakOf)
{
    QHash<QByteArray, qint64> states;
    // As wide as the megapixel pictures, a few rows high: the rows a
    // decoder keeps at that width are its fixed state too.
    for (const LayoutPicture &picture : layoutPictures({1024, 16})) {
        // operator[] inserts 0 for a new format, so each state starts at 0 and only grows;
        // pictures whose format is not recognised collect under the empty key.
        qint64 &state = states[pictureFormat(picture.bytes)];
        for (const PeakTarget &target : peakTargets()) {
            const qint64 cost = imageDecodeCost(picture.bytes, target.target);
            // Targets with no positive cost are skipped. For example, a cost of 100000 and a
            // measured peak of 130000 raise the state to at least 30000.
            if (cost > 0)
                state = std::max(state, peakOf(picture.bytes, target.target) - cost);
        }
    }
    return states;
}

} // namespace zuvo::test
