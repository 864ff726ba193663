/*
 * Tests the editor controller itself: page-box fitting and zoom limits, loading from a path or
 * from bytes, load errors and document lifetime, and the pointer gestures of each tool together
 * with selection, undo and styling. make() points the controller at an unreadable path, so it
 * stays on the pre-load 595 x 842 page and gestures run without a document; open() hands it bytes
 * that load asynchronously on the PDF worker, and settled() waits for that. px() turns page
 * fractions into logical pixels within kBox so gestures can be written as fractions, and drag()
 * replays one press, its moves and a release. The asserted results are page fractions; pointer
 * positions are pixels.
 */
#include "l10n/applocalizations.h"
#include "features/editor/domain/overlaygeometry.h"
#include "features/editor/domain/overlaypainting.h"
#include "features/editor/editorcontroller.h"
#include "features/editor/fakeeditorservices.h"
#include "pdf/enginedocument.h"
#include "pdf/pdfworker.h"
#include "support/fixtures.h"
#include "support/testing.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace zuvo;
using zuvo::test::FakeEditorServices;

namespace {

// Before a document is open the page is 595 x 842 points: this area gives a
// page box of exactly 595 x 842 logical pixels.
const QSizeF kArea(595 + 24 + 5, 842 + 24);
// The page box kArea produces while nothing is loaded, in logical pixels.
const QSizeF kBox(595, 842);

// Fraction to pixel, for example px(0.5, 0.5) is (297.5, 421).
QPointF px(double fx, double fy) { return QPointF(fx * kBox.width(), fy * kBox.height()); }

class EditorControllerTest : public ::testing::Test {
protected:
    std::unique_ptr<EditorController> make(EditorTool tool = EditorTool::select)
    {
        auto services = std::make_unique<FakeEditorServices>();
        // Repointed on every call, so fake always belongs to the most recently built editor.
        fake = services.get();
        auto editor = std::make_unique<EditorController>(std::move(services));
        editor->setAreaSize(kArea);
        // Never loads: the file cannot be read; gestures work meanwhile.
        editor->setArgs(EditorArgs(ViewerArgs::fromPath("x.pdf", "/nowhere/x.pdf"), tool));
        return editor;
    }
    std::unique_ptr<EditorController> open(const QByteArray &bytes, EditorTool tool = EditorTool::select)
    {
        auto services = std::make_unique<FakeEditorServices>();
        fake = services.get();
        auto editor = std::make_unique<EditorController>(std::move(services));
        // No area size is set here; a test that checks the page box sets one itself.
        editor->setArgs(EditorArgs(ViewerArgs::fromBytes("doc.pdf", bytes), tool));
        return editor;
    }
    static bool settled(EditorController &e)
    {
        // True once loading has ended within waitFor's limit, whether the load succeeded or
        // failed.
        return waitFor([&] { return !e.loading(); });
    }
    // A press, moves through `path`, and a release at its last point.
    static void drag(EditorController &e, QList<QPointF> path)
    {
        e.pointerPress(path.first());
        for (qsizetype i = 1; i < path.size(); ++i)
            e.pointerMove(path[i]);
        e.pointerRelease(path.last());
    }
    FakeEditorServices *fake = nullptr;
};

} // namespace

// --- state, loading and navigation -------------------------------------------------

