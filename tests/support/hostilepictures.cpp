/*
 * Builds the picture cases that test the image importers' size gate, and the encoders they need.
 * pictureCases() returns a list of PictureCase entries, each with a name, a format label, a kind,
 * a description and a lambda. The lambda makes the bytes only when called, so the large files
 * exist only when a test asks for them. JPEG, PNG, TIFF, ICO and XBM bytes are written by hand
 * here wherever a library writer cannot give the needed shape. Otherwise the code leans on the
 * imagefixtures helpers in zuvo::test. Many forged cases have a legal twin of the same size next
 * to them.
 */
#include "hostilepictures.h"

#include "hostilefixtures.h"
#include "imagefixtures.h"

#include <QBuffer>
#include <QHash>
#include <QImageWriter>
#include <QImage>
#include <QString>
#include <QtEndian>

#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <zlib.h>

namespace fixtures {

using namespace zuvo::test;

namespace {

// 14142 squared is 199,996,164 pixels.
constexpr QSize kSide14142(14142, 14142); // 200 MP, the outer bound
// An A4 page, 210 x 297 mm, at 600 dpi rounds to 4961 x 7016 pixels.
constexpr QSize kA4At600Dpi(4961, 7016);
// 25 MP: 100 MB at four bytes a pixel, under a 128 MB budget if one copy is
// all it costs. A decoder that holds more than it counted shows here.
constexpr QSize kSide5000(5000, 5000);

QByteArray segment(char marker, const QByteArray &body)
{
    // A marker segment: 0xFF, the marker, then a big-endian length that counts its own two bytes
    // plus the body. A 65-byte body gets length 67 (0x00 0x43), and a body longer than 65,533
    // bytes would not fit the length field.
    QByteArray out("\xFF");
    out += marker;
    out += char((body.size() + 2) >> 8);
    out += char((body.size() + 2) & 0xFF);
    return out + body;
}

// A grey page of text as a 600-dpi scan shows it: lines of dark strokes.
QByteArray scanRow(int y, int width)
{
    QByteArray row(width, char(0xFF));
    // Only the first 28 of every 100 rows carry strokes, and only between 300-pixel white margins.
    // Row 130, for example, stays all white. Stroke pixels are 0x20 and the rest 0xFF.
    if (y % 100 < 28) {
        for (int x = 300; x < width - 300; ++x) {
            if ((x / 7 + y / 9) % 5 == 0 || (x / 31) % 9 == 0)
                row[x] = char(0x20);
        }
    }
    return row;
}

// photoRow's rows, from row `first` on.
QImage photoImage(QSize size, int first = 0)
{
    // Each row is copied from photoRow with three channels, which must give exactly width x 3
    // bytes to fill an RGB888 line. `first` shifts the rows, so the animation frames below differ
    // from one another.
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y) {
        const QByteArray row = photoRow(first + y, size.width(), 3);
        std::memcpy(image.scanLine(y), row.constData(), size_t(row.size()));
    }
    return image;
}

QByteArray tiffOneStrip(TiffCompression compression)
{
    // The strip holds all 14,142 rows, one sample of one bit each.
    return tiffFile({tiffStrips(kSide14142, 1, 1, compression, kSide14142.height())});
}

// A page of `size` whose strips of 16 rows all point at one Deflate block
// of zero rows: any size is a few KB.
TiffPage sharedStrips(QSize size, int samples, int bitsPerSample)
{
    // The strips are built for a 16-row page, and then the page is stretched to `size`. blockOf
    // {0} points every strip at that one block: 7,800 rows make 488 strips, all reading the same
    // bytes.
    TiffPage page = tiffStrips({size.width(), 16}, samples, bitsPerSample, TiffCompression::deflate, 16);
    page.size = size;
    page.blockOf = {0};
    return page;
}

TiffPage faxPage(QSize size)
{
    TiffPage page{size, 1, 1, TiffCompression::group4};
    page.blocks = {faxGroup4White(size)};
    return page;
}

// `count` pages, each the directory of `page` (one whose entries all hold
// their values in place, a single strip's among them) over its one block:
// the block is written once, however many pages.
QByteArray tiffPagesSharingAStrip(const TiffPage &page, int count)
{
    // The code reads the first directory's offset at byte 4, takes its entry count, and copies the
    // directory's 2 + 12 x entries bytes. `link` is the next-directory field that follows it.
    QByteArray out = tiffFile({page});
    const quint32 first = qFromLittleEndian<quint32>(out.constData() + 4);
    const quint16 entries = qFromLittleEndian<quint16>(out.constData() + first);
    const QByteArray directory = out.mid(first, 2 + 12 * entries);
    qsizetype link = first + 2 + 12 * entries;
    for (int i = 1; i < count; ++i) {
        // Directory offsets must be even, so a pad byte goes in first when needed.
        if (out.size() % 2)
            out += '\0';
        // The code patches the previous directory's link to the new copy, then gives the copy four
        // zero bytes as its own link, which ends the chain. The copies keep the first page's strip
        // offset, so every page reads one block, and count 40 adds 39 copies.
        qToLittleEndian<quint32>(quint32(out.size()), out.data() + link);
        out += directory;
        link = out.size();
        out += QByteArray(4, '\0');
    }
    return out;
}

} // namespace

