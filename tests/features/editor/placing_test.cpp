/*
 * Tests how marks get placed on an open one-page A4 document through EditorController and its
 * EditorPlacer. A tap or Enter starts a placement, and the placer emits a request (text dialog,
 * stamp sheet, signature pad). The test answers it with answerText, answerStamp, answerPad or
 * cancel, then expects the mark in currentOverlays, selected, with the tool switched. Pictures and
 * signatures pass through FakeEditorServices (file-dialog answers, preference store), so tests
 * wait on `settle` until the placer is no longer busy. A fixture-wide uncaught-error counter lets
 * each test check how many failures were reported.
 */
#include "l10n/applocalizations.h"
#include "core/preferencestore.h"
#include "core/uncaughterror.h"
#include "features/editor/domain/overlaypainting.h"
#include "features/editor/domain/placement.h"
#include "features/editor/editorcontroller.h"
#include "features/editor/editorplacer.h"
#include "features/editor/fakeeditorservices.h"
#include "features/editor/signaturenotifier.h"
#include "features/editor/signaturepad.h"
#include "support/fixtures.h"
#include "support/testing.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::test::FakeEditorServices;

namespace {

// Encodes a solid-colour ARGB image as PNG bytes in memory. It serves as a valid picture, and at
// 5000×2500 it is large enough to test the size cap on kept pictures.
QByteArray pngOf(QSize size, QColor color = QColor(0xFF2D62D9))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

// Draws one stroke on a 480×218 pad: a press, then a move of (60, 10). It returns whatever use()
// yields. Tests that compare two signatures give them different start points.
QByteArray drawnSignature(QPointF at)
{
    SignaturePad pad;
    pad.setPadSize(QSizeF(480, 218));
    pad.press(at);
    pad.move(at + QPointF(60, 10));
    return pad.use();
}

class PlacingTest : public ::testing::Test {
protected:
    // English is fixed so that stamp labels and notices match the literal strings. The counting
    // handler replaces the current one, and `previous` keeps the old one for TearDown.
    void SetUp() override
    {
        L10n::instance().setLanguage("en");
        previous = setUncaughtErrorHandler([this](std::exception_ptr) { ++uncaught; });
    }
    // Restores the handler and resets the language, because the stamp test leaves Spanish
    // selected.
    void TearDown() override
    {
        setUncaughtErrorHandler(previous);
        L10n::instance().setLanguage("en");
    }

    // An open one-page A4 document; `store`, when given, holds the signature.
    std::unique_ptr<EditorController> open(EditorTool tool, const QString &store = {})
    {
        // `fake` is a raw pointer taken before the unique_ptr moves into the controller. The
        // fixture never owns it and uses it only while the returned editor lives.
        auto services = std::make_unique<FakeEditorServices>();
        fake = services.get();
        // With a store path, preferences go to that file, so a later editor opened on the same
        // path sees what an earlier one saved.
        if (!store.isEmpty())
            fake->useStore(store);
        auto editor = std::make_unique<EditorController>(std::move(services));
        // The area is the A4 page in points (595×842) plus 48 on each axis.
        editor->setAreaSize(QSizeF(595 + 48, 842 + 48));
        editor->setArgs(EditorArgs(ViewerArgs::fromBytes("a4.pdf", fixtures::simple(1)), tool));
        // Opening completes asynchronously, so waitFor polls ready(). It is an EXPECT because this
        // helper returns a value and cannot ASSERT.
        EXPECT_TRUE(waitFor([&] { return editor->ready(); }));
        return editor;
    }
    static void tap(EditorController &e, QPointF at)
    {
        // Converts page fractions to the pointer coordinates the controller takes. For example,
        // (0.5, 0.5) on a box w×h presses at (w/2, h/2). Press and release at one point make a
        // tap, not a drag.
        const QPointF p(at.x() * e.pageBox().width(), at.y() * e.pageBox().height());
        e.pointerPress(p);
        e.pointerRelease(p);
    }
    static bool settle(EditorController &e)
    {
        // Waits until any asynchronous picture read or signature save has finished. It returns
        // false on timeout, so callers wrap it in ASSERT_TRUE.
        return waitFor([&] { return !e.placing()->busy(); });
    }
    // Picks `bytes` as the file `name` at the next image pick.
    QString offerFile(const QString &name, const QByteArray &bytes)
    {
        // Writes the bytes into the temporary dir and sets the fake dialog's next open answer to
        // that file's URL. Any name and content can be offered, including a non-picture named
        // .png.
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        fake->dialogs.openAnswer = {QUrl::fromLocalFile(path)};
        return path;
    }
    // The page placed one mark, selected it and switched to Select.
    static void expectPlaced(EditorController &e, int marks)
    {
        // The count is asserted first so that the last() calls below never run on an empty list.
        ASSERT_EQ(e.currentOverlays().size(), marks);
        EXPECT_EQ(e.selectedId(), e.currentOverlays().last().id);
        EXPECT_EQ(e.tool(), EditorTool::select);
        EXPECT_TRUE(e.dirty());
        EXPECT_TRUE(e.canUndo());
    }

