#include "pictures/exifblock.h"
#include "pictures/gifpicturereader.h"
#include "core/deviceprofile.h"
#include "pictures/imagecodec.h"
#include "pictures/imagememorybudget.h"

#include "features/converter/domain/gifencoder.h"
#include "support/hostilefixtures.h"
#include "support/hostilepictures.h"
#include "support/imagefixtures.h"

#include <QFile>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include <jpeglib.h> // after cstdio: it needs FILE
#include <zlib.h>

using namespace zuvo;
using namespace zuvo::test;

namespace {

// Four quarters of distinct colours, so any turn or mirror shows.
QImage quartersImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    QPainter painter(&image);
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, size.width() - w, h, Qt::green);
    painter.fillRect(0, h, w, size.height() - h, Qt::blue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
    return image;
}

// The colours at the centres of the four quarters, top left first.
QList<QRgb> quarterColours(const QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    return {image.pixel(w / 4, h / 4), image.pixel(w * 3 / 4, h / 4), image.pixel(w / 4, h * 3 / 4),
            image.pixel(w * 3 / 4, h * 3 / 4)};
}

// The resident memory the process peaked at above where it stood, in MB,
// while `work` ran; nothing where the kernel does not let the peak be reset.
std::optional<qint64> peakGrowthMb(const std::function<void()> &work)
{
    const auto field = [](const QByteArray &name) -> qint64 {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(name))
                return line.mid(name.size()).trimmed().split(' ').first().toLongLong() / 1024;
        }
        return -1;
    };
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return std::nullopt; // "5" resets the peak
    clear.close();
    const qint64 before = field("VmRSS:");
    work();
    const qint64 peak = field("VmHWM:");
    if (before < 0 || peak < 0)
        return std::nullopt;
    return peak - before;
}

// A BMP file header and BITMAPINFOHEADER with the given fields, no pixels.
QByteArray bmpHeader(qint32 width, qint32 height, quint16 bitsPerPixel, quint32 compression)
{
    QByteArray bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    qToLittleEndian<quint32>(54, bmp.data() + 2);
    qToLittleEndian<quint32>(54, bmp.data() + 10);
    qToLittleEndian<quint32>(40, bmp.data() + 14);
    qToLittleEndian<qint32>(width, bmp.data() + 18);
    qToLittleEndian<qint32>(height, bmp.data() + 22);
    qToLittleEndian<quint16>(1, bmp.data() + 26);
    qToLittleEndian<quint16>(bitsPerPixel, bmp.data() + 28);
    qToLittleEndian<quint32>(compression, bmp.data() + 30);
    return bmp;
}

// The process's picture budget set for one test, in MiB.
class ScopedImageBudget {
public:
    explicit ScopedImageBudget(qint64 mb) : m_old(ImageMemoryBudget::process().capacity())
    {
        ImageMemoryBudget::process().setCapacity(mb << 20);
    }
    ~ScopedImageBudget() { ImageMemoryBudget::process().setCapacity(m_old); }

private:
    qint64 m_old;
};

// A lossless WebP of one colour at `size`, a few dozen bytes: libwebp codes
// one colour in a palette whose pixels cost no bits, so a small one's code
// holds for any size once its header states it.
QByteArray oneColourLosslessWebp(QSize size)
{
    QImage white(8, 8, QImage::Format_RGB32);
    white.fill(Qt::white);
    QByteArray webp = webpPicture(white, {64, 64}, true);
    // The VP8L header after its signature: 14 bits of width - 1, 14 of
    // height - 1, then the alpha and version bits, least significant first.
    const quint32 bits = qFromLittleEndian<quint32>(webp.constData() + 21);
    qToLittleEndian<quint32>((bits & 0xF0000000u) | quint32(size.width() - 1) | (quint32(size.height() - 1) << 14),
                             webp.data() + 21);
    return webp;
}

} // namespace

TEST(ImageCodec, AQuarterTurnedJpegComesOutUprightAlsoWhenReadSmaller)
{
    // Stored 40 x 20, red on the left; orientation 6 means "turn a quarter
    // clockwise to show", so red ends up on top.
    const QByteArray jpeg =
        withExifOrientation(encodedImage(halvesImage({40, 20}, Qt::red, Qt::blue), "jpeg", 95), 6);
    EXPECT_EQ(readImageSize(jpeg), QSize(20, 40));
    struct Case {
        ImageTarget target;
        QSize expected;
        const char *why;
    };
    const Case cases[] = {
        {ImageTarget::full(), {20, 40}, "as stored, sides swapped"},
        {ImageTarget::longestSide(20), {10, 20}, "read scaled: the cap applies to the upright picture"},
        {ImageTarget::width(5), {5, 10}, "a width cap on the upright width"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<QImage> image = decodeImage(jpeg, c.target);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.expected);
        EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
        const int w = image->width();
        const int h = image->height();
        EXPECT_TRUE(nearColour(image->pixel(w / 2, h / 5), Qt::red, 40));
        EXPECT_TRUE(nearColour(image->pixel(w / 2, h * 4 / 5), Qt::blue, 40));
    }
}

