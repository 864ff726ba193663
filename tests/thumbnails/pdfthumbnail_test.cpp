/*
 * Unit tests for the thumbnail code: first the helpers that place, scale and blend the logo and
 * size the image, then whole renders of fixture PDFs, then the guarded file input and the
 * command-line parser. Most tests are tables of inputs, each with a reason string streamed into
 * its failure message. Renders go through thumbnailOf at 256 px with the 30 s deadline from
 * later().
 */
#include "thumbnails/logooverlay.h"
#include "thumbnails/pdfthumbnail.h"
#include "thumbnails/thumbnailerargs.h"
#include "thumbnails/thumbnailinput.h"

#include "support/fixtures.h"
#include "support/testing.h"
#include "thumbnailfixtures.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zuvo::thumbnails;

namespace {

// Loose enough that only a real hang reaches it; StopsAtTheDeadline sets its own tight deadline
// instead.
Deadline later() { return std::chrono::steady_clock::now() + std::chrono::seconds(30); }

// A logo of one colour, square like ours.
zuvo::pdf::Bitmap flatLogo(QColor color, QSize size = {512, 512})
{
    // A flat colour stays flat under area scaling, so the scaled logo shows exactly this colour
    // wherever it is opaque.
    QImage logo(size, QImage::Format_ARGB32_Premultiplied);
    logo.fill(color);
    return fixtures::bitmapOf(logo);
}

// Page 1 of `pdf` at 256 with `logo`, as an image.
QImage thumbnailOf(const QByteArray &pdf, const zuvo::pdf::Bitmap &logo = {})
{
    return fixtures::imageOf(renderPdfThumbnail(pdf, 256, logo, later()));
}

QByteArray pageOf(double width, double height, int rotate = 0)
{
    // One page of the given size, with every other field of the fixture page left at its default.
    return fixtures::pages({{.width = width, .height = height, .rotate = rotate}});
}

} // namespace

TEST(ThumbnailLogo, PlacementFollowsTheWidth)
{
    struct Case {
        const char *why;
        QSize page;
        QSize logo;
        QRect expected;
    };
    // In the A4 row, 26 % of 181 is 47.06, kept as 47, and the box ends 5 px from the right and
    // bottom: 181 - 5 - 47 = 129, 256 - 5 - 47 = 204. In the wide row, 26 % of 256 gives 66, the
    // 2:1 logo makes it 33 high, and the margin works out to 7 on both edges.
    const Case cases[] = {
        {"A4 at 256: 26 % of 181 is 47, margin 5", {181, 256}, {512, 512}, {129, 204, 47, 47}},
        {"narrow: at least 20 wide, margin at least 4", {60, 85}, {512, 512}, {36, 61, 20, 20}},
        {"1 px wide: the logo is 1 px, never wider than the page", {1, 96}, {512, 512}, {0, 91, 1, 1}},
        {"a wide logo keeps its aspect ratio", {256, 181}, {200, 100}, {183, 141, 66, 33}},
        {"logo taller than the page: none", {256, 20}, {512, 512}, {}},
        {"no logo: none", {181, 256}, {}, {}},
    };
    // An empty QRect means no logo is drawn, both when it would not fit the height and when there
    // is none.
    for (const Case &c : cases)
        EXPECT_EQ(logoPlacement(c.page, c.logo), c.expected) << c.why;
}

