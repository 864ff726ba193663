/*
 * Checks the viewer's pure helpers (the page layouts, the shortcut table and the zoom percent),
 * then drives a ViewerController whose FakeViewerServices records picks, saves, prints, pushes,
 * pops, notices and form reads. The fake holds each form read open until a test adds a result and
 * finishes it, and runQueuedWork lets the controller's queued continuations run. Together these
 * let a test place a late answer after a switch or a newer reload. One test loads a real PdfView
 * in a QQuickWindow with reduced motion and follows it. Tests that change the language set it back
 * to English at the end.
 */
#include "l10n/applocalizations.h"
#include "ui/uimetrics.h"
#include "core/editorargs.h"
#include "features/viewer/viewercontroller.h"
#include "features/viewer/viewerkeys.h"
#include "features/viewer/viewerpagelayouts.h"
#include "pdfview/pdfview.h"

#include "fakeviewerservices.h"
#include "support/fixtures.h"
#include "support/testing.h"

#include <QPromise>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::test::FakeViewerServices;

namespace {

// One fillable text field and one read-only one.
QList<PdfFormField> fillableForm()
{
    // The first field keeps the defaults for index and ro and carries the value "Ada".
    PdfFormField text;
    text.type = PdfFormFieldType::text;
    text.fieldId = 7;
    text.value = "Ada";
    text.r = text.b = 20;
    // The second field starts as a copy of the first, then gets its own index and id and is marked
    // read-only, so mid(1) yields a form with no fillable field.
    PdfFormField fixed = text;
    fixed.index = 1;
    fixed.fieldId = 8;
    fixed.ro = true;
    return {text, fixed};
}


// The path is "/docs/" plus the name, so doc("b.pdf") has the sourcePath "/docs/b.pdf" that a
// later test checks.
ViewerArgs doc(const QString &name) { return ViewerArgs::fromPath(name, "/docs/" + name); }

using ViewerControllerTest = zuvo::test::FakeViewerTest;

} // namespace

// With the margin of 14, the first two-page case traces as follows. The first page sits at x 14,
// and the second at 14+100+14 = 128. The row is 200 tall, so the 100-tall page is centred at y
// 14+(200-100)/2 = 64. The size is 128+120+14 = 262 wide and 14+200+14 = 228 tall. In the
// five-page case the rows start at y 14, 128 and 242, so the height is 242+80+14 = 336.
TEST(ViewerPageLayouts, PlacesPagesAsTheScreenAsks)
{
    const double m = 14;
    struct Case {
        const char *why;
        bool twoPages;
        QList<QSizeF> pages;
        QList<QRectF> rects;
        QSizeF size;
    };
    const QList<Case> cases{
        {"unequal heights: both centred in a row as tall as the taller page", true,
         {{100, 200}, {120, 100}},
         {{14, 14, 100, 200}, {128, 64, 120, 100}}, {262, 228}},
        {"five pages: the fifth stands alone at the left of the last row", true,
         {{100, 100}, {100, 100}, {100, 100}, {100, 100}, {50, 80}},
         {{14, 14, 100, 100}, {128, 14, 100, 100}, {14, 128, 100, 100}, {128, 128, 100, 100}, {14, 242, 50, 80}},
         {242, 336}},
        {"a wider row further down sets the width", true,
         {{100, 100}, {100, 100}, {300, 50}},
         {{14, 14, 100, 100}, {128, 14, 100, 100}, {14, 128, 300, 50}}, {328, 192}},
        {"no pages: only the top margin", true, {}, {}, {0, 14}},
        {"one row, each page centred in the band of the tallest", false,
         {{100, 200}, {50, 100}},
         {{14, 14, 100, 200}, {128, 64, 50, 100}}, {192, 228}},
        {"no pages: the margins alone", false, {}, {}, {14, 28}},
    };
    // Each case goes through twoPageLayout or horizontalLayout as its flag says, with the same
    // margin. The why text names the case that failed.
    for (const Case &c : cases) {
        const pdf::PageLayout layout = c.twoPages ? twoPageLayout(c.pages, m) : horizontalLayout(c.pages, m);
        EXPECT_EQ(layout.pages, c.rects) << c.why;
        EXPECT_EQ(layout.size, c.size) << c.why;
    }
    // layoutToVariant returns a map with a "pages" list of rects and a "size". A single 100x200
    // page gives a width of 14+100+14 = 128.
    const QVariantMap v = layoutToVariant(twoPageLayout({{100, 200}}, m)).toMap();
    EXPECT_EQ(v.value("pages").toList().value(0).toRectF(), QRectF(14, 14, 100, 200));
    EXPECT_EQ(v.value("size").toSizeF(), QSizeF(128, 228));
}

