/*
 * Tests the editor's surrounding controls: bottom-bar enablement and labels, the keyboard shortcut
 * table and when keys reach the editor, the leave guard for unsaved changes, which settings show
 * for each tool, the picture width slider, and the start card reached through the router. The
 * fixture's make() builds an EditorController over FakeEditorServices pointed at an unreadable
 * path, so no document ever loads and the controls run against the pre-load single page. The fake
 * is kept as a raw pointer so a test can read the navigation it recorded (pops, gos) after
 * ownership has moved into the controller. L10n is one shared instance, so any test that switches
 * to Spanish switches back to English before it ends.
 */
#include "l10n/applocalizations.h"
#include "core/approuter.h"
#include "features/editor/editorcontroller.h"
#include "features/editor/editorkeys.h"
#include "features/editor/editorstartcontroller.h"
#include "features/editor/fakeeditorservices.h"
#include "features/shell/openactions.h"
#include "support/fixtures.h"
#include "support/testing.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::test::FakeEditorServices;

namespace {

class EditorChromeTest : public ::testing::Test {
protected:
    // The language is process-wide, so each test starts from English whatever an earlier test left
    // behind.
    void SetUp() override { L10n::instance().setLanguage("en"); }

    // Never loads (the file cannot be read): the chrome works meanwhile.
    std::unique_ptr<EditorController> make(EditorTool tool = EditorTool::select)
    {
        // The raw pointer is taken before the unique_ptr moves into the controller and stays valid
        // as long as that controller lives; each make() call repoints it at the newest editor's
        // services.
        auto services = std::make_unique<FakeEditorServices>();
        fake = services.get();
        auto editor = std::make_unique<EditorController>(std::move(services));
        // Sized from the 595 x 842 points the page has before any document opens.
        editor->setAreaSize(QSizeF(595 + 24, 842 + 24));
        // Nothing can be read under /nowhere, so loading never completes and the requested tool
        // still becomes the current one.
        editor->setArgs(EditorArgs(ViewerArgs::fromPath("x.pdf", "/nowhere/x.pdf"), tool));
        return editor;
    }
    static PageOverlay rect()
    {
        PageOverlay o(OverlayKind::rect);
        // Overlay rects are in page fractions, so this box spans 30% of the page width and 10% of
        // its height.
        o.rect = QRectF(0.2, 0.2, 0.3, 0.1);
        return o;
    }
    static PageOverlay picture(QRectF r)
    {
        PageOverlay o(OverlayKind::image);
        o.rect = r;
        // A non-null 10 x 10 image is enough for the overlay to count as a picture; its pixels are
        // never inspected.
        o.image = QImage(10, 10, QImage::Format_ARGB32_Premultiplied);
        return o;
    }
    FakeEditorServices *fake = nullptr;
};

} // namespace

TEST_F(EditorChromeTest, BottomBarEnablement)
{
    auto e = make();
    // With nothing loaded the controller reports one page, so both page steps stay disabled.
    EXPECT_EQ(e->pageLabel(), "Page 1 of 1") << "before the document is open";
    EXPECT_FALSE(e->canPreviousPage());
    EXPECT_FALSE(e->canNextPage());

    struct ZoomCase {
        double zoom;
        bool in, out;
        const char *label;
    };
    // 6 is the top zoom and 1 the bottom; 1.0005 both labels as 100% and counts as the minimum, so
    // zoom out stays disabled just above 1, while 1.25 enables both directions.
    for (const ZoomCase &c : {ZoomCase{6, false, true, "600%"}, ZoomCase{1, true, false, "100%"},
                              ZoomCase{1.0005, true, false, "100%"}, ZoomCase{1.25, true, true, "125%"}}) {
        e->setZoom(c.zoom);
        EXPECT_EQ(e->canZoomIn(), c.in) << c.zoom;
        EXPECT_EQ(e->canZoomOut(), c.out) << c.zoom;
        EXPECT_EQ(e->zoomLabel(), c.label);
    }

    EXPECT_FALSE(e->canUndo());
    EXPECT_FALSE(e->canRedo());
    EXPECT_FALSE(e->canDelete());
    // Placing an overlay records an undo step and selects it, which is what enables Delete.
    e->placeOverlay(rect());
    EXPECT_TRUE(e->canUndo());
    EXPECT_TRUE(e->canDelete());
    // Clearing the selection disables Delete but leaves the undo history as it was.
    e->clearSelection();
    EXPECT_FALSE(e->canDelete());
    // Undoing the only step moves it to the redo side: undo turns off and redo turns on.
    e->undo();
    EXPECT_FALSE(e->canUndo());
    EXPECT_TRUE(e->canRedo());

    // Labels are read from the current language on every call, so switching to Spanish changes
    // them without rebuilding the controller.
    L10n::instance().setLanguage("es");
    EXPECT_EQ(e->pageLabel(), "Página 1 de 1");
    EXPECT_EQ(e->saveLabel(), "Guardar PDF editado");
    L10n::instance().setLanguage("en");
}

