/*
 * Tests compositeWithPainter, which draws a caller's painter over a rendered page, optionally
 * crops the result and returns JPEG bytes. It also tests the helpers decodeUiImage, _imageFromBgra
 * and _encodeJpeg. markedPage supplies a page with a blue block at a known place so the output can
 * be checked by position, and near allows for JPEG loss. AddressSpaceCap lowers the process's
 * address-space limit so a very large crop fails to allocate.
 */
#include "features/pdf_tools/domain/pagecompositor.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>

using namespace zuvo;

namespace {

// A white page of `size` pixels with a blue 40 x 40 block at (100, 300).
RenderedPage markedPage(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter(&image).fillRect(QRect(100, 300, 40, 40), Qt::blue);
    RenderedPage page;
    // The image's own bytes become the page pixels; on a little-endian machine this format stores
    // them as B, G, R, A.
    page.pixels = QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    page.widthPx = size.width();
    page.heightPx = size.height();
    return page;
}

bool near(QRgb pixel, QColor colour)
{
    // A tolerance of up to 39 per channel absorbs JPEG artefacts.
    return std::abs(qRed(pixel) - colour.red()) < 40 && std::abs(qGreen(pixel) - colour.green()) < 40
           && std::abs(qBlue(pixel) - colour.blue()) < 40;
}

// Caps the process's address space a little above what it uses now, so that
// one huge allocation fails; restores the limit when it goes.
class AddressSpaceCap {
public:
    explicit AddressSpaceCap(qint64 headroom)
    {
        getrlimit(RLIMIT_AS, &m_saved);
        QFile statm(QStringLiteral("/proc/self/statm"));
        statm.open(QIODevice::ReadOnly);
        // The first field of /proc/self/statm is the program size in pages; multiplying by the
        // page size gives bytes.
        const qint64 used = statm.readAll().split(' ').first().toLongLong() * sysconf(_SC_PAGESIZE);
        rlimit capped = m_saved;
        // Only the soft limit moves; the hard limit keeps its saved value, so the destructor can
        // restore the old soft limit.
        capped.rlim_cur = rlim_t(used + headroom);
        setrlimit(RLIMIT_AS, &capped);
    }
    ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &m_saved); }

private:
    rlimit m_saved{};
};

} // namespace