TEST(ImageCodec, DamagedAndOversizedPicturesAreRefused)
{
    const QImage photo = halvesImage({64, 48}, Qt::yellow, Qt::darkGreen);
    const QByteArray jpeg = encodedImage(photo, "jpeg", 90);
    const QByteArray png = encodedImage(photo, "png");
    const QByteArray bmp = encodedImage(photo, "bmp");
    // A camera puts a small JPEG (with its own end marker) before the scan:
    // it must not hide that the main picture is cut short.
    const QByteArray thumb = encodedImage(halvesImage({8, 8}, Qt::red, Qt::red), "jpeg");
    QByteArray withThumb = jpeg.left(2) + QByteArray("\xFF\xE1", 2);
    withThumb += char((thumb.size() + 8) >> 8);
    withThumb += char((thumb.size() + 8) & 0xFF);
    withThumb += QByteArray("Exif\0\0", 6) + thumb + jpeg.mid(2);
    ASSERT_TRUE(decodeImage(withThumb)) << "the fixture itself decodes";

    struct Case {
        QByteArray bytes;
        const char *why;
    };
    const Case cases[] = {
        {jpeg.left(jpeg.size() * 2 / 3), "JPEG cut short (Qt would show a grey lower part)"},
        {withThumb.left(withThumb.size() - 40), "JPEG cut short behind an EXIF thumbnail"},
        {png.left(png.size() * 2 / 3), "PNG cut short"},
        {bmp.left(bmp.size() - 64), "BMP cut short (Qt would show a grey part)"},
        {pngHeaderClaiming(50000, 50000), "header claims 2,500 megapixels"},
        {pngHeaderClaiming(70000, 10), "a side above 65,535"},
        {"GIF89a but nothing more", "no picture"},
        {QByteArray(), "empty"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        QString whyNot;
        EXPECT_FALSE(decodeImage(c.bytes, {}, &whyNot));
        EXPECT_FALSE(whyNot.isEmpty());
        // Refused from what the file says before any pixel is decoded: a
        // failed decode could have been a huge allocation first.
        EXPECT_FALSE(whyNot.startsWith("could not decode")) << whyNot.toStdString();
    }
    EXPECT_FALSE(readImageSize(pngHeaderClaiming(50000, 50000)).isValid());
    EXPECT_EQ(readImageSize(pngHeaderClaiming(6000, 4000)), QSize(6000, 4000));
}

TEST(ImageCodec, EveryKindOfPictureBecomesPremultipliedEightBitWithoutText)
{
    QImage deep(6, 4, QImage::Format_RGBA64);
    deep.fill(QColor(255, 0, 0, 128));
    QImage greyAlpha(6, 4, QImage::Format_ARGB32);
    greyAlpha.fill(QColor(100, 100, 100, 255));
    QImage palette = halvesImage({6, 4}, Qt::blue, Qt::blue).convertToFormat(QImage::Format_Indexed8);
    QImage withText = halvesImage({6, 4}, Qt::green, Qt::green);
    withText.setText(QStringLiteral("Author"), QStringLiteral("Jane Secret"));
    withText.setText(QStringLiteral("XML:com.adobe.xmp"), QStringLiteral("<x:xmpmeta>where</x:xmpmeta>"));

    struct Case {
        QByteArray bytes;
        QColor centre;
        const char *why;
    };
    const Case cases[] = {
        {encodedImage(deep, "png"), QColor(255, 0, 0, 128), "16-bit PNG with alpha"},
        {encodedImage(greyAlpha.convertToFormat(QImage::Format_Grayscale16), "png"), QColor(100, 100, 100),
         "16-bit grey PNG"},
        {encodedImage(palette, "png"), Qt::blue, "palette PNG"},
        {encodedImage(deep, "webp", 100), QColor(255, 0, 0, 128), "WebP with alpha"},
        {encodedImage(deep, "tiff"), QColor(255, 0, 0, 128), "TIFF"},
        {encodedImage(withText, "png"), Qt::green, "PNG with text chunks"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<QImage> image = decodeImage(c.bytes);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(image->size(), QSize(6, 4));
        EXPECT_TRUE(nearColour(image->pixel(3, 2), c.centre, 6)) << std::hex << image->pixel(3, 2);
        EXPECT_TRUE(image->textKeys().isEmpty());
        // Nothing of the source's text reaches a file saved from it.
        const QByteArray saved = encodedImage(*image, "png") + encodedImage(*image, "jpeg");
        EXPECT_FALSE(saved.contains("Secret"));
        EXPECT_FALSE(saved.contains("xmpmeta"));
    }
}

TEST(ImageCodec, ALongestSideCapScalesOnlyWhatExceedsIt)
{
    struct Case {
        QSize stored;
        const char *format;
        QSize expected;
        const char *why;
    };
    const Case cases[] = {
        {{6000, 3000}, "jpeg", {6000, 3000}, "exactly the cap: full size"},
        {{6001, 3001}, "jpeg", {6000, 3000}, "one over: 3001 x 6000 / 6001 = 3000.4999 rounds down"},
        {{3001, 6001}, "bmp", {3000, 6000}, "portrait, read whole then averaged"},
        {{7, 6002}, "png", {7, 6000}, "a thin side rounds to its nearest"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QByteArray bytes = encodedImage(halvesImage(c.stored, Qt::white, Qt::black), c.format, 80);
        const std::optional<QImage> image = decodeImage(bytes, ImageTarget::longestSide(6000));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.expected);
    }
    EXPECT_EQ(targetSize({1000, 10}, ImageTarget::longestSide(100)), QSize(100, 1)) << "never below 1";
    EXPECT_EQ(targetSize({400, 300}, ImageTarget::covering({72, 96})), QSize(128, 96));
    EXPECT_EQ(targetSize({40, 30}, ImageTarget::covering({72, 96})), QSize(40, 30)) << "never enlarged";
}

TEST(ImageCodec, SemiTransparentPixelsKeepTheirAlphaAtEverySize)
{
    // Half red at 50 % and half opaque blue, as a palette PNG (with a
    // transparency chunk) and as a 32-bit one.
    QImage truecolour(800, 600, QImage::Format_ARGB32);
    truecolour.fill(QColor(255, 0, 0, 128));
    QPainter(&truecolour).fillRect(400, 0, 400, 600, Qt::blue);
    QImage palette(800, 600, QImage::Format_Indexed8);
    palette.setColorTable({qRgba(255, 0, 0, 128), qRgba(0, 0, 255, 255)});
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            palette.setPixel(x, y, x < 400 ? 0 : 1);

    for (const auto &[image, why] : {std::pair{truecolour, "32-bit PNG"}, std::pair{palette, "palette PNG"}}) {
        for (const ImageTarget target : {ImageTarget::full(), ImageTarget::width(220), ImageTarget::covering({72, 54})}) {
            SCOPED_TRACE(std::string(why) + " at " + std::to_string(int(target.kind)));
            const std::optional<QImage> decoded = decodeImage(encodedImage(image, "png"), target);
            ASSERT_TRUE(decoded);
            const QImage &out = *decoded;
            const QRgb left = out.pixel(out.width() / 4, out.height() / 2);
            EXPECT_NEAR(qAlpha(left), 128, 3) << std::hex << left;
            EXPECT_TRUE(nearColour(left, QColor(255, 0, 0, 128), 6)) << std::hex << left;
            EXPECT_EQ(out.pixel(out.width() * 3 / 4, out.height() / 2), qRgb(0, 0, 255));
        }
    }
}

// The decode hands over the EXIF block its header read kept (the converter
// carries it without reading the file again): the same block the file
// holds, for each format that carries one; none past EXIF's own bound,
// though a WebP still turns by where its block lies.
TEST(ImageCodec, TheDecodeGivesTheExifBlockItsHeaderReadKept)
{
    const QImage stored = quartersImage({40, 20});
    const QByteArray exif = exifBlockWithOrientation(6) + QByteArray(300, '\7');
    const QByteArray oversized = exifBlockWithOrientation(6) + QByteArray(kMaxExifBytes, '\7');
    const struct {
        QByteArray bytes;
        QByteArray block;
        bool turned;
        const char *why;
    } cases[] = {
        {insertExifIntoJpeg(encodedImage(stored, "jpeg", 95), exif), exif, true, "JPEG APP1"},
        {insertExifIntoPng(encodedImage(stored, "png"), exif), exif, true, "PNG eXIf"},
        {webpWithExif(encodedImage(stored, "webp", 100), exif), exif, true, "WebP EXIF"},
        {encodedImage(stored, "png"), {}, false, "a PNG without one"},
        {insertExifIntoPng(encodedImage(stored, "png"), oversized), {}, false, "a PNG eXIf past EXIF's bound"},
        {webpWithExif(encodedImage(stored, "webp", 100), oversized), {}, true, "a WebP EXIF past EXIF's bound"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        QByteArray kept("left over");
        const std::optional<QImage> image = decodeImage(c.bytes, {}, nullptr, nullptr, &kept);
        ASSERT_TRUE(image);
        EXPECT_EQ(kept, c.block);
        EXPECT_EQ(image->size(), c.turned ? stored.size().transposed() : stored.size());
    }
}

TEST(ImageCodec, PngAndWebpTurnByTheirExifBlockAsAJpegDoes)
{
    // Qt turns a JPEG by its EXIF block itself: the reference for all eight.
    const QImage stored = quartersImage({40, 20});
    const QByteArray jpeg = encodedImage(stored, "jpeg", 95);
    const QByteArray png = encodedImage(stored, "png");
    const QByteArray webp = encodedImage(stored, "webp", 100);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const QByteArray exif = exifBlockWithOrientation(orientation);
        const std::optional<QImage> expected = decodeImage(withExifOrientation(jpeg, orientation));
        ASSERT_TRUE(expected);
        const struct {
            QByteArray bytes;
            const char *format;
        } sources[] = {{insertExifIntoPng(png, exif), "PNG eXIf"}, {webpWithExif(webp, exif), "WebP EXIF"}};
        for (const auto &source : sources) {
            SCOPED_TRACE(std::string(source.format) + ", orientation " + std::to_string(orientation));
            ASSERT_EQ(exifOrientation(readExifBlock(source.bytes)), orientation) << "the fixture carries it";
            EXPECT_EQ(readImageSize(source.bytes), expected->size());
            const std::optional<QImage> image = decodeImage(source.bytes);
            ASSERT_TRUE(image);
            ASSERT_EQ(image->size(), expected->size());
            const QList<QRgb> got = quarterColours(*image);
            const QList<QRgb> want = quarterColours(*expected);
            for (int q = 0; q < 4; ++q)
                EXPECT_TRUE(nearColour(got[q], QColor::fromRgba(want[q]), 40))
                    << "quarter " << q << ": " << std::hex << got[q] << " for " << want[q];
        }
    }
    // A size cap applies to the upright picture, then the turn.
    const QByteArray turnedPng = insertExifIntoPng(png, exifBlockWithOrientation(6));
    const std::optional<QImage> small = decodeImage(turnedPng, ImageTarget::longestSide(20));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(10, 20));
    EXPECT_TRUE(nearColour(small->pixel(7, 2), Qt::red, 40)) << "the top right quarter was the top left";
}

TEST(ImageCodec, HostileHeadersAreRefusedBeforeTheyCostMemory)
{
    const QByteArray png = encodedImage(halvesImage({16, 16}, Qt::red, Qt::blue), "png");
    // Signature and IHDR take 33 bytes; a text chunk that declares a gigabyte
    // and holds eight bytes, before or after the pixels.
    const QByteArray hugeText = QByteArray("\x3F\xFF\xFF\xF0tEXtAuthor\0x", 16);
    const qsizetype iend = png.size() - 12;
    const struct {
        QByteArray bytes;
        const char *why;
        bool sized = false; // the header reads: what is wrong lies past it
    } cases[] = {
        {png.left(33) + hugeText + png.mid(33), "PNG text chunk of 1 GB before the pixels"},
        {png.left(iend) + hugeText + png.mid(iend), "PNG text chunk of 1 GB after the pixels", true},
        {png.left(33) + QByteArray("\x7F\xFF\xFF\xFFzzZz", 8), "PNG chunk of 2 GB of an unknown kind"},
        {bmpHeader(14648, -16090, 8, 1), "top-down run-length BMP of 235.7 megapixels (Qt gives no size)"},
        {bmpHeader(14648, -16090, 24, 0), "top-down BMP of 235.7 megapixels"},
        {bmpHeader(-8, 4, 24, 0).left(35), "BMP of negative width"},
        {bmpHeader(8, std::numeric_limits<qint32>::min(), 24, 0), "BMP of the most negative height"},
        {bmpHeader(0, 4, 24, 0), "BMP without columns"},
    };
    const std::optional<qint64> growth = peakGrowthMb([&] {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.why);
            QString whyNot;
            EXPECT_FALSE(decodeImage(c.bytes, {}, &whyNot));
            EXPECT_FALSE(whyNot.isEmpty());
            EXPECT_EQ(readImageSize(c.bytes).isValid(), c.sized);
        }
    });
    if (growth) {
        EXPECT_LT(*growth, 50) << "MB at the peak, for all cases together";
    }

    // The PNG itself, and with text chunks that fit, still decodes.
    ASSERT_TRUE(decodeImage(png));
    QImage withText = halvesImage({16, 16}, Qt::red, Qt::blue);
    withText.setText(QStringLiteral("Comment"), QString(3000, u'x'));
    EXPECT_TRUE(decodeImage(encodedImage(withText, "png")));
}