TEST_F(EditorChromeTest, OnePageDocumentHasNoPageSteps)
{
    auto services = std::make_unique<FakeEditorServices>();
    EditorController e(std::move(services));
    // Opened from bytes, so no file read is needed and this document does load.
    e.setArgs(EditorArgs(ViewerArgs::fromBytes("one.pdf", fixtures::simple(1)), EditorTool::select));
    // Loading is asynchronous; waitFor polls until the controller reports ready.
    ASSERT_TRUE(waitFor([&] { return e.ready(); }));
    EXPECT_EQ(e.pageLabel(), "Page 1 of 1");
    EXPECT_FALSE(e.canPreviousPage());
    EXPECT_FALSE(e.canNextPage());
}

TEST(EditorKeys, TheShortcutTable)
{
    using A = EditorKeyAction;
    // The table shows Control and Meta interchangeable for undo, redo and zoom, Shift turning undo
    // into redo, an extra Alt cancelling the binding, the keypad flag ignored for zoom out, reset
    // zoom bound to Meta+0 only, and Delete and Backspace acting only without modifiers.
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, meta = Qt::MetaModifier, shift = Qt::ShiftModifier;
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        A action;
    } cases[] = {
        {Qt::Key_Z, ctrl, A::undo},
        {Qt::Key_Z, meta, A::undo},
        {Qt::Key_Z, ctrl | shift, A::redo},
        {Qt::Key_Z, meta | shift, A::redo},
        {Qt::Key_Z, {}, A::none},
        {Qt::Key_Z, ctrl | Qt::AltModifier, A::none},
        {Qt::Key_Equal, ctrl, A::zoomIn},
        {Qt::Key_Equal, meta, A::zoomIn},
        {Qt::Key_Minus, ctrl, A::zoomOut},
        {Qt::Key_Minus, meta | Qt::KeypadModifier, A::zoomOut},
        {Qt::Key_0, meta, A::resetZoom},
        {Qt::Key_0, ctrl, A::none},
        {Qt::Key_Delete, {}, A::deleteSelected},
        {Qt::Key_Backspace, {}, A::deleteSelected},
        {Qt::Key_Backspace, ctrl, A::none},
    };
    // On a failure the key code and the modifiers as an integer are printed.
    for (const auto &c : cases)
        EXPECT_EQ(editorKeyAction(c.key, c.mods), c.action) << c.key << " " << c.mods.toInt();
}

TEST_F(EditorChromeTest, KeysActUnlessATextFieldHasTheFocus)
{
    auto e = make();
    const int ctrl = Qt::ControlModifier;
    // Two overlays, the second left selected, so one delete and then single undo and redo steps
    // each show as a change in the count.
    e->placeOverlay(rect());
    e->placeOverlay(rect());

    // In a text field: Backspace and Control+Z are the field's.
    e->setTypingInField(true);
    // handleKey returns false for a key it leaves alone, so the focused field receives Backspace
    // and Control+Z and the overlays stay.
    EXPECT_FALSE(e->handleKey(Qt::Key_Backspace, 0));
    EXPECT_FALSE(e->handleKey(Qt::Key_Z, ctrl));
    EXPECT_EQ(e->currentOverlays().size(), 2);
    EXPECT_TRUE(e->handleKey(Qt::Key_Equal, ctrl)) << "zoom keys work anywhere";
    // One zoom-in step from 1 lands at 1.25.
    EXPECT_DOUBLE_EQ(e->zoom(), 1.25);

    e->setTypingInField(false);
    // Outside a field Backspace deletes the selected overlay, leaving one.
    EXPECT_TRUE(e->handleKey(Qt::Key_Backspace, 0));
    EXPECT_EQ(e->currentOverlays().size(), 1);
    EXPECT_TRUE(e->handleKey(Qt::Key_Z, ctrl)); // the Delete undone
    EXPECT_EQ(e->currentOverlays().size(), 2);
    // Each Control+Z undoes one step: the first restores the deleted overlay, the second removes
    // the second placement.
    EXPECT_TRUE(e->handleKey(Qt::Key_Z, ctrl)); // held: the repeat undoes again
    EXPECT_EQ(e->currentOverlays().size(), 1);
    // Meta+Shift+Z redoes the second placement.
    EXPECT_TRUE(e->handleKey(Qt::Key_Z, Qt::MetaModifier | Qt::ShiftModifier));
    EXPECT_EQ(e->currentOverlays().size(), 2);

    EXPECT_FALSE(e->handleKey(Qt::Key_0, ctrl));
    EXPECT_DOUBLE_EQ(e->zoom(), 1.25) << "Control+0 has no binding";
    EXPECT_TRUE(e->handleKey(Qt::Key_0, Qt::MetaModifier));
    EXPECT_DOUBLE_EQ(e->zoom(), 1);
    // A key with no binding is reported unhandled.
    EXPECT_FALSE(e->handleKey(Qt::Key_A, 0));
}