TEST_F(EditorControllerTest, PageBoxFitsTheAreaAndZoomStaysWithinOneToSix)
{
    // Both results match the area less 24 each way, then the page scaled to fit: 1000 x 1000 holds
    // 300 x 600 at 500 x 1000, and 1000 x 500 holds 600 x 300 at 1000 x 500.
    EXPECT_EQ(EditorController::basePageBox(QSizeF(1024, 1024), QSizeF(300, 600)), QSizeF(500, 1000));
    EXPECT_EQ(EditorController::basePageBox(QSizeF(1024, 524), QSizeF(600, 300)), QSizeF(1000, 500));

    auto e = make();
    EXPECT_EQ(e->pageBox(), kBox);
    // Ten steps overshoot on purpose: zoom stops at 6 and the page box grows six-fold, larger than
    // the area, so it scrolls.
    for (int i = 0; i < 10; ++i)
        e->zoomIn();
    EXPECT_DOUBLE_EQ(e->zoom(), 6);
    EXPECT_EQ(e->pageBox(), kBox * 6);
    EXPECT_TRUE(e->scrolling());

    // Ctrl + wheel: a pixel delta of 300 down divides by e; 6 notches are 300 pixels.
    EXPECT_FALSE(e->wheel(QPointF(0, -120), QPointF(), Qt::NoModifier)) << "a plain wheel scrolls";
    EXPECT_DOUBLE_EQ(e->zoom(), 6);
    // Zoom is multiplied by exp(-delta / 300): a pixel delta of -300 gives 6 / e.
    EXPECT_TRUE(e->wheel(QPointF(), QPointF(0, -300), Qt::ControlModifier));
    EXPECT_NEAR(e->zoom(), 6 / M_E, 1e-9);
    e->setZoom(2);
    // An angle delta of -720 is six notches, or 300 pixels, so 2 / e ≈ 0.74 is clamped to the
    // minimum 1; Meta acts like Control.
    EXPECT_TRUE(e->wheel(QPointF(0, -720), QPointF(), Qt::MetaModifier));
    EXPECT_DOUBLE_EQ(e->zoom(), 1) << "2 / e is clamped at 1";
    // One notch up is +50 pixels, so zoom becomes exp(50 / 300) ≈ 1.18.
    EXPECT_TRUE(e->wheel(QPointF(0, 120), QPointF(), Qt::ControlModifier));
    EXPECT_NEAR(e->zoom(), std::exp(50.0 / 300), 1e-9) << "wheel up zooms in";

    e->resetZoom();
    // A pinch scale of 2 takes zoom only to 1.08, and a later scale of 1 leaves it there.
    e->pinchUpdate(2);
    EXPECT_NEAR(e->zoom(), 1.08, 1e-12);
    e->pinchUpdate(1);
    EXPECT_NEAR(e->zoom(), 1.08, 1e-12);
    // Zooming out from 1.08 stops at the minimum 1.
    e->zoomOut();
    EXPECT_DOUBLE_EQ(e->zoom(), 1);
}

TEST_F(EditorControllerTest, BeforeLoadingCountsPageOneOfOne)
{
    auto services = std::make_unique<FakeEditorServices>();
    // holdReads keeps the read pending so the loading state can be checked before the test
    // supplies the bytes.
    services->holdReads = true;
    FakeEditorServices *f = services.get();
    EditorController e(std::move(services));
    e.setArgs(EditorArgs(ViewerArgs::fromPath("a.pdf", "/docs/a.pdf"), EditorTool::highlight));
    EXPECT_TRUE(e.loading());
    EXPECT_EQ(e.page(), 1);
    EXPECT_EQ(e.shownPageCount(), 1);
    EXPECT_FALSE(e.canNextPage());
    EXPECT_FALSE(e.canPreviousPage());
    EXPECT_EQ(e.pageSizePoints(), QSizeF(595, 842));
    EXPECT_EQ(e.toolName(), "highlight");
    EXPECT_EQ(f->reads, QStringList{"/docs/a.pdf"});
    // Completing the held read with a three-page document lets the load finish.
    f->heldRead->addResult(fixtures::simple(3));
    f->heldRead->finish();
    ASSERT_TRUE(settled(e));
    EXPECT_TRUE(e.ready());
    EXPECT_EQ(e.pageCount(), 3);
    EXPECT_TRUE(e.canNextPage());
    EXPECT_EQ(f->reads.size(), 1) << "the path is read once";
    EXPECT_EQ(e.bytes(), fixtures::simple(3));
}