TEST(ImageCodec, ATopDownBmpIsSizedFromItsHeaderAndDecodesUpright)
{
    // Qt writes rows bottom first; the same rows top first with a negative
    // height are the same picture.
    const QImage picture = halvesImage({6, 8}, Qt::red, Qt::blue).transformed(QTransform().rotate(90));
    const QByteArray bottomUp = encodedImage(picture, "bmp");
    const quint32 offset = qFromLittleEndian<quint32>(bottomUp.constData() + 10);
    const qsizetype rowBytes = (bottomUp.size() - offset) / picture.height();
    QByteArray topDown = bottomUp.left(offset);
    qToLittleEndian<qint32>(-picture.height(), topDown.data() + 22);
    for (int row = picture.height() - 1; row >= 0; --row)
        topDown += bottomUp.mid(offset + row * rowBytes, rowBytes);

    EXPECT_EQ(readImageSize(topDown), picture.size());
    const std::optional<QImage> image = decodeImage(topDown);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), picture.size());
    EXPECT_TRUE(nearColour(image->pixel(4, 1), Qt::red, 0)) << "red on top";
    EXPECT_TRUE(nearColour(image->pixel(4, 4), Qt::blue, 0));
    EXPECT_FALSE(decodeImage(topDown.left(topDown.size() - rowBytes))) << "a row short";
}

// libpng checks a chunk's CRC once it has read the chunk: image data whose
// stated length falls 1-4 bytes short lies inside the file, and is refused
// by its CRC once its rows are read (the header reads), as a file cut
// before IEND is; an ancillary chunk with a bad CRC is skipped.
TEST(ImageCodec, APngChunkThatRunsIntoItsCrcIsRefused)
{
    const QByteArray png = encodedImage(halvesImage({16, 16}, Qt::red, Qt::blue), "png");
    const qsizetype idat = png.indexOf("IDAT") - 4;
    const qsizetype iend = png.size() - 12;
    ASSERT_GT(idat, 8);
    ASSERT_EQ(png.mid(iend + 4, 4), "IEND");
    const quint32 idatLength = qFromBigEndian<quint32>(png.constData() + idat);

    struct Case {
        QByteArray bytes;
        const char *reason;
        std::string why;
    };
    std::vector<Case> cases;
    for (int short_ = 1; short_ <= 4; ++short_) {
        // The data as written, the length and the CRC short by as many bytes.
        QByteArray cut = png.left(iend - short_) + png.mid(iend);
        qToBigEndian<quint32>(idatLength - short_, cut.data() + idat);
        cases.push_back({cut, "CRC error", "image data " + std::to_string(short_) + " bytes into its CRC"});
    }
    cases.push_back({png.left(iend), "ends early", "cut where a chunk ends"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        QString whyNot;
        ImageRefusal refusal;
        EXPECT_FALSE(decodeImage(c.bytes, {}, &whyNot, &refusal));
        EXPECT_EQ(refusal.kind, ImageRefusal::Kind::damaged);
        EXPECT_TRUE(whyNot.contains(QLatin1String(c.reason))) << whyNot.toStdString();
    }

    QByteArray badPhys = png;
    const qsizetype phys = png.indexOf("pHYs") - 4;
    ASSERT_GT(phys, 8) << "Qt writes the resolution";
    badPhys[phys + 8 + 9] = char(badPhys[phys + 8 + 9] ^ 0xFF); // the last CRC byte
    EXPECT_TRUE(decodeImage(badPhys)) << "an ancillary chunk with a bad CRC is skipped, as libpng does";
}

// A header may state any size, and Qt fills all of it whatever the data
// holds: each of these cost 0.3-1.7 GB to open or to add to the converter.
// Under a small budget each is now refused from its header, by the cost it
// would hold or as damage no encoder writes (the checks that recognise a
// forged header), before Qt reads on; the peak memory stays small.
TEST(ImageCodec, ForgedHeadersAreRefusedFromTheirHeaderBeforeTheyCostMemory)
{
    const ScopedImageBudget budget(128);
    const QByteArray frame = encodedImage(halvesImage({10, 10}, Qt::red, Qt::blue), "webp", 100);
    using Kind = ImageRefusal::Kind;
    const struct {
        QByteArray bytes;
        Kind kind;
        bool sized; // readImageSize still answers (refused by the budget only)
        const char *why;
        // A preview read row by row holds no picture whole, where it differs
        // from the full decode: its few bytes are read and found short
        // (damaged), or its small frame is averaged onto the screen (none).
        std::optional<Kind> previewKind = std::nullopt;
    } cases[] = {
        {fixtures::gifLargeScreen({9000, 9000}), Kind::tooLarge, true, "GIF: a 3 x 3 frame on an 81 MP screen",
         Kind::none},
        {fixtures::gifLargeScreen({15000, 15000}), Kind::tooLarge, false, "GIF: a screen of 225 MP"},
        {fixtures::gifPaddedScreen({14142, 14142}, 75'000), Kind::tooLarge, true,
         "GIF: a 1 x 1 frame on a 200 MP screen, padded to 75 KB with a comment", Kind::none},
        {fixtures::gifClaiming({8200, 18254}), Kind::damaged, false, "GIF: a first frame of 150 MP in a few dozen bytes"},
        {fixtures::gifClaiming({574, 29960}), Kind::damaged, false, "GIF: a first frame of 17 MP in a few dozen bytes"},
        {gifPicture({3, 3}, {QRect(0, 0, 3, 3), QRect(0, 0, 60000, 4000)}, 9), Kind::tooLarge, false,
         "GIF: a later frame of 240 MP"},
        {gifPicture({3, 3}, {QRect(65534, 0, 3, 3)}), Kind::tooLarge, false, "GIF: a frame past the widest side"},
        {fixtures::webpLargeCanvas({9, 16252937}), Kind::tooLarge, false, "WebP: a canvas 16 million pixels tall"},
        {fixtures::webpLargeCanvas({16711689, 9}), Kind::tooLarge, false, "WebP: a canvas 16 million pixels wide"},
        {animatedWebp({16, 16}, frame, {0, 70000}), Kind::damaged, false,
         "WebP: a frame past the tallest side, off its canvas (libwebp's demuxer refuses it)"},
        {runLengthBmp({16383, 12207}, 8, false), Kind::tooLarge, true, "RLE8 BMP of 200 MP ending at once"},
        {runLengthBmp({16383, 12207}, 4, false), Kind::tooLarge, true, "RLE4 BMP of 200 MP ending at once"},
        {greyJpeg({14000, 14000}, false, 0), Kind::damaged, false, "JPEG of 196 MP, an empty scan, then its end"},
        {greyJpeg({14000, 14000}, false, 1000), Kind::damaged, false, "JPEG of 196 MP, a scan of 1 KB"},
        {greyJpeg({14000, 14000}, true, 0), Kind::damaged, false, "progressive JPEG of 196 MP, empty scans"},
        {pngHeaderClaiming(14142, 14142), Kind::tooLarge, true, "PNG of 200 MP without pixels", Kind::damaged},
    };
    const std::optional<qint64> growth = peakGrowthMb([&] {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.why);
            for (const ImageTarget target : {ImageTarget::full(), ImageTarget::width(220).asPreview()}) {
                QString whyNot;
                ImageRefusal refusal;
                const Kind expected = target.preview ? c.previewKind.value_or(c.kind) : c.kind;
                EXPECT_EQ(decodeImage(c.bytes, target, &whyNot, &refusal).has_value(), expected == Kind::none);
                EXPECT_EQ(refusal.kind, expected) << whyNot.toStdString();
                EXPECT_FALSE(whyNot.startsWith("could not decode")) << whyNot.toStdString();
            }
            EXPECT_EQ(readImageSize(c.bytes).isValid(), c.sized);
        }
    });
    if (growth) {
        EXPECT_LT(*growth, 50) << "MB at the peak, for all cases together";
    }
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}

