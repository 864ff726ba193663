#include "support/appharness.h"
#include "l10n/applocalizations.h"
#include "app/appframe.h"
#include "core/approuter.h"
#include "core/appstate.h"
#include "app/desktopsettings.h"
#include "core/deviceprofile.h"
#include "core/notices.h"
#include "app/startup.h"
#include "ui/uimetrics.h"
#include "features/pdf_tools/toolinputnotifier.h"
#include "features/viewer/documentopener.h"
#include "features/viewer/viewercontroller.h"

#include "support/fixtures.h"
#include "support/fakefiledialogs.h"
#include "support/formfixtures.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include "support/appwindowtest.h"

Q_IMPORT_QML_PLUGIN(ZuvoPlugin)
Q_IMPORT_QML_PLUGIN(Zuvo_CorePlugin)
Q_IMPORT_QML_PLUGIN(Zuvo_UiPlugin)
Q_IMPORT_QML_PLUGIN(Zuvo_PdfViewPlugin)

using namespace zuvo;
using tools::writeBytes;

namespace {

// The whole app in a narrow window, English, with the viewer pushed on top.
class ViewerScreenTest : public zuvo::test::AppWindowTest {
protected:
    void SetUp() override { startApp(800, 820); } // the narrow layout

    ViewerController *open(const ViewerArgs &args) { return showViewer(args); }

    // The form fixture shown until the editor `field` ("form-page:annotation")
    // is there; null when it does not come.
    QQuickItem *openForm(const QString &field, ViewerController **viewer)
    {
        *viewer = open(ViewerArgs::fromBytes("Form.pdf", fixtures::form()));
        QQuickItem *item = nullptr;
        const bool shown = *viewer && waitFor([&] { return (item = find(field)) != nullptr; });
        return shown ? item : nullptr;
    }
};

} // namespace

TEST_F(ViewerScreenTest, ShowsTheDocumentWithPageBarAndJoinsTheOpenDocuments)
{
    const ViewerArgs args = ViewerArgs::fromBytes("three.pdf", fixtures::simple(3));
    ViewerController *viewer = open(args);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(find("viewerTitle")->property("text").toString(), "three.pdf");
    EXPECT_EQ(find("viewerPageLabel")->property("text").toString(), ""); // not ready yet

    ASSERT_TRUE(waitFor([&] { return viewer->pageCount() == 3; }));
    QCoreApplication::processEvents(); // the first fit-width move
    EXPECT_EQ(AppState::instance().openDocuments()->documents(), QList<ViewerArgs>{args});
    EXPECT_EQ(find("viewerPageLabel")->property("text").toString(), "Page 1 of 3");
    EXPECT_EQ(find("formBand"), nullptr); // no fields, no band
    EXPECT_FALSE(find("viewerPreviousPage")->isEnabled());
    EXPECT_TRUE(find("viewerNextPage")->isEnabled());
    click(find("viewerNextPage"));
    EXPECT_TRUE(waitFor([&] { return viewer->currentPage() == 2; }));
    // The page reached is told once it settles.
    EXPECT_TRUE(waitFor([&] {
        QQuickItem *told = find("viewerPageTold");
        return told && told->property("spoken").toString() == "Page 2 of 3";
    }));

    // The search toggle swaps the title for the search row and back.
    click(find("viewerSearchToggle"));
    EXPECT_TRUE(viewer->searchOpen());
    EXPECT_EQ(find("viewerTitle"), nullptr);
    EXPECT_NE(find("viewerSearchField"), nullptr);
    click(find("viewerSearchToggle"));
    EXPECT_NE(find("viewerTitle"), nullptr);

    // The back arrow leaves the viewer and the document stays open.
    click(find("viewerBack"));
    EXPECT_TRUE(waitFor([&] { return AppRouter::instance().path() == "/"; }));
    EXPECT_EQ(AppState::instance().openDocuments()->count(), 1);
}

