/*
 * Tests the compress and flatten operations and the rules they rest on. The pure helpers come
 * first: the size test that decides whether a page's picture replaces it, and how many page
 * workers fit a memory budget. Then the whole-document runs check replaced pages, progress calls,
 * cancelling and the pictures that flattening writes. The tests that open documents end by
 * checking that EngineDocument::liveCount() is zero, so every engine document is closed, even
 * after a throw.
 */
#include "features/pdf_tools/domain/compression.h"

#include "core/deviceprofile.h"

#include "features/pdf_tools/domain/documentaccess.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "pdf/pageinspection.h"
#include "support/fixtures.h"
#include "support/pagefixtures.h"
#include "support/pdftools.h"
#include "support/testing.h"

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::pdf::EngineContext;
using zuvo::pdf::EngineDocument;

namespace {

using Progress = std::vector<std::pair<int, int>>;

} // namespace

TEST(Compression, EightyFivePercentRule)
{
    // A page is replaced only when its picture is strictly under 85 % of the page's bytes: 16 of
    // 20 is 80 % and replaces, while 17 of 20 is exactly 85 % and keeps the page.
    struct {
        qint64 jpeg, page;
        bool replaced;
    } cases[] = {
        {84999, 100000, true},
        {85000, 100000, false},
        {0, 1, true},
        {17, 20, false}, // exactly 85 %
        {16, 20, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.jpeg) + " of " + std::to_string(c.page));
        EXPECT_EQ(_worthReplacing(c.jpeg, c.page), c.replaced);
    }
}

