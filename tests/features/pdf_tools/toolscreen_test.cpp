/*
 * Drives the running app through its PDF tool screens and checks how each screen takes a document.
 * The document arrives either from an open viewer via openToolWithDocument or from the
 * ToolInputNotifier slot filled before a push. The tests also check that the same screen starts
 * empty when reached again from the "/tools" catalog. Every test shares one app window started by
 * the fixture, and it polls with waitFor before touching an item, because screens and their state
 * appear only after navigation settles. Tests that leave a document in the slot call take() at the
 * end, so later tests do not inherit it.
 */
#include "ui/saveddialogcontroller.h"
#include "features/pdf_tools/toolinputnotifier.h"
#include "host/chromiumpdfconverter.h"
#include "support/fakefiledialogs.h"
#include "support/fakehttpserver.h"
#include "support/appwindowtest.h"
#include "support/fixtures.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QFile>
#include <QTest>

#include <unistd.h>

using namespace zuvo;

namespace {

// Fixture over the app window; find, click, waitFor, settleView and showViewer come from
// test::AppWindowTest, and this fixture adds only typing and the file card's name.
class ToolScreenTest : public test::AppWindowTest {
protected:
    // 1280x820 is the wide layout; tests that check a layout switch resize to 600x900 and back.
    void SetUp() override { startApp(1280, 820); }
    // Sends one key click per character to the window, so the text goes to whichever item has
    // focus; callers first click the field or call forceActiveFocus.
    void typeText(const char *text) const
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(window, *c);
    }
    // Gives "" both when the card shows no name and when no file card name item is found. An empty
    // screen and a missing card therefore compare alike.
    QString shownFileName() const
    {
        QQuickItem *name = find("pdfFileCardName");
        return name ? name->property("text").toString() : QString();
    }
};

} // namespace

// Checks that the viewer's hand-off is used exactly once. "Start a new one", and a later visit
// from the catalog, must show the empty prompt instead of the viewer's file.
TEST_F(ToolScreenTest, RepairTakesTheViewersDocumentOnceAndStartsEmptyFromTheCatalog)
{
    // The fixture PDF has 4 pages, which the viewer wait and the "4 pages · " detail check below
    // both rely on.
    const QString path = tools::writeFile(dir, "Report.final.pdf", fixtures::simple(4));
    ViewerController *viewer = showViewer(ViewerArgs::fromPath("Report.final.pdf", path));
    ASSERT_TRUE(waitForPages(viewer, 4));

    // The screen empties the hand-off slot when it takes the document; the isEmpty check after the
    // name appears confirms that.
    viewer->openToolWithDocument("/repair");
    ASSERT_TRUE(waitFor([&] { return shownFileName() == "Report.final.pdf"; }));
    EXPECT_TRUE(ToolInputNotifier::instance().isEmpty());
    ASSERT_NE(find("pdfFileCardDetail"), nullptr);
    // The detail line starts with the page count taken from the loaded file, here 4 from
    // fixtures::simple(4).
    EXPECT_TRUE(find("pdfFileCardDetail")->property("text").toString().startsWith("4 pages · "));
    EXPECT_TRUE(find("toolActionButton")->isEnabled());

    // "Start a new one" puts an empty screen in its place.
    SavedDialogController::instance().show(find("repairPdfScreen"), "Done. File saved.");
    // The saved dialog is shown directly on the repair screen, standing in for a finished repair,
    // so that its "Start a new one" button can be tested.
    ASSERT_TRUE(waitFor([&] { return find("startNewOneButton") != nullptr; }));
    click(find("startNewOneButton"));
    ASSERT_TRUE(waitFor([&] { return find("pdfFileCardPrompt") != nullptr; }));
    EXPECT_EQ(shownFileName(), "");

    // Back returns to the viewer; a later visit from the catalog starts empty.
    ASSERT_TRUE(waitFor([&] { return find("startNewOneButton") == nullptr; })) << "the dialog closes";
    // Back from the fresh screen pops to the viewer that opened the tool.
    click(find("toolHeaderBack"));
    ASSERT_TRUE(waitFor([&] { return find("viewerScreen") != nullptr; }));
    // go() resets the stack to the catalog and push() puts repair on top, which is how a catalog
    // visit looks. The slot is empty at this point, so nothing may be taken.
    AppRouter::instance().go("/tools");
    AppRouter::instance().push("/repair");
    ASSERT_TRUE(waitFor([&] { return find("pdfFileCardPrompt") != nullptr; }));
    // settleView lets a late load finish, so the empty name below is not just a screen caught
    // before its document arrived.
    settleView();
    EXPECT_EQ(shownFileName(), "");
    EXPECT_FALSE(find("toolActionButton")->isEnabled());
    ASSERT_NE(find("toolActionStatus"), nullptr);
    EXPECT_EQ(find("toolActionStatus")->property("text").toString(), "You haven't chosen any PDF yet.");

    // Without a page to return to, back goes to the catalog.
    AppRouter::instance().go("/repair");
    // After go("/repair") there is no page beneath repair, so the back button has to route to
    // "/tools".
    ASSERT_TRUE(waitFor([&] { return find("toolHeaderBack") != nullptr; }));
    click(find("toolHeaderBack"));
    EXPECT_EQ(AppRouter::instance().path(), "/tools");
}