TEST(PageCompositor, OutputShowsTheCropAtOnePixelPerPagePixel)
{
    const RenderedPage page = markedPage({1191, 1684});
    // Without a crop the red block sits at (100, 200). A crop from (100, 200) shifts everything by
    // that amount, giving a 991 x 1284 output with the red block at the origin. Sample points sit
    // 10 pixels inside each block. A 0.4-wide crop still gives 1 column, and 10.5 and 20.5 round
    // up to 11 and 21.
    struct {
        const char *why;
        std::optional<QRectF> crop;
        QSize expected;
        QPoint painted; // where the painter's red block lands in the output
        QPoint blue;    // where the page's blue block lands
    } cases[] = {
        {"no crop: the whole page", std::nullopt, {1191, 1684}, {110, 210}, {110, 310}},
        {"crop: the page from (100, 200)", QRectF(QPointF(100, 200), QPointF(1091, 1484)),
         {991, 1284}, {10, 10}, {10, 110}},
        {"narrower than half a pixel: still 1 wide", QRectF(QPointF(10, 0), QPointF(10.4, 50)),
         {1, 50}, {-1, -1}, {-1, -1}},
        {"halves round away from zero", QRectF(QPointF(0, 0), QPointF(10.5, 20.5)), {11, 21},
         {-1, -1}, {-1, -1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        int calls = 0;
        QSizeF given;
        const QByteArray jpeg = compositeWithPainter(
            page,
            [&](QPainter &canvas, QSizeF size) {
                ++calls;
                given = size;
                canvas.fillRect(QRectF(100, 200, 40, 40), Qt::red);
            },
            90, c.crop);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(given, QSizeF(1191, 1684)); // the full page, crop or not
        const QImage out = decodeUiImage(jpeg);
        ASSERT_EQ(out.size(), c.expected);
        // -1 marks the cases that check only the size.
        if (c.painted.x() >= 0) {
            EXPECT_TRUE(near(out.pixel(c.painted), Qt::red));
            EXPECT_TRUE(near(out.pixel(c.blue), Qt::blue));
            // 50 pixels to the right passes the 40-wide block and lands on white.
            EXPECT_TRUE(near(out.pixel(c.painted + QPoint(50, 0)), Qt::white));
        }
    }
}

TEST(PageCompositor, APainterThatDrawsNothingGivesThePageItself)
{
    const RenderedPage page = markedPage({300, 400});
    // A default CanvasPainter and one that draws nothing must both return the page unchanged.
    for (const CanvasPainter &painter : {CanvasPainter(), CanvasPainter([](QPainter &, QSizeF) {})}) {
        const QImage out = decodeUiImage(compositeWithPainter(page, painter, 92));
        ASSERT_EQ(out.size(), QSize(300, 400));
        EXPECT_TRUE(near(out.pixel(120, 320), Qt::blue));
        EXPECT_TRUE(near(out.pixel(10, 10), Qt::white));
    }
    // The background form gives the same picture.
    const QImage async = decodeUiImage(compositeWithPainterInBackground(page, CanvasPainter(), 80).result());
    EXPECT_EQ(async.size(), QSize(300, 400));
    EXPECT_TRUE(near(async.pixel(120, 320), Qt::blue));
}

TEST(PageCompositor, ACompositeTooLargeToAllocateFailsCleanly)
{
    const RenderedPage page = markedPage({100, 100});
    // 20000 x 20000 pixels are 1.6 GB; the process may grow by 256 MB.
    const AddressSpaceCap cap(256 << 20);
    try {
        // This crop would need far more memory than the cap allows, so the failure must arrive as
        // this runtime_error.
        compositeWithPainter(page, {}, 90, QRectF(0, 0, 25000, 25000));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Could not read the composed page");
    }
}

TEST(PageCompositor, BadInputsAreRefused)
{
    RenderedPage shortPage = markedPage({10, 10});
    // The buffer holds 10 rows, but 11 are declared.
    shortPage.heightPx = 11;
    EXPECT_THROW(compositeWithPainter(shortPage, {}, 90), std::invalid_argument);
    // A 2 x 2 BGRA image needs 16 bytes, so 10 and 12 are both refused.
    EXPECT_THROW(_imageFromBgra(QByteArray(10, '\0'), 2, 2), std::invalid_argument);
    EXPECT_THROW(_encodeJpeg({QByteArray(12, '\0'), 2, 2, 90}), std::invalid_argument);
    EXPECT_THROW(decodeUiImage("not a picture"), std::runtime_error);
    // A painter's exception reaches the caller.
    EXPECT_THROW(compositeWithPainter(markedPage({10, 10}),
                                      [](QPainter &, QSizeF) { throw std::logic_error("painter"); },
                                      90),
                 std::logic_error);
}

TEST(PageCompositor, DecodeTakesTheFirstFrameOfAnyPicture)
{
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::green);
    // Each format is written and decoded back, and the centre pixel must still be green.
    for (const char *format : {"png", "jpeg", "bmp"}) {
        SCOPED_TRACE(format);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImageWriter(&buffer, format).write(image));
        const QImage decoded = decodeUiImage(bytes);
        EXPECT_EQ(decoded.size(), QSize(7, 5));
        EXPECT_TRUE(near(decoded.pixel(3, 2), Qt::green));
    }
    // An encoded buffer of RGBA order: red stays red.
    const QByteArray red = QByteArray::fromRawData("\xff\x00\x00\xff", 4).repeated(4);
    EXPECT_TRUE(near(decodeUiImage(_encodeJpeg({red, 2, 2, 90})).pixel(0, 0), Qt::red));
}
