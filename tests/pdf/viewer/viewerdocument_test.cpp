#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "pdf/engineerror.h"
#include "pdf/enginenavigation.h"
#include "pdf/enginethreadguard.h"
#include "pdf/pdfworker.h"
#include "pdf/viewer/viewerdocument.h"

#include "support/fixtures.h"
#include "support/hostilefixtures.h"
#include "support/viewerfixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zuvo::pdf;

namespace {

// The engine guard is on for every test here, as in the application.
class ViewerDocumentTest : public ::testing::Test {
protected:
    void SetUp() override { setInterfaceThreadGuard(true); }
    void TearDown() override { setInterfaceThreadGuard(false); }

    // A job queued last runs after everything before it.
    static void drainWorker() { PdfWorker::instance().submit([](EngineContext &) {}).waitForFinished(); }
};

OutlineNode node(QString title, int page, QList<OutlineNode> children = {})
{
    return {std::move(title), page, std::move(children)};
}

} // namespace

TEST_F(ViewerDocumentTest, EngineEntryPointsRefuseTheInterfaceThread)
{
    const QByteArray pdf = fixtures::simple(1);
    EXPECT_THROW(EngineContext::forThisThread(), EngineThreadViolation);
    EngineContext ownContext(EngineContext::kDefaultStoreBytes); // a context alone calls nothing
    EXPECT_THROW(EngineDocument::openBytes(ownContext, pdf, "x"), EngineThreadViolation);
    setInterfaceThreadGuard(false);
    const EngineDocument doc = EngineDocument::openBytes(ownContext, pdf, "x");
    setInterfaceThreadGuard(true);
    QImage image(10, 10, QImage::Format_RGB32);
    EXPECT_THROW(doc.renderPage(0, 10, 10, image.bits(), image.bytesPerLine()), EngineThreadViolation);
    EXPECT_THROW(loadOutline(doc), EngineThreadViolation);
    EXPECT_THROW(loadPageSizes(doc), EngineThreadViolation);
}