TEST_F(EditorControllerTest, BytesOpenWithoutFileAccessAndPagesKeepTheirOverlays)
{
    // Two pages of different shape: the page box follows the current page, 500 x 1000 on the first
    // and 1000 x 500 on the second.
    auto e = open(fixtures::pages({{300, 600}, {600, 300}}));
    ASSERT_TRUE(settled(*e));
    ASSERT_TRUE(e->ready()) << e->loadError().toStdString();
    EXPECT_TRUE(fake->reads.isEmpty());
    EXPECT_EQ(e->pageCount(), 2);
    EXPECT_EQ(e->pageSizePoints(), QSizeF(300, 600));
    e->setAreaSize(QSizeF(1024, 1024));
    EXPECT_EQ(e->pageBox(), QSizeF(500, 1000));

    e->nextPage();
    EXPECT_EQ(e->page(), 2);
    EXPECT_EQ(e->pageBox(), QSizeF(1000, 500));
    e->selectTool(EditorTool::rect);
    // Pointer positions are pixels, so with the rect tool this draws and selects one box.
    drag(*e, {{100, 100}, {200, 150}, {300, 200}});
    ASSERT_EQ(e->currentOverlays().size(), 1);
    EXPECT_TRUE(e->selectedId().has_value());
    const OverlayList page2 = e->currentOverlays();
    e->nextPage(); // there is no page 3
    EXPECT_EQ(e->page(), 2);
    e->previousPage();
    EXPECT_EQ(e->page(), 1);
    // Overlays and undo history belong to their page: page 1 shows neither.
    EXPECT_TRUE(e->currentOverlays().isEmpty());
    EXPECT_FALSE(e->canUndo()) << "undo stays with its page";
    e->nextPage();
    EXPECT_EQ(e->currentOverlays().size(), 1);
    EXPECT_EQ(e->currentOverlays().first().rect, page2.first().rect);
    // Returning to page 2 brings back its overlay and undo step, but not the selection.
    EXPECT_FALSE(e->selectedId().has_value());
    EXPECT_TRUE(e->canUndo());
}

TEST_F(EditorControllerTest, LoadFailuresSayWhy)
{
    const AppLocalizations &m = L10n::instance().current();
    struct Case {
        const char *what;
        std::optional<QByteArray> bytes; // else a path nobody can read
        QString message;
    };
    const Case cases[] = {
        {"not a PDF", QByteArray("hello, not a PDF"), m.toolUnreadable("doc.pdf")},
        {"no page tree", fixtures::withoutPageTree(), m.toolUnreadable("doc.pdf")},
        {"password", fixtures::encrypted(fixtures::simple(1), "secret", "owner"), m.toolPasswordProtected("doc.pdf")},
        {"unreadable file", std::nullopt, m.viewerOpenFailed()},
    };
    for (const Case &c : cases) {
        auto services = std::make_unique<FakeEditorServices>();
        EditorController e(std::move(services));
        e.setArgs(EditorArgs(c.bytes ? ViewerArgs::fromBytes("doc.pdf", *c.bytes)
                                     : ViewerArgs::fromPath("doc.pdf", "/gone/doc.pdf"),
                             EditorTool::ink));
        ASSERT_TRUE(settled(e)) << c.what;
        EXPECT_FALSE(e.ready()) << c.what;
        EXPECT_EQ(e.loadError(), c.message) << c.what;
        // Even after a failed load the shown page count is 1.
        EXPECT_EQ(e.shownPageCount(), 1) << c.what;
    }
}