// The logo is scaled by area: each new pixel averages what it covers, in
// every channel alike. One row of grey values (all four bytes the same), and
// one square.
TEST(ThumbnailLogo, ScalingAveragesTheAreaCovered)
{
    // Builds a one-row bitmap whose four bytes per pixel all hold the grey value, so any channel
    // mix-up shows as unequal bytes.
    const auto row = [](const std::vector<int> &values) {
        zuvo::pdf::Bitmap bitmap;
        bitmap.width = int(values.size());
        bitmap.height = 1;
        for (const int value : values)
            bitmap.pixels.append(4, char(value));
        return bitmap;
    };
    // Reads back the first byte of each pixel after checking that the other three match it.
    const auto valuesOf = [](const zuvo::pdf::Bitmap &bitmap) {
        std::vector<int> values;
        for (qsizetype i = 0; i < bitmap.pixels.size(); i += 4) {
            for (int c = 1; c < 4; ++c)
                EXPECT_EQ(bitmap.pixels[i + c], bitmap.pixels[i]) << "channels alike";
            values.push_back(uchar(bitmap.pixels[i]));
        }
        return values;
    };
    struct Case {
        const char *why;
        std::vector<int> from;
        int to;
        std::vector<int> expected;
    };
    // Three into two: each output pixel spans 1.5 inputs, so the first is (0 + 90 x 0.5) / 1.5 =
    // 30 and the second is (90 x 0.5 + 180) / 1.5 = 150.
    const Case cases[] = {
        {"halving averages pairs, 127.5 rounds up", {0, 255, 0, 255}, 2, {128, 128}},
        {"three into two: a pixel shared by both counts half in each", {0, 90, 180}, 2, {30, 150}},
        {"the same size copies", {7, 8, 9}, 3, {7, 8, 9}},
        {"growing repeats", {10, 200}, 4, {10, 10, 200, 200}},
        {"all into one", {0, 100, 200}, 1, {100}},
    };
    for (const Case &c : cases) {
        const zuvo::pdf::Bitmap scaled = scaledByArea(row(c.from), QSize(c.to, 1));
        ASSERT_EQ(scaled.width, c.to) << c.why;
        ASSERT_EQ(scaled.height, 1) << c.why;
        EXPECT_EQ(valuesOf(scaled), c.expected) << c.why;
    }

    // A 2 x 2 checkerboard of clear and opaque white, premultiplied, into one
    // half-covered pixel that is still premultiplied (colour within alpha).
    QImage board(2, 2, QImage::Format_ARGB32_Premultiplied);
    board.fill(Qt::transparent);
    board.setPixel(0, 0, qRgba(255, 255, 255, 255));
    board.setPixel(1, 1, qRgba(255, 255, 255, 255));
    // Two of the four pixels are opaque white, so every channel averages 127.5 and rounds to 128;
    // colour equal to alpha is still premultiplied.
    const QImage one = fixtures::imageOf(scaledByArea(fixtures::bitmapOf(board), QSize(1, 1)));
    EXPECT_EQ(one.pixel(0, 0), qRgba(128, 128, 128, 128)); // as stored: premultiplied
    // An empty source or a zero-sized target gives a null bitmap rather than a throw.
    EXPECT_TRUE(scaledByArea({}, QSize(4, 4)).isNull());
    EXPECT_TRUE(scaledByArea(row({1, 2}), QSize(0, 1)).isNull());
}

TEST(ThumbnailLogo, BlendIsPremultipliedSourceOver)
{
    struct Case {
        const char *why;
        int destination, source, alpha, expected;
    };
    const Case cases[] = {
        {"transparent keeps the page", 200, 0, 0, 200},
        {"opaque replaces it", 255, 17, 255, 17},
        {"half: 255 * 127 / 255 rounded, plus the source", 255, 64, 128, 191},
        {"half over black", 0, 64, 128, 64},
        {"alpha of an opaque page stays opaque", 255, 128, 128, 255},
    };
    // Each case is one channel: destination x (255 - alpha) / 255, rounded, plus the source. For
    // the alpha of an opaque page, 255 x 127 / 255 = 127, plus 128, gives 255.
    for (const Case &c : cases)
        EXPECT_EQ(blendPremultiplied(c.destination, c.source, c.alpha), c.expected) << c.why;
}