QString PictureCase::fileName() const
{
    static const QHash<QByteArray, QString> extensions{
        {"JPEG", QStringLiteral("jpg")}, {"PNG", QStringLiteral("png")}, {"GIF", QStringLiteral("gif")},
        {"BMP", QStringLiteral("bmp")},  {"WebP", QStringLiteral("webp")}, {"TIFF", QStringLiteral("tif")},
    };
    // The key is the format label, not the file's content. XBM, ICO and PBM fall back to "png",
    // which gives the foreign cases their .png names.
    return QString::fromLatin1(name) + QLatin1Char('.') + extensions.value(format, QStringLiteral("png"));
}

QByteArray jpegChromaFirstScan(QSize size)
{
    QByteArray frame(1, char(8));
    // The frame header stores precision 8, then height before width, each as two big-endian bytes.
    for (const int side : {size.height(), size.width()}) {
        frame += char(side >> 8);
        frame += char(side & 0xFF);
    }
    frame += char(3);
    frame += QByteArray("\x01\x44\x00\x02\x11\x00\x03\x11\x00", 9); // luma 4 x 4, chroma 1 x 1
    // One Huffman code of length 1 for the value 0. Each block's DC difference of 0 then costs a
    // single 0 bit.
    QByteArray table("\x00\x01", 2); // DC table 0: one code, "0", for a difference of 0
    table += QByteArray(15, '\0') + char(0);
    // Luma sampled 4 x 4 makes each MCU 32 x 32 pixels with one Cb block. For 14000 this gives 438
    // x 438 = 191,844 blocks, and 23,981 zero bytes follow the scan header.
    const qint64 chromaBlocks = qint64((size.width() + 31) / 32) * ((size.height() + 31) / 32);
    QByteArray jpeg("\xFF\xD8", 2);
    // One quantization table, number 0, with every step 1.
    jpeg += segment(char(0xDB), QByteArray(1, '\0') + QByteArray(64, '\x01'));
    jpeg += segment(char(0xC2), frame);
    jpeg += segment(char(0xC4), table);
    jpeg += segment(char(0xDA), QByteArray("\x01\x02\x00\x00\x00\x00", 6)); // Cb's DC alone
    jpeg += QByteArray((chromaBlocks + 7) / 8, '\0');
    return jpeg + QByteArray("\xFF\xD9", 2);
}

QByteArray jpegManyScans(QSize size, int scans, bool refinement)
{
    // Only one component, sampled 1 x 1, so each 8 x 8 block is one MCU.
    QByteArray frame(1, char(8));
    for (const int side : {size.height(), size.width()}) {
        frame += char(side >> 8);
        frame += char(side & 0xFF);
    }
    frame += QByteArray("\x01\x01\x11\x00", 4);
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg += segment(char(0xDB), QByteArray(1, '\0') + QByteArray(64, '\x01'));
    jpeg += segment(char(0xC2), frame);
    // DC: one code "0" for a difference of 0. AC: one code "0" for a run of
    // 2^14 ends of band (EOB14), its 14 extra bits 0.
    jpeg += segment(char(0xC4), QByteArray("\x00\x01", 2) + QByteArray(15, '\0') + QByteArray(1, '\0'));
    jpeg += segment(char(0xC4), QByteArray("\x10\x01", 2) + QByteArray(15, '\0') + QByteArray("\xE0", 1));
    // Whole blocks only: 8000 gives 1000 x 1000 = 1,000,000 blocks, so the DC scan takes 125,000
    // zero bytes, one bit per block.
    const qint64 blocks = qint64(size.width() / 8) * (size.height() / 8);
    jpeg += segment(char(0xDA), QByteArray("\x01\x01\x00\x00\x00\x00", 6)) + QByteArray((blocks + 7) / 8, '\0');
    // 15 bits a run of 16,384 blocks, then 1 bits to the byte's end.
    const qint64 bits = blocks / 16384 * 15;
    QByteArray runs((bits + 7) / 8, '\0');
    if (bits % 8)
        runs[runs.size() - 1] = char(0xFF >> (bits % 8));
    // Coefficients 1 to 63; a refinement scan's approximation: high bit 1, low bit 0.
    const QByteArray acScan =
        segment(char(0xDA), QByteArray("\x01\x01\x00\x01\x3F", 5) + char(refinement ? 0x10 : 0x00)) + runs;
    // Every AC scan is the same bytes. With refinement set, the jpegManyScans(…, 499, true) cases
    // have one DC scan and 499 refinement scans.
    for (int i = 0; i < scans; ++i)
        jpeg += acScan;
    return jpeg + QByteArray("\xFF\xD9", 2);
}