TEST_F(EditorControllerTest, AnEditorClosedWhileLoadingLeavesNoDocument)
{
    // liveCount counts engine documents still alive, so comparing it with this value reveals
    // leaks.
    const int before = pdf::EngineDocument::liveCount();
    {
        auto e = open(fixtures::simple(30));
        QTest::qWait(1); // the count may be running on the worker
    }
    ASSERT_TRUE(waitFor([&] {
        // An empty job submitted and awaited lets documents still queued on the worker be released
        // before the count is read.
        pdf::PdfWorker::instance().submit([](pdf::EngineContext &) {}).waitForFinished();
        return pdf::EngineDocument::liveCount() == before;
    }));
    {
        auto e = open(fixtures::simple(2));
        ASSERT_TRUE(settled(*e));
        ASSERT_TRUE(e->ready());
        // A loaded editor holds exactly one engine document, and closing it returns the count to
        // the starting value.
        EXPECT_EQ(pdf::EngineDocument::liveCount(), before + 1) << "the display document";
    }
    EXPECT_TRUE(waitFor([&] {
        pdf::PdfWorker::instance().submit([](pdf::EngineContext &) {}).waitForFinished();
        return pdf::EngineDocument::liveCount() == before;
    }));
}

// --- gestures ------------------------------------------------------------------------

TEST_F(EditorControllerTest, BoxToolsDrawOnlyByDragging)
{
    for (EditorTool tool : {EditorTool::highlight, EditorTool::rect, EditorTool::ellipse, EditorTool::redact,
                            EditorTool::underline, EditorTool::strikeout}) {
        auto e = make(tool);
        const QString name = editorToolName(tool);
        // A click without movement (or within 2 pixels) is a tap: nothing.
        drag(*e, {px(0.5, 0.5), px(0.5, 0.5) + QPointF(1, 1)});
        EXPECT_TRUE(e->currentOverlays().isEmpty()) << name.toStdString();
        EXPECT_FALSE(e->canUndo()) << name.toStdString();

        // Too short both ways: nothing stays, but one undo step that changes nothing.
        drag(*e, {px(0.5, 0.5), px(0.5, 0.5) + QPointF(2, 2)});
        EXPECT_TRUE(e->currentOverlays().isEmpty()) << name.toStdString();
        EXPECT_TRUE(e->canUndo());
        EXPECT_FALSE(e->dirty());
        e->undo();
        EXPECT_TRUE(e->currentOverlays().isEmpty());

        // 0.003 wide and 0.2 high stays, selected, in the tool's colour.
        drag(*e, {px(0.3, 0.6), px(0.3015, 0.5), px(0.303, 0.4)});
        ASSERT_EQ(e->currentOverlays().size(), 1) << name.toStdString();
        const PageOverlay box = e->currentOverlays().first();
        EXPECT_NEAR(box.rect.left(), 0.3, 1e-9);
        EXPECT_NEAR(box.rect.top(), 0.4, 1e-9) << "spanned whatever the direction";
        EXPECT_NEAR(box.rect.width(), 0.003, 1e-9);
        EXPECT_NEAR(box.rect.height(), 0.2, 1e-9);
        EXPECT_EQ(box.color, e->colorValue());
        EXPECT_EQ(e->selectedId(), box.id);
        EXPECT_TRUE(e->dirty());
    }
}