TEST(ThumbnailSize, LongerSideBecomesTheSize)
{
    // The longer side takes the size and the other side is scaled and rounded: 595 x 256 / 842 =
    // 180.9 gives 181, and 612 x 1024 / 792 = 791.3 gives 791.
    EXPECT_EQ(thumbnailSize({595, 842}, 256), QSize(181, 256));
    EXPECT_EQ(thumbnailSize({842, 595}, 256), QSize(256, 181));
    // 1 x 96 / 1000 is 0.096, raised to 1 px.
    EXPECT_EQ(thumbnailSize({1, 1000}, 96), QSize(1, 96));
    EXPECT_EQ(thumbnailSize({612, 792}, 1024), QSize(791, 1024));
    // Zero, negative, infinite and NaN sides are each refused with ThumbnailError.
    for (const QSizeF bad : {QSizeF(0, 842), QSizeF(595, -1), QSizeF(qInf(), 842), QSizeF(qQNaN(), 1)})
        EXPECT_THROW(thumbnailSize(bad, 256), ThumbnailError) << bad.width() << "x" << bad.height();
}

TEST(PdfThumbnail, ShapeFollowsThePageAsDisplayed)
{
    struct Case {
        const char *why;
        QByteArray pdf;
        QSize expected;
    };
    // With /Rotate 90 the Letter page shows 792 wide by 612 high, so 612 x 256 / 792 = 197.8 gives
    // 198.
    const Case cases[] = {
        {"portrait A4", pageOf(595.28, 841.89), {181, 256}},
        {"landscape", pageOf(841.89, 595.28), {256, 181}},
        {"Letter turned by /Rotate 90 shows landscape", pageOf(612, 792, 90), {256, 198}},
        {"a sliver never gets 0 px wide", pageOf(1, 1000), {1, 256}},
    };
    for (const Case &c : cases) {
        const QImage image = thumbnailOf(c.pdf);
        EXPECT_EQ(image.size(), c.expected) << c.why;
        // The image must come out fully opaque, with no see-through pixels where the page draws
        // nothing.
        bool opaque = true;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque = opaque && qAlpha(image.pixel(x, y)) == 255;
        EXPECT_TRUE(opaque) << c.why;
    }
}

TEST(PdfThumbnail, DrawsThePageItsAnnotationsAndFields)
{
    // The corner square of the fixture pages sits at the lower left of the
    // unrotated page: /Rotate 90 carries it to the upper left.
    const QImage rotated = thumbnailOf(pageOf(612, 792, 90));
    // Probing both left corners tells a square turned to the top apart from one left at the
    // bottom.
    EXPECT_EQ(rotated.pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(rotated.pixel(5, rotated.height() - 5), qRgb(255, 255, 255));

    // The red square annotation of the mixed fixture, 300..400 x 600..700 pt
    // of an A4 page: about (111, 43) at 256.
    const QImage annotated = thumbnailOf(fixtures::mixed());
    // Points become pixels by scaling with 256 over the page height and flipping y, since image
    // rows run down from the top while PDF y runs up; the probe is the square's centre, (350, 650)
    // pt.
    const double scale = 256 / 841.89;
    EXPECT_EQ(annotated.pixel(int(350 * scale), int((841.89 - 650) * scale)), qRgb(255, 0, 0));

    const QImage field = thumbnailOf(fixtures::fieldPage());
    // The same conversion for the field fixture's 842 pt high page, probing (200, 625) pt for the
    // field's blue.
    EXPECT_EQ(field.pixel(int(200 * (256 / 842.0)), int((842 - 625) * (256 / 842.0))), qRgb(0, 0, 255));
}

TEST(PdfThumbnail, LogoChangesOnlyItsBox)
{
    const QByteArray a4 = pageOf(595.28, 841.89);
    const QImage plain = thumbnailOf(a4);
    const QImage marked = thumbnailOf(a4, flatLogo(QColor(0, 128, 0)));
    ASSERT_EQ(marked.size(), plain.size());
    // The same box as the A4 row of PlacementFollowsTheWidth.
    const QRect box(129, 204, 47, 47);
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const bool inBox = box.contains(x, y);
            // Each pixel must differ inside the box and match outside it, so the logo neither
            // spills out nor leaves page pixels showing inside its box.
            ASSERT_EQ(plain.pixel(x, y) != marked.pixel(x, y), inBox) << x << "," << y;
        }
    // An opaque logo replaces the page, so the centre is exactly the logo colour.
    EXPECT_EQ(marked.pixel(box.center()), qRgb(0, 128, 0));
}

