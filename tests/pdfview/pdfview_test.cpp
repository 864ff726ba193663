#include "ui/uimetrics.h"
#include "features/pdf_tools/domain/pagetext.h"
#include "pdf/enginethreadguard.h"
#include "pdfview/pdftextsearcher.h"
#include "pdfview/pdfview.h"
#include "pdfview/pdfviewercontroller.h"
#include "pdf/viewer/viewerdocument.h"

#include "support/fixtures.h"
#include "support/testing.h"
#include "support/textfixtures.h"
#include "support/viewerfixtures.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;

namespace {

// A view in a window, with the engine guard on: every engine call of the
// component must happen off the interface thread, or the test fails.
class PdfViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pdf::setInterfaceThreadGuard(true);
        UiMetrics::instance().setReduceMotion(true); // moves land at once
        window.resize(400, 300);
        view = new PdfView(window.contentItem());
        view->setSize(QSizeF(400, 300));
        view->setMargin(10);
        view->setController(&controller);
        window.show();
    }
    void TearDown() override
    {
        delete view;
        UiMetrics::instance().setReduceMotion(false);
        pdf::setInterfaceThreadGuard(false);
    }

    bool load(const QByteArray &bytes)
    {
        view->setSourceName("test.pdf");
        view->setBytes(bytes);
        return waitFor([&] { return view->status() != PdfView::Status::Loading
                                            && view->status() != PdfView::Status::Empty; })
               && view->status() == PdfView::Status::Ready;
    }

    QQuickWindow window;
    PdfView *view = nullptr;
    PdfViewerController controller;
};

fixtures::TextPage page(std::vector<fixtures::TextItem> items) { return {595.28, 841.89, 0, std::move(items)}; }

} // namespace

TEST_F(PdfViewTest, LoadsRendersVisiblePagesAndReloadsOnIdentity)
{
    QSignalSpy ready(view, &PdfView::viewerReady);
    ASSERT_TRUE(load(fixtures::simple(5)));
    EXPECT_EQ(ready.count(), 1);
    EXPECT_TRUE(controller.isReady());
    EXPECT_EQ(controller.pageCount(), 5);
    EXPECT_DOUBLE_EQ(controller.currentZoom(), controller.coverScale()) << "opens at the cover scale";
    // The leading page follows the first layout, which may come after ready.
    EXPECT_TRUE(waitFor([&] { return view->currentPage() == 1; }));
    ASSERT_TRUE(waitFor([&] { return view->cache().count() >= 1; })) << "visible page rendered";

    const quint64 first = view->documentId();
    view->setIdentity(1);
    ASSERT_TRUE(waitFor([&] { return view->documentId() != first && view->status() == PdfView::Status::Ready; }));
    EXPECT_EQ(ready.count(), 2);
}

// A long document shows with its first pages' sizes; the others follow
// after its first render, and the layout and the controller take them.
TEST_F(PdfViewTest, ALongDocumentTakesItsRemainingPageSizesAfterItShows)
{
    const int first = pdf::ViewerDocument::kSizesAtOpen;
    std::vector<fixtures::PageSpec> specs(size_t(first), {300, 400});
    specs.push_back({612, 792, 90});
    QSignalSpy sizes(&controller, &PdfViewerController::pageSizesChanged);
    ASSERT_TRUE(load(fixtures::pages(specs)));
    EXPECT_EQ(controller.pageCount(), first + 1);
    ASSERT_TRUE(waitFor([&] { return view->document().allSizesExact(); }));
    EXPECT_EQ(controller.pageSizes().last(), QSizeF(792, 612));
    EXPECT_NEAR(view->layout().pages.last().width(), 792, 1e-6);
    EXPECT_GE(sizes.count(), 2) << "once when ready, once when the sizes came";
    EXPECT_GE(view->cache().count(), 1) << "the first page was not held up";
}

// A long document's outline follows its first page; a long file that
// states more pages than its tree holds shows the pages it has once its
// sizes are read, telling its users again as after a load.
TEST_F(PdfViewTest, ALongDocumentsOutlineAndTruePageCountFollowItsFirstPage)
{
    const int longer = pdf::ViewerDocument::kSizesAtOpen + 6;
    QSignalSpy outline(&controller, &PdfViewerController::outlineChanged);
    ASSERT_TRUE(load(fixtures::outlined(longer)));
    ASSERT_TRUE(waitFor([&] { return controller.isOutlineLoaded(); }));
    EXPECT_EQ(controller.outline().size(), 3);
    EXPECT_GE(outline.count(), 2) << "once when ready, once when the outline came";

    QSignalSpy ready(view, &PdfView::viewerReady);
    view->setBytes(fixtures::overstatedPageCount(longer + 10, longer));
    ASSERT_TRUE(waitFor([&] { return ready.count() >= 1; }));
    EXPECT_EQ(controller.pageCount(), longer + 10) << "believed at first";
    ASSERT_TRUE(waitFor([&] { return ready.count() == 2; }));
    EXPECT_EQ(controller.pageCount(), longer);
    EXPECT_EQ(view->layout().pages.size(), longer);
    EXPECT_TRUE(view->document().allSizesExact());
}