TEST_F(EditorControllerTest, InkStrokesAndLines)
{
    auto e = make(EditorTool::ink);
    e->panStart(px(0.2, 0.2));
    // A press and release with no movement leaves a one-point stroke, which is dropped.
    e->panEnd();
    EXPECT_TRUE(e->currentOverlays().isEmpty()) << "a stroke of one point goes";
    drag(*e, {px(0.2, 0.2), px(0.25, 0.22), px(0.3, 0.3)});
    ASSERT_EQ(e->currentOverlays().size(), 1);
    EXPECT_EQ(e->currentOverlays().first().points.size(), 3);
    // An ink stroke keeps every point and, unlike a box or line, is not selected afterwards.
    EXPECT_FALSE(e->selectedId().has_value()) << "ink is not selected";

    e->selectTool(EditorTool::line);
    drag(*e, {px(0.5, 0.5), px(0.6, 0.55), px(0.7, 0.6)});
    ASSERT_EQ(e->currentOverlays().size(), 2);
    const PageOverlay line = e->currentOverlays().last();
    // A line keeps only its two ends; the middle point of the drag is dropped.
    ASSERT_EQ(line.points.size(), 2);
    EXPECT_NEAR(line.points[0].x(), 0.5, 1e-9);
    EXPECT_NEAR(line.points[1].x(), 0.7, 1e-9);
    EXPECT_NEAR(line.points[1].y(), 0.6, 1e-9);
    EXPECT_EQ(e->selectedId(), line.id);
    // A line has no resize handles, only its bounds.
    EXPECT_TRUE(handleRects(line, kBox).isEmpty());

    // Within 6 pixels of its bounds a drag moves it, even with the line tool.
    const QRectF bounds = overlayBounds(line, kBox);
    const QPointF grab = bounds.topRight() + QPointF(5, -5);
    // Starting 5 pixels outside the bounds' corner still grabs it, and the net movement of px(0.1,
    // 0.1) shifts both ends by 0.1 each way.
    drag(*e, {grab, grab + px(0.05, 0), grab + px(0.1, 0.1)});
    ASSERT_EQ(e->currentOverlays().size(), 2) << "moved, not drawn";
    const PageOverlay moved = e->currentOverlays().last();
    EXPECT_NEAR(moved.points[0].x(), 0.6, 1e-9);
    EXPECT_NEAR(moved.points[1].y(), 0.7, 1e-9);

    // A line shorter than 0.01 of the page goes.
    drag(*e, {px(0.1, 0.9), px(0.105, 0.9)});
    EXPECT_EQ(e->currentOverlays().size(), 2);
}

TEST_F(EditorControllerTest, HandlesResizeAndSelectMoves)
{
    auto e = make(EditorTool::rect);
    drag(*e, {px(0.2, 0.2), px(0.3, 0.3), px(0.4, 0.4)});
    ASSERT_EQ(e->currentOverlays().size(), 1);
    // The top-left handle dragged past the bottom-right corner stops 0.01 short.
    drag(*e, {px(0.2, 0.2), px(0.5, 0.5), px(0.7, 0.8)});
    PageOverlay r = e->currentOverlays().first();
    EXPECT_NEAR(r.rect.left(), 0.39, 1e-9);
    EXPECT_NEAR(r.rect.top(), 0.39, 1e-9);
    EXPECT_NEAR(r.rect.right(), 0.4, 1e-9);

    // A picture resized by its top-left handle keeps its far corner and shape.
    PageOverlay picture(OverlayKind::image);
    picture.rect = QRectF(QPointF(0.5, 0.5), QPointF(0.7, 0.6));
    e->selectTool(EditorTool::select);
    e->placeOverlay(picture);
    // The press lands on the picture's top-left handle; the 2:1 shape holds, so reaching (0.6,
    // 0.7) gives width 0.1 and height 0.05.
    drag(*e, {px(0.5, 0.5), px(0.55, 0.5), px(0.6, 0.7)});
    r = e->currentOverlays().last();
    EXPECT_NEAR(r.rect.right(), 0.7, 1e-9);
    EXPECT_NEAR(r.rect.bottom(), 0.6, 1e-9);
    EXPECT_NEAR(r.rect.width(), 0.1, 1e-9);
    EXPECT_NEAR(r.rect.height(), 0.05, 1e-9);

    // Select: a drag on an overlay selects and moves it; on empty paper it keeps the selection.
    e->tapUp(px(0.95, 0.05));
    EXPECT_FALSE(e->selectedId().has_value());
    // The drag from 0.65 to 0.75 selects the picture and moves its left edge from 0.6 to 0.7.
    drag(*e, {px(0.65, 0.57), px(0.7, 0.57), px(0.75, 0.57)});
    EXPECT_EQ(e->selectedId(), picture.id);
    EXPECT_NEAR(e->currentOverlays().last().rect.left(), 0.7, 1e-9);
    drag(*e, {px(0.05, 0.95), px(0.1, 0.9)});
    EXPECT_EQ(e->selectedId(), picture.id);
    EXPECT_NEAR(e->currentOverlays().last().rect.left(), 0.7, 1e-9);
}