// Checks that crossing the wide limit does not reload the screen from the slot. The slot is
// refilled with "second.pdf" after "first.pdf" is shown. It must still hold that file after a
// resize to 600 wide and back, and the card must still name "first.pdf".
TEST_F(ToolScreenTest, ResizingAcrossTheWideLimitKeepsTheDocumentAndTakesNothingAgain)
{
    ToolInputNotifier::instance().set(NamedBytes{"first.pdf", fixtures::simple(2)});
    AppRouter::instance().go("/repair");
    ASSERT_TRUE(waitFor([&] { return shownFileName() == "first.pdf"; }));
    ToolInputNotifier::instance().set(NamedBytes{"second.pdf", fixtures::simple(1)});
    window->resize(600, 900);
    settleView();
    window->resize(1280, 820);
    settleView();
    EXPECT_EQ(shownFileName(), "first.pdf");
    // A non-empty slot proves that neither layout took "second.pdf" again.
    EXPECT_FALSE(ToolInputNotifier::instance().isEmpty());
    // Empties the slot so the leftover "second.pdf" cannot reach a later test.
    ToolInputNotifier::instance().take();
}

// Each dedicated screen gets the same two visits: one with "handed.pdf" in the slot and one
// straight after from the catalog with the slot empty.
TEST_F(ToolScreenTest, DedicatedScreensTakeTheHandOffAndStartEmptyFromTheCatalog)
{
    const struct {
        const char *route;
        QByteArray bytes;
        const char *detailStart; // the file card's detail line
        const char *content;     // shown once the file is loaded
    } cases[] = {
        {"/compress", fixtures::simple(4), "4 pages · ", "compressLevel1"},
        {"/protect", fixtures::simple(2), "2 pages · ", "protectPasswordInput"},
        {"/unlock", fixtures::encrypted(fixtures::simple(1), "secret", "owner"), "", "unlockPasswordInput"},
        {"/ocr", fixtures::simple(2), "2 pages · ", "ocrLanguages"},
    };
    // For "/unlock" the detail prefix is "", and startsWith("") holds for any text, so the
    // page-count check is in effect skipped for the encrypted file.
    for (const auto &c : cases) {
        // The slot is filled before the catalog and the push, so the pushed screen finds it on
        // arrival.
        ToolInputNotifier::instance().set(NamedBytes{"handed.pdf", c.bytes});
        AppRouter::instance().go("/tools");
        AppRouter::instance().push(c.route);
        ASSERT_TRUE(waitFor([&] { return shownFileName() == "handed.pdf"; })) << c.route;
        EXPECT_TRUE(ToolInputNotifier::instance().isEmpty()) << c.route;
        EXPECT_TRUE(find("pdfFileCardDetail")->property("text").toString().startsWith(c.detailStart)) << c.route;
        EXPECT_NE(find(c.content), nullptr) << c.route;
        // With only a file loaded, just "/compress" and "/ocr" have the action enabled; "/protect"
        // and "/unlock" keep it disabled.
        EXPECT_EQ(find("toolActionButton")->isEnabled(), QString(c.route) == "/compress" || QString(c.route) == "/ocr")
            << c.route;

        // The second visit leaves the slot untouched, and the first visit emptied it, so this
        // screen must start with the prompt and a disabled action.
        AppRouter::instance().go("/tools");
        AppRouter::instance().push(c.route);
        ASSERT_TRUE(waitFor([&] { return find("pdfFileCardPrompt") != nullptr; })) << c.route;
        settleView();
        EXPECT_EQ(shownFileName(), "") << c.route;
        EXPECT_FALSE(find("toolActionButton")->isEnabled()) << c.route;
    }
}