TEST(PdfThumbnail, RefusesWhatItCannotDraw)
{
    struct Case {
        const char *why;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"needs a password", fixtures::encrypted(fixtures::simple(1), QStringLiteral("user"),
                                                 QStringLiteral("owner"))},
        {"not a PDF", QByteArray("just some text, no PDF at all\n")},
        {"empty", QByteArray()},
    };
    for (const Case &c : cases)
        EXPECT_THROW(renderPdfThumbnail(c.bytes, 256, {}, later()), ThumbnailError) << c.why;
}

TEST(PdfThumbnail, StopsAtTheDeadline)
{
    const auto start = std::chrono::steady_clock::now();
    try {
        // A page of 28 nested forms with only 300 ms allowed: the render must end in
        // ThumbnailError, not return a bitmap.
        renderPdfThumbnail(fixtures::nestedForms(28), 256, {}, start + std::chrono::milliseconds(300));
        FAIL() << "the render was not stopped";
    } catch (const ThumbnailError &error) {
        // The message is checked word for word, not just the exception type.
        EXPECT_STREQ(error.what(), "time limit reached");
    }
    // A hang guard, not a speed goal: the engine checks its cookie often.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kHangGuardMs));
}

TEST(ThumbnailInput, OpensOnlyRegularFilesWithinTheCap)
{
    QTemporaryDir dir;
    // Returns the path even if the open failed; the EXPECT records that failure.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // The test stops here unless mkfifo made the pipe, since the FIFO case needs it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // A file of exactly the cap, 100 bytes, opens, so the cap is inclusive.
    EXPECT_EQ(ThumbnailInput(write(QStringLiteral("exact"), QByteArray(100, 'x')), 100).size(), 100);

    struct Case {
        const char *why;
        QString path;
    };
    const Case cases[] = {
        {"one byte over the cap", write(QStringLiteral("over"), QByteArray(101, 'x'))},
        {"empty", write(QStringLiteral("empty"), {})},
        {"a FIFO, which would block a plain open", fifo},
        {"a directory", dir.path()},
        {"missing", dir.filePath(QStringLiteral("missing"))},
    };
    // Each case, from 101 bytes to a missing path, must throw at construction.
    for (const Case &c : cases)
        EXPECT_THROW(ThumbnailInput(c.path, 100), ThumbnailError) << c.why;
}