TEST_F(EditorControllerTest, UndoKeepsSixtyStepsAndANewChangeEmptiesRedo)
{
    auto e = make();
    // Sixty-one placements, one more than the undo history holds, so 60 undos leave one overlay.
    for (int i = 0; i < 61; ++i) {
        PageOverlay o(OverlayKind::redact);
        o.rect = QRectF(0.01 * i, 0.1, 0.01, 0.01);
        e->placeOverlay(o);
    }
    int undos = 0;
    while (e->canUndo()) {
        e->undo();
        ++undos;
    }
    EXPECT_EQ(undos, 60);
    EXPECT_EQ(e->currentOverlays().size(), 1) << "the first change cannot be undone";
    EXPECT_TRUE(e->dirty());
    e->undo(); // nothing left: no change
    EXPECT_EQ(e->currentOverlays().size(), 1);

    // Two redos bring back two overlays, and any new change then empties the redo side.
    e->redo();
    e->redo();
    EXPECT_EQ(e->currentOverlays().size(), 3);
    EXPECT_TRUE(e->canRedo());
    e->placeOverlay(PageOverlay(OverlayKind::rect));
    EXPECT_FALSE(e->canRedo());

    // Undo all a fresh page's marks: no longer dirty.
    auto f = make(EditorTool::rect);
    drag(*f, {px(0.2, 0.2), px(0.4, 0.4)});
    EXPECT_TRUE(f->dirty());
    // Undoing the only change of a fresh editor clears dirty, and redoing it sets dirty again.
    f->undo();
    EXPECT_FALSE(f->dirty());
    f->redo();
    EXPECT_TRUE(f->dirty());
    EXPECT_EQ(f->currentOverlays().size(), 1);
}

TEST_F(EditorControllerTest, EraserTakesOneCoverAndDeleteTheWholeGroup)
{
    auto e = make();
    PageOverlay text(OverlayKind::text);
    text.text = "New";
    text.rect = QRectF(0.1, 0.1, 0, 0);
    text.groupId = 7;
    PageOverlay coverA(OverlayKind::rect);
    coverA.rect = QRectF(QPointF(0.5, 0.1), QPointF(0.6, 0.15));
    coverA.filled = true;
    coverA.groupId = 7;
    PageOverlay coverB = coverA;
    // Copying coverA also copies its id, so coverB takes a fresh one while keeping group 7.
    coverB.id = takeOverlayId();
    coverB.rect = QRectF(QPointF(0.5, 0.5), QPointF(0.6, 0.55));
    PageOverlay other(OverlayKind::redact);
    other.rect = QRectF(QPointF(0.8, 0.8), QPointF(0.9, 0.9));
    for (const PageOverlay &o : {text, coverA, coverB, other})
        e->placeOverlay(o);

    e->selectTool(EditorTool::eraser);
    // The eraser removes only the cover under the tap even though it belongs to a group.
    e->tapUp(px(0.55, 0.12));
    EXPECT_EQ(e->currentOverlays().size(), 3) << "only the cover tapped";
    e->tapUp(px(0.3, 0.8)); // nothing there
    EXPECT_EQ(e->currentOverlays().size(), 3);

    e->selectTool(EditorTool::select);
    e->tapUp(px(0.55, 0.52));
    ASSERT_EQ(e->selectedId(), coverB.id);
    e->setTypingInField(true);
    // Passing true while a field has the focus leaves the overlays alone; passing false deletes.
    e->deleteSelected(true);
    EXPECT_EQ(e->currentOverlays().size(), 3) << "Delete edits the field instead";
    e->deleteSelected(false);
    // Delete removes the whole of group 7, the text and the remaining cover, leaving only the
    // ungrouped overlay.
    ASSERT_EQ(e->currentOverlays().size(), 1);
    EXPECT_EQ(e->currentOverlays().first().id, other.id);
    EXPECT_FALSE(e->selectedId().has_value());
    EXPECT_TRUE(e->dirty());
    e->tapUp(px(0.85, 0.85));
    e->deleteSelected();
    EXPECT_TRUE(e->currentOverlays().isEmpty());
    // With every overlay gone the page no longer counts as changed.
    EXPECT_FALSE(e->dirty());
}