// The unlock screen starts with a masked password field and a disabled action. Three typed
// characters enable the action, and the eye button switches the field to plain text.
TEST_F(ToolScreenTest, UnlockTypingEnablesTheActionAndTheEyeRevealsThePassword)
{
    ToolInputNotifier::instance().set(
        NamedBytes{"locked.pdf", fixtures::encrypted(fixtures::simple(1), "secret", "owner")});
    AppRouter::instance().go("/unlock");
    ASSERT_TRUE(waitFor([&] { return find("unlockPasswordInput") != nullptr; }));
    QQuickItem *input = find("unlockPasswordInput");
    EXPECT_EQ(input->property("echoMode").toInt(), 2) << "TextInput.Password";
    // Without focus the key clicks sent to the window would not reach the password field.
    input->forceActiveFocus();
    for (char key : {'a', 'b', 'c'})
        QTest::keyClick(window, key);
    // Any three characters are enough here; the password is not checked before the action is
    // enabled.
    ASSERT_TRUE(waitFor([&] { return find("toolActionButton")->isEnabled(); }));
    click(find("unlockPasswordEye"));
    EXPECT_EQ(input->property("echoMode").toInt(), 0) << "TextInput.Normal";
}

// Each page tool takes a slot hand-off and shows its options panel. Then two screens have their
// options checked directly.
TEST_F(ToolScreenTest, PageToolsTakeTheHandedOverDocumentAndWireTheirOptions)
{
    for (const char *route : {"/find-redact", "/flatten", "/blank-pages", "/extract-text"}) {
        // Strips the leading slash and adds ".pdf", so "/find-redact" gives "find-redact.pdf". A
        // distinct name per route proves the card shows this visit's file and not the previous
        // one.
        const QString name = QString::fromLatin1(route).mid(1) + ".pdf";
        ToolInputNotifier::instance().set(NamedBytes{name, fixtures::simple(3)});
        AppRouter::instance().go("/tools");
        AppRouter::instance().push(route);
        ASSERT_TRUE(waitFor([&] { return shownFileName() == name; })) << route;
        EXPECT_TRUE(ToolInputNotifier::instance().isEmpty()) << route;
        ASSERT_NE(find("toolOptions"), nullptr) << route;
        EXPECT_TRUE(find("toolOptions")->isVisible()) << route;
    }

    // Blank pages: the after-page slider only once "After page" is chosen.
    AppRouter::instance().go("/tools");
    // The slot is filled after go("/tools") and before the push, the same order a catalog hand-off
    // uses.
    ToolInputNotifier::instance().set(NamedBytes{"handed.pdf", fixtures::simple(3)});
    AppRouter::instance().push("/blank-pages");
    ASSERT_TRUE(waitFor([&] { return find("blankPagesScreen") && shownFileName() == "handed.pdf"; }));
    ASSERT_NE(find("blankPagesScreen"), nullptr);
    // "toolState" is the screen's state object; its setWhere method is called directly, without
    // any chip.
    QObject *blank = find("blankPagesScreen")->findChild<QObject *>("toolState");
    ASSERT_NE(blank, nullptr);
    ASSERT_NE(find("blankPagesAmountSlider"), nullptr);
    EXPECT_EQ(find("blankPagesAfterSlider"), nullptr) << "hidden (find skips hidden items)";
    // invokeMethod calls setWhere by name at run time, so a rename in the state object fails here
    // as a false return and a missing slider, not at compile time.
    QMetaObject::invokeMethod(blank, "setWhere", Q_ARG(QString, "after"));
    ASSERT_TRUE(waitFor([&] { return find("blankPagesAfterSlider") != nullptr; }));

    // Find and redact: typing the terms enables the action.
    AppRouter::instance().go("/tools");
    ToolInputNotifier::instance().set(NamedBytes{"terms.pdf", fixtures::simple(3)});
    AppRouter::instance().push("/find-redact");
    ASSERT_TRUE(waitFor([&] { return find("findRedactScreen") && shownFileName() == "terms.pdf"; }));
    EXPECT_FALSE(find("toolActionButton")->isEnabled());
    // Sets the terms text property directly instead of typing; the binding alone has to enable the
    // action.
    find("findRedactTerms")->setProperty("text", "12345678");
    ASSERT_TRUE(waitFor([&] { return find("toolActionButton")->isEnabled(); }));
}

