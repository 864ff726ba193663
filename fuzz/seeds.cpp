// Writes the starting corpus of each fuzz target, all made by code: our own
// test fixtures (pages, rotation, links, annotations, forms, text, AES-128
// and AES-256 by qpdf), the hostile files of the tests, and Office files
// from our own exporter.
//
//   zuvo_fuzz_seeds <corpus root>   -> <root>/pdf, <root>/office, <root>/operations,
//                                      <root>/image, <root>/image_oracle, <root>/exif,
//                                      <root>/jpeg, <root>/update

#include "pictures/exifblock.h"
#include "pictures/imagecodec.h"
#include "features/converter/domain/gifencoder.h"
#include "features/pdf_tools/domain/officeexport.h"
#include "support/decodepeak.h"
#include "support/fixtures.h"
#include "support/formfixtures.h"
#include "support/hostilefixtures.h"
#include "support/hostilepictures.h"
#include "support/imagefixtures.h"
#include "support/pagefixtures.h"
#include "support/textfixtures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QtEndian>

#include <cstdio>
#include <cstring>

#include <zlib.h>

namespace {

// The folder and any missing parents are made first. The write succeeds only if the file opened
// and every byte went out, so a short write also counts as a failure.
bool write(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Each target's seeds are built in memory from the test fixtures and written under the root. A
// failed write does not stop the others, but it makes the exit code 1.
int main(int argc, char **argv)
{
    // This is set before the QGuiApplication exists, so the application object can be made without
    // a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Exactly one argument, the corpus root, is accepted. Anything else prints the usage and exits
    // with 2, which differs from the 1 that failed writes give.
    if (argc != 2) {
        std::fprintf(stderr, "usage: zuvo_fuzz_seeds <corpus root>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    // One three-page document is both the plain seed and the content that the three encrypted
    // seeds wrap.
    const QByteArray plain = fixtures::simple(3);
    // Each name becomes a file name with .pdf added. The pdf and operations targets get the same
    // bytes.
    const QList<std::pair<QString, QByteArray>> pdfs{
        {"simple", plain},
        {"mixed", fixtures::mixed()},
        {"form", fixtures::form()},
        {"linked", fixtures::linked(3)},
        {"photo", fixtures::photoAndText()},
        {"text", fixtures::textPages({{595.28, 841.89, 90, {{72, 700, 12, "The quick brown fox"}}}})},
        {"aes256", fixtures::encrypted(plain, "secret", "owner", 256)},
        {"aes128", fixtures::encrypted(plain, "secret", "owner", 128)},
        {"owner-only", fixtures::encrypted(plain, "", "owner", 256)},
        {"huge-count", fixtures::hugePageCount()},
        {"parent-loop", fixtures::parentLoop()},
        {"widgets", fixtures::manyWidgets(50)},
        {"sparse", fixtures::hugeObjectNumber()},
        {"coarse-pattern", fixtures::coarsePattern()},
    };
    bool ok = true;
    for (const auto &[name, bytes] : pdfs) {
        // write is called before ok is read, so after one failure the && does not skip the
        // remaining writes.
        ok = write(root + "/pdf", name + ".pdf", bytes) && ok;
        ok = write(root + "/operations", name + ".pdf", bytes) && ok;
    }
    // The office target reads the kind from the first byte: 0 txt, 1 md,
    // 2 docx, 3 xlsx, 4 pptx.
    const QStringList pages{QStringLiteral("Title\n\nA first paragraph of text.\n- a point"),
                            QStringLiteral("Second page\tcol 2\tcol 3")};
    // The leading byte is the kind index that the office target takes modulo 5. The nested DOCX
    // and XLSX reuse 2 and 3 so they reach those kinds' readers.
    const QList<std::pair<QString, QByteArray>> office{
        {"txt", QByteArray(1, 0) + zuvo::buildPlainText(pages).toUtf8()},
        {"md", QByteArray(1, 1) + zuvo::buildMarkdown(pages).toUtf8()},
        {"docx", QByteArray(1, 2) + zuvo::buildDocx(pages)},
        {"xlsx", QByteArray(1, 3) + zuvo::buildXlsx(zuvo::tableRowsFrom(pages))},
        {"pptx", QByteArray(1, 4) + zuvo::buildPptx({{fixtures::jpeg({16, 12}, Qt::red, Qt::blue), 400, 300}})},
        {"nested-docx", QByteArray(1, 2) + fixtures::nestedDocx(20)},
        {"nested-xlsx", QByteArray(1, 3) + fixtures::nestedXlsx(20)},
    };
    // Office seeds keep their bare names with no extension, because the kind travels in the
    // leading byte.
    for (const auto &[name, bytes] : office)
        ok = write(root + "/office", name, bytes) && ok;

    // Small pictures of every format the decoder reads, some turned by EXIF,
    // animations, pictures coded as tightly as their formats allow, and the
    // hostile headers of the tests (large GIF screens and WebP canvases,
    // run-length BMPs and JPEGs whose data ends at once among them).
    using zuvo::test::encodedImage;
    // This 24 by 16 picture in two coloured halves is the source of most encoded seeds below.
    const QImage picture = zuvo::test::halvesImage({24, 16}, Qt::red, Qt::blue);
    // Green at alpha 100 gives partial transparency for the PNG and lossless WebP seeds that carry
    // alpha.
    QImage translucent(12, 8, QImage::Format_ARGB32);
    translucent.fill(QColor(0, 128, 0, 100));
    // The JPEG, PNG and WebP encodings are kept by name because the EXIF variants below are built
    // on these exact bytes.
    const QByteArray jpeg = encodedImage(picture, "jpeg", 80);
    const QByteArray png = encodedImage(picture, "png");
    const QByteArray webp = encodedImage(picture, "webp", 80);
    // This EXIF block with orientation 6 is shared by the PNG and WebP EXIF seeds and is also
    // written alone to the exif corpus.
    const QByteArray turn = zuvo::test::exifBlockWithOrientation(6);
    QByteArray topDownBmp = encodedImage(picture, "bmp");
    // The BMP info header holds the height as a signed little-endian 32-bit value at byte 22,
    // which is 14 bytes of file header plus 4 of header size plus 4 of width. For 16 rows this
    // writes -16, and a negative height marks rows stored top to bottom.
    qToLittleEndian<qint32>(-picture.height(), topDownBmp.data() + 22);
    // Names also route seeds further down: a jpeg prefix adds them to the jpeg target, and exif in
    // the name or a webp prefix adds them to the exif target.
    const QList<std::pair<QString, QByteArray>> images{
        {"jpeg", jpeg},
        {"jpeg-grey", encodedImage(picture.convertToFormat(QImage::Format_Grayscale8), "jpeg", 60)},
        {"png", png},
        {"png-alpha", encodedImage(translucent, "png")},
        {"png-palette", encodedImage(picture.convertToFormat(QImage::Format_Indexed8), "png")},
        {"gif", zuvo::encodeGif(picture)},
        {"webp", webp},
        {"webp-lossless", encodedImage(translucent, "webp", 100)},
        {"tiff", encodedImage(picture, "tiff")},
        {"tiff-g4-strip", zuvo::test::tiffPicture(picture, {64, 48}, {.bitsPerSample = 1, .samples = 1, .compression = 4, .rowsPerStrip = 48})},
        {"tiff-grey-tiles", zuvo::test::tiffPicture(picture, {64, 48}, {.samples = 1, .compression = 8, .tile = {16, 16}})},
        {"tiff-packbits-turned", zuvo::test::tiffPicture(picture, {64, 48}, {.compression = 32773, .rowsPerStrip = 5, .orientation = 6})},
        {"bmp", encodedImage(picture, "bmp")},
        {"bmp-top-down", topDownBmp},
        {"jpeg-exif6", zuvo::test::withExifOrientation(jpeg, 6)},
        {"png-exif6", zuvo::insertExifIntoPng(png, turn)},
        {"webp-exif6", zuvo::test::webpWithExif(webp, turn)},
        {"png-huge-header", zuvo::test::pngHeaderClaiming(50000, 50000)},
        {"gif-frames", zuvo::test::gifPicture({40, 30}, {QRect(0, 0, 40, 30), QRect(10, 10, 20, 10)})},
        {"gif-no-screen", zuvo::test::gifPicture({0, 0}, {QRect(5, 4, 20, 10)})},
        {"gif-large-screen", fixtures::gifLargeScreen({9000, 9000})},
        {"gif-claiming", fixtures::gifClaiming({8200, 18254})},
        {"webp-animated", zuvo::test::animatedWebp({40, 30}, encodedImage(translucent, "webp", 100), {4, 6})},
        {"webp-large-canvas", fixtures::webpLargeCanvas({9, 16252937})},
        {"webp-animated-huge-canvas", fixtures::webpLargeCanvas({14142, 14142})},
        {"gif-padded-screen", fixtures::gifPaddedScreen({14142, 14142}, 75'000)},
        {"bmp-rle8", zuvo::test::runLengthBmp({40, 30}, 8)},
        {"bmp-rle4", zuvo::test::runLengthBmp({40, 30}, 4)},
        {"bmp-rle8-ends-at-once", zuvo::test::runLengthBmp({16383, 12207}, 8, false)},
        {"jpeg-tight", zuvo::test::greyJpeg({64, 48})},
        {"jpeg-tight-progressive", zuvo::test::greyJpeg({64, 48}, true)},
        {"jpeg-empty-scan", zuvo::test::greyJpeg({14000, 14000}, false, 0)},
        {"jpeg-progressive-empty-scans", zuvo::test::greyJpeg({14000, 14000}, true, 0)},
        // Every accepted format small and whole, TIFF's codings among them,
        // animations, and pictures inside other containers.
        {"jpeg-arithmetic", zuvo::test::photoJpeg({40, 30}, true)},
        {"jpeg-chroma-first-scan", fixtures::jpegChromaFirstScan({64, 48})},
        {"png-1bit", zuvo::test::pngPicture({40, 30}, {0, 1})},
        {"png-interlaced", zuvo::test::pngPicture({40, 30}, {3, 2, true, QByteArray("\xff\0\0\0\xff\0", 6)})},
        {"png-16bit-grey", zuvo::test::pngPicture({40, 30}, {0, 16})},
        {"png-rgb-rows", zuvo::test::pngPicture({40, 30}, {2, 8}, [](int y) { return zuvo::test::photoRow(y, 40, 3); })},
        {"gif-animation", zuvo::test::gifAnimation({40, 30}, 3)},
        {"gif-one-colour", zuvo::test::gifOneColour({300, 200})},
        {"webp-lossless-one-colour", zuvo::test::webpLosslessOneColour({40, 30}, qRgb(10, 200, 30))},
        {"webp-animated-frames", zuvo::test::animatedWebp({24, 16}, QList<QByteArray>{webp, webp})},
        {"tiff-group4", zuvo::test::tiffFile({[] {
             // This makes a one-page TIFF of 40 by 30 at 1 sample of 1 bit, coded as group 4,
             // whose single block is an all-white fax image.
             zuvo::test::TiffPage page{{40, 30}, 1, 1, zuvo::test::TiffCompression::group4};
             page.blocks = {zuvo::test::faxGroup4White({40, 30})};
             return page;
         }()})},
        {"tiff-lzw-rgb", zuvo::test::tiffFile({zuvo::test::tiffStrips({40, 30}, 3, 8, zuvo::test::TiffCompression::lzw, 8,
                                                                   [](int y) { return zuvo::test::photoRow(y, 40, 3); })})},
        {"tiff-deflate-grey", zuvo::test::tiffFile({zuvo::test::tiffStrips({40, 30}, 1, 8, zuvo::test::TiffCompression::deflate, 30,
                                                                        [](int y) { return zuvo::test::photoRow(y, 40, 1); })})},
        {"tiff-packbits-pages", zuvo::test::tiffFile({zuvo::test::tiffStrips({40, 30}, 1, 1, zuvo::test::TiffCompression::packBits, 4),
                                                      zuvo::test::tiffStrips({20, 10}, 3, 8, zuvo::test::TiffCompression::none, 5)})},
        {"tiff-tiled", zuvo::test::tiffFile({[] {
             zuvo::test::TiffPage page{{40, 30}, 1, 8, zuvo::test::TiffCompression::deflate};
             page.tile = {16, 16};
             // The single deflated block is 16 by 16 bytes of one grey value, sized to one 16 by
             // 16 tile at 8 bits and one sample.
             page.blocks = {zuvo::test::deflated(QByteArray(16 * 16, '\x40'))};
             page.blockOf = {0};
             return page;
         }()})},
        // The layouts whose costs a decoder's library reads otherwise than a
        // header suggests: JPEG inside TIFF (in strips and tiles,
        // progressive too), planes apart, entries repeated or of another
        // type; lossless WebP through its transforms and with many groups
        // of prefix codes; progressive JPEG of many scans; PNG at 16 bits,
        // with text.
        {"tiff-jpeg", zuvo::test::tiffFile({[] {
             zuvo::test::TiffPage page{{64, 48}, 3, 8, zuvo::test::TiffCompression::jpeg};
             page.blocks = {zuvo::test::photoJpeg({64, 48}, zuvo::test::PhotoJpegCoding{.fullChroma = true})};
             // Tag 262 is the photometric interpretation, written as type 3 (short) with count 1.
             page.replaced = {{262, 3, 1, 6}}; // YCbCr, as the JPEG stores it
             // Tag 530 holds two shorts packed into one 32-bit value, so 0x00010001 gives 1 and 1.
             // It is written a second time, so the file repeats the entry.
             page.duplicated = {{530, 3, 2, 0x00010001}}; // its sampling: 1 x 1
             return page;
         }()})},
        {"tiff-jpeg-progressive", zuvo::test::tiffFile({[] {
             // This is a JPEG TIFF at a megapixel whose one block is a progressive JPEG of the
             // same 1000 by 1000 size.
             zuvo::test::TiffPage page{{1000, 1000}, 3, 8, zuvo::test::TiffCompression::jpeg};
             page.blocks = {zuvo::test::tightJpeg({1000, 1000}, 3, true, 6)};
             return page;
         }()})},
        {"tiff-jpeg-grey-tiles", zuvo::test::tiffFile({[] {
             zuvo::test::TiffPage page{{48, 32}, 1, 8, zuvo::test::TiffCompression::jpeg};
             page.tile = {16, 16};
             // The page of 48 by 32 covers 3 by 2 tiles of 16 by 16. It has two blocks made
             // differently, one of them progressive, and blockOf points the pieces at both.
             page.blocks = {zuvo::test::tightJpeg({16, 16}, 1, true), zuvo::test::greyJpeg({16, 16})};
             page.blockOf = {0, 1};
             page.replaced = {{262, 3, 1, 1}}; // black is zero
             return page;
         }()})},
        {"tiff-planar", zuvo::test::tiffFile({[] {
             // With 30 rows and 10 rows per strip, this gives 3 strips made for one sample. The
             // page then declares 3 samples stored as separate planes, so the same blocks are used
             // for each plane.
             zuvo::test::TiffPage page = zuvo::test::tiffStrips({40, 30}, 1, 8, zuvo::test::TiffCompression::deflate, 10,
                                                                [](int y) { return zuvo::test::photoRow(y, 40, 1); });
             page.samples = 3;
             page.planarSeparate = true;
             page.blockOf = {0, 1, 2}; // the one plane's strips for each
             return page;
         }()})},
        {"tiff-planar-one-strip", zuvo::test::tiffFile({[] {
             // A rows-per-strip of 1000 makes one LZW strip for the whole 1000 by 1000 grey plane.
             // Declaring three separate planes then has each plane read from block 0.
             zuvo::test::TiffPage page = zuvo::test::tiffStrips({1000, 1000}, 1, 8, zuvo::test::TiffCompression::lzw, 1000);
             page.samples = 3;
             page.planarSeparate = true;
             page.blockOf = {0};
             return page;
         }()})},
        {"tiff-duplicate-bits", zuvo::test::tiffFile({[] {
             // The strips hold only 8 rows of 16-bit grey, but the page is resized to claim 1000
             // by 1000 over block 0.
             zuvo::test::TiffPage page = zuvo::test::tiffStrips({1000, 8}, 1, 16, zuvo::test::TiffCompression::deflate, 8);
             page.size = {1000, 1000};
             page.blockOf = {0};
             // Tag 258, bits per sample, is added again as a short of value 1, so the file gives
             // two depths for its samples.
             page.duplicated = {{258, 3, 1, 1}};
             return page;
         }()})},
        {"tiff-bits-as-byte", zuvo::test::tiffFile({[] {
             zuvo::test::TiffPage page = zuvo::test::tiffStrips({1000, 8}, 1, 16, zuvo::test::TiffCompression::packBits, 8);
             page.size = {1000, 1000};
             page.blockOf = {0};
             // Tag 258 is replaced by an entry of type 1 (byte) that still says 16, instead of a
             // short.
             page.replaced = {{258, 1, 1, 16}};
             return page;
         }()})},
        {"tiff-rgb16-pages", zuvo::test::tiffFile({zuvo::test::tiffStrips({20, 10}, 3, 16, zuvo::test::TiffCompression::lzw, 5),
                                                   zuvo::test::tiffStrips({40, 30}, 1, 8, zuvo::test::TiffCompression::packBits, 7)})},
        {"webp-lossless-palette", zuvo::test::webpPicture(zuvo::test::halvesImage({8, 8}, Qt::red, Qt::blue).scaled(48, 40), {48, 40}, true)},
        {"webp-lossless-transforms", [] {
             // A 64 by 48 RGB888 image is filled row by row with generated photo rows, giving a
             // picture with varied colour.
             QImage photo(64, 48, QImage::Format_RGB888);
             for (int y = 0; y < photo.height(); ++y) {
                 const QByteArray row = zuvo::test::photoRow(y, photo.width(), 3);
                 std::memcpy(photo.scanLine(y), row.constData(), size_t(row.size()));
             }
             return zuvo::test::webpPicture(photo, photo.size(), true);
         }()},
        {"webp-lossless-256-groups", zuvo::test::webpLosslessPrefixGroups({64, 64}, 2)},
        {"webp-lossless-16384-groups", zuvo::test::webpLosslessPrefixGroups({1024, 1024}, 3)},
        {"jpeg-many-scans", zuvo::test::tightJpeg({512, 512}, 1, true, 1000)},
        {"jpeg-colour-many-scans", zuvo::test::tightJpeg({64, 48}, 3, true, 60)},
        {"jpeg-photo-progressive-444", zuvo::test::photoJpeg({64, 48}, zuvo::test::PhotoJpegCoding{.progressive = true, .fullChroma = true})},
        {"jpeg-photo-progressive", zuvo::test::photoJpeg({64, 48}, zuvo::test::PhotoJpegCoding{.progressive = true})},
        {"jpeg-photo-megapixel", zuvo::test::photoJpeg({1024, 1024}, zuvo::test::PhotoJpegCoding{.quality = 30, .progressive = true})},
        {"png-photo-megapixel", zuvo::test::pngPicture({1000, 1000}, {2, 8}, [](int y) { return zuvo::test::photoRow(y, 1000, 3); })},
        {"png-16bit-rgba", zuvo::test::pngPicture({40, 30}, {6, 16})},
        {"png-16bit-rgb-interlaced", zuvo::test::pngPicture({40, 30}, {2, 16, true})},
        {"png-text-says-trns", zuvo::test::pngPicture({40, 30}, {2, 8, false, {}, QByteArray("Comment\0tRNS", 12)},
                                                      [](int y) { return zuvo::test::photoRow(y, 40, 3); })},
        {"ico-png", fixtures::icoWithPngText({16, 16}, 4)},
        {"xbm", fixtures::xbmClaiming({16, 16})},
    };
    // The hostile-picture classes at their full size, those that fit a fuzz input.
    QList<std::pair<QString, QByteArray>> all = images;
    // Cases marked slow to make, and those of the legal kind, are skipped.
    for (const fixtures::PictureCase &c : fixtures::pictureCases()) {
        if (c.slowToMake || c.kind == fixtures::PictureKind::legal)
            continue;
        // Each remaining case is made once. It is kept only if it is at most 256 KiB, so that it
        // fits a fuzz input, and the class- prefix keeps its name apart from the listed seeds.
        if (const QByteArray bytes = c.make(); bytes.size() <= 256 * 1024)
            all.append({QStringLiteral("class-") + QLatin1String(c.name), bytes});
    }
    // The picture targets' timeouts are for these: as many scans as an input
    // holds, over the largest picture the budget lets through and over a
    // megapixel (the oracle's).
    all.append({"jpeg-scans-filling-an-input", zuvo::test::tightJpeg({6000, 6000}, 1, true, 3'300)});
    // This is the same scan-filling JPEG, here at 1024 by 1024, so that it also passes the
    // oracle's megapixel check below.
    all.append({"jpeg-scans-filling-an-input-1mp", zuvo::test::tightJpeg({1024, 1024}, 1, true, 19'500)});
    // Every picture goes to the image corpus. The oracle, exif and jpeg corpora each get a subset,
    // chosen by decoded area or by name.
    for (const auto &[name, bytes] : all) {
        ok = write(root + "/image", name, bytes) && ok;
        // The oracle decodes pictures of a megapixel at most.
        if (const QSize size = zuvo::readImageSize(bytes); size.isValid() && qint64(size.width()) * size.height() <= 1024 * 1024)
            ok = write(root + "/image_oracle", name, bytes) && ok;
        // This takes names containing exif and every WebP seed.
        if (name.contains("exif") || name.startsWith("webp"))
            ok = write(root + "/exif", name, bytes) && ok;
        // The jpeg target takes its first byte modulo 101, so 85 stays a quality of 85.
        if (name.startsWith("jpeg")) // the first byte is the quality
            ok = write(root + "/jpeg", name, QByteArray(1, char(85)) + bytes) && ok;
    }
    // The oracle's own: every layout each reader costs its own way, at a
    // megapixel, and PNGs whose chunks a decoder holds beside the pixels
    // (text, which the reader drops from a copy of the file; an EXIF block;
    // a suggested palette).
    QList<std::pair<QString, QByteArray>> oracle;
    // There is one seed per layout at 1024 by 1024, each named layout- followed by the layout's
    // name.
    for (const zuvo::test::LayoutPicture &picture : zuvo::test::layoutPictures({1024, 1024}))
        oracle.append({QStringLiteral("layout-") + QString::fromLatin1(picture.name), picture.bytes});
    // Each row is 1024 pixels of 3 bytes, shared with the megapixel PNG that carries a text chunk.
    const zuvo::test::RowMaker photoRows = [](int y) { return zuvo::test::photoRow(y, 1024, 3); };
    oracle.append({"png-photo-text", zuvo::test::pngPicture({1024, 1024}, {2, 8, false, {}, QByteArray("Comment\0a photo", 16)}, photoRows)});
    // The EXIF block is padded with 200,000 zero bytes, so the chunk is far larger than the 64 by
    // 64 picture's pixels.
    oracle.append({"png-exif-chunk", zuvo::insertExifIntoPng(zuvo::test::pngPicture({64, 64}, {2, 8}), turn + QByteArray(200'000, '\0'))});
    oracle.append({"png-splt-chunk", [] {
        QByteArray png = zuvo::test::pngPicture({64, 64}, {2, 8});
        // The chunk starts with its 4-byte type sPLT, then the keyword palette, which makes 11
        // bytes. After that come the zero separator and a sample depth of 8.
        QByteArray chunk = QByteArray("sPLTpalette", 11) + QByteArray(1, '\0') + QByteArray(1, char(8));
        // At depth 8 each entry is 6 bytes, one each for R, G, B and A plus a 2-byte frequency, so
        // 30,000 entries take 180,000 bytes.
        chunk += QByteArray(6 * 30'000, '\x40'); // 30,000 entries of RGBA and frequency
        QByteArray length(4, '\0');
        // The length counts the data without the 4-byte type: 7 + 1 + 1 + 180,000 = 180,009.
        qToBigEndian<quint32>(quint32(chunk.size() - 4), length.data());
        QByteArray crc(4, '\0');
        // PNG's CRC covers the type and the data, which is why it is computed over the whole chunk
        // array, type included.
        qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(chunk.constData()), uInt(chunk.size()))), crc.data());
        // Offset 33 is the 8-byte signature plus IHDR's 25 bytes, made of a 4-byte length, a
        // 4-byte type, 13 bytes of data and a 4-byte CRC.
        return png.insert(33, length + chunk + crc); // after the signature and IHDR
    }()});
    // Previewed only, above a megapixel: a progressive JPEG's DC scans, and
    // JPEG TIFFs read at libjpeg's scale (one strip, strips, tiles) or
    // refused for their strips' set-up.
    oracle.append({"preview-jpeg-progressive-24mp",
                   zuvo::test::photoJpeg({6000, 4000}, zuvo::test::PhotoJpegCoding{.quality = 10, .progressive = true})});
    // One strip of 4000 by 3000 covers the whole page.
    oracle.append({"preview-tiff-jpeg-one-strip-12mp", fixtures::tiffJpegSharedPieces({4000, 3000}, {4000, 3000}, false, 1)});
    // Strips 16 rows high over 3000 rows give 188 strips, with the last one short.
    oracle.append({"preview-tiff-jpeg-strips-12mp", fixtures::tiffJpegSharedPieces({4000, 3000}, {4000, 16}, false, 1)});
    // Tiles of 256 by 256 over 2048 by 2048 give 8 by 8 = 64 tiles.
    oracle.append({"preview-tiff-jpeg-tiles-4mp", fixtures::tiffJpegSharedPieces({2048, 2048}, {256, 256}, true, 6)});
    // Strips one row high over 8192 rows give 8192 strips of 3000 pixels each.
    oracle.append({"preview-tiff-jpeg-strips-of-a-row", fixtures::tiffJpegSharedPieces({3000, 8192}, {3000, 1}, false, 1)});
    for (const auto &[name, bytes] : oracle)
        ok = write(root + "/image_oracle", name, bytes) && ok;

    // The EXIF block is written bare, with no picture around it.
    ok = write(root + "/exif", "block-big-endian", turn) && ok;
    // Its counterpart in the other byte order is given directly as 26 bytes.
    ok = write(root + "/exif", "block-little-endian",
               QByteArray("II\x2a\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x08\0\0\0\0\0\0\0", 26)) && ok;
    QImage bigger(300, 200, QImage::Format_RGB32);
    bigger.fill(Qt::darkCyan);
    // This 300 by 200 JPEG is larger than the other JPEG seeds. Its leading quality byte of 40
    // stays 40 after the target's modulo 101.
    ok = write(root + "/jpeg", "jpeg-300x200", QByteArray(1, char(40)) + encodedImage(bigger, "jpeg", 90)) && ok;

    // Manifests, and two versions a line for the comparison.
    const QList<std::pair<QString, QByteArray>> updates{
        {"manifest", R"({"latest":{"version":"1.8.0","build":14,"url":"https://zuvopdf.app/ZuvoPDFDesk-1.8.0.deb",)"
                     R"("sha256":")" + QByteArray(64, 'a') + R"(","size":1234,"mandatory":false,)"
                     R"("minSupportedVersion":"1.6","notes":{"en":["New"],"es":["Nuevo"]}}})"},
        {"manifest-fragment", R"({"latest":{"version":"2.0","url":"https://dl.zuvopdf.app/a.deb#x#y",)"
                              R"("sha256":")" + QByteArray(64, 'F') + R"(","notes":"one"}})"},
        {"versions", "1.10.0-beta+5\n1.9.9"},
        {"versions-short", "2\n10.0.0.1"},
    };
    // The two manifests take the update target's JSON path. The version seeds do not parse as a
    // JSON document, so they are split at the first newline into the two versions being compared.
    for (const auto &[name, bytes] : updates)
        ok = write(root + "/update", name, bytes) && ok;
    // The program exits with 0 only if every write succeeded.
    return ok ? 0 : 1;
}