TEST_F(ViewerDocumentTest, OpensFromBytesOrPathRendersAndReleasesOnTheWorker)
{
    const int documentsBefore = EngineDocument::liveCount();
    const QByteArray pdf = fixtures::pages({{200, 100}, {612, 792, 90}});
    QTemporaryDir dir;
    const QString path = dir.filePath("two.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    file.close();

    for (const ViewerSource &source : {ViewerSource{"mem.pdf", {}, pdf}, ViewerSource{"two.pdf", path, {}}}) {
        auto doc = std::make_unique<ViewerDocument>();
        const OpenedDocument opened = doc->open(source).result();
        EXPECT_EQ(opened.pageSizes, (QList<QSizeF>{{200, 100}, {792, 612}})) << "rotation applied";
        const QImage page = doc->render(1, QSize(79, 61), nullptr).result();
        EXPECT_EQ(page.size(), QSize(79, 61));
        // Page 2 is turned a quarter: its black corner square ends up top-left.
        EXPECT_EQ(page.pixel(2, 2), qRgb(0, 0, 0));
        EXPECT_EQ(page.pixel(70, 50), qRgb(255, 255, 255));
        doc.reset();
    }
    drainWorker();
    EXPECT_EQ(EngineDocument::liveCount(), documentsBefore);
}

// A long document answers with the first pages' sizes and the page count at
// once (the rest repeat the last size read); every size comes after, in the
// order of the jobs queued, and equals what loading the pages gives.
TEST_F(ViewerDocumentTest, ALongDocumentOpensWithItsFirstSizesAndReadsTheRestAfter)
{
    const int first = ViewerDocument::kSizesAtOpen;
    std::vector<fixtures::PageSpec> specs(size_t(first), {300, 400});
    specs.push_back({612, 792, 90});
    specs.push_back({200, 100, 0, true});
    const QByteArray pdf = fixtures::pages(specs);

    ViewerDocument doc;
    const OpenedDocument opened = doc.open({"long.pdf", {}, pdf}).result();
    ASSERT_EQ(opened.pageSizes.size(), first + 2);
    EXPECT_EQ(opened.exactSizes, first);
    EXPECT_FALSE(opened.allSizesExact());
    EXPECT_EQ(opened.pageSizes[first], QSizeF(300, 400)) << "the last size read, until the rest come";
    QList<QSizeF> expected(first, QSizeF(300, 400));
    expected << QSizeF(792, 612) << QSizeF(200, 100);
    EXPECT_EQ(doc.pageSizes().result(), expected);

    const OpenedDocument small = doc.open({"two.pdf", {}, fixtures::pages({{200, 100}, {612, 792, 90}})}).result();
    EXPECT_TRUE(small.allSizesExact()) << "a short document has every size at once";
}

TEST_F(ViewerDocumentTest, FailuresComeBackThroughTheFuture)
{
    struct Case { QByteArray bytes; EngineError::Kind kind; const char *why; };
    const Case cases[] = {
        {"not a pdf at all", EngineError::Kind::Generic, "garbage"},
        {fixtures::encrypted(fixtures::simple(1), "secret", "owner"), EngineError::Kind::NeedsPassword, "encrypted"},
    };
    for (const Case &c : cases) {
        ViewerDocument doc;
        try {
            doc.open({"bad.pdf", {}, c.bytes}).waitForFinished();
            ADD_FAILURE() << c.why << ": opened";
        } catch (const EngineError &e) {
            EXPECT_EQ(e.kind(), c.kind) << c.why;
        }
    }
    ViewerDocument missing;
    EXPECT_THROW(missing.open({"gone.pdf", "/nonexistent/gone.pdf", {}}).waitForFinished(), EngineError);
    EXPECT_THROW(missing.render(0, QSize(10, 10), nullptr).waitForFinished(), EngineError)
        << "no document open";
}

TEST_F(ViewerDocumentTest, ACancelledCookieStopsTheRender)
{
    ViewerDocument doc;
    doc.open({"one.pdf", {}, fixtures::simple(1)}).waitForFinished();
    auto cookie = std::make_shared<RenderCookie>();
    cookie->cancel();
    try {
        doc.render(0, QSize(100, 100), cookie).waitForFinished();
        ADD_FAILURE() << "rendered";
    } catch (const EngineError &e) {
        EXPECT_EQ(e.kind(), EngineError::Kind::Cancelled);
    }
}

TEST_F(ViewerDocumentTest, NestedOutlineInDocumentOrder)
{
    ViewerDocument doc;
    const OpenedDocument opened = doc.open({"outlined.pdf", {}, fixtures::outlined()}).result();
    const QList<OutlineNode> expected{
        node("Chapter 1", 1, {node("Section 1.1", 2, {node("Detail", 3)})}),
        node("Chapter 2", 4),
        node("Nowhere", 0),
    };
    EXPECT_EQ(opened.outline, expected);
    EXPECT_TRUE(opened.outlineLoaded) << "a short document's outline comes with the open";
    EXPECT_TRUE(doc.open({"plain.pdf", {}, fixtures::simple(2)}).result().outline.isEmpty());
}

// A long document opens with what its first pages need: the stated page
// count believed, the first sizes, no outline. pageSizes() checks the count
// and reads every size, outline() reads the outline, both after the open.
TEST_F(ViewerDocumentTest, ALongDocumentLeavesItsCountCheckAndOutlineForLater)
{
    const int longer = ViewerDocument::kSizesAtOpen + 6;
    {
        ViewerDocument doc;
        const OpenedDocument opened = doc.open({"outlined.pdf", {}, fixtures::outlined(longer)}).result();
        EXPECT_EQ(opened.pageSizes.size(), longer);
        EXPECT_FALSE(opened.outlineLoaded);
        EXPECT_TRUE(opened.outline.isEmpty());
        ASSERT_EQ(doc.outline().result().size(), 3);
        EXPECT_EQ(doc.outline().result().first(), node("Chapter 1", 1, {node("Section 1.1", 2, {node("Detail", 3)})}));
    }
    struct Case {
        const char *why;
        int stated;
        int holds;
        int atOpen; // pages the open gives
    };
    const Case cases[] = {
        {"a short tree stating more is counted at open: a first page is missing", 20, 5, 5},
        {"a long tree stating more is believed until its sizes are read", longer + 10, longer, longer + 10},
        {"a long tree stating its count", longer, longer, longer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ViewerDocument doc;
        const OpenedDocument opened = doc.open({"t.pdf", {}, fixtures::overstatedPageCount(c.stated, c.holds)}).result();
        EXPECT_EQ(opened.pageSizes.size(), c.atOpen);
        const QList<QSizeF> sizes = doc.pageSizes().result();
        EXPECT_EQ(sizes.size(), c.holds);
        EXPECT_EQ(sizes.last(), QSizeF(595, 842));
        EXPECT_EQ(doc.render(c.holds - 1, QSize(10, 10), nullptr).result().size(), QSize(10, 10));
    }
}

TEST_F(ViewerDocumentTest, ThumbnailFollowsTheBoxAndTheDpiCap)
{
    const QByteArray pdf = fixtures::pages({{144, 72}});
    const QImage small = renderThumbnail({"t.pdf", {}, pdf}, 0, QSizeF(60, 60), 1.0, 160).result();
    EXPECT_EQ(small.size(), QSize(60, 30));
    const QImage capped = renderThumbnail({"t.pdf", {}, pdf}, 0, QSizeF(1000, 1000), 2.0, 96).result();
    EXPECT_EQ(capped.size(), QSize(192, 96));
    EXPECT_THROW(renderThumbnail({"t.pdf", {}, pdf}, 3, QSizeF(60, 60), 1.0, 96).waitForFinished(),
                 std::out_of_range);
}

// The engine blends pattern tiles with rounding that left a page filled
// with one at alpha 254 in places: its thumbnail showed through. Both
// thumbnail paths (one page opened per render, and a grid's shared
// document), at sizes that scale the tiles unevenly.
TEST_F(ViewerDocumentTest, AThumbnailIsOpaqueWhateverThePagePaints)
{
    const ViewerSource source{"pattern.pdf", {}, fixtures::coarsePattern()};
    ViewerDocument shared;
    shared.open(source).waitForFinished();
    for (const QSize box : {QSize(60, 60), QSize(200, 200), QSize(1000, 1000)}) {
        const QImage images[] = {renderThumbnail(source, 0, box, 1.0, 96).result(),
                                 shared.render(0, box, nullptr).result()};
        for (const QImage &image : images) {
            ASSERT_FALSE(image.isNull());
            // The bytes as drawn: pixel() reports an RGB32 picture as opaque whatever they hold.
            qint64 seeThrough = 0;
            for (int y = 0; y < image.height(); ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                seeThrough += std::count_if(line, line + image.width(), [](QRgb p) { return qAlpha(p) != 255; });
            }
            EXPECT_EQ(seeThrough, 0) << "of " << image.width() << " x " << image.height() << " pixels";
        }
    }
}