namespace {

// The chip of that label among the visible choice chips.
QQuickItem *chipLabelled(QQuickWindow *window, const QString &label)
{
    // Breadth-first walk from the content item. It appends children to the list it is reading,
    // which is why it uses an index loop instead of a range-for. It returns the first visible chip
    // in that order whose contentItem text equals label, or nullptr.
    QList<QQuickItem *> items{window->contentItem()};
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i]->objectName() == "choiceChip" && items[i]->isVisible()) {
            auto *text = items[i]->property("contentItem").value<QQuickItem *>();
            if (text && text->property("text").toString() == label)
                return items[i];
        }
        items += items[i]->childItems();
    }
    return nullptr;
}

} // namespace

// Five page tools are opened in turn from the same viewer. Each must show the viewer's file and
// land on its own route. Delete-pages and rotate then check page-list validation and that typed
// text survives hidden fields and a layout switch.
TEST_F(ToolScreenTest, PageToolsTakeTheViewersDocumentAndTheirFieldsFollowTheText)
{
    const QString path = tools::writeFile(dir, "Report.final.pdf", fixtures::simple(4));
    ViewerController *viewer = showViewer(ViewerArgs::fromPath("Report.final.pdf", path));
    ASSERT_TRUE(waitForPages(viewer, 4));
    for (const char *route : {"/reverse", "/duplicate-pages", "/clean-metadata", "/delete-pages", "/rotate"}) {
        SCOPED_TRACE(route);
        // From the second route on, the previous tool is still on top, so it is popped to bring
        // the viewer back before the next hand-off.
        if (AppRouter::instance().path() != "/viewer") {
            AppRouter::instance().pop();
            ASSERT_TRUE(waitFor([&] { return find("viewerScreen") != nullptr; }));
        }
        viewer->openToolWithDocument(route);
        ASSERT_TRUE(waitFor([&] { return shownFileName() == "Report.final.pdf"; }));
        EXPECT_EQ(AppRouter::instance().path(), route);
        EXPECT_EQ(find("pdfFileCardPrompt"), nullptr);
        // Only delete and duplicate need a typed page list before they can run, so their action
        // starts disabled.
        const bool needsList = QString(route) == "/delete-pages" || QString(route) == "/duplicate-pages";
        EXPECT_EQ(find("toolActionButton")->isEnabled(), !needsList) << "a page list must be typed first";
        if (QString(route) == "/delete-pages") {
            click(find("pageListInput"));
            // On the 4-page file "1-" runs from page 1 to the end and deletes all four pages,
            // which is refused. Backspace leaves "1", one page deleted and 4 - 1 = 3 remaining,
            // which the summary states.
            typeText("1-");
            ASSERT_NE(find("pageListError"), nullptr);
            EXPECT_EQ(find("pageListError")->property("text").toString(), "You cannot delete every page.");
            EXPECT_FALSE(find("toolActionButton")->isEnabled());
            QTest::keyClick(window, Qt::Key_Backspace);
            EXPECT_EQ(find("pageListError"), nullptr);
            EXPECT_EQ(find("deletePagesSummary")->property("text").toString(),
                      "1 pages will be deleted and 3 will remain.");
            EXPECT_TRUE(find("toolActionButton")->isEnabled());
        }
    }

    // Rotate: the list shows with "Choose", and its text outlives a layout switch.
    EXPECT_EQ(find("pageListInput"), nullptr);
    // The loop ends on "/rotate", so this block works on the rotate screen. Its page list stays
    // hidden until the "Choose" chip is picked.
    click(chipLabelled(window, "Choose"));
    ASSERT_NE(find("pageListInput"), nullptr);
    click(find("pageListInput"));
    // "3-1" is a descending range and is rejected with the general invalid-pages message.
    typeText("3-1");
    ASSERT_NE(find("pageListError"), nullptr);
    EXPECT_EQ(find("pageListError")->property("text").toString(),
              "Invalid pages. Use numbers and ranges, like 1-3, 5.");
    EXPECT_FALSE(find("toolActionButton")->isEnabled());
    // The switch to the narrow layout must carry both the shown field and its invalid text across.
    window->resize(600, 900);
    settleView();
    ASSERT_NE(find("pageListInput"), nullptr);
    EXPECT_EQ(find("pageListInput")->property("text").toString(), "3-1");
    // With "All" the list is hidden and ignored, so its invalid text no longer blocks the action.
    // Going back to "Choose" shows the same text again.
    click(chipLabelled(window, "All"));
    EXPECT_EQ(find("pageListInput"), nullptr);
    EXPECT_TRUE(find("toolActionButton")->isEnabled());
    click(chipLabelled(window, "Choose"));
    ASSERT_NE(find("pageListInput"), nullptr);
    EXPECT_EQ(find("pageListInput")->property("text").toString(), "3-1");
}