TEST_F(ViewerScreenTest, CtrlTabReachesTheKeyHandlerAndSwitchesDocuments)
{
    const ViewerArgs other = ViewerArgs::fromBytes("other.pdf", fixtures::simple(2));
    AppState::instance().openDocuments()->add(other);
    ViewerController *viewer = open(ViewerArgs::fromBytes("first.pdf", fixtures::simple(3)));
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(waitFor([&] { return viewer->pageCount() == 3; }));
    QTest::keyClick(window, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(viewer->displayName(), "other.pdf");
    ASSERT_TRUE(waitFor([&] { return viewer->pageCount() == 2; }));
    EXPECT_EQ(find("viewerTitle")->property("text").toString(), "other.pdf");
    QTest::keyClick(window, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_TRUE(waitFor([&] { return viewer->zoomPercent() > 100; }));
}

TEST_F(ViewerScreenTest, PageKeysMoveTheDocumentAsSoonAsItShows)
{
    // No click first: the keys must reach the pages when the screen comes in.
    ViewerController *viewer = open(ViewerArgs::fromBytes("keys.pdf", fixtures::simple(3)));
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(waitForPages(viewer, 3));
    QCoreApplication::processEvents(); // the first fit-width move
    // A page is taller than one screen here: two Page Downs leave the first.
    const struct {
        QList<Qt::Key> keys;
        int page;
    } steps[] = {{{Qt::Key_End}, 3}, {{Qt::Key_Home}, 1}, {{Qt::Key_PageDown, Qt::Key_PageDown}, 2}};
    for (const auto &s : steps) {
        for (Qt::Key key : s.keys)
            QTest::keyClick(window, key);
        EXPECT_TRUE(waitFor([&] { return viewer->currentPage() == s.page; })) << s.keys.first();
    }
    // The screen's shortcuts still come through from the pages.
    QTest::keyClick(window, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_TRUE(waitFor([&] { return viewer->zoomPercent() > 100; }));
}

TEST_F(ViewerScreenTest, ADamagedDocumentShowsTheBannerAndRetryLoadsAgain)
{
    ViewerController *viewer = open(ViewerArgs::fromBytes("bad.pdf", "not a pdf at all"));
    ASSERT_NE(viewer, nullptr);
    QQuickItem *retry = nullptr;
    ASSERT_TRUE(waitFor([&] { return (retry = find("viewerRetry")) != nullptr; }));
    click(retry);
    EXPECT_EQ(viewer->reloadKey(), 1);
    EXPECT_EQ(viewer->pageCount(), 0);
}

TEST_F(ViewerScreenTest, AFileThatDoesNotOpenAsAPdfLeavesTheRecentFiles)
{
    const QByteArray pdf = fixtures::simple(2);
    const struct {
        const char *name;
        QByteArray bytes;
        bool opens;
    } cases[] = {
        {"notes.pdf", "Plain text under a PDF name.\n", false},
        {"cut.pdf", pdf.left(40), false},              // cut inside its first object
        {"half.pdf", pdf.left(pdf.size() / 2), true},  // the engine repairs what it has
        {"whole.pdf", pdf, true},
    };
    RecentFilesNotifier *recent = AppState::instance().recentFiles();
    FakeFileDialogs dialogs;
    DocumentOpener opener(dialogs, *recent, RecentCache([this] { return std::optional<QString>(dir.filePath("support")); }),
                          AppRouter::instance(), Notices::instance());
    const auto recorded = [recent](const QString &path) {
        return std::any_of(recent->files().begin(), recent->files().end(),
                           [&](const RecentFile &f) { return f.path == path; });
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(c.name);
        writeBytes(path, c.bytes);
        AppRouter::instance().go("/");
        QFuture<void> opening = opener.openPdfPath(window->contentItem(), path);
        ASSERT_TRUE(waitFor([&] { return opening.isFinished(); })) << c.name;
        ViewerController *viewer = nullptr;
        ASSERT_TRUE(waitFor(
            [&] {
                QQuickItem *screen = find("viewerScreen");
                viewer = screen ? screen->property("controller").value<ViewerController *>() : nullptr;
                return viewer && viewer->displayName() == c.name && (viewer->pageCount() > 0 || find("viewerRetry"));
            }))
            << c.name;
        EXPECT_EQ(viewer->pageCount() > 0, c.opens) << c.name;
        EXPECT_TRUE(waitFor([&] { return recorded(path) == c.opens; })) << c.name;
    }
}

TEST_F(ViewerScreenTest, ToolChipsHandTheDocumentOn)
{
    const QByteArray bytes = fixtures::simple(2);
    ViewerController *viewer = open(ViewerArgs::fromBytes("chips.pdf", bytes));
    ASSERT_NE(viewer, nullptr);
    click(find("viewerChip-/ocr"));
    ASSERT_TRUE(waitFor([&] { return AppRouter::instance().path() == "/ocr"; }));
    // The OCR screen takes the document from the slot and shows it.
    ASSERT_TRUE(waitFor(
        [&] {
            QQuickItem *name = find("pdfFileCardName");
            return name && name->property("text").toString() == "chips.pdf";
        }));
    EXPECT_TRUE(ToolInputNotifier::instance().isEmpty());
    EXPECT_EQ(find("pdfFileCardDetail")->property("text").toString().left(8), "2 pages ");

    AppRouter::instance().pop();
    ASSERT_TRUE(waitFor([&] { return find("viewerChip-redact") != nullptr; }));
    click(find("viewerChip-redact"));
    EXPECT_TRUE(waitFor([&] { return AppRouter::instance().path() == "/edit"; }));
}

TEST_F(ViewerScreenTest, FormEditorsSitOverTheFieldsAndFeedTheSession)
{
    ViewerController *viewer = nullptr;
    QQuickItem *name = openForm("form-0:1", &viewer);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(find("formBand"), nullptr);
    EXPECT_EQ(find("formBandText")->property("text").toString(),
              "This PDF has fields you can fill in. They are highlighted in blue: click one and type.");
    EXPECT_EQ(find("form-0:8"), nullptr) << "read-only: no editor";
    EXPECT_EQ(find("form-0:9"), nullptr) << "2 pt high: no editor";
    EXPECT_EQ(find("form-0:10"), nullptr) << "push button: no editor";
    FormSession *form = viewer->form();
    ASSERT_NE(form, nullptr);

    // The editor covers the widget's share of the page it lies on.
    QQuickItem *page = name->parentItem();
    EXPECT_NEAR(name->x() / page->width(), 50 / 595.28, 1e-3);
    EXPECT_NEAR(name->width() / page->width(), 200 / 595.28, 1e-3);

    click(find("form-0:3")); // the check box
    EXPECT_TRUE(form->fields()[2].checked);
    EXPECT_TRUE(form->dirty());

    click(name);
    QTest::keyClick(window, Qt::Key_End);
    for (const QChar c : QStringLiteral(" Lovelace"))
        QTest::keyClick(window, c.toLatin1());
    EXPECT_EQ(form->text(0), "Ada Lovelace");
    EXPECT_TRUE(find("formSaveButton")->isEnabled());
}

// The form is filled in from the keyboard: Tab goes from field to field in
// the page's order, a multi-line box keeps no tab, and Space ticks a box.
TEST_F(ViewerScreenTest, TabWalksTheFormFieldsAndSpaceTicksThem)
{
    ViewerController *viewer = nullptr;
    QQuickItem *name = openForm("form-0:1", &viewer);
    ASSERT_NE(name, nullptr);
    FormSession *form = viewer->form();
    ASSERT_NE(form, nullptr);
    // The editor ("form-page:annotation") that holds the focus.
    auto focusedField = [&]() -> QString {
        for (QQuickItem *item = window->activeFocusItem(); item; item = item->parentItem()) {
            if (item->objectName().startsWith("form-"))
                return item->objectName();
        }
        return "<" + (window->activeFocusItem() ? QString(window->activeFocusItem()->metaObject()->className()) : "none") + ">";
    };
    click(name);
    ASSERT_EQ(focusedField(), "form-0:1");

    const QStringList order = {"form-0:2", "form-0:3", "form-0:4", "form-0:5", "form-0:6", "form-0:7", "form-0:11"};
    QStringList reached;
    for (int i = 0; i < order.size(); ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        reached << focusedField();
        if (reached.last() == "form-0:2")
            QTest::keyClick(window, Qt::Key_A); // a letter in the notes, then Tab leaves them
        if (reached.last() == "form-0:3")
            QTest::keyClick(window, Qt::Key_Space);
    }
    EXPECT_EQ(reached, order);
    EXPECT_EQ(form->text(1), "a");
    EXPECT_TRUE(form->fields()[2].checked);
    EXPECT_TRUE(form->dirty());

    // Shift+Tab goes back: to the radio button S, which Space chooses.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focusedField(), "form-0:4");
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_TRUE(form->fields()[3].checked);
    EXPECT_FALSE(form->fields()[4].checked);
}

// A drop-down is chosen from the keyboard as with the mouse: Space opens it,
// the arrows move through its options, Enter takes one, Escape none.
TEST_F(ViewerScreenTest, TheKeysChooseAFormDropDownOption)
{
    ViewerController *viewer = nullptr;
    QQuickItem *color = openForm("form-0:6", &viewer);
    ASSERT_NE(color, nullptr);
    FormSession *form = viewer->form();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->fields()[5].value, "Green");
    QQuickItem *combo = color->findChild<QQuickItem *>("formChoice");
    ASSERT_NE(combo, nullptr);
    combo->forceActiveFocus(Qt::TabFocusReason);

    struct Step {
        Qt::Key open, move, end;
        const char *value;
    };
    const Step steps[] = {
        {Qt::Key_Space, Qt::Key_Down, Qt::Key_Return, "Blue"},
        {Qt::Key_Space, Qt::Key_Up, Qt::Key_Escape, "Blue"},
        {Qt::Key_Space, Qt::Key_Up, Qt::Key_Enter, "Green"},
    };
    for (const Step &s : steps) {
        QTest::keyClick(window, s.open);
        ASSERT_TRUE(waitFor([&] { return combo->property("popup").value<QObject *>()->property("opened").toBool(); }));
        QTest::keyClick(window, s.move);
        QTest::keyClick(window, s.end);
        EXPECT_TRUE(waitFor([&] { return !combo->property("popup").value<QObject *>()->property("visible").toBool(); }));
        EXPECT_EQ(form->fields()[5].value, s.value);
        EXPECT_TRUE(combo->hasActiveFocus()) << "the focus comes back to the drop-down";
    }
}