TEST(EditorKeys, TypingMeansFocusOnOrInsideAnEditableField)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // An inline QML scene: a plain item, a TextInput holding a child item, an editable TextEdit
    // and a read-only one, each found later by objectName.
    component.setData(R"(
        import QtQuick
        Item {
            Item { objectName: "plain" }
            TextInput { objectName: "input"; Item { objectName: "insideInput" } }
            TextEdit { objectName: "edit" }
            TextEdit { objectName: "readOnly"; readOnly: true }
        })", QUrl());
    std::unique_ptr<QObject> root(component.create());
    // create() returns null when the QML does not compile; the error text then explains why.
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto item = [&](const char *name) { return root->findChild<QQuickItem *>(name); };
    // Typing counts only for an editable text item or anything nested inside one; null, a plain
    // item and a read-only TextEdit do not count.
    EXPECT_FALSE(typingInTextField(nullptr));
    EXPECT_FALSE(typingInTextField(item("plain")));
    EXPECT_TRUE(typingInTextField(item("input")));
    EXPECT_TRUE(typingInTextField(item("insideInput")));
    EXPECT_TRUE(typingInTextField(item("edit")));
    EXPECT_FALSE(typingInTextField(item("readOnly")));
}

TEST_F(EditorChromeTest, TheLeaveGuardAsksOnlyWithUnsavedChanges)
{
    auto e = make();
    // The spy counts every request the controller makes for the confirmation dialog.
    QSignalSpy asked(e.get(), &EditorController::leaveConfirmRequested);
    e->leaveIfConfirmed();
    // With no changes the editor leaves without asking; waitFor is needed because the pop happens
    // later, not inside the call.
    EXPECT_TRUE(waitFor([&] { return fake->pops == 1; })) << "nothing changed: leaves at once";
    EXPECT_EQ(asked.count(), 0);

    // Reassigning e destroys the previous controller, and make() repoints fake at the new
    // services.
    e = make();
    QSignalSpy asked2(e.get(), &EditorController::leaveConfirmRequested);
    // One unsaved overlay makes leaving ask first instead of popping.
    e->placeOverlay(rect());
    e->leaveIfConfirmed();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked2.count(), 1);
    EXPECT_EQ(fake->pops, 0);
    // A negative answer keeps the editor open and its changes intact.
    e->answerLeave(false); // Cancel, or the dialog dismissed
    QCoreApplication::processEvents();
    EXPECT_EQ(fake->pops, 0);
    EXPECT_TRUE(e->dirty());
    e->leaveIfConfirmed();
    // A positive answer discards the changes at once, then pops only after the event loop runs
    // again.
    e->answerLeave(true);
    EXPECT_FALSE(e->dirty());
    EXPECT_EQ(fake->pops, 0) << "the pop waits for the next frame";
    EXPECT_TRUE(waitFor([&] { return fake->pops == 1; }));

    e = make();
    // When the fake reports no previous screen, leaving navigates to "/" instead of popping.
    fake->poppable = false;
    e->leaveIfConfirmed();
    EXPECT_TRUE(waitFor([&] { return !fake->gos.isEmpty(); }));
    EXPECT_EQ(fake->gos, QStringList{"/"}) << "nothing to go back to: home";
}