    // Holds offered files and preference stores for one test only.
    QTemporaryDir dir;
    FakeEditorServices *fake = nullptr;
    int uncaught = 0;
    UncaughtErrorHandler previous;
};

} // namespace

TEST(PlacementTest, PicturesAreCentredOnTheTapAsFarAsThePageAllows)
{
    const QSizeF a4(595, 842);
    // Each case traces as follows. The width is a fraction of page width, and the height keeps the
    // picture's aspect in page-height fractions: 0.3×595/842 ≈ 0.212 for a square. Near the right
    // edge, centring at 0.99 would end at 1.14, so left is pushed to 0.7. At the top, 0.01−0.053
    // is clamped to 0. A 1:10 picture is 2.12 tall, cannot fit, and starts at top 0.
    const struct {
        const char *name;
        QSize picture;
        QPointF at;
        double width;
        QRectF expected;
    } cases[] = {
        {"near the right edge", {200, 200}, {0.99, 0.5}, 0.3, {0.7, 0.5 - 0.106, 0.3, 0.212}},
        {"square on A4: height from the page's aspect", {640, 640}, {0.5, 0.5}, 0.3, {0.35, 0.394, 0.3, 0.212}},
        {"near the top", {400, 200}, {0.2, 0.01}, 0.3, {0.05, 0, 0.3, 0.106}},
        {"taller than the page starts at the top", {100, 1000}, {0.5, 0.9}, 0.3, {0.35, 0, 0.3, 2.12}},
    };
    for (const auto &c : cases) {
        const QRectF r = placedImageRect(c.picture, c.at, c.width, a4);
        EXPECT_NEAR(r.left(), c.expected.left(), 1e-3) << c.name;
        EXPECT_NEAR(r.top(), c.expected.top(), 1e-3) << c.name;
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-9) << c.name;
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-3) << c.name;
    }
    // placedText trims surrounding whitespace, and whitespace-only input gives nullopt, meaning
    // nothing to place.
    EXPECT_EQ(placedText("  Hello\n"), "Hello");
    EXPECT_EQ(placedText(" \n\t "), std::nullopt);
}