// The checks that recognise a forged header refuse only what no encoder
// writes, each at its exact bound: a GIF's first frame that its data (at
// most 2,731 pixels a byte) cannot code, and a Huffman JPEG whose bytes
// from its first scan on hold under a bit a block of that scan.
TEST(ImageCodec, ForgedHeaderChecksRefuseJustPastTheirBoundAndNotAtIt)
{
    // A frame whose image data is a one-pixel LZW stream padded to `bytes`
    // (decoders stop at its end code), `width` x `height` pixels.
    const auto paddedGif = [](int width, int height, int bytes) {
        QByteArray gif("GIF89a", 6);
        const auto le16 = [&gif](int v) { gif += char(v & 0xFF); gif += char(v >> 8); };
        le16(width);
        le16(height);
        gif += QByteArray("\x80\0\0", 3);               // a global table of two colours
        gif += QByteArray("\0\0\0\xFF\xFF\xFF", 6);     // black, white
        gif += char(0x2C);
        le16(0);
        le16(0);
        le16(width);
        le16(height);
        gif += char(0);
        gif += char(2); // LZW code size
        QByteArray data("\x44\x01", 2); // clear, pixel 0, end
        data += QByteArray(bytes - data.size(), '\0');
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            gif += char(block.size()) + block;
        }
        gif += QByteArray("\0;", 2);
        return gif;
    };
    const int bytes = 1600; // codes at most 1600 x 2,731 pixels: 4.4 MP, over the 4.2 MP always let through
    const std::optional<GifCanvas> header = readGifCanvas(paddedGif(2731, bytes, bytes));
    ASSERT_TRUE(header);
    ASSERT_EQ(header->firstFrameCodable, 2731LL * bytes) << "the fixture's data is all counted";

    // 3000 x 3000 in 8 x 8 blocks: 140,625 bits, 17,578.1 bytes; the scan's
    // data, then the two bytes of the end marker.
    const struct {
        QByteArray bytes;
        bool refused;
        const char *why;
    } cases[] = {
        {paddedGif(2731, bytes, bytes), false, "GIF: a frame of exactly what its data can code"},
        {paddedGif(2731, bytes + 1, bytes), true, "GIF: a frame a row past it"},
        {greyJpeg({3000, 3000}, false, 17'577), false, "JPEG: a bit a block from its scan on"},
        {greyJpeg({3000, 3000}, false, 17'576), true, "JPEG: a few bits short of it"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        QString whyNot;
        ImageRefusal refusal;
        decodeImage(c.bytes, {}, &whyNot, &refusal);
        EXPECT_EQ(whyNot.contains(QLatin1String("cannot hold")), c.refused) << whyNot.toStdString();
        EXPECT_EQ(readImageSize(c.bytes).isValid(), !c.refused);
    }
}

// Qt picks its decoder by content, so a name's extension let any format Qt
// reads in: an 82-byte XBM named .png cost 966 MB. The gate reads the format
// from the bytes and tells Qt which decoder to use; anything but the six
// accepted formats is refused as a picture the app does not read.
TEST(ImageCodec, OnlyTheAcceptedFormatsAreReadWhateverTheName)
{
    const QImage picture = halvesImage({24, 16}, Qt::red, Qt::blue);
    for (const char *format : {"jpeg", "png", "gif", "bmp", "webp", "tiff"}) {
        SCOPED_TRACE(format);
        const QByteArray bytes = qstrcmp(format, "gif") == 0 ? zuvo::encodeGif(picture) : encodedImage(picture, format);
        ASSERT_FALSE(bytes.isEmpty());
        const std::optional<QImage> image = decodeImage(bytes);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), picture.size());
    }
    const QByteArray png = encodedImage(picture, "png");
    QByteArray ico("\0\0\1\0\1\0", 6); // an icon directory of one entry: 24 x 16, its image a PNG
    QByteArray entry(16, '\0');
    entry[0] = 24;
    entry[1] = 16;
    qToLittleEndian<quint16>(1, entry.data() + 4);
    qToLittleEndian<quint16>(32, entry.data() + 6);
    qToLittleEndian<quint32>(quint32(png.size()), entry.data() + 8);
    qToLittleEndian<quint32>(22, entry.data() + 12);
    ico += entry + png;
    const struct {
        QByteArray bytes;
        const char *why;
    } cases[] = {
        {"#define a_width 14142\n#define a_height 14142\nstatic char a_bits[] = {0x00};\n", "XBM of 200 MP"},
        {ico, "ICO holding a PNG"},
        {encodedImage(picture, "ppm"), "PPM"},
        {encodedImage(picture, "xpm"), "XPM"},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20000\" height=\"20000\"/>", "SVG"},
        {QByteArray("\0\0\2\0\0\0\0\0\0\0\0\0\x18\0\x10\0\x20\x08", 18) + QByteArray(24 * 16 * 4, '\x7F'), "TGA"},
        {"BM", "two bytes of a BMP signature"},
    };
    ASSERT_TRUE(QImage::fromData(ico).size() == picture.size()) << "Qt itself reads the ICO";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        QString whyNot;
        ImageRefusal refusal;
        EXPECT_FALSE(decodeImage(c.bytes, {}, &whyNot, &refusal));
        EXPECT_EQ(refusal.kind, ImageRefusal::Kind::notAPicture) << whyNot.toStdString();
        EXPECT_EQ(whyNot, QStringLiteral("a picture the app does not read"));
        EXPECT_FALSE(readImageSize(c.bytes).isValid());
    }
}

// A decode reserves its cost before it allocates and holds the picture's
// size until the last copy that shares its pixels is gone; one larger than
// the whole budget is refused naming its size, and the interface thread
// never waits for memory others hold.
TEST(ImageCodec, ADecodeHoldsItsPixelsFromTheBudgetUntilTheyAreFreed)
{
    const ScopedImageBudget budget(64);
    ImageMemoryBudget &process = ImageMemoryBudget::process();
    const QByteArray png = flatPng({2000, 1500}, Qt::red); // 12 MB decoded
    {
        std::optional<QImage> image = decodeImage(png);
        ASSERT_TRUE(image);
        EXPECT_EQ(process.inUse(), image->sizeInBytes()) << "the reservation shrank to the pixels kept";
        const QImage shared = *image;
        image.reset();
        EXPECT_EQ(process.inUse(), shared.sizeInBytes()) << "a copy sharing the pixels keeps them";
        EXPECT_EQ(shared.pixel(1000, 700), qRgb(255, 0, 0));
    }
    EXPECT_EQ(process.inUse(), 0);

    ImageRefusal refusal;
    QString whyNot;
    EXPECT_FALSE(decodeImage(flatPng({6000, 4000}, Qt::red), {}, &whyNot, &refusal));
    EXPECT_EQ(refusal.kind, ImageRefusal::Kind::tooLarge);
    EXPECT_EQ(refusal.size, QSize(6000, 4000));
    EXPECT_TRUE(whyNot.contains(QLatin1String("6000 x 4000 pixels"))) << whyNot.toStdString();

    {
        ASSERT_EQ(process.reserve(60LL << 20, std::chrono::milliseconds(0)), ImageMemoryBudget::Outcome::reserved);
        const ImageReservation othersHold(process, 60LL << 20);
        EXPECT_FALSE(decodeImage(png, {}, nullptr, &refusal)) << "the interface thread does not wait";
        EXPECT_EQ(refusal.kind, ImageRefusal::Kind::busy);
    }
    EXPECT_TRUE(decodeImage(png)) << "and decodes once the memory is given back";
    EXPECT_EQ(process.inUse(), 0);
}

TEST(ImageCodec, TheBudgetIsSizedByTheMachineOrLoweredForARun)
{
    const DeviceProfile laptop(4, 4096);
    const DeviceProfile unknown(8, 0);
    EXPECT_EQ(ImageMemoryBudget::capacityFor(laptop, std::nullopt), 1024LL << 20) << "a quarter of 4 GiB";
    EXPECT_EQ(ImageMemoryBudget::capacityFor(unknown, std::nullopt), 512LL << 20) << "at least 512 MiB";
    EXPECT_EQ(ImageMemoryBudget::capacityFor(laptop, "128"), 128LL << 20);
    for (const char *ignored : {"0", "-5", "lots", "12MB"})
        EXPECT_EQ(ImageMemoryBudget::capacityFor(laptop, ignored), 1024LL << 20) << ignored;
}