TEST(ViewerKeys, TheShortcutTableMatchesExactModifiers)
{
    using A = ViewerKeyAction;
    // Ctrl and Meta act alike throughout the table. The keypad flag is accepted on the zoom and
    // fit keys.
    const auto C = Qt::ControlModifier, M = Qt::MetaModifier, S = Qt::ShiftModifier, K = Qt::KeypadModifier,
               Al = Qt::AltModifier;
    // An empty modifier set, for keys such as Escape, F11 and F3 that must be pressed bare.
    const Qt::KeyboardModifiers none;
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        A action;
    };
    // An extra Shift or Alt on Ctrl+F gives no action. Shift is tolerated on Equal and Plus with
    // Ctrl, but Meta+Shift+Equal gives none. Ctrl+Shift+Tab and Backtab both mean previousTab,
    // while Meta+Tab means nothing.
    const QList<Case> cases{
        {Qt::Key_F, C, A::focusSearch}, {Qt::Key_F, M, A::focusSearch},
        {Qt::Key_F, C | S, A::none}, {Qt::Key_F, C | Al, A::none}, {Qt::Key_F, none, A::none},
        {Qt::Key_Escape, none, A::escape}, {Qt::Key_Escape, C, A::none},
        {Qt::Key_O, M, A::openPdf}, {Qt::Key_S, C, A::saveCopy}, {Qt::Key_P, M, A::print},
        {Qt::Key_W, C, A::closeTab}, {Qt::Key_G, M, A::goToPage},
        {Qt::Key_Equal, C, A::zoomUp}, {Qt::Key_Plus, M, A::zoomUp}, {Qt::Key_Plus, C | K, A::zoomUp},
        {Qt::Key_Equal, C | S, A::zoomUp}, {Qt::Key_Plus, C | S, A::zoomUp}, {Qt::Key_Plus, none, A::none},
        {Qt::Key_Equal, M | S, A::none},
        {Qt::Key_Minus, C, A::zoomDown}, {Qt::Key_Minus, M | K, A::zoomDown}, {Qt::Key_Minus, C | S, A::none},
        {Qt::Key_0, C, A::fitWidth}, {Qt::Key_0, C | K, A::fitWidth}, {Qt::Key_0, M, A::fitWidth},
        {Qt::Key_Tab, C, A::nextTab}, {Qt::Key_Tab, M, A::none},
        {Qt::Key_Backtab, C | S, A::previousTab}, {Qt::Key_Tab, C | S, A::previousTab},
        {Qt::Key_F11, none, A::toggleFullScreen}, {Qt::Key_F11, C, A::none},
        {Qt::Key_F3, none, A::nextMatch}, {Qt::Key_F3, S, A::previousMatch}, {Qt::Key_F3, C, A::none},
    };
    // The failure message prints the key sequence and whether the keypad flag was set, since
    // QKeySequence does not show that flag.
    for (const Case &c : cases)
        EXPECT_EQ(viewerKeyAction(c.key, c.mods), c.action)
            << QKeySequence(c.key | c.mods.toInt()).toString().toStdString() << " keypad "
            << c.mods.testFlag(Qt::KeypadModifier);
}