TEST_F(PlacingTest, TextAndNotesArePlacedTrimmedAndEmptyOrCancelledOnesTakeNoStep)
{
    auto e = open(EditorTool::text);
    EditorPlacer *placer = e->placing();
    QSignalSpy texts(placer, &EditorPlacer::textRequested);
    QSignalSpy notes(placer, &EditorPlacer::noteRequested);
    e->setColor(QColor(0xFFD32F2F));
    e->setTextSize(0.04);

    // Nothing placed: only spaces, a cancelled dialog.
    tap(*e, QPointF(0.3, 0.4));
    // A whitespace-only answer is treated like a cancel.
    placer->answerText("   \n ");
    tap(*e, QPointF(0.3, 0.4));
    placer->cancel();
    // Both taps asked for text, yet neither left a mark, an undo step or a dirty flag, and the
    // tool stays Text for another try.
    EXPECT_EQ(texts.size(), 2);
    EXPECT_TRUE(e->currentOverlays().isEmpty());
    EXPECT_FALSE(e->canUndo());
    EXPECT_FALSE(e->dirty());
    EXPECT_EQ(e->tool(), EditorTool::text);

    tap(*e, QPointF(0.3, 0.4));
    placer->answerText("  Two\nlines  ");
    expectPlaced(*e, 1);
    PageOverlay text = e->currentOverlays().last();
    EXPECT_EQ(text.kind, OverlayKind::text);
    EXPECT_EQ(text.text, "Two\nlines");
    EXPECT_NEAR(text.rect.left(), 0.3, 1e-6);
    EXPECT_NEAR(text.rect.top(), 0.4, 1e-6);
    // The text anchor is the tap point itself, with a null size.
    EXPECT_TRUE(text.rect.size().isNull());
    EXPECT_EQ(text.fontSize, 0.04);
    EXPECT_EQ(text.color, 0xFFD32F2F);

    // A note ignores the chosen colour and size.
    e->selectTool(EditorTool::note);
    tap(*e, QPointF(0.6, 0.2));
    ASSERT_EQ(notes.size(), 1);
    placer->answerText("Check");
    expectPlaced(*e, 2);
    const PageOverlay note = e->currentOverlays().last();
    EXPECT_EQ(note.kind, OverlayKind::note);
    EXPECT_EQ(note.fontSize, 0.02);
    EXPECT_EQ(note.color, 0xFF171719);

    // An answer nobody asked for places nothing.
    placer->answerText("stray");
    placer->answerStamp(0);
    EXPECT_EQ(e->currentOverlays().size(), 2);
}

TEST_F(PlacingTest, TheSixStampsInEnglishAndSpanishKeepTheirLanguage)
{
    // Expected colours by stamp index, the same in both languages. Indices 2 and 5 share a red.
    const QList<QRgb> colors{0xFF1F9D55, 0xFF8A8A93, 0xFFE5202A, 0xFF2D62D9, 0xFFC27A0C, 0xFFE5202A};
    const QStringList en{"APPROVED", "DRAFT", "CONFIDENTIAL", "PAID", "COPY", "REJECTED"};
    const QStringList es{"APROBADO", "BORRADOR", "CONFIDENCIAL", "PAGADO", "COPIA", "RECHAZADO"};
    auto e = open(EditorTool::stamp);
    EditorPlacer *placer = e->placing();
    QSignalSpy sheets(placer, &EditorPlacer::stampRequested);

    tap(*e, QPointF(0.5, 0.5));
    // -1 is how the sheet reports a dismissal.
    placer->answerStamp(-1); // dismissed
    EXPECT_TRUE(e->currentOverlays().isEmpty());
    EXPECT_FALSE(e->canUndo());

    for (const auto &[language, labels] : {std::pair{"en", en}, std::pair{"es", es}}) {
        L10n::instance().setLanguage(language);
        const QVariantList shown = placer->stamps();
        ASSERT_EQ(shown.size(), 6);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(shown[i].toMap().value("label").toString(), labels[i]);
            // Each placed stamp switches to Select, so Stamp must be chosen again before every
            // tap.
            e->selectTool(EditorTool::stamp);
            tap(*e, QPointF(0.1 + 0.1 * i, 0.3));
            placer->answerStamp(i);
            const PageOverlay stamp = e->currentOverlays().last();
            EXPECT_EQ(stamp.kind, OverlayKind::stamp);
            EXPECT_EQ(stamp.text, labels[i]);
            EXPECT_EQ(stamp.color, colors[i]) << labels[i].toStdString();
            EXPECT_EQ(stamp.fontSize, 0.03);
            EXPECT_EQ(e->selectedId(), stamp.id);
            EXPECT_EQ(e->tool(), EditorTool::select);
        }
    }
    // 13 requests: the dismissed one, plus 6 in English and 6 in Spanish.
    EXPECT_EQ(sheets.size(), 13);
    // The label is copied into the mark when placed, so switching language does not rename
    // existing stamps.
    EXPECT_EQ(e->currentOverlays().first().text, "APPROVED") << "placed in English, stays English";
}