// What the rules above must let through: large real pictures (the
// arithmetic JPEG and the RLE8 scan were refused by size caps once), and
// animations that keep to their screen, sized as the decoder paints them.
// The JPEGs and run-length BMPs are coded as tightly as their formats allow.
TEST(ImageCodec, LargeRealPicturesAndAnimationsStillDecode)
{
    QImage sticker(20, 10, QImage::Format_ARGB32);
    sticker.fill(Qt::red);
    const QColor grey(128, 128, 128);
    const struct {
        QByteArray bytes;
        QSize size;
        QPoint red; // a pixel of the picture that is red (giflib keeps 5 bits a channel), if any
        const char *why;
        ImageTarget target = ImageTarget::full();
        QColor colour = Qt::red; // at `red`
    } cases[] = {
        {flatPng({10000, 6000}, Qt::red), {10000, 6000}, {5000, 3000}, "a 60 MP scan"},
        {greyJpeg({10000, 10000}), {10000, 10000}, {500, 500}, "a 100 MP photo, read at a preview's size",
         ImageTarget::longestSide(1000), grey},
        {greyJpeg({3000, 2000}, true), {3000, 2000}, {1500, 1000}, "a progressive photo of 6 MP", {}, grey},
        {greyJpeg({3000, 3000}, true), {3000, 3000}, {1500, 1500}, "a progressive JPEG of exactly a bit a block",
         {}, grey},
        {runLengthBmp({4096, 4096}, 8), {4096, 4096}, {4000, 100}, "an RLE8 BMP at the old cap", {}, Qt::white},
        {runLengthBmp({4961, 7016}, 8), {4961, 7016}, {4000, 100}, "an A4 page scanned at 600 dpi as RLE8", {},
         Qt::white},
        {runLengthBmp({4000, 3000}, 8, false), {4000, 3000}, {}, "an RLE8 BMP that ends at once: blank, and cheap"},
        {photoJpeg({6000, 4000}, true), {6000, 4000}, {}, "a camera photo recoded by the arithmetic coder"},
        {runLengthBmp({1000, 700}, 4), {1000, 700}, {999, 699}, "an RLE4 BMP", {}, Qt::white},
        {zuvo::encodeGif(halvesImage({2400, 1800}, Qt::red, Qt::red)), {2400, 1800}, {1200, 900},
         "a GIF of one colour, as tightly as giflib packs it"},
        {fixtures::gifLargeScreen({2048, 2048}), {2048, 2048}, {}, "a small frame on a screen that costs little"},
        {gifPicture({40, 30}, {QRect(0, 0, 40, 30), QRect(10, 10, 20, 10)}), {40, 30}, {}, "GIF frames within the screen"},
        {gifPicture({0, 0}, {QRect(5, 4, 20, 10)}), {25, 14}, {}, "a GIF without a screen: up to its frame's far edges"},
        {animatedWebp({40, 30}, encodedImage(sticker, "webp", 100), {4, 6}), {40, 30}, {10, 11},
         "an animated WebP, its frame in place"},
        {animatedWebp({3840, 2160}, encodedImage(sticker, "webp", 100), {1000, 500}), {3840, 2160}, {1010, 505},
         "an animated WebP of 4K video's size"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(readImageSize(c.bytes), c.size);
        QString whyNot;
        const std::optional<QImage> image = decodeImage(c.bytes, c.target, &whyNot);
        ASSERT_TRUE(image) << whyNot.toStdString();
        EXPECT_EQ(image->size(), targetSize(c.size, c.target));
        if (!c.red.isNull()) {
            EXPECT_TRUE(nearColour(image->pixel(c.red), c.colour, 8)) << std::hex << image->pixel(c.red);
        }
    }
}

// A preview is read at its size where the decoder can: a JPEG by its scaled
// decode, an opaque PNG row by row; a 1-bit scan is read as it is stored
// and averaged a row at a time. Read whole, each held 240-800 MB.
TEST(ImageCodec, PreviewsOfLargePhotosAndScansAreReadAtTheirSize)
{
    const auto oneBit = [](const char *format) {
        QImage page(8000, 6000, QImage::Format_Mono);
        page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        page.fill(1);
        return encodedImage(page, format);
    };
    const struct {
        QByteArray bytes;
        QSize preview;
        QColor colour;
        const char *why;
    } cases[] = {
        {greyJpeg({10000, 10000}), {220, 220}, QColor(128, 128, 128), "a JPEG photo of 100 MP"},
        {flatPng({10000, 6000}, Qt::red), {220, 132}, Qt::red, "a PNG scan of 60 MP"},
        {oneBit("png"), {220, 165}, Qt::black, "a 1-bit PNG scan of 48 MP, never widened to 32 bits"},
        {oneBit("tiff"), {220, 165}, Qt::black, "a 1-bit TIFF scan of 48 MP"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        std::optional<QImage> image;
        const std::optional<qint64> growth =
            peakGrowthMb([&] { image = decodeImage(c.bytes, ImageTarget::width(220).asPreview()); });
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.preview);
        EXPECT_TRUE(nearColour(image->pixel(110, 60), c.colour, 8)) << std::hex << image->pixel(110, 60);
        if (growth) {
            EXPECT_LT(*growth, 100) << "MB at the peak";
        }
    }
}

// A TIFF is read through its strips or tiles and a still WebP by libwebp's
// scaled decode, each into the preview's size: in every layout the preview
// is the picture, upright, at a cost of a band and the answer rather than
// the whole picture (read whole, each of these would cost 7.7 MB).
TEST(ImageCodec, TiffAndWebpPreviewsAreReadAtTheirSizeInEveryLayout)
{
    const QSize size(1600, 1200);
    const QImage quarters = quartersImage(size);
    const QImage halves = halvesImage(size, Qt::black, Qt::white);
    const auto turned = [&](const QTransform &turn) { return quarterColours(quarters.transformed(turn)); };
    const auto grey = [&] {
        QList<QRgb> colours;
        for (const QRgb c : quarterColours(quarters))
            colours.append(qRgb(qGray(c), qGray(c), qGray(c)));
        return colours;
    }();
    const QList<QRgb> blackWhite = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 255)};
    const struct {
        QByteArray bytes;
        QList<QRgb> colours; // at the quarters' centres, upright
        bool quarterTurned;
        const char *why;
    } cases[] = {
        {tiffPicture(quarters, size, {}), quarterColours(quarters), false, "TIFF: RGB in LZW strips"},
        {tiffPicture(quarters, size, {.compression = 8, .rowsPerStrip = 1200}), quarterColours(quarters), false,
         "TIFF: RGB in one Deflate strip"},
        {tiffPicture(quarters, size, {.compression = 32773, .tile = {256, 256}}), quarterColours(quarters), false,
         "TIFF: RGB in PackBits tiles past the edges"},
        {tiffPicture(quarters, size, {.samples = 1}), grey, false, "TIFF: grey"},
        {tiffPicture(halves, size, {.bitsPerSample = 1, .samples = 1, .compression = 4, .rowsPerStrip = 1200}),
         blackWhite, false, "TIFF: bilevel, one Group 4 strip"},
        {tiffPicture(halves, size, {.bitsPerSample = 1, .samples = 1, .compression = 4, .tile = {512, 256}}),
         blackWhite, false, "TIFF: bilevel in Group 4 tiles"},
        {tiffPicture(quarters, size, {.orientation = 6}), turned(QTransform().rotate(90)), true,
         "TIFF: its orientation tag turns it a quarter"},
        {tiffPicture(quarters, size, {.tile = {256, 256}, .orientation = 2}), turned(QTransform().scale(-1, 1)), false,
         "TIFF: tiled, its orientation tag mirrors it"},
        {webpPicture(quarters, size, false), quarterColours(quarters), false, "WebP: lossy"},
        {webpPicture(quarters, size, true), quarterColours(quarters), false, "WebP: lossless"},
        {webpWithExif(webpPicture(quarters, size, false), exifBlockWithOrientation(6)), turned(QTransform().rotate(90)),
         true, "WebP: lossy, its EXIF turns it a quarter"},
    };
    const ImageTarget preview = ImageTarget::width(220).asPreview();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QSize upright = c.quarterTurned ? size.transposed() : size;
        ASSERT_EQ(readImageSize(c.bytes), upright);
        EXPECT_LT(imageDecodeCost(c.bytes, preview), qint64(size.width()) * size.height() * 4 / 2)
            << "a band and the answer, not the picture";
        QString whyNot;
        const std::optional<QImage> image = decodeImage(c.bytes, preview, &whyNot);
        ASSERT_TRUE(image) << whyNot.toStdString();
        EXPECT_EQ(image->size(), targetSize(upright, preview));
        EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
        const QList<QRgb> colours = quarterColours(*image);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(nearColour(colours[i], QColor(c.colours[i]), 16))
                << "quarter " << i << ": " << std::hex << colours[i] << " for " << c.colours[i];
    }
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}