TEST_F(EditorControllerTest, ColourAndThicknessReachTheSelection)
{
    auto e = make();
    PageOverlay stamp(OverlayKind::stamp);
    stamp.text = "APPROVED";
    stamp.rect = QRectF(0.2, 0.2, 0, 0);
    e->placeOverlay(stamp);
    // The colour is applied to the selected stamp straight away.
    e->setColor(QColor(0xFF2E7D32));
    EXPECT_EQ(e->currentOverlays().first().color, 0xFF2E7D32u);

    e->selectTool(EditorTool::line);
    drag(*e, {px(0.5, 0.5), px(0.6, 0.6)});
    // A selected line keeps its 0.004 width when the thickness changes.
    e->setStroke(0.01);
    EXPECT_DOUBLE_EQ(e->currentOverlays().last().strokeWidth, 0.004) << "a line keeps its width";
    e->selectTool(EditorTool::ink);
    drag(*e, {px(0.1, 0.8), px(0.2, 0.9)});
    e->selectTool(EditorTool::rect);
    drag(*e, {px(0.1, 0.6), px(0.2, 0.7)});
    e->setStroke(0.012);
    EXPECT_DOUBLE_EQ(e->currentOverlays().last().strokeWidth, 0.012);
    // Index 2 is the ink stroke (after the stamp and the line), drawn with the 0.01 set earlier.
    EXPECT_DOUBLE_EQ(e->currentOverlays()[2].strokeWidth, 0.01) << "the ink drawn with the last thickness";
    EXPECT_TRUE(e->canUndo());
}

TEST_F(EditorControllerTest, HighlighterSwapsTheDefaultInkForYellow)
{
    auto e = make();
    e->selectTool(EditorTool::highlight);
    // The highlighter starts yellow while the colour is still the default dark ink.
    EXPECT_EQ(e->colorValue(), 0xFFFFEB3Bu);
    e->selectTool(EditorTool::rect);
    EXPECT_EQ(e->colorValue(), 0xFF171719u);
    e->setColor(QColor(0xFF1565C0));
    e->selectTool(EditorTool::highlight);
    // A colour the user chose is kept when switching to the highlighter and on to other tools.
    EXPECT_EQ(e->colorValue(), 0xFF1565C0u);
    e->selectTool(EditorTool::ink);
    EXPECT_EQ(e->colorValue(), 0xFF1565C0u);
    // Opened with the highlighter (the viewer's ribbon): yellow too.
    auto h = make(EditorTool::highlight);
    EXPECT_EQ(h->toolName(), "highlight");
    EXPECT_EQ(h->colorValue(), 0xFFFFEB3Bu);
}

TEST_F(EditorControllerTest, TapsOfPlacingToolsAreHandedOn)
{
    auto e = make(EditorTool::note);
    QSignalSpy placing(e.get(), &EditorController::placeRequested);
    // A press and release without movement with a placing tool emits placeRequested instead of
    // drawing.
    e->pointerPress(px(0.25, 0.5));
    e->pointerRelease(px(0.25, 0.5));
    ASSERT_EQ(placing.size(), 1);
    EXPECT_EQ(placing[0][0].toString(), "note");
    // The emitted point is in page fractions, so px(0.25, 0.5) comes out as (0.25, 0.5).
    EXPECT_EQ(placing[0][1].toPointF(), QPointF(0.25, 0.5));
    // Placing tools show a cross cursor and Select shows the arrow.
    EXPECT_EQ(e->cursorShape(), Qt::CrossCursor);
    e->selectTool(EditorTool::select);
    EXPECT_EQ(e->cursorShape(), Qt::ArrowCursor);
}