TEST_F(PlacingTest, PicturesArePlacedFromTheFileAndBadOrCancelledPicksPlaceNothing)
{
    auto e = open(EditorTool::image);

    // Cancelled pick.
    fake->dialogs.openAnswer = {};
    tap(*e, QPointF(0.5, 0.5));
    ASSERT_TRUE(settle(*e));
    EXPECT_EQ(fake->dialogs.openRequests.size(), 1);

    // Not a picture.
    offerFile("notes.png", "plain text, not a picture");
    tap(*e, QPointF(0.5, 0.5));
    ASSERT_TRUE(settle(*e));
    EXPECT_TRUE(e->currentOverlays().isEmpty());
    EXPECT_FALSE(e->canUndo());
    EXPECT_EQ(e->tool(), EditorTool::image);
    // The failed read yields one notice naming the file and one uncaught error. The tool stays
    // Image so the user can pick again.
    EXPECT_EQ(fake->notices, QStringList{"Could not read \"notes.png\": unsupported format or damaged file."});
    EXPECT_EQ(uncaught, 1);

    // A wide photo, larger than the kept picture, near the right edge.
    const QByteArray photo = pngOf(QSize(5000, 2500));
    offerFile("photo.png", photo);
    tap(*e, QPointF(0.99, 0.5));
    ASSERT_TRUE(settle(*e));
    expectPlaced(*e, 1);
    const PageOverlay placed = e->currentOverlays().last();
    EXPECT_EQ(placed.kind, OverlayKind::image);
    EXPECT_EQ(placed.imageBytes, photo);
    EXPECT_EQ(placed.image.size(), QSize(4096, 2048));
    const QSizeF page = e->pageSizePoints();
    // A tap at 0.99 is clamped so that the right edge is 1: 1 − 0.3 = 0.7. The height is half the
    // width in points, converted back to a page-height fraction.
    EXPECT_NEAR(placed.rect.left(), 0.7, 1e-9);
    EXPECT_NEAR(placed.rect.width(), 0.3, 1e-9);
    EXPECT_NEAR(placed.rect.height(), 0.5 * 0.3 * page.width() / page.height(), 1e-9);

    // Upload image: centred at (0.5, 0.45), 0.4 wide, whatever the tool.
    e->selectTool(EditorTool::image);
    offerFile("square.png", pngOf(QSize(300, 300)));
    e->uploadImage();
    ASSERT_TRUE(settle(*e));
    expectPlaced(*e, 2);
    const QRectF r = e->currentOverlays().last().rect;
    EXPECT_NEAR(r.center().x(), 0.5, 1e-9);
    EXPECT_NEAR(r.center().y(), 0.45, 1e-9);
    EXPECT_NEAR(r.width(), 0.4, 1e-9);
    // Still 1, so the successful picks reported nothing new.
    EXPECT_EQ(uncaught, 1);
}