TEST_F(ViewerControllerTest, KeysRunTheirActions)
{
    const int ctrl = Qt::ControlModifier;
    // An unbound key returns false, so the key is left to whatever handles it further up.
    EXPECT_FALSE(viewer->handleKey(Qt::Key_A, ctrl));
    // Meta+O opens the file picker, which the fake counts as one pick.
    EXPECT_TRUE(viewer->handleKey(Qt::Key_O, Qt::MetaModifier));
    EXPECT_EQ(services->picks, 1);

    // Narrow: Ctrl+F opens the search bar and asks for the focus.
    QSignalSpy focus(viewer.get(), &ViewerController::searchFocusRequested);
    EXPECT_TRUE(viewer->handleKey(Qt::Key_F, ctrl));
    EXPECT_TRUE(viewer->searchOpen());
    EXPECT_EQ(focus.count(), 1);
    // Text is typed so the test can show that the Esc which closes the search bar also clears the
    // text.
    viewer->setSearchText("word");

    // Esc leaves full screen first and keeps the search bar; the next one closes it.
    viewer->handleKey(Qt::Key_F11, 0);
    EXPECT_TRUE(viewer->fullScreen());
    viewer->handleKey(Qt::Key_Escape, 0);
    EXPECT_FALSE(viewer->fullScreen());
    EXPECT_TRUE(viewer->searchOpen());
    viewer->handleKey(Qt::Key_Escape, 0);
    EXPECT_FALSE(viewer->searchOpen());
    EXPECT_EQ(viewer->searchText(), "");

    // Wide: Ctrl+F only focuses the field.
    viewer->setWide(true);
    viewer->handleKey(Qt::Key_F, ctrl);
    EXPECT_FALSE(viewer->searchOpen());
    EXPECT_EQ(focus.count(), 2);

    // Before a document is ready zoom, fit, F3 and pages do nothing.
    for (int key : {int(Qt::Key_Plus), int(Qt::Key_Minus), int(Qt::Key_0), int(Qt::Key_F3)})
        EXPECT_TRUE(viewer->handleKey(key, key == Qt::Key_F3 ? 0 : ctrl));
    viewer->goToPage(3);
    EXPECT_EQ(viewer->zoomPercent(), 100);
    EXPECT_EQ(viewer->searcher(), nullptr);

    // Ctrl+S opens Save as; Ctrl+P while it is open is dropped.
    services->holdSaves = true;
    viewer->handleKey(Qt::Key_S, ctrl);
    viewer->handleKey(Qt::Key_P, ctrl);
    // Queued work is run so that any save or print request that went out is recorded before the
    // counts are checked.
    runQueuedWork();
    EXPECT_EQ(services->saves.size(), 1);
    EXPECT_TRUE(services->prints.isEmpty());
}

// While the file menu is open, bound keys return true so nothing behind the menu acts on them, yet
// their actions do not run. An unbound key still returns false.
TEST_F(ViewerControllerTest, ShortcutsDoNothingUnderTheOpenFileMenu)
{
    const int ctrl = Qt::ControlModifier;
    viewer->setFullScreen(true);
    viewer->setFileMenuOpen(true);
    // Taken, so nothing further up acts on them, but not run.
    EXPECT_TRUE(viewer->handleKey(Qt::Key_Escape, 0));
    EXPECT_TRUE(viewer->handleKey(Qt::Key_O, ctrl));
    EXPECT_TRUE(viewer->handleKey(Qt::Key_W, ctrl));
    EXPECT_TRUE(viewer->handleKey(Qt::Key_F11, 0));
    EXPECT_FALSE(viewer->handleKey(Qt::Key_A, ctrl));
    EXPECT_TRUE(viewer->fileMenuOpen()) << "Escape is not bound to the menu";
    EXPECT_TRUE(viewer->fullScreen());
    EXPECT_EQ(services->picks, 0);
    EXPECT_EQ(services->pops, 0);

    // Once the menu is closed, Escape acts again and leaves the full screen that was set above.
    viewer->setFileMenuOpen(false);
    viewer->handleKey(Qt::Key_Escape, 0);
    EXPECT_FALSE(viewer->fullScreen());
}