// The engine reads the file as it needs it, but never past the size checked
// at the open: an update appended afterwards (here one that turns page 1 to
// landscape) is not seen, and a file cannot grow past the cap meanwhile.
TEST(ThumbnailInput, TheEngineReadsNoFurtherThanTheCheckedSize)
{
    QTemporaryDir dir;
    const QByteArray portrait = pageOf(595.28, 841.89);
    QFile file(dir.filePath(QStringLiteral("growing.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(portrait);
    file.flush();
    // The input is opened, and its size checked, while the file holds only the portrait page.
    const ThumbnailInput input(file.fileName());

    // An incremental update that gives the page object a landscape box.
    const QByteArray root = QRegularExpression(QStringLiteral("/Root (\\d+) 0 R"))
                                .match(QString::fromLatin1(portrait)).captured(1).toLatin1();
    const QByteArray page = QRegularExpression(QStringLiteral("(\\d+) 0 obj\\s*<< /Type /Page "))
                                .match(QString::fromLatin1(portrait)).captured(1).toLatin1();
    const QByteArray tree = QRegularExpression(QStringLiteral("/Parent (\\d+) 0 R"))
                                .match(QString::fromLatin1(portrait)).captured(1).toLatin1();
    const QByteArray previous = QRegularExpression(QStringLiteral("startxref\\s+(\\d+)"))
                                    .match(QString::fromLatin1(portrait)).captured(1).toLatin1();
    const QByteArray size = QRegularExpression(QStringLiteral("/Size (\\d+)"))
                                .match(QString::fromLatin1(portrait)).captured(1).toLatin1();
    ASSERT_FALSE(root.isEmpty() || page.isEmpty() || tree.isEmpty() || previous.isEmpty() || size.isEmpty());
    // The update starts with a newline, so its object begins one byte after the original end.
    const qsizetype object = portrait.size() + 1;
    QByteArray update = "\n" + page + " 0 obj\n<< /Type /Page /Parent " + tree
                        + " 0 R /MediaBox [0 0 841.89 595.28] >>\nendobj\n";
    // The xref table starts right after the object, at the original size plus the update text
    // written so far.
    const qsizetype xref = portrait.size() + update.size();
    // Subsection "0 1" keeps free entry 0, and subsection "page 1" gives the page's new offset,
    // padded to the 10 digits an xref entry needs; /Prev links back to the original table, and
    // /Size stays because no new number is used.
    update += "xref\n0 1\n0000000000 65535 f \n" + page + " 1\n"
              + QByteArray::number(object).rightJustified(10, '0') + " 00000 n \ntrailer\n<< /Size " + size
              + " /Root " + root + " 0 R /Prev " + previous + " >>\nstartxref\n" + QByteArray::number(xref)
              + "\n%%EOF\n";
    file.write(update);
    file.close();

    const auto sizeOf = [](const zuvo::pdf::Bitmap &bitmap) { return QSize(bitmap.width, bitmap.height); };
    // The input opened before the append still reads as portrait, 181 x 256.
    EXPECT_EQ(sizeOf(renderPdfThumbnail(input, 256, {}, later())), QSize(181, 256));
    // A fresh input sees the update and turns landscape, which shows the appended bytes form a
    // valid update.
    EXPECT_EQ(sizeOf(renderPdfThumbnail(ThumbnailInput(file.fileName()), 256, {}, later())), QSize(256, 181))
        << "the update itself is sound";
}

TEST(ThumbnailerArgs, TakesSizeInputAndOutput)
{
    // Size, input and output in that order, with the time limit left at its default.
    const auto args = parseThumbnailerArgs({"-s", "256", "in.pdf", "out.png"});
    ASSERT_TRUE(args);
    EXPECT_EQ(args->size, 256);
    EXPECT_EQ(args->input, "in.pdf");
    EXPECT_EQ(args->output, "out.png");
    EXPECT_EQ(args->timeLimit, kDefaultTimeLimit);

    // Options may come in any order, and -- ends them, so -a.pdf is taken as the input.
    const auto lowered = parseThumbnailerArgs({"--time-limit-ms", "1000", "-s", "1024", "--", "-a.pdf", "o"});
    ASSERT_TRUE(lowered);
    EXPECT_EQ(lowered->timeLimit, std::chrono::milliseconds(1000));
    EXPECT_EQ(lowered->input, "-a.pdf");

    // Refused: size 0, a negative size, a non-number, 2000, an explicit plus sign, missing
    // operands, an extra operand, an unknown option, a 60000 ms limit, and -s with no value.
    const QList<QStringList> bad = {
        {"-s", "0", "a", "b"},       {"-s", "-1", "a", "b"},    {"-s", "abc", "a", "b"},
        {"-s", "2000", "a", "b"},    {"-s", "+5", "a", "b"},    {"-s", "256", "a"},
        {"a", "b"},                  {"-s", "256", "a", "b", "c"}, {"-s", "256", "-x", "a", "b"},
        {"--time-limit-ms", "60000", "-s", "256", "a", "b"},     {"-s"},
    };
    for (const QStringList &arguments : bad)
        EXPECT_FALSE(parseThumbnailerArgs(arguments)) << arguments.join(' ').toStdString();
}