QByteArray pngWithLargeChunk(QSize size, const char *type, qint64 dataBytes)
{
    // The start of the data is chosen by type: an eXIf chunk opens with a big-endian TIFF header,
    // while an sPLT chunk opens with a name, its zero terminator and sample depth 8. resize() then
    // pads the data with zeros up to dataBytes.
    QByteArray data = qstrcmp(type, "eXIf") == 0 ? QByteArray("MM\0*\0\0\0\x08", 8)
                                                  : QByteArray("palette\0\x08", 9);
    data.resize(dataBytes, '\0');
    QByteArray chunk = QByteArray(type, 4) + data;
    QByteArray framed(4, '\0');
    // The length field counts the data alone, while the CRC covers the type and the data. crc32_z
    // takes a z_size_t length, which a 250 MB chunk needs.
    qToBigEndian<quint32>(quint32(data.size()), framed.data());
    framed += chunk;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(quint32(crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(chunk.constData()),
                                          z_size_t(chunk.size()))),
                          crc.data());
    QByteArray png = pngPicture(size, {2, 8});
    // The offset is 8 signature bytes plus IHDR's 25 (length, type, 13 data bytes, CRC), so the
    // new chunk comes before the image data.
    return png.insert(8 + 25, framed + crc); // after the signature and IHDR
}

QByteArray tiffTagsStatedTwice(QSize size)
{
    TiffPage page = tiffStrips(size, 3, 16, TiffCompression::deflate, 64);
    // Tags 258 (BitsPerSample) and 277 (SamplesPerPixel) get second SHORT entries of count 1 that
    // say 1, while the first entries keep 16 bits and 3 samples.
    page.duplicated = {{258, 3, 1, 1}, {277, 3, 1, 1}};
    return tiffFile({page});
}

QByteArray tiffBitsPerSampleAsBytes(QSize size)
{
    TiffPage page = tiffStrips(size, 3, 16, TiffCompression::deflate, 64);
    // The file still states 16 bits for each of the 3 samples; only the flag that types
    // BitsPerSample as BYTE changes.
    page.bitsPerSampleAsBytes = true;
    return tiffFile({page});
}

QByteArray tiffPlanesInOneStripEach(QSize size)
{
    TiffPage page{size, 3, 8, TiffCompression::deflate};
    page.planarSeparate = true;
    page.rowsPerStrip = size.height();
    // A plane is width x height bytes of 0xFF. It is deflated once, and that one block is used for
    // all three planes, each one strip of every row.
    const QByteArray plane = deflated(QByteArray(qsizetype(size.width()) * size.height(), char(0xFF)));
    page.blocks = {plane, plane, plane};
    return tiffFile({page});
}

QByteArray tiffProgressiveJpegStrip(QSize size)
{
    QImage white(size, QImage::Format_RGB32);
    white.fill(Qt::white);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // QImageWriter writes a progressive JPEG of plain white at the full page size. That JPEG
    // becomes the page's only strip.
    writer.setProgressiveScanWrite(true);
    writer.write(white);
    TiffPage page{size, 3, 8, TiffCompression::jpeg};
    page.photometric = 6; // YCbCr, subsampled 2 x 2 as the tag's default says
    page.rowsPerStrip = size.height();
    page.blocks = {jpeg};
    return tiffFile({page});
}

QByteArray tiffJpegSharedPieces(QSize size, QSize piece, bool tiled, int scans)
{
    TiffPage page{size, 3, 8, TiffCompression::jpeg};
    page.photometric = 6; // YCbCr, subsampled 2 x 2 as the tag's default says
    // `piece` is either the tile size or, for strips, only its height as the strip's rows. For
    // example, 8000 x 8000 in 8000 x 8 strips gives 1,000 strips, and 8192 x 8192 in 256 x 256
    // tiles gives 32 x 32 = 1,024 tiles.
    if (tiled)
        page.tile = piece;
    else
        page.rowsPerStrip = piece.height();
    // The one JPEG is progressive in `scans` scans when scans > 1, and baseline otherwise. blockOf
    // {0} makes every strip or tile decode it.
    page.blocks = {scans > 1 ? progressiveJpeg(piece, 3, scans) : photoJpeg(piece)};
    page.blockOf = {0};
    return tiffFile({page});
}

QByteArray xbmClaiming(QSize size)
{
    // The #defines state the size, but the bits array holds a single byte.
    return "#define a_width " + QByteArray::number(size.width()) + "\n#define a_height "
           + QByteArray::number(size.height()) + "\nstatic char a_bits[]={0x00};\n";
}