// Cycling runs over services->documents and wraps at both ends. A current document that is not in
// the list counts as one place past the last, so forward goes to the first entry and back goes to
// the last. With no other documents, nothing changes.
TEST_F(ViewerControllerTest, CtrlTabCyclesTheOpenDocumentsWrapping)
{
    const ViewerArgs a = doc("a.pdf"), b = doc("b.pdf"), c = doc("c.pdf");
    struct Case {
        const char *why;
        QList<ViewerArgs> open;
        ViewerArgs current;
        int key;
        ViewerArgs expected;
    };
    const QList<Case> cases{
        {"one document: nothing", {a}, a, Qt::Key_Tab, a},
        {"from the third forward to the first", {a, b, c}, c, Qt::Key_Tab, a},
        {"from the first back to the third", {a, b, c}, a, Qt::Key_Backtab, c},
        {"not in the list: counts as the last, forward", {a, b}, c, Qt::Key_Tab, a},
        {"not in the list: counts as the last, back", {a, b}, c, Qt::Key_Backtab, b},
        {"alone and not in the list: nothing", {}, c, Qt::Key_Tab, c},
    };
    for (const Case &k : cases) {
        services->documents = k.open;
        viewer->setArgs(k.current);
        // Backtab arrives together with Shift, just as it does from a real keyboard.
        const int mods = k.key == Qt::Key_Backtab ? int(Qt::ControlModifier | Qt::ShiftModifier)
                                                  : int(Qt::ControlModifier);
        viewer->handleKey(k.key, mods);
        EXPECT_EQ(viewer->args(), k.expected) << k.why;
    }
    EXPECT_TRUE(services->added.isEmpty()); // cycling never changes the list
}

TEST_F(ViewerControllerTest, SwitchingStartsAFreshLoadAndDropsTheOldFormRead)
{
    // onViewerReady starts one form read, which the fake holds open.
    viewer->onViewerReady(); // the first document's fields are being read
    ASSERT_EQ(services->formReads.size(), 1);
    viewer->setSearchText("alpha");
    const int key = viewer->reloadKey();

    // Switching to the document already shown neither reloads nor resets anything.
    viewer->switchTo(viewer->args()); // the same document: nothing
    EXPECT_EQ(viewer->reloadKey(), key);

    // A real switch raises reloadKey by one. It resets the page count to 0, the page to 1 and its
    // text to "1", and it clears the search text.
    viewer->switchTo(doc("b.pdf"));
    EXPECT_EQ(viewer->reloadKey(), key + 1);
    EXPECT_EQ(viewer->pageCount(), 0);
    EXPECT_EQ(viewer->currentPage(), 1);
    EXPECT_EQ(viewer->pageText(), "1");
    EXPECT_EQ(viewer->searchText(), "");
    EXPECT_EQ(viewer->sourcePath(), "/docs/b.pdf");

    // The read started for a.pdf finishes after the switch, and its fields are dropped.
    services->formReads[0]->addResult(fillableForm()); // late answer for a.pdf
    services->formReads[0]->finish();
    runQueuedWork();
    EXPECT_FALSE(viewer->hasForm());

    // The new document's own read does produce a form, and switching again drops that form at
    // once.
    viewer->onViewerReady();
    ASSERT_EQ(services->formReads.size(), 2);
    services->formReads[1]->addResult(fillableForm());
    services->formReads[1]->finish();
    runQueuedWork();
    EXPECT_TRUE(viewer->hasForm());
    viewer->switchTo(doc("c.pdf"));
    EXPECT_FALSE(viewer->hasForm());
}

TEST_F(ViewerControllerTest, PageChangesShowTheIndicatorAndRestartItsTimer)
{
    // Page 0 does not show the indicator. Page 4 shows it and starts a single-shot timer of 1400
    // ms.
    viewer->onPageChanged(0);
    EXPECT_FALSE(viewer->indicatorVisible());
    viewer->onPageChanged(4);
    EXPECT_TRUE(viewer->indicatorVisible());
    EXPECT_EQ(viewer->currentPage(), 4);
    EXPECT_EQ(viewer->pageText(), "4");
    EXPECT_TRUE(viewer->indicatorTimer().isActive());
    EXPECT_EQ(viewer->indicatorTimer().interval(), 1400);
    EXPECT_TRUE(viewer->indicatorTimer().isSingleShot());
}