// Converts a page from a local fake server to PDF with a real headless Chromium and then opens the
// result in the viewer. The test is skipped when no Chromium program is found.
TEST_F(ToolScreenTest, WebPageToPdfFromTheCatalogSavesAPdfTheViewerOpens)
{
    if (ChromiumPdfConverter::findProgram().isEmpty())
        GTEST_SKIP() << "no headless Chromium installed";
    ChromiumPdfConverter::Options options;
    options.noSandboxForTests = ::geteuid() == 0; // the page is this test's own, on 127.0.0.1
    // installAppHtmlToPdfConverter returns the converter it replaced. The destructor puts that
    // converter back on every exit from the test, including an early return from a failed ASSERT.
    struct Installed {
        std::shared_ptr<HtmlToPdfConverter> previous;
        ~Installed() { installAppHtmlToPdfConverter(previous); }
    } installed{installAppHtmlToPdfConverter(std::make_shared<ChromiumPdfConverter>(options))};
    // The plain-HTTP fake server answers "/page.html" with a one-heading HTML page.
    test::FakeHttpServer server(test::FakeHttpServer::Http);
    server.answer("/page.html", {.body = "<h1>A page from the catalog</h1>", .headers = {{"Content-Type", "text/html"}}});
    // The fake dialogs answer the save prompt with web.pdf in the test directory, so the file's
    // appearance there marks the end of the conversion.
    auto dialogs = std::make_unique<FakeFileDialogs>();
    dialogs->saveAnswer = QUrl::fromLocalFile(dir.filePath("web.pdf"));
    FileDialogService::install(std::move(dialogs));

    AppRouter::instance().go("/tools");
    AppRouter::instance().push("/html-to-pdf");
    ASSERT_TRUE(waitFor([&] { return find("htmlAddressField") != nullptr; }));
    EXPECT_FALSE(find("htmlConvertButton")->isEnabled());
    find("htmlAddressField")->forceActiveFocus();
    // "localhost" alone is rejected as an address. The nine Backspaces below delete exactly its
    // nine characters before the server URL is typed.
    typeText("localhost");
    ASSERT_TRUE(waitFor([&] { return find("htmlAddressError") != nullptr; }));
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(window, Qt::Key_Backspace);
    typeText(server.url("/page.html").toString().toLatin1().constData());
    ASSERT_TRUE(waitFor([&] { return find("htmlConvertButton")->isEnabled(); }));
    // Return in the address field starts the conversion, as the enabled button would.
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(dir.filePath("web.pdf")); }));

    // Opening the saved file and waiting for one page checks that the output is a readable PDF.
    ViewerController *viewer = showViewer(ViewerArgs::fromPath("web.pdf", dir.filePath("web.pdf")));
    ASSERT_TRUE(waitForPages(viewer, 1));
}