QByteArray icoWithPngText(QSize size, quint32 textBytes)
{
    QByteArray png = pngHeaderClaiming(quint32(size.width()), quint32(size.height()));
    // Only the signature and IHDR are kept, so the stated width and height are followed by the
    // text chunk alone.
    png.truncate(8 + 25); // the signature and the header chunk
    QByteArray text("\0\0\0\0tEXtComment\0", 16);
    // The first 16 bytes are the length field, "tEXt" and the keyword "Comment" with its zero. The
    // big-endian length says textBytes, while only 8 more bytes follow.
    qToBigEndian(textBytes, text.data());
    png += text + QByteArray(8, 'x');
    // The directory header is reserved 0, type 1 and one entry.
    QByteArray ico("\0\0\x01\0\x01\0", 6); // an icon directory of one
    QByteArray entry(16, '\0');            // 0 x 0 means 256 x 256
    // The entry gives 1 plane and 32 bits a pixel, the PNG's length, and its offset 22, just past
    // the 6-byte header and the 16-byte entry.
    qToLittleEndian<quint16>(1, entry.data() + 4);
    qToLittleEndian<quint16>(32, entry.data() + 6);
    qToLittleEndian<quint32>(quint32(png.size()), entry.data() + 8);
    qToLittleEndian<quint32>(6 + 16, entry.data() + 12);
    return ico + entry + png;
}

QByteArray jpegRefinementScans(QSize size, int scans)
{
    // DC, AC to its next-to-last bit, AC's last bit: the refinement.
    static const jpeg_scan_info script[] = {
        {1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 1}, {1, {0}, 1, 63, 1, 0}};
    const QByteArray coded = libjpegCoded(
        size, 1,
        [](jpeg_compress_struct &cinfo) {
            cinfo.scan_info = script;
            cinfo.num_scans = 3;
        },
        [&size](int y) {
            // Squares of 64 pixels: every block flat, so each refinement
            // scan is a few end-of-band runs.
            QByteArray row(size.width(), '\0');
            for (int x = 0; x < size.width(); ++x)
                row[x] = char(100 + ((x / 64 + y / 64) % 2) * 50);
            return row;
        });
    // The last SOS marker starts the refinement scan. Its bytes run up to, but not including, the
    // final 0xFF 0xD9.
    const qsizetype last = coded.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
    const QByteArray refinement = coded.mid(last, coded.size() - 2 - last);
    QByteArray jpeg = coded.left(coded.size() - 2);
    // The three coded scans are kept, and scans - 3 copies of the refinement are added. For 500
    // that makes 497 copies, 500 scans in all.
    for (int i = 3; i < scans; ++i)
        jpeg += refinement;
    return jpeg + QByteArray("\xFF\xD9", 2);
}