TEST_F(ViewerControllerTest, HandsTheDocumentToToolsAndTheEditor)
{
    // For a.pdf the tool receives the bytes "%PDF-bytes" under the name a.pdf, gets one push to
    // the route, and busy is clear afterwards.
    viewer->openToolWithDocument("/ocr");
    runQueuedWork();
    ASSERT_TRUE(services->toolInput.has_value());
    EXPECT_EQ(services->toolInput->name, "a.pdf");
    EXPECT_EQ(services->toolInput->bytes, "%PDF-bytes");
    ASSERT_EQ(services->pushes.size(), 1);
    EXPECT_EQ(services->pushes[0].first, "/ocr");
    EXPECT_FALSE(viewer->busy());

    // A path-only document is read from disk again when a tool is opened.
    viewer->setArgs(doc("b.pdf"));
    viewer->openToolWithDocument("/compress");
    runQueuedWork();
    EXPECT_EQ(services->toolInput->bytes, "%PDF from disk"); // read anew from the path
    EXPECT_EQ(services->pushes.last().first, "/compress");

    // When the read of a missing file fails, nothing is pushed, one notice is shown and busy is
    // cleared.
    viewer->setArgs(doc("missing.pdf"));
    viewer->openToolWithDocument("/protect");
    runQueuedWork();
    EXPECT_EQ(services->pushes.size(), 2);
    EXPECT_EQ(services->notices, QStringList{"The action could not be completed. Try again."});
    EXPECT_FALSE(viewer->busy());

    // openEditor pushes "/edit" with EditorArgs that carry the tool and the current document, even
    // when that document could not be read.
    viewer->openEditor("redact");
    ASSERT_EQ(services->pushes.size(), 3);
    EXPECT_EQ(services->pushes.last().first, "/edit");
    const EditorArgs editor = services->pushes.last().second.value<EditorArgs>();
    EXPECT_EQ(editor.tool(), EditorTool::redact);
    EXPECT_EQ(editor.document(), doc("missing.pdf"));

    // close pops the viewer once.
    viewer->close();
    EXPECT_EQ(services->pops, 1);
    // A second start does not add the document again, so added holds it only once.
    viewer->start();
    viewer->start();
    EXPECT_EQ(services->added, QList<ViewerArgs>{doc("missing.pdf")});
}

TEST(ViewerZoom, PercentIsTheZoomOverTheCoverScale)
{
    // When the flag is false or the cover scale is 0, the result is 100. Otherwise it is
    // round(zoom / cover × 100). For example, 0.505 / 0.5 = 1.01 gives 101, and 0.125 gives 12.5,
    // which rounds to 13.
    EXPECT_EQ(ViewerController::zoomPercentFor(false, 3.0, 1.0), 100);
    EXPECT_EQ(ViewerController::zoomPercentFor(true, 3.0, 0.0), 100);
    EXPECT_EQ(ViewerController::zoomPercentFor(true, 1.5, 1.0), 150);
    EXPECT_EQ(ViewerController::zoomPercentFor(true, 0.5025, 1.0), 50); // 50.25
    EXPECT_EQ(ViewerController::zoomPercentFor(true, 0.505, 0.5), 101);
    EXPECT_EQ(ViewerController::zoomPercentFor(true, 0.125, 1.0), 13); // 12.5: half away from zero
}