TEST_F(PlacingTest, SignFirstAsksForASignatureThenPlacesTheStoredOneAtOnceAlsoAfterARestart)
{
    const QString store = dir.filePath("prefs.json");
    const QByteArray first = drawnSignature(QPointF(40, 40));
    {
        auto e = open(EditorTool::signature, store);
        EditorPlacer *placer = e->placing();
        QSignalSpy pads(placer, &EditorPlacer::padRequested);

        // With nothing stored, Sign asks for the pad.
        tap(*e, QPointF(0.5, 0.5));
        ASSERT_EQ(pads.size(), 1);
        // An empty answer cancels, and nothing is stored or placed.
        placer->answerPad({}); // cancelled
        EXPECT_TRUE(e->currentOverlays().isEmpty());
        EXPECT_FALSE(fake->signature().png());

        tap(*e, QPointF(0.5, 0.5));
        ASSERT_EQ(pads.size(), 2);
        // A drawn signature is saved and then placed at width 0.28. The store keeps it as Base64
        // text under kKey.
        placer->answerPad(first);
        ASSERT_TRUE(settle(*e));
        expectPlaced(*e, 1);
        EXPECT_EQ(e->currentOverlays().last().imageBytes, first);
        EXPECT_NEAR(e->currentOverlays().last().rect.width(), 0.28, 1e-9);
        EXPECT_EQ(fake->store->getString(SignatureNotifier::kKey), QString::fromLatin1(first.toBase64()));

        // Now that a signature is stored, the pad count stays at 2.
        e->selectTool(EditorTool::signature);
        tap(*e, QPointF(0.2, 0.8));
        ASSERT_TRUE(settle(*e));
        EXPECT_EQ(pads.size(), 2) << "the stored signature is placed without asking";
        expectPlaced(*e, 2);
    }
    // A new controller on the same store file acts as a restart. The saved signature loads and is
    // placed on the first tap with no pad.
    auto e = open(EditorTool::signature, store);
    QSignalSpy pads(e->placing(), &EditorPlacer::padRequested);
    tap(*e, QPointF(0.5, 0.5));
    ASSERT_TRUE(settle(*e));
    EXPECT_EQ(pads.size(), 0);
    expectPlaced(*e, 1);
    EXPECT_EQ(e->currentOverlays().last().imageBytes, first);
    EXPECT_EQ(uncaught, 0);
}

TEST_F(PlacingTest, ChangeSignatureLeavesPlacedMarksAndOnlyLaterPlacementsUseIt)
{
    const QByteArray first = drawnSignature(QPointF(40, 40));
    const QByteArray second = drawnSignature(QPointF(200, 100));
    auto e = open(EditorTool::signature);
    // Seeds the stored signature directly through the fake, bypassing the pad.
    WorkerFuture<bool> saving = fake->signature().save(first);
    ASSERT_TRUE(waitFor([&] { return saving.isFinished(); }));
    tap(*e, QPointF(0.5, 0.5));
    ASSERT_TRUE(settle(*e));
    expectPlaced(*e, 1);
    const PageOverlay placed = e->currentOverlays().last();

    e->selectTool(EditorTool::signature);
    QSignalSpy pads(e->placing(), &EditorPlacer::padRequested);
    // changeSignature asks for the pad even though a signature is stored. Cancelling keeps
    // `first`.
    e->changeSignature();
    ASSERT_EQ(pads.size(), 1);
    e->placing()->cancel();
    EXPECT_EQ(fake->signature().png(), first);

    // Answering replaces the stored signature but places nothing. The existing mark keeps its
    // bytes and rect, and the tool stays Signature.
    e->changeSignature();
    e->placing()->answerPad(second);
    ASSERT_TRUE(settle(*e));
    EXPECT_EQ(fake->signature().png(), second);
    ASSERT_EQ(e->currentOverlays().size(), 1);
    EXPECT_EQ(e->currentOverlays().first().imageBytes, placed.imageBytes);
    EXPECT_EQ(e->currentOverlays().first().rect, placed.rect);
    EXPECT_EQ(e->tool(), EditorTool::signature);

    // The next tap uses the replacement.
    tap(*e, QPointF(0.3, 0.3));
    ASSERT_TRUE(settle(*e));
    expectPlaced(*e, 2);
    EXPECT_EQ(e->currentOverlays().last().imageBytes, second);
}

TEST_F(PlacingTest, AFailedSignatureWritePlacesNothingAndReportsButKeepsTheSignature)
{
    // A plain file named "file" makes "file/prefs.json" impossible to create, so the store write
    // fails.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto e = open(EditorTool::signature, dir.filePath("file/prefs.json"));
    tap(*e, QPointF(0.5, 0.5));
    const QByteArray png = drawnSignature(QPointF(40, 40));
    e->placing()->answerPad(png);
    // A failed write places nothing and counts one uncaught error, yet the signature stays in
    // memory.
    ASSERT_TRUE(settle(*e));
    EXPECT_TRUE(e->currentOverlays().isEmpty());
    EXPECT_FALSE(e->canUndo());
    EXPECT_EQ(uncaught, 1);
    EXPECT_EQ(fake->signature().png(), png);

    // Stored for this run: the next Sign places it.
    QSignalSpy pads(e->placing(), &EditorPlacer::padRequested);
    // That in-memory signature is placed at once, without asking.
    tap(*e, QPointF(0.5, 0.5));
    ASSERT_TRUE(settle(*e));
    EXPECT_EQ(pads.size(), 0);
    expectPlaced(*e, 1);
}