QList<PictureCase> pictureCases()
{
    using K = PictureKind;
    // A palette of two RGB entries, white then black. The png-palette lambda captures it by value
    // with [=], because the lambdas are called after this function has returned.
    const QByteArray whiteAndBlack("\xff\xff\xff\0\0\0", 6);
    return {
        // JPEG
        {"jpeg-scan-ends-at-once", "JPEG", K::forged, "a 14000^2 frame whose one scan ends at once",
         [] { return greyJpeg({14000, 14000}, false, 0); }},
        {"jpeg-chroma-first-scan", "JPEG", K::forged,
         "14000^2, luma sampled 4x4: the first scan codes one chroma component, 1/16 of the blocks",
         [] { return jpegChromaFirstScan({14000, 14000}); }},
        {"jpeg-one-colour", "JPEG", K::oneColour, "14142^2 grey, two bits a block",
         [] { return greyJpeg(kSide14142); }},
        {"jpeg-one-colour-5000", "JPEG", K::oneColour, "5000^2 grey, two bits a block: near the budget",
         [] { return greyJpeg(kSide5000); }},
        {"jpeg-arithmetic-6000x4000", "JPEG", K::legal, "a 24 MP camera photo, arithmetic coded",
         [] { return photoJpeg({6000, 4000}, true); }},
        {"jpeg-photo-108mp", "JPEG", K::legal, "a 108 MP photo", [] { return photoJpeg({12000, 9000}); }, true},
        {"jpeg-refinement-scans-8000", "JPEG", K::forged,
         "8000^2 grey, 500 scans each an AC refinement of the whole picture in 95 bytes",
         [] { return jpegRefinementScans({8000, 8000}, 500); }, true},
        // PNG
        {"png-header-only", "PNG", K::forged, "a 14142^2 header and an empty image data stream",
         [] { return pngHeaderClaiming(14142, 14142); }},
        {"png-1bit", "PNG", K::oneColour, "14142^2 at one bit a pixel",
         [] { return pngPicture(kSide14142, {0, 1}); }},
        {"png-palette", "PNG", K::oneColour, "14142^2 palette of two, one bit a pixel",
         [=] { return pngPicture(kSide14142, {3, 1, false, whiteAndBlack}); }},
        {"png-interlaced", "PNG", K::oneColour, "14142^2 one bit a pixel, in seven passes",
         [] { return pngPicture(kSide14142, {0, 1, true}); }},
        {"png-16bit-grey", "PNG", K::oneColour, "7071^2 at 16 bits of grey a pixel",
         [] { return pngPicture({7071, 7071}, {0, 16}); }},
        {"png-1bit-5000", "PNG", K::oneColour, "5000^2 at one bit a pixel: near the budget",
         [] { return pngPicture(kSide5000, {0, 1}); }},
        {"png-photo-8000", "PNG", K::legal,
         "a 64 MP RGB photo: 244 MB decoded, converted also to WebP and GIF",
         [] { return pngPicture({8000, 8000}, {2, 8}, [](int y) { return photoRow(y, 8000, 3); }); }, true},
        {"png-scan-a4-600dpi", "PNG", K::legal, "an A4 page of text scanned at 600 dpi, 8-bit grey",
         [] { return pngPicture(kA4At600Dpi, {0, 8}, [](int y) { return scanRow(y, kA4At600Dpi.width()); }); }},
        // GIF
        {"gif-padded-screen", "GIF", K::forged, "a 14142^2 screen, a 1x1 frame and a comment to 75 KB",
         [] { return gifPaddedScreen(kSide14142, 75'000); }},
        {"gif-padded-frame-2", "GIF", K::forged,
         "a 14142^2 screen, a 1x1 first frame, 74 KB of padding in frame 2's image data",
         [] {
             // The first frame covers one pixel, and the second spans the whole 14142 x 14142
             // screen.
             return gifPicture(kSide14142, QList<GifFrame>{{QRect(0, 0, 1, 1)},
                                                           {QRect(QPoint(), kSide14142), 1, 73'500}});
         }},
        {"gif-2700-frames", "GIF", K::forged, "2,700 near-empty 14142^2 frames: one pixel and 28 bytes each",
         [] { return gifPicture(kSide14142, QList<GifFrame>(2700, GifFrame{QRect(QPoint(), kSide14142), 1, 28})); }},
        {"gif-one-colour", "GIF", K::oneColour, "14142^2 at LZW's best density",
         [] { return gifOneColour(kSide14142); }},
        {"gif-large-screen-5000", "GIF", K::oneColour, "a 3x3 frame on a 5000^2 screen: near the budget",
         [] { return gifLargeScreen(kSide5000); }},
        {"gif-animation", "GIF", K::legal, "a real 1920x1080 animation of 12 frames",
         [] { return gifAnimation({1920, 1080}, 12); }},
        // BMP
        {"bmp-rle8-ends-at-once", "BMP", K::forged, "RLE8 16383x12207 whose stream ends at once",
         [] { return runLengthBmp({16383, 12207}, 8, false); }},
        {"bmp-rle4-ends-at-once", "BMP", K::forged, "RLE4 16383x12207 whose stream ends at once",
         [] { return runLengthBmp({16383, 12207}, 4, false); }},
        {"bmp-rle8-one-colour", "BMP", K::oneColour, "RLE8 14142^2, every row coded",
         [] { return runLengthBmp(kSide14142, 8); }},
        {"bmp-rle8-one-colour-5000", "BMP", K::oneColour, "RLE8 5000^2, every row coded: near the budget",
         [] { return runLengthBmp(kSide5000, 8); }},
        {"bmp-rle8-a4-600dpi", "BMP", K::legal, "an A4 page scanned at 600 dpi, RLE8",
         [] { return runLengthBmp(kA4At600Dpi, 8); }},
        // WebP
        {"webp-animated-canvas", "WebP", K::forged, "a 14142^2 animation canvas with one 9x9 frame",
         [] { return webpLargeCanvas(kSide14142); }},
        {"webp-lossless-one-colour", "WebP", K::oneColour, "14142^2 lossless of one colour, no bit a pixel",
         [] { return webpLosslessOneColour(kSide14142, qRgb(255, 255, 255)); }},
        {"webp-lossless-one-colour-5000", "WebP", K::oneColour, "5000^2 lossless of one colour: near the budget",
         [] { return webpLosslessOneColour(kSide5000, qRgb(255, 255, 255)); }},
        {"webp-photo-6000x4000", "WebP", K::legal, "a 24 MP photo, lossy",
         [] { return encodedImage(photoImage({6000, 4000}), "webp", 80); }},
        {"webp-animation", "WebP", K::legal, "a real 1920x1080 animation of 6 frames",
         [] {
             QList<QByteArray> stills;
             // Frame f starts at photo row f x 16, so the last of the six starts at row 80.
             for (int f = 0; f < 6; ++f) // the picture moving up a little each frame
                 stills.append(encodedImage(photoImage({1920, 1080}, f * 16), "webp", 80));
             return animatedWebp({1920, 1080}, stills);
         }},
        // TIFF
        {"tiff-group4", "TIFF", K::oneColour, "one white 14142^2 strip in Group 4 (1.9 KB)",
         [] { return tiffFile({faxPage(kSide14142)}); }},
        {"tiff-lzw", "TIFF", K::oneColour, "one white 14142^2 bilevel strip, LZW",
         [] { return tiffOneStrip(TiffCompression::lzw); }},
        {"tiff-deflate", "TIFF", K::oneColour, "one white 14142^2 bilevel strip, Deflate",
         [] { return tiffOneStrip(TiffCompression::deflate); }},
        {"tiff-packbits-shared", "TIFF", K::forged, "14142^2 PackBits strips that all point at one block",
         [] {
             // 14,142 rows in 16-row strips give 884 strips, all pointing at the block of the
             // first one.
             TiffPage page = tiffStrips({14142, 16}, 1, 1, TiffCompression::packBits, 16);
             page.size = kSide14142;
             page.blockOf = {0};
             return tiffFile({page});
         }},
        {"tiff-strips-shared", "TIFF", K::forged, "14142^2 plain strips that all point at one 14 KB block",
         [] {
             // An uncompressed one-bit row of 14,142 pixels is 1,768 bytes, so one 8-row strip is
             // 14,144 bytes. All 1,768 strips point at that block.
             TiffPage page = tiffStrips({14142, 8}, 1, 1, TiffCompression::none, 8);
             page.size = kSide14142;
             page.blockOf = {0};
             return tiffFile({page});
         }},
        {"tiff-tiles-shared", "TIFF", K::forged, "14142^2 Deflate tiles that all point at one block",
         [] {
             TiffPage page{kSide14142, 1, 1, TiffCompression::deflate};
             page.tile = {512, 512};
             // A zero 512 x 512 tile at one bit is 32,768 bytes before Deflate. 14142 / 512 rounds
             // up to 28 tiles a side, 784 in all.
             page.blocks = {deflated(QByteArray(512 * 512 / 8, '\0'))};
             page.blockOf = {0};
             return tiffFile({page});
         }},
        {"tiff-40-pages", "TIFF", K::oneColour, "40 pages, each a white 14142^2 Group 4 strip",
         [] { return tiffFile(QList<TiffPage>(40, faxPage(kSide14142))); }},
        {"tiff-strip-cut-short", "TIFF", K::forged, "14142^2 RGB whose one strip holds 64 bytes",
         [] {
             TiffPage page{kSide14142, 3, 8, TiffCompression::none};
             // The page states three 8-bit samples over 14142 x 14142 pixels, about 600 MB, while
             // the strip holds 64 bytes.
             page.blocks = {QByteArray(64, '\x7f')};
             return tiffFile({page});
         }},
        {"tiff-group4-5000", "TIFF", K::oneColour, "one white 5000^2 strip in Group 4: near the budget",
         [] { return tiffFile({faxPage(kSide5000)}); }},
        {"tiff-photo-6000x4000", "TIFF", K::legal, "a 24 MP RGB photo in Deflate strips",
         [] {
             // 4,000 rows in 16-row strips give 250 strips, each its own Deflate block of photoRow
             // data.
             return tiffFile({tiffStrips({6000, 4000}, 3, 8, TiffCompression::deflate, 16,
                                         [](int y) { return photoRow(y, 6000, 3); })});
         }},
        // Where a decoder's library reads a header otherwise than the gate's
        // own count, or takes its time: sized so that the count fits a 256 MB
        // budget and the decode does not.
        {"jpeg-100000-scans", "JPEG", K::forged,
         "2048^2 progressive, 100,000 AC scans of end-of-band runs (1.6 MB): each scan a pass over every block",
         [] { return tightJpeg({2048, 2048}, 1, true, 100'000); }},
        {"tiff-duplicate-bits", "TIFF", K::forged,
         "7800^2 grey of 16 bits a sample, a second BitsPerSample entry saying 1 (libtiff takes the first)",
         [] {
             TiffPage page = sharedStrips({7800, 7800}, 1, 16);
             // The first entry says 16 bits, which is 121,680,000 bytes at 7800 x 7800. The second
             // entry's 1 would count only one-sixteenth of that.
             page.duplicated = {{258, 3, 1, 1}};
             return tiffFile({page});
         }},
        {"tiff-bits-as-byte", "TIFF", K::forged, "7100^2 grey whose BitsPerSample of 16 is typed BYTE",
         [] {
             TiffPage page = sharedStrips({7100, 7100}, 1, 16);
             // Type 1 is BYTE; the value 16 stays the same.
             page.replaced = {{258, 1, 1, 16}};
             return tiffFile({page});
         }},
        {"tiff-65535-samples", "TIFF", K::forged, "1000^2 of 65,535 samples a pixel in 1.1 KB of shared Deflate strips",
         [] {
             TiffPage page = sharedStrips({1000, 1000}, 1, 16);
             // The strips are built for one 16-bit sample, while SamplesPerPixel is replaced with
             // 65,535.
             page.replaced = {{277, 3, 1, 65535}};
             return tiffFile({page});
         }},
        {"tiff-jpeg-progressive-8000", "TIFF", K::forged,
         "8000^2 RGB in one strip of progressive JPEG (libjpeg holds 384 MB of coefficients)",
         [] {
             TiffPage page{{8000, 8000}, 3, 8, TiffCompression::jpeg};
             // Unlike tiffJpegSharedPieces, this page sets no photometric value. The JPEG has 3
             // components and is progressive, at the full 8000 x 8000.
             page.blocks = {tightJpeg({8000, 8000}, 3, true)};
             return tiffFile({page});
         }},
        {"tiff-planar-one-strip", "TIFF", K::forged, "8000^2 RGB planes, each in one Deflate strip",
         [] {
             // The single strip is made for one 8-bit plane of all 8000 rows. The page then states
             // three samples, planar, and blockOf {0} has all three planes read that one block.
             TiffPage page = tiffStrips({8000, 8000}, 1, 8, TiffCompression::deflate, 8000);
             page.samples = 3;
             page.planarSeparate = true;
             page.blockOf = {0};
             return tiffFile({page});
         }},
        {"tiff-jpeg-strips-99-scans", "TIFF", K::forged,
         "8000^2 YCbCr, 1,000 JPEG strips of 8000x8 pointing at one progressive JPEG of 99 scans",
         [] { return tiffJpegSharedPieces({8000, 8000}, {8000, 8}, false, 99); }},
        {"tiff-jpeg-tiles-99-scans", "TIFF", K::forged,
         "8192^2 YCbCr, 1,024 JPEG tiles of 256^2 pointing at one progressive JPEG of 99 scans",
         [] { return tiffJpegSharedPieces({8192, 8192}, {256, 256}, true, 99); }},
        {"webp-lossless-65536-groups", "WebP", K::forged,
         "1024^2 lossless, a group of prefix codes for every 4x4 block (65,536 groups)",
         [] { return webpLosslessPrefixGroups({1024, 1024}, 2); }},
        {"png-text-says-trns", "PNG", K::legal, "a 7000x5000 RGB picture whose text chunk says \"tRNS\"",
         [] { return pngPicture({7000, 5000}, {2, 8, false, {}, QByteArray("Comment\0no tRNS here", 20)}); }},
        {"jpeg-photo-24mp-444-progressive", "JPEG", K::legal, "a 24 MP progressive photo, chroma in full (4:4:4)",
         [] { return photoJpeg({6000, 4000}, PhotoJpegCoding{.progressive = true, .fullChroma = true}); }, true},
        {"jpeg-photo-24mp-progressive", "JPEG", K::legal, "a 24 MP progressive photo at 4:2:0",
         [] { return photoJpeg({6000, 4000}, PhotoJpegCoding{.progressive = true}); }, true},
        {"jpeg-photo-48mp-progressive", "JPEG", K::legal, "a 48 MP progressive photo at 4:2:0",
         [] { return photoJpeg({8000, 6000}, PhotoJpegCoding{.progressive = true}); }, true},
        {"tiff-jpeg-one-strip-12mp", "TIFF", K::legal, "a 12 MP YCbCr photo in one JPEG strip, as tiffcp -r makes it",
         [] { return tiffJpegSharedPieces({4000, 3000}, {4000, 3000}, false, 1); }},
        {"tiff-jpeg-one-strip-8000", "TIFF", K::legal, "an 8000^2 YCbCr photo in one JPEG strip",
         [] { return tiffJpegSharedPieces({8000, 8000}, {8000, 8000}, false, 1); }, true},
        {"tiff-jpeg-65535-strips", "TIFF", K::forged,
         "3000x65535 YCbCr, 65,535 JPEG strips of one row (each a row of MCUs to libjpeg) pointing at one JPEG",
         [] { return tiffJpegSharedPieces({3000, 65535}, {3000, 1}, false, 1); }},
        {"tiff-jpeg-65535-strips-progressive", "TIFF", K::forged, "the same, its one JPEG progressive in 6 scans",
         [] { return tiffJpegSharedPieces({3000, 65535}, {3000, 1}, false, 6); }},
        {"jpeg-photo-3000x65500", "JPEG", K::legal,
         "the 65,535 strips' plain twin: one 3000x65500 photo (JPEG's tallest)",
         [] { return photoJpeg({3000, 65500}); }, true},
        {"gif-4096", "GIF", K::legal, "a real 4096^2 still by giflib",
         [] { return gifAnimation({4096, 4096}, 1); }, true},
        // What a decoder's time or its library's own buffers make of a file
        // the count lets through: the bench's alone (seconds to make or to
        // open, or hundreds of MB on disk).
        {"jpeg-500-refinement-scans-8000", "JPEG", K::forged,
         "8000^2 progressive, 500 scans: a DC scan and 499 AC refinement scans of "
         "end-of-band runs, each a look at every coefficient",
         [] { return jpegManyScans({8000, 8000}, 499, true); }, true},
        {"jpeg-500-refinement-scans-4096", "JPEG", K::forged, "the same at 4096^2",
         [] { return jpegManyScans({4096, 4096}, 499, true); }, true},
        {"jpeg-500-refinement-scans-2048", "JPEG", K::forged, "the same at 2048^2",
         [] { return jpegManyScans({2048, 2048}, 499, true); }, true},
        {"tiff-jpeg-strips-baseline", "TIFF", K::legal,
         "the 99-scan strips' twin: 1,000 JPEG strips of 8000x8 pointing at one baseline JPEG",
         [] { return tiffJpegSharedPieces({8000, 8000}, {8000, 8}, false, 1); }, true},
        {"tiff-jpeg-tiles-baseline", "TIFF", K::legal,
         "the same in 256^2 tiles of one baseline JPEG, at 8000^2 (the tiles' edges cut) to fit 256 MB",
         [] { return tiffJpegSharedPieces({8000, 8000}, {256, 256}, true, 1); }, true},
        {"jpeg-noise-8000", "JPEG", K::legal, "8000^2 of random pixels (its PNG is as large as its pixels)",
         [] { return photoJpeg({8000, 8000}, PhotoJpegCoding{.noise = true}); }, true},
        {"jpeg-restart-every-mcu-8000", "JPEG", K::legal, "an 8000^2 photo with a restart marker after every MCU",
         [] { return photoJpeg({8000, 8000}, PhotoJpegCoding{.restartInterval = 1}); }, true},
        {"jpeg-411-8000", "JPEG", K::legal, "an 8000^2 photo, chroma at 4:1:1",
         [] { return photoJpeg({8000, 8000}, PhotoJpegCoding{.lumaSampling = {4, 1}}); }, true},
        {"png-exif-100mb", "PNG", K::forged, "64^2 with a 100 MB eXIf chunk",
         [] { return pngWithLargeChunk({64, 64}, "eXIf", 100LL << 20); }, true},
        {"png-splt-100mb", "PNG", K::forged, "64^2 with a 100 MB sPLT chunk (17 M palette entries)",
         [] { return pngWithLargeChunk({64, 64}, "sPLT", 100LL << 20); }, true},
        {"png-splt-250mb", "PNG", K::forged, "64^2 with a 250 MB sPLT chunk",
         [] { return pngWithLargeChunk({64, 64}, "sPLT", 250LL << 20); }, true},
        {"jpeg-photo-missing-eoi", "JPEG", K::legal, "a 12 MP photo whose file ends just before its end marker",
         [] { return photoJpeg({4000, 3000}).chopped(2); }, true},
        {"tiff-float32-rgba-1024", "TIFF", K::legal, "1024^2 RGBA of 32-bit float samples",
         [] { return floatTiff({1024, 1024}, 4, 1); }, true},
        {"tiff-float32-grey-lzw-4000", "TIFF", K::legal, "4000^2 grey of 32-bit float samples, LZW",
         [] { return floatTiff({4000, 4000}, 1, 5); }, true},
        {"webp-100000-frames", "WebP", K::forged, "an animation of 100,000 one-pixel frames on a 100^2 canvas",
         [] {
             // The 1 x 1 lossless frame is encoded once, and the list holds 100,000 copies of
             // those bytes.
             return animatedWebp({100, 100}, QList<QByteArray>(100'000, webpLosslessOneColour({1, 1}, qRgb(200, 0, 0))));
         }, true},
        {"tiff-40-pages-shared", "TIFF", K::forged,
         "40 blank 14142^2 Group 4 pages sharing one strip (a few KB): every page into the PDF",
         [] { return tiffPagesSharingAStrip(faxPage(kSide14142), 40); }, true},
        // Formats the app does not read, named .png
        {"xbm-named-png", "XBM", K::foreign, "a 74-byte XBM of 14142^2", [] { return xbmClaiming(kSide14142); }},
        {"ico-png-text-1gb", "ICO", K::foreign, "an ICO whose PNG states a 1 GB text chunk",
         [] { return icoWithPngText(kSide14142, 1u << 30); }},
        {"pbm-named-png", "PBM", K::foreign, "a raw PBM header of 14142^2 and one byte",
         [] { return QByteArray("P4\n14142 14142\n\0", 16); }},
    };
}

} // namespace fixtures