TEST_F(PdfViewTest, ADocumentThatCannotOpenShowsTheErrorState)
{
    EXPECT_FALSE(load("%PDF-1.7 this is not a document"));
    EXPECT_EQ(view->status(), PdfView::Status::Error);
    EXPECT_FALSE(controller.isReady());
    controller.goToPage(3); // nothing happens before ready
    controller.zoomUp();
    EXPECT_FALSE(controller.fitWidthPosition(1).valid);
}

TEST_F(PdfViewTest, ControllerMovesZoomsAndClampsPages)
{
    ASSERT_TRUE(load(fixtures::simple(5)));
    QSignalSpy pages(view, &PdfView::pageChanged);
    struct Case { int asked; int shown; const char *why; };
    const Case cases[] = {{3, 3, "in range"}, {0, 1, "below 1 goes to the first"}, {-4, 1, "negative"},
                          {99, 5, "above the count goes to the last"}};
    for (const Case &c : cases) {
        controller.goToPage(c.asked);
        QCoreApplication::processEvents();
        view->polish();
        (void)waitFor([&] { return view->currentPage() == c.shown; });
        EXPECT_EQ(view->currentPage(), c.shown) << c.why;
    }
    EXPECT_GE(pages.count(), 3);

    const double cover = controller.coverScale();
    controller.zoomUp();
    EXPECT_NEAR(controller.currentZoom(), cover * 1.1, 1e-9);
    controller.zoomDown();
    controller.zoomDown();
    EXPECT_NEAR(controller.currentZoom(), cover * 0.9, 1e-9);

    const PdfViewPosition width = controller.fitWidthPosition(2);
    ASSERT_TRUE(width.valid);
    EXPECT_NEAR(width.zoom, 400.0 / (595.28 + 20), 1e-6);
    controller.goToPosition(width);
    EXPECT_NEAR(controller.currentZoom(), width.zoom, 1e-9);
    const PdfViewPosition whole = controller.fitPagePosition(2);
    ASSERT_TRUE(whole.valid);
    EXPECT_NEAR(whole.zoom, 300.0 / (841.89 + 20), 1e-6);
    EXPECT_FALSE(controller.fitPagePosition(6).valid);
}

// Fitted to the width, a page stays fitted as the view narrows or widens;
// a zoom of the user's own is left alone.
TEST_F(PdfViewTest, APageFittedToTheWidthIsRefittedOnResize)
{
    ASSERT_TRUE(load(fixtures::simple(5)));
    const double pageWidth = 595.28 + 2 * 10;
    controller.goToPosition(controller.fitWidthPosition(2));
    for (const double width : {250.0, 520.0}) {
        view->setSize(QSizeF(width, 300));
        EXPECT_NEAR(controller.currentZoom(), width / pageWidth, 1e-6) << width;
        const QRectF shown = pdf::visibleArea(view->viewState(), view->size());
        EXPECT_LE(shown.left(), view->layout().pages[1].left()) << "not cut on the left at " << width;
        EXPECT_GE(shown.right(), view->layout().pages[1].right()) << "not cut on the right at " << width;
    }

    controller.zoomUp();
    const double zoomed = controller.currentZoom();
    view->setSize(QSizeF(300, 300));
    EXPECT_NEAR(controller.currentZoom(), zoomed, 1e-9);
}