TEST_F(EditorChromeTest, AfterASuccessfulSaveTheEditorLeavesWithoutAsking)
{
    auto services = std::make_unique<FakeEditorServices>();
    FakeEditorServices *f = services.get();
    QTemporaryDir dir;
    // The fake save dialog answers with a file in a temporary directory, so the save writes a real
    // file that is removed with the directory.
    f->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("out.pdf"));
    EditorController e(std::move(services));
    e.setArgs(EditorArgs(ViewerArgs::fromBytes("one.pdf", fixtures::simple(1)), EditorTool::select));
    ASSERT_TRUE(waitFor([&] { return e.ready(); }));
    e.placeOverlay(rect());
    e.save();
    // Saving is asynchronous; the single saved message confirms it succeeded before leaving is
    // tried.
    ASSERT_TRUE(waitFor([&] { return !e.saving(); }));
    ASSERT_EQ(f->savedMessages.size(), 1);
    QSignalSpy asked(&e, &EditorController::leaveConfirmRequested);
    e.leaveIfConfirmed();
    // After the save nothing counts as unsaved, so leaving pops without asking.
    EXPECT_TRUE(waitFor([&] { return f->pops == 1; }));
    EXPECT_EQ(asked.count(), 0);
}

TEST_F(EditorChromeTest, SettingsRowAndFooterFollowTheTool)
{
    // palette, thickness, text size, upload, change signature
    const struct {
        EditorTool tool;
        bool palette, thickness, textSize, upload, signature;
    } cases[] = {
        {EditorTool::select, false, false, false, false, false},
        {EditorTool::editText, false, false, false, false, false},
        {EditorTool::text, true, false, true, false, false},
        {EditorTool::highlight, true, false, false, false, false},
        {EditorTool::ink, true, true, false, false, false},
        {EditorTool::rect, true, true, false, false, false},
        {EditorTool::ellipse, true, true, false, false, false},
        {EditorTool::line, true, true, false, false, false},
        {EditorTool::arrow, true, true, false, false, false},
        {EditorTool::underline, true, true, false, false, false},
        {EditorTool::strikeout, true, true, false, false, false},
        {EditorTool::stamp, false, false, false, false, false},
        {EditorTool::note, false, false, false, false, false},
        {EditorTool::eraser, false, false, false, false, false},
        {EditorTool::redact, false, false, false, false, false},
        {EditorTool::signature, false, false, false, false, true},
        {EditorTool::image, false, false, false, true, false},
    };
    auto e = make();
    for (const auto &c : cases) {
        e->selectTool(c.tool);
        const std::string name = editorToolName(c.tool).toStdString();
        EXPECT_EQ(e->showPalette(), c.palette) << name;
        EXPECT_EQ(e->showThickness(), c.thickness) << name;
        EXPECT_EQ(e->showTextSize(), c.textSize) << name;
        EXPECT_EQ(e->showUpload(), c.upload) << name;
        EXPECT_EQ(e->showChangeSignature(), c.signature) << name;
        // The width slider belongs only to a selected picture, so no tool alone shows it.
        EXPECT_FALSE(e->showImageWidth()) << name;
        EXPECT_EQ(e->showSettingsRow(), c.palette || c.textSize || c.upload || c.signature) << name;
        // Redact is the only tool with its own footer note; every other tool shares the note about
        // edited pages.
        EXPECT_EQ(e->footerNote(), c.tool == EditorTool::redact
                                       ? "Whatever you cover with black is really removed from the file."
                                       : "Pages you edit are saved as an image: their text can no longer be "
                                         "selected. The rest of the document is unchanged.")
            << name;
    }

    // The tool row lists every tool once, Select first and Image last.
    const QVariantList row = e->toolRow();
    ASSERT_EQ(row.size(), 17);
    QStringList names;
    for (const QVariant &b : row)
        names << b.toMap().value("name").toString();
    names.sort();
    QStringList all = editorToolNames();
    all.sort();
    EXPECT_EQ(names, all);
    EXPECT_EQ(row.first().toMap().value("label"), "Select");
    EXPECT_EQ(row.last().toMap().value("label"), "Image");

    // Select with a picture selected: only the width slider.
    e->selectTool(EditorTool::select);
    // A placed picture becomes the selection, which switches the Select tool's settings row to the
    // width slider alone.
    e->placeOverlay(picture(QRectF(0.3, 0.3, 0.4, 0.2)));
    EXPECT_TRUE(e->showSettingsRow());
    EXPECT_TRUE(e->showImageWidth());
    EXPECT_FALSE(e->showPalette() || e->showThickness() || e->showTextSize() || e->showUpload()
                 || e->showChangeSignature());
    // The slider value is the selected picture's rect width in page fractions.
    EXPECT_DOUBLE_EQ(e->imageWidth(), 0.4);
}