// Pictures whose previews showed the placeholder (or held up to 950 MB):
// a 200 MP fax page in one Group 4 strip or in tiles, an A4 colour page
// scanned at 600 dpi, a camera photo as lossy WebP. Under a budget of 64 MB
// each preview reserves a few MB and the process's peak stays near that. A
// lossless WebP holds its palette-packed pixels whatever the size it is read
// at: within the preview budget it is read; a 200 MP one of a few bytes is
// refused from its header, costed as what libwebp would hold.
TEST(ImageCodec, PreviewsOfHugeTiffsAndWebpsReserveLittle)
{
    const ScopedImageBudget budget(64);
    const QImage quarters = quartersImage({400, 300});
    const QImage halves = halvesImage({400, 300}, Qt::black, Qt::white);
    const struct {
        QByteArray bytes;
        QSize size;
        QColor left; // at the upper left quarter's centre
        const char *why;
    } cases[] = {
        {tiffPicture(halves, {14142, 14142}, {.bitsPerSample = 1, .samples = 1, .compression = 4, .rowsPerStrip = 14142}),
         {14142, 14142}, Qt::black, "a 200 MP bilevel page in one Group 4 strip"},
        {tiffPicture(halves, {14142, 14142}, {.bitsPerSample = 1, .samples = 1, .compression = 4, .tile = {512, 512}}),
         {14142, 14142}, Qt::black, "a 200 MP bilevel page in Group 4 tiles"},
        {tiffPicture(quarters, {4961, 7016}, {}), {4961, 7016}, Qt::red, "an A4 colour page at 600 dpi in LZW strips"},
        {webpPicture(quarters, {6000, 4000}, false), {6000, 4000}, Qt::red, "a 24 MP lossy WebP photo"},
        {webpPicture(halves, {4000, 3000}, true), {4000, 3000}, Qt::black, "a 12 MP lossless WebP of two colours"},
    };
    const ImageTarget preview = ImageTarget::width(220).asPreview();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const qint64 cost = imageDecodeCost(c.bytes, preview);
        EXPECT_GT(cost, 0);
        EXPECT_LT(cost, 40LL << 20);
        std::optional<QImage> image;
        QString whyNot;
        const std::optional<qint64> growth = peakGrowthMb([&] { image = decodeImage(c.bytes, preview, &whyNot); });
        ASSERT_TRUE(image) << whyNot.toStdString();
        EXPECT_EQ(image->size(), targetSize(c.size, preview));
        EXPECT_TRUE(nearColour(image->pixel(image->width() / 4, image->height() / 4), c.left, 16))
            << std::hex << image->pixel(image->width() / 4, image->height() / 4);
        EXPECT_EQ(ImageMemoryBudget::process().inUse(), image->sizeInBytes());
        if (growth) {
            EXPECT_LT(*growth, 64) << "MB at the peak";
        }
    }

    const QByteArray lossless = oneColourLosslessWebp({14142, 14142});
    ASSERT_LT(lossless.size(), 100);
    ASSERT_EQ(readImageSize(lossless), QSize(14142, 14142));
    {
        const std::optional<QImage> small = decodeImage(oneColourLosslessWebp({2000, 1000}), preview);
        ASSERT_TRUE(small) << "the fixture's code decodes";
        EXPECT_TRUE(nearColour(small->pixel(100, 50), Qt::white, 0));
    }
    EXPECT_GT(imageDecodeCost(lossless, preview), 100LL << 20) << "libwebp's packed pixels: 1,768 x 14,142 x 4 bytes";
    EXPECT_EQ(imageRefusalFromHeader(lossless, preview).kind, ImageRefusal::Kind::tooLarge);
    ImageRefusal refusal;
    const std::optional<qint64> growth = peakGrowthMb([&] { EXPECT_FALSE(decodeImage(lossless, preview, nullptr, &refusal)); });
    EXPECT_EQ(refusal.kind, ImageRefusal::Kind::tooLarge);
    if (growth) {
        EXPECT_LT(*growth, 10) << "MB at the peak: refused from its header";
    }
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}

// libtiff's errors are the gate's: data that does not decode is refused as
// damaged, with nothing printed and nothing kept from the budget.
TEST(ImageCodec, ATiffWhoseDataDoesNotDecodeIsRefusedAsDamaged)
{
    const QByteArray tiff = tiffPicture(quartersImage({800, 600}), {800, 600}, {.rowsPerStrip = 600});
    QByteArray damaged = tiff;
    // The one LZW strip follows the header: its codes become a run the
    // decoder's table cannot hold.
    for (int i = 8; i < 4000; ++i)
        damaged[i] = char(0xFF);
    for (const ImageTarget target : {ImageTarget::width(220).asPreview(), ImageTarget::full()}) {
        QString whyNot;
        ImageRefusal refusal;
        EXPECT_FALSE(decodeImage(damaged, target, &whyNot, &refusal));
        EXPECT_EQ(refusal.kind, ImageRefusal::Kind::damaged) << whyNot.toStdString();
    }
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}

// Writers cut EXIF blocks short of the entries their directory states; Qt
// and ImageMagick keep the entries that fit, and so do we: such a photo
// turned by its orientation went into a PDF on its side.
TEST(ImageCodec, AnExifDirectoryStatingMoreEntriesThanItsBlockHoldsKeepsThoseThatFit)
{
    QByteArray exif = exifBlockWithOrientation(6);
    ASSERT_EQ(exifOrientation(exif), 6);
    const bool big = exif.startsWith("MM");
    const quint32 ifd = big ? qFromBigEndian<quint32>(exif.constData() + 4) : qFromLittleEndian<quint32>(exif.constData() + 4);
    if (big)
        qToBigEndian<quint16>(40, exif.data() + ifd);
    else
        qToLittleEndian<quint16>(40, exif.data() + ifd); // 40 entries; the block holds far fewer
    ASSERT_LT(exif.size(), qsizetype(ifd) + 2 + 40 * 12);

    EXPECT_EQ(exifOrientation(exif), 6);
    EXPECT_EQ(exifOrientation(withUprightOrientation(exif)), 1);
    const QByteArray photo = insertExifIntoJpeg(encodedImage(quartersImage({40, 20}), "jpeg", 95), exif);
    EXPECT_EQ(exifOrientation(readExifBlock(photo)), 6);
    EXPECT_EQ(readImageSize(photo), QSize(20, 40));
    const std::optional<QImage> upright = decodeImage(photo);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->size(), QSize(20, 40));
}