TEST_F(PlacingTest, AStoredValueThatIsNoPictureAsksForANewSignature)
{
    const QString store = dir.filePath("prefs.json");
    {
        auto prefs = PreferenceStore::open(store);
        WorkerFuture<bool> write = prefs->setString(SignatureNotifier::kKey, "AAAA"); // Base64, not a PNG
        ASSERT_TRUE(waitFor([&] { return write.isFinished(); }));
    }
    auto e = open(EditorTool::signature, store);
    QSignalSpy pads(e->placing(), &EditorPlacer::padRequested);
    tap(*e, QPointF(0.5, 0.5));
    // Reading the store is asynchronous, so the test waits for the pad request instead of checking
    // right after the tap.
    ASSERT_TRUE(waitFor([&] { return pads.size() == 1; }));
    e->placing()->answerPad(drawnSignature(QPointF(40, 40)));
    ASSERT_TRUE(settle(*e));
    expectPlaced(*e, 1);
    // A stored value that is not a picture leads to a new pad request and counts no uncaught
    // error.
    EXPECT_EQ(uncaught, 0);
}

// --- the keyboard on the page --------------------------------------------------

TEST_F(PlacingTest, EnterPlacesAtTheCentreOfThePartOfThePageOnScreen)
{
    auto e = open(EditorTool::text);
    EditorPlacer *placer = e->placing();
    QSignalSpy focus(e.get(), &EditorController::pageFocusRequested);
    // Converts page-box fractions of the visible region into page-box coordinates for pageKey.
    const auto shownBox = [&](QRectF fractions) {
        const QSizeF box = e->pageBox();
        return QRectF(fractions.x() * box.width(), fractions.y() * box.height(), fractions.width() * box.width(),
                      fractions.height() * box.height());
    };
    const struct {
        const char *name;
        EditorTool tool;
        double zoom;
        QRectF shown; // page-box fractions
        QPointF at;
    } cases[] = {
        {"the whole page with the margin around it", EditorTool::text, 1, {-0.02, -0.02, 1.04, 1.04}, {0.5, 0.5}},
        {"zoomed: the lower right quarter", EditorTool::note, 2, {0.5, 0.5, 0.5, 0.5}, {0.75, 0.75}},
        {"zoomed past the right edge: only paper counts", EditorTool::stamp, 3, {0.8, 0.1, 0.4, 0.2}, {0.9, 0.2}},
    };
    // The placement point is the centre of the visible region clipped to the page. Margin case:
    // [-0.02, 1.02] clips to [0, 1], giving 0.5. Right-edge case: x 0.8–1.2 clips to 0.8–1.0,
    // giving 0.9, and y 0.1–0.3 gives 0.2.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        e->selectTool(c.tool);
        e->setZoom(c.zoom);
        // Shift+Return is declined and places nothing.
        EXPECT_FALSE(e->pageKey(Qt::Key_Return, Qt::ShiftModifier, shownBox(c.shown)));
        ASSERT_TRUE(e->pageKey(Qt::Key_Return, Qt::NoModifier, shownBox(c.shown)));
        // Enter only opens the same request a tap would. The mark appears once the answer arrives.
        ASSERT_TRUE(placer->busy()) << "the mouse path's dialog or sheet asks first";
        if (c.tool == EditorTool::stamp)
            placer->answerStamp(0);
        else
            placer->answerText("Here");
        const PageOverlay placed = e->currentOverlays().last();
        EXPECT_NEAR(placed.rect.left(), c.at.x(), 1e-6);
        EXPECT_NEAR(placed.rect.top(), c.at.y(), 1e-6);
        EXPECT_EQ(e->tool(), EditorTool::select);
        // The tool is Select after placing, so keypad Enter is declined.
        EXPECT_FALSE(e->pageKey(Qt::Key_Enter, Qt::KeypadModifier, shownBox(c.shown))) << "Select places nothing";
    }
    EXPECT_EQ(e->currentOverlays().size(), 3);
    // The spy starts after open, so it counts only the three selectTool calls in the loop.
    EXPECT_EQ(focus.size(), 3) << "each placing tool chosen sends the focus to the page";
    e->selectTool(EditorTool::ink);
    EXPECT_EQ(focus.size(), 3) << "a freehand tool leaves the focus where it is";
    // Ink does not place on Enter either.
    EXPECT_FALSE(e->pageKey(Qt::Key_Return, Qt::NoModifier, shownBox({0, 0, 1, 1})));
}