TEST_F(PdfViewTest, SearcherWaitsForThePauseThenFindsAndNavigates)
{
    // "needle" twice on page 1, none on page 2, once on page 3.
    const QByteArray pdf = fixtures::textPages({page({{72, 700, 12, "a needle and a NEEDLE"}}),
                                                page({{72, 700, 12, "nothing here"}}),
                                                page({{72, 100, 12, "Needle at the bottom"}})});
    ASSERT_TRUE(load(pdf));
    PdfTextSearcher searcher(findTermByPage);
    searcher.setController(&controller);
    auto *debounce = searcher.findChild<QTimer *>("searchDebounce");
    ASSERT_NE(debounce, nullptr);

    searcher.startTextSearch("nee");
    searcher.startTextSearch("  needle ");
    EXPECT_TRUE(searcher.isSearching());
    EXPECT_EQ(debounce->interval(), 500);
    EXPECT_TRUE(debounce->isActive()) << "each change restarts the pause; nothing runs yet";
    EXPECT_EQ(searcher.text(), "needle");
    EXPECT_EQ(searcher.matchCount(), 0);

    ASSERT_TRUE(waitFor([&] { return !searcher.isSearching(); }));
    ASSERT_EQ(searcher.matchCount(), 3) << "letter case ignored";
    EXPECT_EQ(searcher.currentIndex(), 0);
    EXPECT_EQ(view->currentPage(), 1);

    QList<PageMark> marks;
    searcher.paintPage(1, marks);
    EXPECT_EQ(marks.size(), 2);

    searcher.goToNextMatch();
    searcher.goToNextMatch();
    EXPECT_EQ(searcher.currentIndex(), 2);
    view->polish();
    (void)waitFor([&] { return view->currentPage() == 3; });
    EXPECT_EQ(view->currentPage(), 3) << "the view follows the match";
    searcher.goToNextMatch();
    EXPECT_EQ(searcher.currentIndex(), 0) << "wraps to the first";
    searcher.goToPreviousMatch();
    EXPECT_EQ(searcher.currentIndex(), 2) << "wraps to the last";

    searcher.resetTextSearch();
    EXPECT_FALSE(searcher.isSearching());
    EXPECT_EQ(searcher.matchCount(), 0);
    EXPECT_EQ(searcher.currentIndex(), -1);
    EXPECT_FALSE(debounce->isActive());
}

// On a document spread over several search workers the matches come in page
// order and all of them; the view goes to the first as soon as it is there.
// A new text stops the search running: none of its matches is ever shown.
TEST_F(PdfViewTest, SearcherMatchesComeInPageOrderAndANewTextStopsTheOldSearch)
{
    std::vector<fixtures::TextPage> pages;
    QList<int> needlePages;
    int threads = 0;
    for (int i = 1; i <= 410; ++i) {
        const char *text = i % 7 == 3 ? "needle and needle" : i % 5 == 0 ? "a thread here" : "plain words";
        pages.push_back(page({{72, 700, 12, text}}));
        if (i % 7 == 3)
            needlePages << i << i;
        else if (i % 5 == 0)
            ++threads;
    }
    ASSERT_TRUE(load(fixtures::textPages(pages)));
    PdfTextSearcher searcher(findTermByPage);
    searcher.setController(&controller);
    searcher.findChild<QTimer *>("searchDebounce")->setInterval(0);

    QList<int> counts; // the count each time it changed while searching
    QObject::connect(&searcher, &PdfTextSearcher::changed, [&] {
        if (searcher.isSearching() && searcher.matchCount() > 0)
            counts.append(searcher.matchCount());
    });
    searcher.startTextSearch("needle");
    ASSERT_TRUE(waitFor([&] { return !searcher.isSearching(); }));
    QList<int> found;
    for (const TextHit &hit : searcher.matches())
        found.append(hit.page);
    EXPECT_EQ(found, needlePages);
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end())) << "matches are only ever added";
    EXPECT_EQ(searcher.currentIndex(), 0);
    view->polish();
    EXPECT_TRUE(waitFor([&] { return view->currentPage() == 3; }));

    // The old search is still at work when the new text's search starts.
    searcher.startTextSearch("needle");
    ASSERT_TRUE(waitFor([&] { return searcher.matchCount() > 0 || !searcher.isSearching(); }));
    bool sawNeedle = false;
    QObject::connect(&searcher, &PdfTextSearcher::changed, [&] {
        for (const TextHit &hit : searcher.matches())
            sawNeedle = sawNeedle || hit.page % 7 == 3;
    });
    // The searches still running, to know when they have stopped: a stopped
    // search has posted all it would still say by the time its future is finished.
    QList<QFuture<QList<TextHit>>> stopping;
    for (QFutureWatcherBase *watcher : searcher.findChildren<QFutureWatcherBase *>())
        if (auto *search = dynamic_cast<QFutureWatcher<QList<TextHit>> *>(watcher))
            stopping.append(search->future());
    searcher.startTextSearch("thread");
    ASSERT_TRUE(waitFor([&] { return !searcher.isSearching(); }));
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(stopping.begin(), stopping.end(), [](const auto &search) { return search.isFinished(); });
    }));
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(sawNeedle);
    EXPECT_EQ(searcher.matchCount(), threads);
    for (const TextHit &hit : searcher.matches())
        EXPECT_EQ(hit.page % 5, 0);
}
