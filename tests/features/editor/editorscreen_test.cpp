#include "features/editor/editorcontroller.h"
#include "features/editor/helveticapages.h"
#include "features/shell/openactions.h"
#include "support/appwindowtest.h"
#include "support/fixtures.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QTest>

using namespace zuvo;

namespace {

class EditorScreenTest : public test::AppWindowTest {
protected:
    void SetUp() override { startApp(1280, 820); }

    // The viewer on `pdf`, then the editor with `tool`, once ready; null when
    // either does not come.
    EditorController *openEditor(const QString &name, const QByteArray &pdf, int pages, const QString &tool)
    {
        ViewerController *viewer = showViewer(ViewerArgs::fromPath(name, tools::writeFile(dir, name, pdf)));
        if (!waitForPages(viewer, pages))
            return nullptr;
        viewer->openEditor(tool);
        EditorController *editor = nullptr;
        EXPECT_TRUE(waitFor([&] {
            QQuickItem *screen = find("editorScreen");
            editor = screen ? screen->property("controller").value<EditorController *>() : nullptr;
            return editor && editor->ready();
        })) << "the editor with " << tool.toStdString();
        return editor && editor->ready() ? editor : nullptr;
    }

    // The editor's page once laid out: the page is fitted after it first
    // shows, a few frames later on a loaded machine, so its place must hold
    // over a frame drawn after it was read. Null when it never settles.
    QQuickItem *settledPageBox()
    {
        QQuickItem *box = find("editorPageBox");
        if (!box)
            return nullptr;
        const auto place = [box] { return box->mapRectToScene(QRectF(0, 0, box->width(), box->height())); };
        QRectF before;
        const bool settled = waitFor([&] {
            if (box->width() <= 100)
                return false;
            before = place();
            return waitForFrame(window) && place() == before;
        });
        return settled ? box : nullptr;
    }
};

} // namespace

TEST_F(EditorScreenTest, TheMouseDrawsOnThePageAndBackLeaves)
{
    EditorController *editor = openEditor("Marked.pdf", fixtures::simple(2), 2, "rect");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->toolName(), "rect");
    EXPECT_EQ(editor->pageCount(), 2);

    QQuickItem *box = settledPageBox();
    ASSERT_NE(box, nullptr);
    const QPoint from = box->mapToScene(QPointF(box->width() * 0.2, box->height() * 0.2)).toPoint();
    const QPoint to = box->mapToScene(QPointF(box->width() * 0.5, box->height() * 0.4)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, from + QPoint(5, 5));
    QTest::mouseMove(window, to);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    ASSERT_EQ(editor->currentOverlays().size(), 1);
    EXPECT_EQ(editor->told(), "Rectangle placed") << "a new mark, not a moved one";
    const QRectF rect = editor->currentOverlays().first().rect;
    EXPECT_NEAR(rect.left(), 0.2, 0.01);
    EXPECT_NEAR(rect.bottom(), 0.4, 0.01);
    EXPECT_TRUE(editor->dirty());

    // Undo by key, redo by button; the tool row switches tools.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(editor->currentOverlays().isEmpty());
    click(find("editorRedo"));
    EXPECT_EQ(editor->currentOverlays().size(), 1);
    click(find("editorTool_redact"));
    EXPECT_EQ(editor->toolName(), "redact");
    EXPECT_FALSE(find("editorSettingsRow")) << "the Cover tool has no settings";
    const qreal pageTop = find("editorCanvasArea")->mapToScene(QPointF()).y();
    click(find("editorTool_ink"));
    EXPECT_TRUE(find("editorSettingsRow"));
    EXPECT_TRUE(waitForFrame(window)); // the tool bar laid out again
    EXPECT_EQ(find("editorCanvasArea")->mapToScene(QPointF()).y(), pageTop) << "the page stays under the pointer";
    QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(editor->zoomPercent(), 125);
    click(find("editorZoomLabel"));
    EXPECT_EQ(editor->zoomPercent(), 100);

    // Unsaved: back asks; Cancel stays, Leave goes. Without motion the
    // dialog opens and closes at once, so a Back right after Cancel is
    // heard, not taken by a dialog still fading out.
    QObject *leaveDialog = find("editorScreen")->findChild<QObject *>("editorLeaveDialog");
    ASSERT_NE(leaveDialog, nullptr);
    click(find("editorBack"));
    ASSERT_TRUE(leaveDialog->property("opened").toBool());
    ASSERT_TRUE(waitForFrame(window)); // clicked where it is drawn
    click(find("editorLeaveCancel"));
    EXPECT_FALSE(leaveDialog->property("visible").toBool());
    EXPECT_TRUE(find("editorScreen"));
    click(find("editorBack"));
    ASSERT_TRUE(leaveDialog->property("opened").toBool()) << "the click right after Cancel is heard";
    ASSERT_TRUE(waitForFrame(window));
    click(find("editorLeaveConfirm"));
    EXPECT_TRUE(waitFor([&] { return find("viewerScreen") != nullptr; }));
}