// Merge lists the slot document first, followed by the seeds. A drag on the first row's handle
// moves it to the end, removing rows down to one disables the action, and a catalog visit starts
// with no rows.
TEST_F(ToolScreenTest, MergeListsTheHandOffAndItsHandleReordersTheRows)
{
    // One slot file plus two seeds make three rows, so mergeRow2 appearing means all were listed.
    ToolInputNotifier::instance().set(NamedBytes{"viewer.pdf", fixtures::simple(2)});
    ToolInputNotifier::instance().setSeeds({NamedBytes{"second.pdf", fixtures::simple(1)},
                                            NamedBytes{"third.pdf", fixtures::simple(3)}});
    AppRouter::instance().go("/tools");
    AppRouter::instance().push("/merge");
    ASSERT_TRUE(waitFor([&] { return find("mergeRow2") != nullptr; }));
    // Clearing the seeds makes isEmpty true; the check below then confirms that the merge screen
    // emptied the slot itself.
    ToolInputNotifier::instance().setSeeds({});
    EXPECT_TRUE(ToolInputNotifier::instance().isEmpty());
    EXPECT_TRUE(find("toolActionButton")->isEnabled());
    auto *merge = find("mergeScreen")->findChild<QObject *>("toolState");
    ASSERT_NE(merge, nullptr);

    // Drag the first row's handle two rows down, in steps as a hand does
    // (the pointer is over the handle before the press, as a real one is).
    QQuickItem *handle = find("mergeRow0")->findChild<QQuickItem *>("mergeRowHandle");
    // The drag starts at the centre of the handle in window coordinates.
    const QPoint start = handle->mapToScene({handle->width() / 2, handle->height() / 2}).toPoint();
    // The handle's height in scene pixels is used as the row pitch. For a handle 40 px tall the
    // moves go 10, 20 … 80 px down and the release comes at 80 px, two rows down.
    const int pitch = qRound(handle->mapToScene({0, handle->height()}).y() - handle->mapToScene({0, 0}).y());
    // Moving the pointer onto the handle and settling before the press gives the handler a hover,
    // as a real mouse would.
    QTest::mouseMove(window, start);
    settleView();
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    // Integer division spreads the 2 * pitch distance over eight even steps, ending at the release
    // point.
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(window, start + QPoint(0, step * pitch * 2 / 8));
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(0, pitch * 2));
    auto *entries = merge->property("entries").value<QAbstractItemModel *>();
    // The order starts as viewer, second, third. Moving the first row two down gives second,
    // third, viewer, and Qt::UserRole + 1 carries each entry's file name.
    ASSERT_TRUE(waitFor([&] { return entries->index(0, 0).data(Qt::UserRole + 1) == "second.pdf"; }));
    EXPECT_EQ(entries->index(2, 0).data(Qt::UserRole + 1), "viewer.pdf");

    // Each press removes the current first row; with one row left the action is disabled.
    click(find("mergeRow0")->findChild<QQuickItem *>("mergeRowRemove"));
    ASSERT_TRUE(waitFor([&] { return entries->rowCount() == 2; }));
    click(find("mergeRow0")->findChild<QQuickItem *>("mergeRowRemove"));
    ASSERT_TRUE(waitFor([&] { return entries->rowCount() == 1; }));
    EXPECT_FALSE(find("toolActionButton")->isEnabled());

    AppRouter::instance().go("/tools");
    AppRouter::instance().push("/merge");
    ASSERT_TRUE(waitFor([&] { return find("mergeScreen") != nullptr; }));
    settleView();
    EXPECT_EQ(find("mergeRow0"), nullptr) << "from the catalog the list starts empty";
}