// The decoder's own library states what a decode holds: a TIFF whose tags a
// second parser read otherwise (stated twice, typed BYTE), separate planes
// in one strip each, JPEG strips of several scans. Under a 256 MB budget
// each is decoded within what was reserved for it, or refused with its
// reason before it costs memory.
TEST(ImageCodec, WhatTheDecodersOwnLibrariesReadIsWhatIsReserved)
{
    const ScopedImageBudget budget(64);
    const struct {
        QByteArray bytes;
        QSize size;
        const char *why;
    } cases[] = {
        {fixtures::tiffTagsStatedTwice({2000, 2000}), {2000, 2000}, "TIFF: BitsPerSample and SamplesPerPixel stated twice"},
        {fixtures::tiffTagsStatedTwice({4500, 4500}), {4500, 4500}, "TIFF: the same, over the budget"},
        {fixtures::tiffBitsPerSampleAsBytes({2000, 2000}), {2000, 2000}, "TIFF: BitsPerSample of 16 typed BYTE"},
        {fixtures::tiffPlanesInOneStripEach({2500, 2500}), {2500, 2500}, "TIFF: separate planes, one strip each"},
        {fixtures::tiffPlanesInOneStripEach({4500, 4500}), {4500, 4500}, "TIFF: the same, over the budget"},
        {fixtures::tiffProgressiveJpegStrip({2500, 2500}), {2500, 2500}, "TIFF: one progressive JPEG strip"},
        {fixtures::tiffProgressiveJpegStrip({4500, 4500}), {4500, 4500}, "TIFF: the same, over the budget"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_EQ(readImageSize(c.bytes), c.size);
        for (const ImageTarget target : {ImageTarget::full(), ImageTarget::width(220).asPreview()}) {
            const qint64 cost = imageDecodeCost(c.bytes, target);
            std::optional<QImage> image;
            QString whyNot;
            ImageRefusal refusal;
            const std::optional<qint64> growth =
                peakGrowthMb([&] { image = decodeImage(c.bytes, target, &whyNot, &refusal); });
            if (image) {
                EXPECT_EQ(image->size(), targetSize(c.size, target));
                if (growth) {
                    EXPECT_LE(*growth, (cost >> 20) + 8) << "MB at the peak, " << (cost >> 20) << " MB reserved";
                }
            } else {
                EXPECT_EQ(refusal.kind, ImageRefusal::Kind::tooLarge) << whyNot.toStdString();
                EXPECT_EQ(refusal.size, c.size);
                if (growth) {
                    EXPECT_LT(*growth, 16) << "MB at the peak: refused before decoding";
                }
            }
        }
    }
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}

// Each reason has one kind on every path: a file of endless scans is
// damaged (stopped by its scans' work while it decodes, not after a minute);
// a 12-bit JPEG is a real picture the app does not read; a picture over the
// budget is too large, with its size, at full size and as a preview.
TEST(ImageCodec, EachReasonHasOneKindOnEveryPath)
{
    const ScopedImageBudget budget(64);
    QByteArray twelveBit = greyJpeg({640, 480}, false, -1);
    const qsizetype frame = twelveBit.indexOf(QByteArrayView("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    twelveBit[frame + 4] = char(12); // the frame's sample precision
    TiffPage cmykAlpha = tiffStrips({300, 200}, 5, 16, TiffCompression::deflate, 64);
    cmykAlpha.photometric = 5; // separated inks
    cmykAlpha.duplicated = {{338, 3, 1, 2}}; // an unassociated alpha
    const struct {
        QByteArray bytes;
        ImageRefusal::Kind kind;
        QSize size;      // the refusal's, where the header gives it
        bool previewToo; // a preview is refused for the same reason
        const char *why;
    } cases[] = {
        // Its preview is drawn from its DC scan alone: the scans past it are
        // never read.
        {fixtures::jpegManyScans({2048, 2048}, 100'000), ImageRefusal::Kind::damaged, {2048, 2048}, false,
         "JPEG: 100,000 scans"},
        {twelveBit, ImageRefusal::Kind::notAPicture, {}, true, "JPEG: 12-bit samples"},
        {tiffFile({cmykAlpha}), ImageRefusal::Kind::notAPicture, {300, 200}, true, "TIFF: 16-bit CMYK and alpha"},
        {greyJpeg({12000, 9000}, false, -1), ImageRefusal::Kind::tooLarge, {12000, 9000}, false,
         "JPEG: 108 MP at 64 MB"},
        {fixtures::tiffTagsStatedTwice({4500, 4500}), ImageRefusal::Kind::tooLarge, {4500, 4500}, false,
         "TIFF: 16-bit RGB over the budget"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        for (const ImageTarget target : {ImageTarget::full(), ImageTarget::width(220).asPreview()}) {
            QString whyNot;
            ImageRefusal refusal;
            const std::optional<QImage> image = decodeImage(c.bytes, target, &whyNot, &refusal);
            if (target.preview && !c.previewToo)
                continue;
            EXPECT_FALSE(image);
            EXPECT_EQ(refusal.kind, c.kind) << whyNot.toStdString();
            EXPECT_EQ(imageRefusalFromHeader(c.bytes, target).kind,
                      c.kind == ImageRefusal::Kind::damaged ? ImageRefusal::Kind::none : c.kind);
            if (c.size.isValid()) {
                EXPECT_EQ(refusal.size, c.size);
            }
            EXPECT_FALSE(whyNot.isEmpty());
        }
    }
    QString whyNot;
    decodeImage(fixtures::jpegManyScans({2048, 2048}, 100'000), {}, &whyNot);
    EXPECT_TRUE(whyNot.contains(QLatin1String("scans"))) << whyNot.toStdString();
    ASSERT_TRUE(decodeImage(fixtures::jpegManyScans({2048, 2048}, 12))) << "a file of a few such scans decodes";
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}

// A PNG's chunks are walked: a text chunk that says "tRNS" is text, and the
// picture is read row by row into its preview as its twin without it.
TEST(ImageCodec, APngTextChunkSayingTrnsDoesNotChangeTheCost)
{
    const QByteArray png = encodedImage(halvesImage({3000, 2000}, Qt::red, Qt::blue), "png");
    const QByteArray text("tEXttRNS and more", 17);
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(text.size() - 4), chunk.data());
    chunk += text;
    QByteArray crc(4, '\0');
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(text.constData()), uInt(text.size()))), crc.data());
    chunk += crc;
    const QByteArray withText = png.left(33) + chunk + png.mid(33); // after IHDR
    for (const ImageTarget target : {ImageTarget::full(), ImageTarget::width(220).asPreview()}) {
        EXPECT_EQ(imageDecodeCost(withText, target), imageDecodeCost(png, target));
        const std::optional<QImage> image = decodeImage(withText, target);
        ASSERT_TRUE(image);
        EXPECT_TRUE(nearColour(image->pixel(0, 0), Qt::red, 16));
    }
}

// Every page of a TIFF is read, costed and reserved on its own; other
// formats have one page, and bytes of none have none.
TEST(ImageCodec, EachPageOfATiffIsReadOnItsOwn)
{
    const QList<QSize> sizes = {{120, 80}, {64, 200}, {300, 30}, {50, 50}};
    QList<TiffPage> pages;
    for (int i = 0; i < sizes.size(); ++i) {
        TiffPage page = tiffStrips(sizes[i], 1, 8, TiffCompression::deflate, 16,
                                   [&](int) { return QByteArray(sizes[i].width(), char(i * 60)); });
        page.photometric = 1; // black is zero: page i is grey i x 60
        pages.append(page);
    }
    const QByteArray tiff = tiffFile(pages);
    EXPECT_EQ(imagePageCount(tiff), 4);
    for (int i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(i);
        const ImageTarget target = ImageTarget::full().atPage(i);
        EXPECT_EQ(target, ImageTarget::full().atPage(i));
        EXPECT_NE(target.atPage(i + 1), target);
        EXPECT_EQ(imageDecodeCost(tiff, target), imageDecodeCost(tiffFile({pages[i]}), ImageTarget::full()));
        const std::optional<QImage> image = decodeImage(tiff, target);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), sizes[i]);
        EXPECT_TRUE(nearColour(image->pixel(10, 10), QColor(i * 60, i * 60, i * 60), 2));
        const std::optional<QImage> preview = decodeImage(tiff, ImageTarget::width(20).asPreview().atPage(i));
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->width(), 20);
    }
    ImageRefusal refusal;
    EXPECT_FALSE(decodeImage(tiff, ImageTarget::full().atPage(4), nullptr, &refusal));
    EXPECT_EQ(refusal.kind, ImageRefusal::Kind::damaged);
    EXPECT_EQ(imagePageCount(encodedImage(quartersImage({40, 30}), "png")), 1);
    EXPECT_EQ(imagePageCount(encodedImage(quartersImage({40, 30}), "jpeg", 90)), 1);
    EXPECT_EQ(imagePageCount("not a picture"), 0);
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}

// A preview may hold what a quarter of the budget holds: a real 24 MP photo
// saved progressive at 4:4:4 (139 MB of coefficients) previews at the
// default budget of a 4 GB machine and at a lowered budget, drawn from its
// DC scans at both. A 4096 x 4096 GIF, plain or interlaced, is averaged as
// its rows are decoded and previews at either.
TEST(ImageCodec, PreviewsOfRealPhotosAndGifsDrawOnTheBudget)
{
    const QByteArray photo = photoJpeg({6000, 4000}, PhotoJpegCoding{.progressive = true, .fullChroma = true});
    const QByteArray gif = gifOneColour({4096, 4096});
    const QByteArray interlaced = gifAnimation({4096, 4096}, 1, true);
    const ImageTarget preview = ImageTarget::width(220).asPreview();
    for (const QByteArray &bytes : {photo, gif, interlaced}) {
        for (const int megabytes : {970, 256}) { // a quarter of 3.8 GB, and the lowest
            SCOPED_TRACE(megabytes);
            const ScopedImageBudget budget(megabytes);
            EXPECT_EQ(imagePreviewMemoryBytes(), megabytes == 256 ? kMinPreviewMemoryBytes : kMaxPreviewMemoryBytes);
            QString whyNot;
            const std::optional<QImage> image = decodeImage(bytes, preview, &whyNot);
            ASSERT_TRUE(image) << whyNot.toStdString();
            EXPECT_EQ(image->width(), 220);
            EXPECT_EQ(imageRefusalFromHeader(bytes, preview).kind, ImageRefusal::Kind::none);
        }
    }
    // However large the machine, a preview keeps to the converter row's
    // share, decoded whole or read in bands: a 14142^2 lossless WebP of one
    // colour (795 MB) and an 8000^2 TIFF whose planes are one strip each
    // (429 MB of strips for a 220-pixel answer) show the placeholder.
    const ScopedImageBudget large(6 * 1024);
    for (const QByteArray &wide : {webpLosslessOneColour({14142, 14142}, qRgb(255, 255, 255)),
                                   fixtures::tiffPlanesInOneStripEach({8000, 8000})}) {
        EXPECT_EQ(imageRefusalFromHeader(wide, preview).kind, ImageRefusal::Kind::tooLarge);
        ImageRefusal refusal;
        EXPECT_FALSE(decodeImage(wide, preview, nullptr, &refusal));
        EXPECT_EQ(refusal.kind, ImageRefusal::Kind::tooLarge);
    }
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}