TEST_F(EditorScreenTest, TheStartCardOpensTheEditorWithItsTool)
{
    QStringList opened;
    OpenActions::instance().setHandlers(
        {.pickAndOpenEditor = [&](QQuickItem *, const QString &tool) { opened << tool; }});
    AppRouter::instance().go("/open-editor?tool=redact");
    ASSERT_TRUE(waitFor([&] { return find("editorStartOpen") != nullptr; }));
    EXPECT_TRUE(find("toolHeaderTitle")->property("text").toString().contains("Cover"));
    click(find("editorStartOpen"));
    EXPECT_EQ(opened, QStringList{"redact"});
}

TEST_F(EditorScreenTest, TheTextInspectorEditsATappedLine)
{
    const QByteArray pdf = test::helveticaPages({{{72, 700, 18, "Quarterly report"}}});
    EditorController *editor = openEditor("Report.pdf", pdf, 1, "editText");
    ASSERT_TRUE(editor);
    ASSERT_TRUE(waitFor([&] { return editor->editText()->render(1); }));
    ASSERT_TRUE(find("editorGranularity"));
    EXPECT_FALSE(find("editorTextField"));

    QQuickItem *box = settledPageBox();
    ASSERT_TRUE(box);
    const QRectF line = editor->shownBlocks().value(0);
    const QPoint at = box->mapToScene(QPointF(box->width() * line.center().x(), box->height() * line.center().y())).toPoint();
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    QQuickItem *field = nullptr;
    ASSERT_TRUE(waitFor([&] { return (field = find("editorTextField")) && field->hasActiveFocus(); }))
        << "the field takes the keys at once";
    EXPECT_EQ(field->property("text").toString(), "Quarterly report");

    // Keys edit the text, Backspace included; the edit's text follows.
    QTest::keyClick(window, Qt::Key_S);
    QTest::keyClick(window, Qt::Key_Exclam, Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_Backspace);
    ASSERT_EQ(editor->currentOverlays().size(), 2);
    EXPECT_EQ(editor->currentOverlays().last().text, "Quarterly reports");
    click(find("editorBiggerText"));
    EXPECT_EQ(editor->editText()->sizeLabel(), "19 pt");
    click(find("editorEditDone"));
    EXPECT_FALSE(editor->editText()->editing());
    EXPECT_EQ(editor->currentOverlays().size(), 2);

    // The inspector keeps its height, so the page has not moved: a tap on the
    // replacement reopens it; Restore brings the print back.
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitFor([&] { return find("editorRestore") != nullptr; }));
    click(find("editorRestore"));
    EXPECT_TRUE(editor->currentOverlays().isEmpty());
}

