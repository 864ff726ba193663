/*
 * Checks prepareScanPage, which turns a photo's bytes, a filter and a count of quarter turns into
 * JPEG page bytes, by decoding what it answers and measuring size and pixel colours. Photos are
 * built in memory with the image fixtures and encoded as JPEG or PNG, so no files are read. pageOf
 * is the one path from request to pixels: a failed preparation gives a null image, so it shows up
 * as a failed size or colour check. The last test calls the internal _threshold directly to cover
 * an empty image.
 */
#include "features/scan/domain/scanpage.h"

#include "pictures/imagecodec.h"
#include "support/imagefixtures.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace zuvo;
using namespace zuvo::test;

namespace {

// Returns a null image both when preparation answers nothing and when its bytes do not decode; any
// answer must also begin with the fixed leading bytes checked here.
QImage pageOf(const ScanRequest &request)
{
    const std::optional<QByteArray> jpeg = prepareScanPage(request);
    if (!jpeg)
        return {};
    EXPECT_TRUE(jpeg->startsWith("\xFF\xD8\xFF"));
    return decodeImage(*jpeg).value_or(QImage());
}

// PNG is lossless, so the filters below see exactly the chosen colour rather than compression
// noise.
QByteArray uniform(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return encodedImage(image, "png");
}

} // namespace

TEST(ScanPage, LongerSideIsCappedAt2200)
{
    struct Case {
        QSize source;
        QSize expected;
    };
    // Each expected size keeps the aspect ratio: 4000 × 3000 is scaled by 2200 / 4000 = 0.55 to
    // 2200 × 1650, while 2200 × 1000 already meets the cap and stays as it is.
    const Case cases[] = {
        {{4000, 3000}, {2200, 1650}},
        {{3000, 4000}, {1650, 2200}},
        {{2200, 1000}, {2200, 1000}},
        {{3000, 3000}, {2200, 2200}},
    };
    for (const Case &c : cases) {
        const QByteArray photo = encodedImage(halvesImage(c.source, Qt::gray, Qt::white), "jpeg", 80);
        EXPECT_EQ(pageOf({photo, ScanFilter::color, 0}).size(), c.expected) << c.source.width();
    }
}

TEST(ScanPage, TurnsAreQuarterTurnsModFourAfterTheExifTurn)
{
    const QByteArray photo = encodedImage(halvesImage({200, 100}, Qt::red, Qt::blue), "png");
    struct Case {
        int turns;
        QSize size;
        QPoint redAt;
    };
    // The turn count is reduced modulo four with negatives wrapped, so 5 acts as 1 and −1 as 3;
    // the 200 × 100 source then stands 100 × 200, with the red half at the top after one turn and
    // at the bottom after three.
    const Case cases[] = {
        {5, {100, 200}, {50, 10}},  // once: red on top
        {4, {200, 100}, {10, 50}},  // not at all
        {-1, {100, 200}, {50, 190}}, // three times
        {2, {200, 100}, {190, 50}},
    };
    for (const Case &c : cases) {
        const QImage page = pageOf({photo, ScanFilter::color, c.turns});
        EXPECT_EQ(page.size(), c.size) << c.turns;
        EXPECT_TRUE(nearColour(page.pixel(c.redAt), Qt::red, 30)) << c.turns;
    }
    // Stored 40 x 20, EXIF 6: upright 20 x 40 before the user's turns.
    const QByteArray turned = withExifOrientation(encodedImage(halvesImage({40, 20}, Qt::red, Qt::blue), "jpeg", 95), 6);
    // Zero user turns give the EXIF-upright 20 × 40 and one turn gives 40 × 20, so EXIF
    // orientation is resolved before the user's turns are added.
    EXPECT_EQ(pageOf({turned, ScanFilter::color, 0}).size(), QSize(20, 40));
    EXPECT_EQ(pageOf({turned, ScanFilter::color, 1}).size(), QSize(40, 20));
}

TEST(ScanPage, Filters)
{
    // Grey: 128 x 1.05, contrast 1.25 -> 136.
    const QImage grey = pageOf({uniform({32, 32}, QColor(128, 128, 128)), ScanFilter::grayscale, 0});
    EXPECT_TRUE(nearColour(grey.pixel(16, 16), QColor(136, 136, 136), 1)) << std::hex << grey.pixel(16, 16);
    // Colour stays colour; grey weights 0.299/0.587/0.114: pure red is grey 76 -> 67.
    EXPECT_TRUE(nearColour(pageOf({uniform({32, 32}, Qt::red), ScanFilter::color, 0}).pixel(5, 5), Qt::red, 4));
    const QImage redGrey = pageOf({uniform({32, 32}, Qt::red), ScanFilter::grayscale, 0});
    EXPECT_TRUE(nearColour(redGrey.pixel(16, 16), QColor(67, 67, 67), 2)) << std::hex << redGrey.pixel(16, 16);

    // Black and white: any uniform page turns white, black included.
    for (QColor colour : {QColor(Qt::black), QColor(128, 128, 128), QColor(Qt::white)}) {
        const QImage page = pageOf({uniform({32, 32}, colour), ScanFilter::blackWhite, 0});
        EXPECT_TRUE(nearColour(page.pixel(16, 16), Qt::white, 2)) << colour.name().toStdString();
    }

    // Dark text on grey paper: paper white, text black.
    QImage paper(300, 200, QImage::Format_RGB32);
    paper.fill(QColor(150, 150, 150));
    QPainter painter(&paper);
    // The four dark bars are 12 px high and start at y = 20, 65, 110 and 155, so y = 26 lies
    // inside the first bar, while y = 5 (top margin) and y = 40 (gap before the second bar) are
    // paper.
    for (int row = 0; row < 4; ++row)
        painter.fillRect(QRect(20, 20 + row * 45, 260, 12), QColor(40, 40, 40));
    painter.end();
    const QImage page = pageOf({encodedImage(paper, "png"), ScanFilter::blackWhite, 0});
    EXPECT_TRUE(nearColour(page.pixel(150, 5), Qt::white, 8)) << std::hex << page.pixel(150, 5);
    EXPECT_TRUE(nearColour(page.pixel(150, 40), Qt::white, 8));
    EXPECT_TRUE(nearColour(page.pixel(150, 26), Qt::black, 8)) << std::hex << page.pixel(150, 26);
}

TEST(ScanPage, NoPictureAnswersNothingAndAnEmptyImageThresholdsWithoutDividing)
{
    // Bytes that are no picture make preparation answer nothing rather than a blank page.
    EXPECT_FALSE(prepareScanPage({QByteArray("not a photo"), ScanFilter::color, 0}).has_value());
    QImage empty;
    // A null image has zero pixels; the call must return without dividing by that count and leave
    // the image null.
    _threshold(empty);
    EXPECT_TRUE(empty.isNull());
}