// Split shows the file box with the "every page" mode, ready at once. Mode 1 needs a page list,
// which is checked against the 10-page file, and a catalog visit shows no modes at all.
TEST_F(ToolScreenTest, SplitShowsTheFileBoxAndTheRangeErrorAsTyped)
{
    ToolInputNotifier::instance().set(NamedBytes{"ten.pdf", fixtures::simple(10)});
    AppRouter::instance().go("/tools");
    AppRouter::instance().push("/split");
    ASSERT_TRUE(waitFor([&] { return find("splitMode1") != nullptr; }));
    EXPECT_NE(find("splitChangePdf"), nullptr);
    EXPECT_TRUE(find("toolActionButton")->isEnabled()) << "every page: ready at once";
    click(find("splitMode1"));
    ASSERT_TRUE(waitFor([&] { return find("pageListInput") != nullptr; }));
    EXPECT_FALSE(find("toolActionButton")->isEnabled());
    find("pageListInput")->forceActiveFocus();
    // "11" is past the last of the 10 pages, so it is an invalid range. Backspace leaves "1",
    // which is valid and enables the action.
    typeText("11");
    ASSERT_TRUE(waitFor([&] { return find("pageListError") != nullptr; }));
    EXPECT_TRUE(find("pageListError")->property("text").toString().startsWith("Invalid range."));
    QTest::keyClick(window, Qt::Key_Backspace);
    ASSERT_TRUE(waitFor([&] { return find("toolActionButton")->isEnabled(); }));
    EXPECT_EQ(find("pageListError"), nullptr);

    AppRouter::instance().go("/tools");
    AppRouter::instance().push("/split");
    ASSERT_TRUE(waitFor([&] { return find("splitScreen") != nullptr; }));
    settleView();
    // splitMode1 is absent because no file is loaded on this catalog visit.
    EXPECT_EQ(find("splitMode1"), nullptr);
    EXPECT_FALSE(find("toolActionButton")->isEnabled());
}