TEST_F(EditorScreenTest, PlacingToolsAskThroughTheirDialogsAndPlaceTheAnswer)
{
    EditorController *editor = openEditor("Placed.pdf", fixtures::simple(1), 1, "text");
    ASSERT_TRUE(editor);
    QQuickItem *box = settledPageBox();
    ASSERT_TRUE(box);
    auto tapPage = [&](double fx, double fy) {
        QTest::mouseClick(window, Qt::LeftButton, {}, box->mapToScene(QPointF(box->width() * fx, box->height() * fy)).toPoint());
    };

    // Add text: typed, Done.
    tapPage(0.3, 0.3);
    ASSERT_TRUE(waitFor([&] { QQuickItem *f = find("editorDialogField"); return f && f->hasActiveFocus(); }));
    for (char c : QByteArray("Hello"))
        QTest::keyClick(window, c);
    click(find("editorTextDone"));
    ASSERT_TRUE(waitFor([&] { return editor->currentOverlays().size() == 1; }));
    EXPECT_EQ(editor->currentOverlays().first().text, "Hello");
    EXPECT_EQ(editor->toolName(), "select");

    // A stamp from the sheet; Escape on the sheet places nothing.
    click(find("editorTool_stamp"));
    tapPage(0.5, 0.5);
    ASSERT_TRUE(waitFor([&] { return find("editorStamp_3") != nullptr; }));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !editor->placing()->busy(); }));
    EXPECT_EQ(editor->currentOverlays().size(), 1);
    tapPage(0.5, 0.5);
    ASSERT_TRUE(waitFor([&] { return popupFullyOpen(find("editorStamp_3")); })) << "the sheet slides in";
    click(find("editorStamp_3"));
    ASSERT_TRUE(waitFor([&] { return editor->currentOverlays().size() == 2; }));
    EXPECT_EQ(editor->currentOverlays().last().text, "PAID");

    // Sign with nothing stored: the pad; a drawn stroke, then Use signature.
    click(find("editorTool_signature"));
    tapPage(0.5, 0.7);
    ASSERT_TRUE(waitFor([&] { return find("signaturePadArea") != nullptr; }));
    QQuickItem *pad = find("signaturePadArea");
    ASSERT_TRUE(waitFor([&] { return pad->width() > 100 && popupFullyOpen(pad); }));
    EXPECT_FALSE(find("signatureUse")->isEnabled());
    const QPoint from = pad->mapToScene(QPointF(pad->width() * 0.2, pad->height() * 0.5)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, from + QPoint(20, 10));
    QTest::mouseMove(window, from + QPoint(60, -10));
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(60, -10));
    EXPECT_TRUE(find("signatureUse")->isEnabled());
    click(find("signatureUse"));
    ASSERT_TRUE(waitFor([&] { return editor->currentOverlays().size() == 3; }));
    EXPECT_EQ(editor->currentOverlays().last().kind, OverlayKind::image);
    EXPECT_FALSE(editor->currentOverlays().last().image.isNull());
}

