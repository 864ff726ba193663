#include "features/converter/domain/jpegtranscode.h"
#include "pictures/imagecodec.h"
#include "pictures/imagememorybudget.h"
#include "support/imagefixtures.h"

#include <gtest/gtest.h>

#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

using namespace zuvo;
using namespace zuvo::test;

namespace {

// A photo-like JPEG of `size` (grey, or colour at 4:2:0) coded by libjpeg
// with `scans` as its scan script.
QByteArray scriptedJpeg(QSize size, bool colour, const std::vector<jpeg_scan_info> &scans)
{
    const int channels = colour ? 3 : 1;
    return libjpegCoded(
        size, channels,
        [&scans](jpeg_compress_struct &cinfo) {
            cinfo.scan_info = scans.data();
            cinfo.num_scans = int(scans.size());
        },
        [&](int y) { return photoRow(y, size.width(), channels); });
}

// A valid progression of `count` scans: the DC of every component together,
// the chroma's AC in one scan each, then luma's AC a coefficient a scan,
// its last scan taking the coefficients left.
std::vector<jpeg_scan_info> progression(bool colour, int count)
{
    std::vector<jpeg_scan_info> scans;
    const auto add = [&scans](int components, int first, int ss, int se) {
        jpeg_scan_info scan{};
        scan.comps_in_scan = components;
        for (int i = 0; i < components; ++i)
            scan.component_index[i] = first + i;
        scan.Ss = ss;
        scan.Se = se;
        scans.push_back(scan);
    };
    add(colour ? 3 : 1, 0, 0, 0);
    if (colour) {
        add(1, 1, 1, 63);
        add(1, 2, 1, 63);
    }
    const int lumaScans = count - int(scans.size());
    for (int k = 1; k < lumaScans; ++k)
        add(1, 0, k, k);
    add(1, 0, lumaScans, 63);
    return scans;
}

} // namespace

// libjpeg reads a file that lacks only its end marker whole (as djpeg,
// Qt and browsers show it): the same picture as the file with it. A file
// whose bytes end inside its scan data, or between the scans of an
// unfinished progression, ends before its image does.
TEST(JpegReader, AFileLackingOnlyItsEndMarkerDecodesWholeAndACutOneIsDamaged)
{
    const QSize size(640, 480);
    const QByteArray baseline = photoJpeg(size);
    const QByteArray progressive = photoJpeg(size, PhotoJpegCoding{.progressive = true});
    const QByteArray fullChroma = photoJpeg(size, PhotoJpegCoding{.progressive = true, .fullChroma = true});
    const QByteArray arithmetic = photoJpeg(size, true);
    const qsizetype lastScan = progressive.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
    ASSERT_GT(lastScan, 0);
    const struct {
        QByteArray whole;
        qsizetype kept; // bytes kept of it
        bool decodes;
        const char *why;
    } cases[] = {
        {baseline, baseline.size() - 2, true, "baseline, no end marker"},
        {progressive, progressive.size() - 2, true, "progressive, no end marker"},
        {fullChroma, fullChroma.size() - 2, true, "progressive at 4:4:4, no end marker"},
        {arithmetic, arithmetic.size() - 2, true, "arithmetic, no end marker"},
        {baseline, baseline.size() * 3 / 5, false, "baseline, cut in its scan"},
        {baseline, baseline.size() - 40, false, "baseline, cut in its last row"},
        {progressive, progressive.size() * 3 / 5, false, "progressive, cut in a scan"},
        {progressive, lastScan, false, "progressive, cut before its last scan"},
        {arithmetic, arithmetic.size() * 3 / 5, false, "arithmetic, cut in its scan"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QByteArray cut = c.whole.left(c.kept);
        for (const ImageTarget target : {ImageTarget::full(), ImageTarget::width(220).asPreview()}) {
            QString whyNot;
            ImageRefusal refusal;
            const std::optional<QImage> image = decodeImage(cut, target, &whyNot, &refusal);
            if (c.decodes) {
                const std::optional<QImage> expected = decodeImage(c.whole, target);
                ASSERT_TRUE(image && expected) << whyNot.toStdString();
                EXPECT_TRUE(*image == *expected);
            } else {
                EXPECT_FALSE(image);
                EXPECT_EQ(refusal.kind, ImageRefusal::Kind::damaged);
                EXPECT_TRUE(whyNot.contains(QLatin1String("ends before its image does"))) << whyNot.toStdString();
            }
        }
        // The converter's straight path to a PDF page judges it the same.
        EXPECT_EQ(transcodePlainJpeg(cut, 80).has_value(), c.decodes);
    }
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}

// A scan costs a decoder a pass over the blocks of its components however
// few its bytes. libjpeg's own progression takes at most 6 passes over all
// blocks; 16 are let through, one scan more is refused as damaged, on every
// path, as soon as that scan starts. Grey: a scan a pass. Colour at 4:2:0:
// the DC scan and both chroma scans make 4/3 passes, each luma scan 2/3.
TEST(JpegReader, ScansPastSixteenPassesOverTheBlocksAreRefused)
{
    const struct {
        bool colour;
        int scans;
        bool decodes;
    } cases[] = {
        {false, 16, true},
        {false, 17, false},
        {true, 25, true},
        {true, 26, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.colour ? "colour, " : "grey, ") << c.scans << " scans");
        const QByteArray jpeg = scriptedJpeg({64, 64}, c.colour, progression(c.colour, c.scans));
        for (const ImageTarget target : {ImageTarget::full(), ImageTarget::width(16).asPreview()}) {
            QString whyNot;
            ImageRefusal refusal;
            const std::optional<QImage> image = decodeImage(jpeg, target, &whyNot, &refusal);
            EXPECT_EQ(image.has_value(), c.decodes) << whyNot.toStdString();
            if (!c.decodes) {
                EXPECT_EQ(refusal.kind, ImageRefusal::Kind::damaged);
                EXPECT_TRUE(whyNot.contains(QLatin1String("scans"))) << whyNot.toStdString();
            }
        }
        EXPECT_EQ(transcodePlainJpeg(jpeg, 80).has_value(), c.decodes && c.colour);
    }
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}