TEST(ViewerWithDocument, ReadyDocumentNavigatesZoomsAndLaysOut)
{
    // Reduced motion makes page moves land at once. It is global, so it is switched off again at
    // the end.
    UiMetrics::instance().setReduceMotion(true); // moves land at once
    auto services = std::make_unique<FakeViewerServices>();
    FakeViewerServices *fake = services.get();
    ViewerController viewer(std::move(services));
    viewer.setArgs(ViewerArgs::fromBytes("five.pdf", fixtures::simple(5)));
    EXPECT_EQ(viewer.zoomPercent(), 100);
    // For a document given as bytes, fileSize is the byte count.
    EXPECT_EQ(viewer.fileSize(), viewer.sourceBytes().size());

    QQuickWindow window;
    window.resize(400, 300);
    PdfView view(window.contentItem());
    view.setSize(QSizeF(400, 300));
    // The view takes the controller's page margin, so the rects it lays out agree with the
    // controller's layout.
    view.setMargin(viewer.pageMargin());
    view.setController(viewer.pdfController());
    // Without these connections the controller would never learn that the view is ready or that
    // the page changed.
    QObject::connect(&view, &PdfView::viewerReady, &viewer, &ViewerController::onViewerReady);
    QObject::connect(&view, &PdfView::pageChanged, &viewer, &ViewerController::onPageChanged);
    window.show();
    view.setSourceName(viewer.displayName());
    view.setBytes(viewer.sourceBytes());
    // Waits until the view has loaded all five pages and the controller has taken the count.
    ASSERT_TRUE(waitFor([&] { return viewer.pageCount() == 5; }));
    runQueuedWork(); // the first fit-width move
    ASSERT_NE(viewer.searcher(), nullptr);
    ASSERT_EQ(fake->formReads.size(), 1);

    // One step up takes currentZoom above the cover scale, and zoomPercent follows the same ratio
    // that zoomPercentFor uses.
    viewer.zoomBy(true);
    PdfViewerController *pdf = viewer.pdfController();
    EXPECT_GT(pdf->currentZoom(), pdf->coverScale());
    EXPECT_EQ(viewer.zoomPercent(), qRound(pdf->currentZoom() / pdf->coverScale() * 100));
    EXPECT_GT(viewer.zoomPercent(), 100);

    // Out-of-range pages clamp: the view lands where the nearest page puts it.
    auto landing = [&](int page) {
        viewer.goToPage(page);
        EXPECT_TRUE(waitFor([&] { return !view.isMoving(); }));
        return view.viewState();
    };
    QSignalSpy jumps(&viewer, &ViewerController::pageJumped);
    // Requests of 0 and -3 clamp to page 1, and 99 clamps to page 5. Going to page 3 in between
    // makes the second landing a real move back, so equal view states prove the clamp.
    for (auto [asked, page] : {std::pair{0, 1}, {-3, 1}, {99, 5}}) {
        const pdf::ViewState clamped = landing(asked);
        ASSERT_FALSE(jumps.isEmpty());
        EXPECT_EQ(jumps.last().at(0).toInt(), page) << "the jump names the page it landed on: " << asked;
        landing(3);
        EXPECT_EQ(clamped, landing(page)) << asked;
    }
    // Pages 1 and 3 land in different places, so the equality checks above can fail.
    EXPECT_NE(landing(1), landing(3));

    // Layout mode 1 sets a custom layout of five rects in which the second page starts 14 right of
    // the first. Mode 0 leaves no custom layout at all.
    viewer.setLayoutMode(1);
    const QVariantList rects = viewer.customLayout().toMap().value("pages").toList();
    ASSERT_EQ(rects.size(), 5);
    EXPECT_EQ(rects[1].toRectF().left(), rects[0].toRectF().right() + 14);
    viewer.setLayoutMode(0);
    EXPECT_FALSE(viewer.customLayout().isValid());
    UiMetrics::instance().setReduceMotion(false);
}