// Keys only: a placing tool sends the focus (and its ring) to the page,
// Enter asks for the text and places it in the middle, the focus comes back
// to the page, Shift+arrow moves the mark and Delete takes it away.
TEST_F(EditorScreenTest, TheKeyboardAlonePlacesMovesAndDeletesAMark)
{
    EditorController *editor = openEditor("Keys.pdf", fixtures::simple(1), 1, "select");
    ASSERT_TRUE(editor);
    QQuickItem *page = find("editorPage");
    QQuickItem *tool = find("editorTool_text");
    ASSERT_TRUE(page && tool);
    const auto tabTo = [&](QQuickItem *target) {
        for (int i = 0; i < 40 && window->activeFocusItem() != target; ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        return window->activeFocusItem() == target;
    };
    // The row is one stop, on the active tool; the arrows go on to Add text.
    ASSERT_TRUE(tabTo(find("editorTool_select")));
    QTest::keyClick(window, Qt::Key_Right);
    QTest::keyClick(window, Qt::Key_Right);
    ASSERT_EQ(window->activeFocusItem(), tool);
    QTest::keyClick(window, Qt::Key_Space);
    ASSERT_EQ(window->activeFocusItem(), page);
    QQuickItem *ring = find("focusRing");
    ASSERT_TRUE(waitFor([&] { return ring && ring->isVisible(); })) << "the ring shows on the page";
    const QRectF ringBox = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    const QRectF pageBox = page->mapRectToScene(QRectF(0, 0, page->width(), page->height()));
    EXPECT_NEAR(ringBox.left(), pageBox.left(), 1);
    EXPECT_NEAR(ringBox.bottom(), pageBox.bottom(), 1);
    EXPECT_GT(pageBox.width(), 100);

    QTest::keyClick(window, Qt::Key_Return);
    QQuickItem *field = nullptr;
    ASSERT_TRUE(waitFor([&] { return (field = find("editorDialogField")) && field->hasActiveFocus(); }));
    for (char c : QByteArray("Hi"))
        QTest::keyClick(window, c);
    ASSERT_TRUE(tabTo(find("editorTextDone")));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return editor->currentOverlays().size() == 1; }));
    const PageOverlay placed = editor->currentOverlays().first();
    EXPECT_EQ(placed.text, "Hi");
    EXPECT_NEAR(placed.rect.left(), 0.5, 0.01);
    EXPECT_NEAR(placed.rect.top(), 0.5, 0.01);
    ASSERT_TRUE(waitFor([&] { return window->activeFocusItem() == page; })) << "back on the page";

    QTest::keyClick(window, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_NEAR(editor->currentOverlays().first().rect.left(), placed.rect.left() + 10 / editor->pageSizePoints().width(),
                1e-9);
    QTest::keyClick(window, Qt::Key_Delete);
    EXPECT_TRUE(editor->currentOverlays().isEmpty());
}

// On a narrow window the tool row scrolls sideways: a tool reached by the
// keyboard is brought into view, so the user sees where the keyboard is.
TEST_F(EditorScreenTest, TabBringsAToolOutsideTheNarrowRowIntoView)
{
    window->resize(600, 900);
    EditorController *editor = openEditor("Narrow.pdf", fixtures::simple(1), 1, "text");
    ASSERT_TRUE(editor);
    QQuickItem *row = find("editorToolRow");
    ASSERT_TRUE(waitFor([&] { return row->property("contentWidth").toReal() > row->width() + 100; }))
        << "the seventeen tools do not fit in 600 pixels";
    auto shown = [&](QQuickItem *tool) {
        const QRectF box = tool->mapRectToItem(row, QRectF(0, 0, tool->width(), tool->height()));
        return box.left() >= 0 && box.right() <= row->width();
    };
    // Tab comes in on the active tool; End and Home go to the ends.
    QQuickItem *active = find("editorTool_text");
    for (int i = 0; i < 40 && window->activeFocusItem() != active; ++i)
        QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_EQ(window->activeFocusItem(), active);
    for (const auto &[key, name] : {std::pair{Qt::Key_End, "editorTool_image"}, std::pair{Qt::Key_Home, "editorTool_select"}}) {
        QQuickItem *tool = find(name);
        ASSERT_NE(tool, nullptr);
        QTest::keyClick(window, key);
        ASSERT_EQ(window->activeFocusItem(), tool) << name;
        EXPECT_TRUE(shown(tool)) << name << " at " << row->property("contentX").toReal();
    }
}

// Tab in a text field of the editor leaves the field for the controls after
// it; the text typed so far stays free of tab characters.
struct EditorTabCase {
    const char *tool;
    const char *field;
    const char *next; // what the first Tab reaches
};

class EditorTabTest : public EditorScreenTest, public ::testing::WithParamInterface<EditorTabCase> {};