TEST_F(EditorChromeTest, TheWidthSliderKeepsThePictureCentredAndOnThePage)
{
    auto e = make();
    e->placeOverlay(picture(QRectF(0.4, 0.1, 0.2, 0.1))); // centre (0.5, 0.15)
    // begin and end bracket the drag so its intermediate widths collapse into a single undo step.
    e->beginImageResize();
    // Width 0.2 to 0.4 keeps the 2:1 shape, so the height becomes 0.2; the centre stays at (0.5,
    // 0.15), putting the top at 0.15 - 0.1 = 0.05.
    e->resizeSelectedImage(0.4);
    const QRectF r = e->selectedOverlay()->rect;
    EXPECT_NEAR(r.width(), 0.4, 1e-9);
    EXPECT_NEAR(r.height(), 0.2, 1e-9);
    EXPECT_NEAR(r.center().x(), 0.5, 1e-9);
    EXPECT_NEAR(r.top(), 0.05, 1e-9);
    // A width of 3 is cut to the full page width of 1, and the box then starts at the left edge.
    e->resizeSelectedImage(3);
    EXPECT_NEAR(e->selectedOverlay()->rect.width(), 1, 1e-9) << "never wider than the page";
    EXPECT_NEAR(e->selectedOverlay()->rect.left(), 0, 1e-9);
    e->endImageResize();
    EXPECT_TRUE(e->dirty());
    // Undo restores the original 0.2-wide picture and leaves nothing selected.
    e->undo(); // the whole drag was one step
    EXPECT_FALSE(e->selectedOverlay().has_value());
    EXPECT_NEAR(e->currentOverlays().first().rect.width(), 0.2, 1e-9);

    // Taller than the page allows: the height stops at the page's.
    e->placeOverlay(picture(QRectF(0.45, 0, 0.02, 0.9)));
    // The picture is 45 times taller than wide, so width 0.5 would need height 22.5; the height
    // stops at 1 and the top moves to 0.
    e->resizeSelectedImage(0.5);
    EXPECT_NEAR(e->selectedOverlay()->rect.height(), 1, 1e-9);
    EXPECT_NEAR(e->selectedOverlay()->rect.top(), 0, 1e-9);
}

TEST_F(EditorChromeTest, TheStartCardShowsOneOfThreeVariants)
{
    QStringList opened;
    // The open handler records which tool each card asks for instead of opening a file picker.
    OpenActions::instance().setHandlers(
        {.pickAndOpenEditor = [&](QQuickItem *, const QString &tool) { opened << tool; }});
    const struct {
        const char *query, *tool, *title, *subtitle, *icon;
        QRgb color;
    } cases[] = {
        {"/open-editor", "text", "Edit PDF", "Change text, images and more", "edit:rounded", 0xFFD93A42},
        {"/open-editor?tool=nonsense", "text", "Edit PDF", "Change text, images and more", "edit:rounded", 0xFFD93A42},
        {"/open-editor?tool=redact", "redact", "Cover", "Remove content for good", "hide_source:rounded", 0xFFE0603F},
        {"/open-editor?tool=signature", "signature", "Sign PDF", "Digital signature", "draw:rounded", 0xFF2F6FEB},
        {"/open-editor?tool=editText", "editText", "Edit PDF", "Change text, images and more", "edit:rounded", 0xFFD93A42},
    };
    for (const auto &c : cases) {
        // The router sends every /open-editor query to the start screen and passes the tool
        // through as a screen argument.
        const RoutePage page = AppRouter::match(c.query);
        EXPECT_EQ(page.screen, "EditorStartScreen");
        EditorStartController card;
        card.setTool(page.screenArgs.value("tool").toString());
        EXPECT_EQ(card.tool(), c.tool) << c.query;
        EXPECT_EQ(card.title(), c.title) << c.query;
        EXPECT_EQ(card.subtitle(), c.subtitle) << c.query;
        EXPECT_EQ(card.icon(), c.icon) << c.query;
        EXPECT_EQ(card.color(), QColor::fromRgba(c.color)) << c.query;
        // openPdf calls the open handler with the card's own tool, after any fallback.
        card.openPdf(nullptr);
    }
    EXPECT_EQ(opened, (QStringList{"text", "text", "redact", "signature", "editText"}));
    // Handlers are cleared so later code cannot call into this test's local list after it goes out
    // of scope.
    OpenActions::instance().setHandlers({});

    L10n::instance().setLanguage("es");
    EditorStartController card;
    // The redact card's title is localized too.
    card.setTool("redact");
    EXPECT_EQ(card.title(), "Tapar");
    L10n::instance().setLanguage("en");
}