namespace {

// The mean difference of two pictures of one size, in levels a channel.
double meanDifference(const QImage &a, const QImage &b)
{
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            sum += std::abs(qRed(p[x]) - qRed(q[x])) + std::abs(qGreen(p[x]) - qGreen(q[x]))
                   + std::abs(qBlue(p[x]) - qBlue(q[x]));
        }
    }
    return double(sum) / (qint64(a.width()) * a.height() * 3);
}

} // namespace

// libjpeg holds a progressive JPEG's coefficients whole whatever size it
// outputs (184 MB at 64 MP and 4:2:0, 139 MB at 24 MP and 4:4:4). Its
// preview is drawn from its DC scans alone at a pixel a block, for 2 bytes a
// block: at either share, within a level or so of its baseline twin's
// preview (libjpeg's full decode at 1/8), for a few MB.
TEST(ImageCodec, LargeProgressiveJpegsPreviewFromTheirDcScans)
{
    const QSize large(8000, 8000);
    const QSize photo(6000, 4000);
    const QByteArray largeProgressive = photoJpeg(large, PhotoJpegCoding{.progressive = true});
    const QByteArray largeBaseline = photoJpeg(large);
    const QByteArray photoProgressive = photoJpeg(photo, PhotoJpegCoding{.progressive = true, .fullChroma = true});
    const QByteArray photoBaseline = photoJpeg(photo, PhotoJpegCoding{.fullChroma = true});
    // Sequential, but a scan a component: libjpeg holds it whole as well.
    const std::vector<jpeg_scan_info> componentScans{{1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
    const QByteArray photoInScans = libjpegCoded(
        photo, 3,
        [&](jpeg_compress_struct &cinfo) {
            jpeg_set_quality(&cinfo, 85, TRUE);
            cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
            cinfo.scan_info = componentScans.data();
            cinfo.num_scans = int(componentScans.size());
        },
        [&](int y) { return photoRow(y, photo.width(), 3); });
    const QByteArray greyProgressive = greyJpeg(large, true);
    const QByteArray greyBaseline = greyJpeg(large);
    const QSize print(5000, 4000);
    const auto cmyk = [&](bool progressive) {
        return libjpegCoded(
            print, 4,
            [&](jpeg_compress_struct &cinfo) {
                cinfo.in_color_space = JCS_CMYK;
                jpeg_set_colorspace(&cinfo, JCS_CMYK);
                if (progressive)
                    jpeg_simple_progression(&cinfo);
            },
            [&](int y) { return photoRow(y, print.width(), 4); });
    };
    const QByteArray cmykProgressive = cmyk(true);
    const QByteArray cmykBaseline = cmyk(false);
    const struct {
        const QByteArray &progressive;
        const QByteArray &baseline;
        QSize size;
        qint64 budgetMb;
        ImageTarget target;
        const char *why;
        double levels = 1.5; // the most the mean may differ by
    } cases[] = {
        {largeProgressive, largeBaseline, large, 970, ImageTarget::width(220).asPreview(),
         "64 MP at 4:2:0, the largest share"},
        {largeProgressive, largeBaseline, large, 256, ImageTarget::width(220).asPreview(),
         "64 MP at 4:2:0, the smallest share"},
        {largeProgressive, largeBaseline, large, 256, ImageTarget::covering({90, 40}).asPreview(),
         "64 MP, a cropped thumbnail"},
        {photoProgressive, photoBaseline, photo, 256, ImageTarget::width(220).asPreview(), "a 24 MP photo at 4:4:4"},
        {photoInScans, photoBaseline, photo, 256, ImageTarget::width(220).asPreview(), "24 MP, a scan a component"},
        {greyProgressive, greyBaseline, large, 256, ImageTarget::width(220).asPreview(), "64 MP grey"},
        {cmykProgressive, cmykBaseline, print, 256, ImageTarget::width(220).asPreview(), "20 MP CMYK"},
        // Wider than a pixel a block: the DC picture drawn larger, without
        // the grain its AC holds.
        {largeProgressive, largeBaseline, large, 256, ImageTarget::longestSide(1200).asPreview(),
         "64 MP, a 1200-pixel view", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const ScopedImageBudget budget(c.budgetMb);
        const qint64 cost = imageDecodeCost(c.progressive, c.target);
        EXPECT_GT(cost, 0);
        EXPECT_LT(cost, 16LL << 20) << "the DC, a row of blocks and the answer";
        EXPECT_EQ(imageRefusalFromHeader(c.progressive, c.target).kind, ImageRefusal::Kind::none);
        std::optional<QImage> shown;
        QString whyNot;
        const std::optional<qint64> growth = peakGrowthMb([&] { shown = decodeImage(c.progressive, c.target, &whyNot); });
        ASSERT_TRUE(shown) << whyNot.toStdString();
        EXPECT_EQ(shown->size(), targetSize(c.size, c.target));
        const std::optional<QImage> twin = decodeImage(c.baseline, c.target);
        ASSERT_TRUE(twin);
        ASSERT_EQ(twin->size(), shown->size());
        const double difference = meanDifference(*shown, *twin);
        std::printf("  %-36s reserved %6lld KB, %.2f levels from the baseline twin's\n", c.why,
                    static_cast<long long>(cost >> 10), difference);
        EXPECT_LT(difference, c.levels);
        if (growth) {
            EXPECT_LT(*growth, 48) << "MB at the peak";
        }
    }
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}

// The preview from the DC scans is the picture as the full read gives it:
// turned by its EXIF orientation; bytes that end inside the DC scans end
// before the picture does. Bytes that end after them still preview, as a
// viewer draws a progressive file still coming in.
TEST(ImageCodec, AProgressivePreviewFromItsDcScansIsTurnedAndItsDcScansMustBeWhole)
{
    const ScopedImageBudget budget(256);
    const QSize size(6000, 4000);
    const QByteArray progressive = photoJpeg(size, PhotoJpegCoding{.progressive = true, .fullChroma = true});
    const ImageTarget preview = ImageTarget::longestSide(300).asPreview();

    std::optional<QImage> plain = decodeImage(progressive, preview);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->size(), QSize(300, 200));
    {
        const std::optional<QImage> upright = decodeImage(withExifOrientation(progressive, 6), preview);
        ASSERT_TRUE(upright);
        EXPECT_EQ(upright->size(), QSize(200, 300));
        EXPECT_TRUE(*upright == plain->transformed(QTransform().rotate(90)));
    }

    const QByteArrayView sos("\xFF\xDA", 2);
    const qsizetype dcScan = progressive.indexOf(sos);
    const qsizetype firstAcScan = progressive.indexOf(sos, dcScan + 2);
    ASSERT_GT(dcScan, 0);
    ASSERT_GT(firstAcScan, dcScan);
    const struct {
        qsizetype kept;
        bool previews;
        const char *why;
    } cuts[] = {
        {(dcScan + firstAcScan) / 2, false, "cut inside its DC scan"},
        {firstAcScan - 1, false, "cut after its DC scan, before the next scan"},
        {(firstAcScan + progressive.size()) / 2, true, "cut in its AC scans"},
    };
    for (const auto &c : cuts) {
        SCOPED_TRACE(c.why);
        QString whyNot;
        ImageRefusal refusal;
        const std::optional<QImage> image = decodeImage(progressive.left(c.kept), preview, &whyNot, &refusal);
        EXPECT_EQ(image.has_value(), c.previews) << whyNot.toStdString();
        if (!c.previews) {
            EXPECT_EQ(refusal.kind, ImageRefusal::Kind::damaged);
            EXPECT_TRUE(whyNot.contains(QLatin1String("ends before its image does"))) << whyNot.toStdString();
        } else if (image) {
            EXPECT_TRUE(*image == *plain);
        }
    }
    plain.reset();
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}