// Covers three tools. Convert asks for a target in a sheet unless "to" names one, compare takes
// the viewer's file as the original, and office-to-PDF leaves the slot untouched.
TEST_F(ToolScreenTest, ConvertAndCompareTakeTheViewersDocumentAndOfficeLeavesTheSlot)
{
    const QString path = tools::writeFile(dir, "Report.pdf", fixtures::simple(2));
    ViewerController *viewer = showViewer(ViewerArgs::fromPath("Report.pdf", path));
    ASSERT_TRUE(waitForPages(viewer, 2));

    // Convert: the sheet asks over the loading document; a row chooses.
    viewer->openToolWithDocument("/convert-pdf");
    ASSERT_TRUE(waitFor([&] { return find("formatRow_excel") != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return shownFileName() == "Report.pdf"; }));
    EXPECT_TRUE(ToolInputNotifier::instance().isEmpty());
    // The click waits until the sheet's popup is fully open, so it lands on the row and not on an
    // opening animation.
    ASSERT_TRUE(waitFor([&] { return popupFullyOpen(find("formatRow_excel")); })) << "the sheet's entry";
    click(find("formatRow_excel"));
    ASSERT_TRUE(waitFor([&] { return find("formatSheet") == nullptr; }));
    QQuickItem *convert = find("convertPdfScreen");
    ASSERT_NE(convert, nullptr);
    QObject *state = convert->findChild<QObject *>("toolState");
    // The picked row sets the state's target; the tile below switches it from "excel" to "pptx".
    EXPECT_EQ(state->property("target").toString(), "excel");
    EXPECT_NE(find("convertTarget_pptx"), nullptr);
    click(find("convertTarget_pptx"));
    EXPECT_EQ(state->property("target").toString(), "pptx");
    EXPECT_TRUE(find("toolActionButton")->isEnabled());

    // "Start a new one": an empty screen that asks again.
    SavedDialogController::instance().show(convert, "Converted file saved.");
    // After "Start a new one" the sheet asks again, which formatRow_word appearing shows, and no
    // file is shown.
    ASSERT_TRUE(waitFor([&] { return find("startNewOneButton") != nullptr; }));
    click(find("startNewOneButton"));
    ASSERT_TRUE(waitFor([&] { return find("formatRow_word") != nullptr; }));
    EXPECT_EQ(shownFileName(), "");

    // With a valid "to" from the catalog: that target and no sheet, also
    // after "Start a new one".
    AppRouter::instance().go("/tools");
    // Waits for the sheet to close first, so the check below cannot see the old one.
    ASSERT_TRUE(waitFor([&] { return find("formatSheet") == nullptr; }));
    // "?to=txt" picks the target in the route, so no sheet is shown.
    AppRouter::instance().push("/convert-pdf?to=txt");
    // Round 0 is the arrival from the catalog and round 1 follows "Start a new one". Both must
    // keep "txt" and show no sheet.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(waitFor([&] { return find("convertPdfScreen") != nullptr; }));
        settleView();
        EXPECT_EQ(find("formatSheet"), nullptr) << round;
        EXPECT_EQ(find("convertPdfScreen")->findChild<QObject *>("toolState")->property("target").toString(), "txt");
        EXPECT_EQ(find("convertTarget_txt"), nullptr) << "the tiles show once a file is loaded";
        if (round == 0) {
            SavedDialogController::instance().show(find("convertPdfScreen"), "Converted file saved.");
            ASSERT_TRUE(waitFor([&] { return find("startNewOneButton") != nullptr; }));
            click(find("startNewOneButton"));
            ASSERT_TRUE(waitFor([&] { return find("startNewOneButton") == nullptr; }));
        }
    }

    // Compare: the handed document is the original.
    AppRouter::instance().go("/tools");
    // The viewer is opened again because the earlier convert visits replaced it on the stack.
    viewer = showViewer(ViewerArgs::fromPath("Report.pdf", path));
    ASSERT_TRUE(waitForPages(viewer, 2));
    viewer->openToolWithDocument("/compare");
    ASSERT_TRUE(waitFor([&] { return find("compareOriginal") != nullptr; }));
    QQuickItem *original = find("compareOriginal");
    ASSERT_TRUE(waitFor([&] { return original->property("fileName").toString() == "Report.pdf"; }));
    // Only the original side is filled from the hand-off; with the new version empty, compare
    // stays disabled.
    EXPECT_EQ(find("compareNewVersion")->property("fileName").toString(), "");
    EXPECT_FALSE(find("compareButton")->isEnabled());

    // Office to PDF takes nothing from the slot.
    ToolInputNotifier::instance().set(NamedBytes{"handed.pdf", fixtures::simple(1)});
    AppRouter::instance().go("/tools");
    AppRouter::instance().push("/office-to-pdf");
    ASSERT_TRUE(waitFor([&] { return find("officePickArea") != nullptr; }));
    settleView();
    // The slot still holds "handed.pdf" after the screen settles, so office-to-PDF took nothing;
    // take() then empties it for later tests.
    EXPECT_FALSE(ToolInputNotifier::instance().isEmpty());
    EXPECT_EQ(find("officePickDetail")->property("text").toString(), ".docx, .xlsx, .pptx, .txt, .md");
    EXPECT_FALSE(find("officeConvertButton")->isEnabled());
    ToolInputNotifier::instance().take();
}