TEST(Compression, PageWorkersFitTheMachinesBudget)
{
    const qint64 mb = 1024 * 1024;
    const std::vector<PageSize> a4(20, PageSize{842, 595});
    const QList<qint64> photos(20, 12'000'000); // a 12 MP photo a page: ~68 MB a worker at scale 2
    // Each case expects the largest worker count whose photo pages fit the budget. With ~68 MB a
    // worker, the 256 MB floor fits 3 workers, because 4 would need about 272 MB.
    struct {
        const char *why;
        QList<qint64> pictures;
        int ramMb;
        int workers;
    } cases[] = {
        {"a 4 GB laptop keeps photo pages near 512 MB", photos, 4096, 7},
        {"unknown memory gets the 256 MB floor", photos, 0, 3},
        {"a large machine runs every page at once", photos, 64 * 1024, 20},
        {"text pages are cheap", {}, 4096, 20},
        {"one page costlier than the whole budget still gets a worker", QList<qint64>(20, 200'000'000), 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Only the memory size changes between cases. A zero memory size must still give a usable
        // budget, the floor.
        const qint64 budget = DeviceProfile(8, c.ramMb).pageWorkerBudgetBytes();
        EXPECT_EQ(_compressWorkers(a4, c.pictures, 2, budget), c.workers) << budget / mb << " MB";
    }
}

TEST(Compression, ReplacesOnlyThePagesAPictureShrinks)
{
    const PdfSource doc = source(fixtures::photoAndText());
    Progress progress;
    // The cancel check always answers false, so every page is examined and progress should arrive
    // once per page.
    const CompressResult result = compressPdf(
        ctx(), doc, [] { return false; },
        [&](int page, int total) { progress.emplace_back(page, total); }, 60, 1);
    EXPECT_EQ(result.replacedPages, 1);
    EXPECT_EQ(result.pageCount, 2);
    EXPECT_EQ(result.inputSize, doc.bytes.size());
    EXPECT_LT(result.bytes.size(), doc.bytes.size() / 2);
    // Progress pages are 1-based and arrive in order, each with the same total.
    EXPECT_EQ(progress, (Progress{{1, 2}, {2, 2}}));
    EXPECT_EQ(pdftools::qpdfProblems(result.bytes), QString());
    // The text page was copied, not rasterised.
    EXPECT_TRUE(pdftools::textOf(result.bytes).contains(QStringLiteral("Text page")));
    EXPECT_EQ(readPageSizes(ctx(), source(result.bytes)).size(), 2u);
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

TEST(Compression, NoGainOrAnEarlyCancelReturnsTheInputItself)
{
    struct {
        const char *why;
        PdfSource doc;
        int examined; // pages examined before the cancel
        int pageCount;
    } cases[] = {
        {"text pages: pictures are larger", source(fixtures::linked(3)), 3, 3},
        {"cancelled before page 1", source(fixtures::photoAndText()), 0, 2},
        // One page of a shared photo becomes a picture, the others still need
        // the photo: the file grows, so nothing is replaced.
        {"cancelled after page 1 of a shared photo", source(fixtures::sharedPhoto(3)), 1, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The cancel predicate counts its calls and starts answering true on call number examined
        // + 1. Tracing examined = 1: the first call returns false and page 1 is examined, then the
        // second call returns true.
        int asked = 0;
        Progress progress;
        const CompressResult result = compressPdf(
            ctx(), c.doc, [&] { return asked++ >= c.examined; },
            [&](int page, int total) { progress.emplace_back(page, total); }, 60, 1);
        // Comparing data pointers, not contents, proves the result shares the input's buffer
        // rather than holding a rewritten copy.
        EXPECT_EQ(result.bytes.constData(), c.doc.bytes.constData());
        EXPECT_EQ(result.replacedPages, 0);
        EXPECT_EQ(result.pageCount, c.pageCount);
        EXPECT_EQ(result.inputSize, c.doc.bytes.size());
        EXPECT_EQ(progress.size(), size_t(c.examined));
    }
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

TEST(Compression, FlattenTurnsEveryPageIntoOnePictureOfItsDisplayedSize)
{
    const PdfSource mixed = source(fixtures::mixed());
    Progress progress;
    const QByteArray out =
        flattenPdf(ctx(), mixed, [&](int done, int total) { progress.emplace_back(done, total); });
    EXPECT_EQ(progress, (Progress{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(pdftools::qpdfProblems(out), QString());

    {
        const EngineDocument doc = EngineDocument::openBytes(ctx(), out, QStringLiteral("check"));
        ASSERT_EQ(doc.pageCount(), 3);
        // The second page keeps its rotated, landscape displayed size, and its rotation reads 0
        // afterwards, so the turn is baked into the picture.
        const QSizeF sizes[] = {{595.28, 841.89}, {792, 612}, {300, 200}};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(doc.pageSize(i).width(), sizes[i].width(), 0.01);
            EXPECT_NEAR(doc.pageSize(i).height(), sizes[i].height(), 0.01);
            EXPECT_EQ(pdf::pageRotation(doc, i), 0);
            EXPECT_TRUE(pdf::pageAnnotations(doc, i).empty());
        }
    }
    // The annotation and the form field are burnt into the pictures.
    const RenderedPage first = renderPageBgra(ctx(), source(out), 1, 0.5);
    // Pixels are BGRA, 4 bytes each, with rows counted from the top. At scale 0.5, the PDF point
    // (350, 650) measured from the bottom becomes column 175 and row heightPx - 325.
    const auto *red = reinterpret_cast<const uchar *>(first.pixels.constData())
                      + (qsizetype(first.heightPx - 650 / 2) * first.widthPx + 350 / 2) * 4;
    // Byte 2 is red and byte 1 is green in BGRA order.
    EXPECT_GT(red[2], 200);
    EXPECT_LT(red[1], 60);
    const RenderedPage third = renderPageBgra(ctx(), source(out), 3, 1);
    // Page 3 is 200 pt high and rendered at scale 1, so the point (175, 125) lies at row 200 - 125
    // = 75, column 175.
    const auto *blue = reinterpret_cast<const uchar *>(third.pixels.constData())
                       + (qsizetype(200 - 125) * third.widthPx + 175) * 4;
    EXPECT_GT(blue[0], 200);
    EXPECT_LT(blue[2], 60);
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

TEST(Compression, FailuresAndBackgroundForms)
{
    // A try block is used instead of EXPECT_THROW so the failure kind carried by the exception can
    // be checked.
    try {
        compressPdf(ctx(), source(fixtures::textFile()), nullptr, nullptr, 60, 1);
        ADD_FAILURE() << "no error";
    } catch (const PdfToolException &e) {
        EXPECT_EQ(e.failure(), PdfToolFailure::unreadable);
    }
    EXPECT_THROW(flattenPdf(ctx(), source(fixtures::encrypted(fixtures::simple(1), "a", "b")), nullptr),
                 PdfToolException);
    // An exception thrown by the progress callback must come out unchanged rather than as a
    // PdfToolException. The liveCount check after it shows the document was still closed.
    EXPECT_THROW(compressPdf(ctx(), source(fixtures::simple(2)), nullptr,
                             [](int, int) { throw std::runtime_error("callback"); }, 60, 1),
                 std::runtime_error);
    EXPECT_EQ(EngineDocument::liveCount(), 0);

    const PdfSource doc = source(fixtures::photoAndText());
    // The forms without a context return an object whose result() waits for the worker's answer.
    EXPECT_EQ(compressPdf(doc, nullptr, nullptr, 60, 1).result().replacedPages, 1);
    EXPECT_EQ(readPageCount(ctx(), source(flattenPdf(doc, nullptr).result())), 2);
}