TEST_P(EditorTabTest, TabLeavesTheTextFieldForItsButtons)
{
    const EditorTabCase c = GetParam();
    const QByteArray pdf = test::helveticaPages({{{72, 700, 18, "Quarterly report"}}});
    EditorController *editor = openEditor("Tabbed.pdf", pdf, 1, c.tool);
    ASSERT_TRUE(editor);
    QQuickItem *box = settledPageBox();
    ASSERT_TRUE(box);
    QPointF at(0.5, 0.5);
    if (QByteArray(c.tool) == "editText") {
        ASSERT_TRUE(waitFor([&] { return !editor->shownBlocks().isEmpty(); }));
        at = editor->shownBlocks().value(0).center();
    }
    QTest::mouseClick(window, Qt::LeftButton, {}, box->mapToScene(QPointF(box->width() * at.x(), box->height() * at.y())).toPoint());
    QQuickItem *field = nullptr;
    ASSERT_TRUE(waitFor([&] { return (field = find(c.field)) && field->hasActiveFocus(); }));
    QTest::keyClick(window, Qt::Key_End);
    QTest::keyClick(window, Qt::Key_X);
    const QString typed = field->property("text").toString();

    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_EQ(field->property("text").toString(), typed);
    ASSERT_TRUE(window->activeFocusItem());
    EXPECT_EQ(window->activeFocusItem()->objectName(), c.next);
    QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(field->property("text").toString(), typed);

    if (QByteArray(c.field) == "editorDialogField") {
        // On to Done, and Enter places the typed text.
        QTest::keyClick(window, Qt::Key_Tab);
        QTest::keyClick(window, Qt::Key_Tab);
        ASSERT_TRUE(window->activeFocusItem());
        EXPECT_EQ(window->activeFocusItem()->objectName(), "editorTextDone");
        QTest::keyClick(window, Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return editor->currentOverlays().size() == 1; }));
        EXPECT_EQ(editor->currentOverlays().first().text, "x");
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, EditorTabTest,
                         ::testing::Values(EditorTabCase{"text", "editorDialogField", "editorTextCancel"},
                                           EditorTabCase{"note", "editorDialogField", "editorTextCancel"},
                                           EditorTabCase{"editText", "editorTextField", "editorSmallerText"}),
                         [](const auto &info) { return std::string(info.param.tool); });

// The page stays where it is as the tools change, Edit text's inspector
// included, and as an edit starts and its text grows to several lines.
TEST_F(EditorScreenTest, ThePageStaysPutAsToolsChangeAndAnEditGrows)
{
    const QByteArray pdf = test::helveticaPages({{{72, 700, 18, "Quarterly report"}}});
    EditorController *editor = openEditor("Steady.pdf", pdf, 1, "select");
    ASSERT_TRUE(editor);
    QQuickItem *box = settledPageBox();
    ASSERT_TRUE(box);
    const auto place = [&] { return box->mapRectToScene(QRectF(0, 0, box->width(), box->height())); };
    const QRectF start = place();
    // Tools without settings, with a row of them, and Edit text with its inspector.
    for (const char *tool : {"editText", "text", "ink", "redact", "image", "editText", "select"}) {
        click(find(QStringLiteral("editorTool_") + tool));
        ASSERT_EQ(editor->toolName(), tool);
        QCoreApplication::processEvents();
        EXPECT_EQ(place(), start) << tool;
    }

    click(find("editorTool_editText"));
    ASSERT_TRUE(waitFor([&] { return !editor->shownBlocks().isEmpty(); }));
    const QRectF line = editor->shownBlocks().value(0);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      box->mapToScene(QPointF(box->width() * line.center().x(), box->height() * line.center().y())).toPoint());
    QQuickItem *field = nullptr;
    ASSERT_TRUE(waitFor([&] { return (field = find("editorTextField")) && field->hasActiveFocus(); }));
    EXPECT_EQ(place(), start) << "an edit starts";
    const qreal oneLine = field->height();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return field->height() > oneLine; })) << "the field grows with its lines";
    EXPECT_EQ(place(), start) << "lines typed";
}