TEST_F(ViewerControllerTest, FormSessionComesOnlyWithAFillableField)
{
    // The form read is given the document's bytes, here "%PDF-bytes".
    viewer->onViewerReady();
    ASSERT_EQ(services->formReads.size(), 1);
    EXPECT_EQ(services->formReadBytes[0], "%PDF-bytes");
    // Only the read-only field, which gives no session and a null form.
    QList<PdfFormField> readOnly = fillableForm().mid(1);
    services->formReads[0]->addResult(readOnly);
    services->formReads[0]->finish();
    runQueuedWork();
    EXPECT_FALSE(viewer->hasForm());
    EXPECT_EQ(viewer->form(), nullptr);

    // Each onViewerReady starts a new read, and a fillable field creates the session.
    viewer->onViewerReady(); // a reload reads again
    services->formReads[1]->addResult(fillableForm());
    services->formReads[1]->finish();
    runQueuedWork();
    ASSERT_NE(viewer->form(), nullptr);
    viewer->form()->setText(0, "typed");
    EXPECT_TRUE(viewer->form()->dirty());

    // An older read that finishes late never replaces a newer one.
    viewer->onViewerReady();
    viewer->onViewerReady();
    services->formReads[3]->addResult(fillableForm());
    services->formReads[3]->finish();
    runQueuedWork();
    FormSession *fresh = viewer->form();
    EXPECT_FALSE(fresh->dirty()) << "the new read's session replaced the old input";
    services->formReads[2]->addResult(fillableForm());
    services->formReads[2]->finish();
    runQueuedWork();
    EXPECT_EQ(viewer->form(), fresh);
}

// Each case builds its own controller and fake so that no session carries over. The filled name
// puts a localized suffix before the last extension only.
TEST_F(ViewerControllerTest, SaveFilledFormWritesTheReadBytesUnderTheFilledName)
{
    struct Case {
        const char *language;
        const char *input;
        const char *name;
        const char *message;
    };
    for (const Case &c : {Case{"en", "Form.pdf", "Form (filled).pdf", "File saved."},
                          Case{"es", "Form.pdf", "Form (rellenado).pdf", "Archivo guardado."},
                          // Only the last extension goes: the name keeps its other dots.
                          Case{"en", "Report.v2.pdf", "Report.v2 (filled).pdf", "File saved."}}) {
        SCOPED_TRACE(c.input);
        L10n::instance().setLanguage(c.language);
        auto owned = std::make_unique<FakeViewerServices>();
        FakeViewerServices *fake = owned.get();
        ViewerController form(std::move(owned));
        form.setArgs(doc(c.input));
        // Without a session nothing is filled or saved.
        form.saveFilledForm(); // no session yet: nothing
        EXPECT_TRUE(fake->fills.isEmpty());

        form.onViewerReady();
        runQueuedWork();
        ASSERT_EQ(fake->formReads.size(), 1);
        fake->formReads[0]->addResult(fillableForm());
        fake->formReads[0]->finish();
        runQueuedWork();
        ASSERT_TRUE(form.hasForm());
        form.form()->setText(0, "Grace");
        // The file on disk changes after the read, yet the fill must still use the bytes the
        // fields came from.
        fake->disk = "%PDF changed meanwhile";

        // With a cancelled dialog (0), the form stays dirty and no saved message appears. Both
        // counts below still reach 2, so each attempt fills once and asks to save once.
        fake->saveOutcome = SaveOutcome{0, std::nullopt}; // the dialog is cancelled
        form.saveFilledForm();
        runQueuedWork();
        EXPECT_TRUE(form.form()->dirty());
        EXPECT_TRUE(fake->savedMessages.isEmpty());

        // On success the fill gets the read bytes and the committed text, and the one saved file
        // has the filled name and the filled bytes. The session then turns clean but stays open.
        fake->saveOutcome = SaveOutcome{1, std::nullopt};
        form.saveFilledForm();
        runQueuedWork();
        ASSERT_EQ(fake->fills.size(), 2);
        EXPECT_EQ(fake->fills[1].first, "%PDF from disk") << "the bytes the fields were read from";
        EXPECT_EQ(fake->fills[1].second[0].value, "Grace") << "typed text is committed first";
        ASSERT_EQ(fake->saves.size(), 2);
        ASSERT_EQ(fake->saves[1].size(), 1);
        EXPECT_EQ(fake->saves[1][0].name, c.name);
        EXPECT_EQ(fake->saves[1][0].bytes, "%PDF filled");
        EXPECT_FALSE(form.form()->dirty());
        EXPECT_EQ(fake->savedMessages, QStringList{c.message});
        EXPECT_FALSE(form.busy());
        EXPECT_TRUE(form.hasForm()) << "the user may go on filling";
    }
    // L10n is global, so English is restored for the tests that follow.
    L10n::instance().setLanguage("en");
}