TEST_F(PlacingTest, EnterDrawsAStandardShapeAroundTheCentreKeptOnThePage)
{
    auto e = open(EditorTool::rect);
    const QSizeF a4 = e->pageSizePoints();
    const QSizeF box = e->pageBox();
    // The standard shape size in points. Expectations below are checked in points with half-point
    // tolerance.
    const QSizeF size = EditorController::kKeyShapePoints;
    const struct {
        const char *name;
        EditorTool tool;
        QRectF shown; // page-box fractions
        QPointF centre; // points
    } cases[] = {
        {"rectangle in the middle", EditorTool::rect, {0, 0, 1, 1}, {a4.width() / 2, a4.height() / 2}},
        {"ellipse in the lower right quarter", EditorTool::ellipse, {0.5, 0.5, 0.5, 0.5},
         {a4.width() * 0.75, a4.height() * 0.75}},
        {"cover pushed back inside from the corner", EditorTool::redact, {0.98, 0.98, 0.02, 0.02},
         {a4.width() - size.width() / 2, a4.height() - size.height() / 2}},
        {"line across the middle", EditorTool::line, {0, 0, 1, 1}, {a4.width() / 2, a4.height() / 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        e->selectTool(c.tool);
        const QRectF shown(c.shown.x() * box.width(), c.shown.y() * box.height(), c.shown.width() * box.width(),
                           c.shown.height() * box.height());
        ASSERT_TRUE(e->pageKey(Qt::Key_Return, Qt::NoModifier, shown));
        const std::optional<PageOverlay> shape = e->selectedOverlay();
        ASSERT_TRUE(shape) << "selected, so the arrows move it";
        // A shape with points is measured between its first and last point, others by their rect.
        const QRectF drawn = shape->points.isEmpty() ? shape->rect : QRectF(shape->points.first(), shape->points.last());
        const QRectF points(drawn.x() * a4.width(), drawn.y() * a4.height(), drawn.width() * a4.width(),
                            drawn.height() * a4.height());
        EXPECT_NEAR(points.center().x(), c.centre.x(), 0.5);
        EXPECT_NEAR(points.center().y(), c.centre.y(), 0.5);
        EXPECT_NEAR(points.width(), size.width(), 0.5);
        // The line's height is not checked; only its width and centre are.
        if (c.tool != EditorTool::line) {
            EXPECT_NEAR(points.height(), size.height(), 0.5);
        }
        EXPECT_EQ(e->tool(), c.tool) << "the tool stays, as after a drag";
    }
    EXPECT_TRUE(e->dirty());
    e->undo();
    // Undo removes only the line, the last of the four shapes.
    EXPECT_EQ(e->currentOverlays().size(), 3) << "each shape is one undo step";
}

TEST_F(PlacingTest, ArrowsMoveTheSelectedMarkByAPointOrTenWithShiftAndKeepItOnThePage)
{
    auto e = open(EditorTool::select);
    const QSizeF a4 = e->pageSizePoints();
    const QRectF shown(QPointF(0, 0), e->pageBox());
    PageOverlay picture(OverlayKind::image);
    // 50×40 points at (100, 200), given as page fractions.
    picture.rect = QRectF(100 / a4.width(), 200 / a4.height(), 50 / a4.width(), 40 / a4.height());
    e->placeOverlay(picture);
    // Cleared so that the dirty check below proves the key moves set it.
    e->setDirty(false);
    const auto topLeftPoints = [&] {
        const QRectF r = e->selectedOverlay()->rect;
        return QPointF(r.left() * a4.width(), r.top() * a4.height());
    };
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        QPointF to; // points
    } presses[] = {
        {Qt::Key_Right, Qt::NoModifier, {101, 200}},
        {Qt::Key_Down, Qt::ShiftModifier, {101, 210}},
        {Qt::Key_Left, Qt::ShiftModifier | Qt::KeypadModifier, {91, 210}},
        {Qt::Key_Up, Qt::NoModifier, {91, 209}},
    };
    for (const auto &p : presses) {
        EXPECT_TRUE(e->pageKey(p.key, p.modifiers.toInt(), shown));
        const QPointF at = topLeftPoints();
        EXPECT_NEAR(at.x(), p.to.x(), 1e-6) << p.key;
        EXPECT_NEAR(at.y(), p.to.y(), 1e-6) << p.key;
    }
    EXPECT_TRUE(e->dirty());
    EXPECT_FALSE(e->pageKey(Qt::Key_Right, Qt::ControlModifier, shown)) << "Control+arrow is not a move";

    // The run of presses is one step: undo puts the mark back where the keys found it.
    e->undo();
    ASSERT_EQ(e->currentOverlays().size(), 1);
    EXPECT_NEAR(e->currentOverlays().first().rect.left() * a4.width(), 100, 1e-6);
    EXPECT_TRUE(e->canUndo()) << "the placing step stays";
    // The undo left nothing selected, so arrows are declined.
    EXPECT_FALSE(e->pageKey(Qt::Key_Right, Qt::NoModifier, shown)) << "nothing selected after the undo";

    // At the edges: Shift moves only as far as the paper goes, then nothing moves.
    PageOverlay corner(OverlayKind::image);
    // 3 points from the left edge and 4 points above the bottom.
    corner.rect = QRectF(3 / a4.width(), (a4.height() - 40 - 4) / a4.height(), 50 / a4.width(), 40 / a4.height());
    e->placeOverlay(corner);
    // The first Shift presses move only 3 and 4 points. The second ones still return true but
    // cannot move further.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(e->pageKey(Qt::Key_Left, Qt::ShiftModifier, shown));
        EXPECT_TRUE(e->pageKey(Qt::Key_Down, Qt::ShiftModifier, shown));
    }
    EXPECT_NEAR(e->selectedOverlay()->rect.left(), 0, 1e-9);
    EXPECT_NEAR(e->selectedOverlay()->rect.bottom(), 1, 1e-9);

    // A text mark is kept on the page by what it shows, not by its anchor.
    e->selectTool(EditorTool::text);
    e->pageKey(Qt::Key_Return, Qt::NoModifier, shown);
    e->placing()->answerText("A line that runs on");
    // Its drawn bounds in points, as opposed to its anchor rect.
    const QRectF textBounds = overlayBounds(*e->selectedOverlay(), a4);
    for (int i = 0; i < 100; ++i)
        e->pageKey(Qt::Key_Down, Qt::ShiftModifier, shown);
    // 100 Shift+Down presses would move it 1000 points. They are clamped so the drawn text ends
    // exactly at the page bottom, with its height unchanged.
    EXPECT_NEAR(overlayBounds(*e->selectedOverlay(), a4).bottom(), a4.height(), 1e-6);
    EXPECT_NEAR(overlayBounds(*e->selectedOverlay(), a4).height(), textBounds.height(), 1e-6);

    // Delete is the screen's key: the page leaves it, and it removes the mark.
    EXPECT_FALSE(e->pageKey(Qt::Key_Delete, Qt::NoModifier, shown));
    EXPECT_TRUE(e->handleKey(Qt::Key_Delete, Qt::NoModifier));
    ASSERT_EQ(e->currentOverlays().size(), 2);
    EXPECT_EQ(e->currentOverlays().last().id, corner.id);
}
