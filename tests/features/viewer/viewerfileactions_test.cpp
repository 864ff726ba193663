/*
 * Exercises the viewer's file actions at three levels: the pure rules (rename and move targets,
 * word and character counts, page sizes in millimetres, menu contents, outline flattening), the
 * helpers that touch the system (printing, share copies in private temporary folders, the
 * recent-file cache and its folder permissions), and ViewerController driven against
 * FakeViewerServices. Fixture tests set the viewer's arguments, call an action, then call
 * runQueuedWork or waitFor so its asynchronous work ends before the fake's recorded dialogs,
 * notices, navigation and file changes are checked. Tests that change the language, umask, TMPDIR
 * or reduce motion set them back before they end, so later tests see the defaults. The last test
 * builds a real QQuickWindow and PdfView, because word count, bookmarks and page jumps need a
 * rendered document.
 */
#include "l10n/applocalizations.h"
#include "core/preferencestore.h"
#include "core/recentfiles.h"
#include "ui/uimetrics.h"
#include "features/pdf_tools/domain/documentaccess.h"
#include "features/viewer/desktopshare.h"
#include "features/viewer/fileactionrules.h"
#include "features/viewer/filemenustate.h"
#include "features/viewer/pdfprinting.h"
#include "features/viewer/recentcache.h"
#include "features/viewer/viewerbookmarks.h"
#include "features/viewer/viewercontroller.h"
#include "pdf/enginecontext.h"
#include "pdfview/pdfview.h"

#include "fakeviewerservices.h"
#include "support/fixtures.h"
#include "support/qtprinters.h"
#include "support/testing.h"
#include "support/textfixtures.h"
#include "support/viewerfixtures.h"
#include "support/tools.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace zuvo;
using tools::readBytes;
using tools::writeBytes;
using zuvo::test::FakeViewerServices;

namespace {


// Returns the permission bits of a path, with setuid, setgid and sticky included, or -1 when stat
// fails; stat follows links, so a link reports its target's mode.
int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Fixture with a temporary folder of its own, so each test's files go away with the fixture;
// viewer and services come from FakeViewerTest.
class FileActionsTest : public zuvo::test::FakeViewerTest {
protected:
    // A document on disk, shown by the viewer.
    QString openOnDisk(const QString &name, const QByteArray &bytes = "%PDF-1.7 on disk")
    {
        // The file is written before the viewer is pointed at it, so an action run right after
        // finds it on disk; the display name is the bare name and the path is the full one.
        const QString path = dir.filePath(name);
        writeBytes(path, bytes);
        viewer->setArgs(ViewerArgs::fromPath(name, path));
        return path;
    }

    // Removed with its contents at the end of each test; openOnDisk places every file here.
    QTemporaryDir dir;
};

} // namespace

// renameTarget keeps the folder of the current path, turns each forbidden character into an
// underscore and always appends .pdf, even to a name that already ends in it; moveTarget keeps the
// file name and swaps the folder.
TEST(FileActionRules, RenameTargetsKeepTheFolderAndEndInPdf)
{
    struct Case {
        const char *why;
        QString typed;
        QString expected;
    };
    // For "a/b" the slash becomes "_" and ".pdf" is added, giving "/docs/a_b.pdf" in the same
    // folder rather than a file inside a subfolder a.
    const QList<Case> cases{
        {"the same name", "Report", "/docs/Report.pdf"},
        {"a slash cannot reach another folder", "a/b", "/docs/a_b.pdf"},
        {"a typed ending is kept, .pdf added", "x.pdf", "/docs/x.pdf.pdf"},
        {"all nine forbidden characters", "1\\2/3:4*5?6\"7<8>9|0", "/docs/1_2_3_4_5_6_7_8_9_0.pdf"},
        {"other characters stay", "Año 2025 (v2)", "/docs/Año 2025 (v2).pdf"},
    };
    // The why text is streamed into each failure so a broken case can be told apart from the
    // others.
    for (const Case &c : cases)
        EXPECT_EQ(renameTarget("/docs/Report.pdf", c.typed), c.expected) << c.why;
    EXPECT_EQ(moveTarget("/docs/Report.pdf", "/home/u/"), "/home/u/Report.pdf");
}

// countText splits on every kind of whitespace the cases list, no-break, em and ideographic spaces
// included; characters are the UTF-16 code units that are not whitespace.
TEST(FileActionRules, CountsWordsAndCharactersAcrossEveryKindOfSpace)
{
    struct Case {
        const char *why;
        QString text;
        TextCount expected;
    };
    // In the em-space case "word" and "next" give 2 words and 4 + 4 = 8 characters, while the
    // spaces and the tab count for nothing.
    const QList<Case> cases{
        {"two spaces and a line break", "a  b\nc", {3, 3}},
        {"a no-break space separates words", QString::fromUtf8("a\u00A0b"), {2, 2}},
        {"em space, ideographic space, tab", QString::fromUtf8("\u2003word\u3000next\t"), {2, 8}},
        {"no text", "", {0, 0}},
        {"only spaces", " \n\r\t ", {0, 0}},
        {"a letter outside the BMP counts two code units", QString::fromUtf8("\U0001D400b"), {1, 3}},
    };
    // Words and characters are compared separately, so a failure tells which of the two counts is
    // off.
    for (const Case &c : cases) {
        const TextCount got = countText(c.text);
        EXPECT_EQ(got.words, c.expected.words) << c.why;
        EXPECT_EQ(got.characters, c.expected.characters) << c.why;
    }
}

// Sizes are given in points and written as millimetres at 25.4 mm per 72 points: 595.28 gives
// 210.0 and 841.89 gives 297.0, while US Letter 612 × 792 gives 215.9 and 279.4, shown rounded as
// 216 and 279.
TEST(FileActionRules, PropertiesWritePageSizesAndTimesAsShown)
{
    EXPECT_EQ(pageSizeText({595.28, 841.89}), QString::fromUtf8("210 × 297 mm"));
    EXPECT_EQ(pageSizeText({612, 792}), QString::fromUtf8("216 × 279 mm"));
    // 1.5 mm and 2.5 mm: halves go away from zero.
    EXPECT_EQ(pageSizeText({1.5 * 72 / 25.4, 2.5 * 72 / 25.4}), QString::fromUtf8("2 × 3 mm"));
    // modifiedText writes year-month-day and a 24-hour time with zero-padded fields; a default,
    // invalid QDateTime gives an empty string.
    EXPECT_EQ(modifiedText(QDateTime(QDate(2025, 3, 7), QTime(9, 5))), "2025-03-07 09:05");
    EXPECT_EQ(modifiedText({}), "");
}

// With a path the menu holds 15 members ending in onExit; without one it loses exactly onRename,
// onMove and onDelete, leaving 15 − 3 = 12.
TEST(FileActionRules, MenuOffersFileCommandsOnlyWithAPath)
{
    const QStringList withPath = fileMenuActions(true);
    const QStringList inMemory = fileMenuActions(false);
    EXPECT_EQ(withPath.size(), 15);
    EXPECT_EQ(withPath.indexOf("onRename"), 8);
    EXPECT_EQ(withPath.last(), "onExit");
    for (const char *member : {"onRename", "onMove", "onDelete"})
        EXPECT_FALSE(inMemory.contains(member)) << member;
    EXPECT_EQ(inMemory.size(), 12);
    // The share button's anchor is placed from the right edge of the given width: for 1000 the
    // rectangle runs from x 860 to 980 and from y 56 to 96.
    EXPECT_EQ(shareAnchor(1000), QRectF(QPointF(860, 56), QPointF(980, 96)));
    // parsePageNumber trims surrounding spaces and gives no value for empty text, decimals or
    // trailing letters, so callers must check the optional before jumping.
    EXPECT_EQ(parsePageNumber(" 12 "), 12);
    for (const char *text : {"x", "", "1.5", "3a"})
        EXPECT_FALSE(parsePageNumber(text).has_value()) << text;
}

// Nodes are title, page and children; the flat list is a depth-first pre-order walk with each
// entry's depth, 0 at top level, so "Deep" under "One.A" under "One" has depth 2 and comes before
// the sibling "One.B".
TEST(FileActionRules, OutlineFlattensDepthFirst)
{
    const QList<pdf::OutlineNode> outline{
        {"One", 1, {{"One.A", 2, {{"Deep", 3, {}}}}, {"One.B", 0, {}}}},
        {"Two", 4, {}},
    };
    const QList<BookmarkEntry> expected{
        {"One", 1, 0}, {"One.A", 2, 1}, {"Deep", 3, 2}, {"One.B", 0, 1}, {"Two", 4, 0}};
    EXPECT_EQ(flattenOutline(outline), expected);
    EXPECT_TRUE(flattenOutline({}).isEmpty());
    // bookmarksToVariant turns each entry into a map with title and depth keys (and page, read
    // later), the form handed to the bookmarks dialog.
    const QVariantMap row = bookmarksToVariant(expected).at(2).toMap();
    EXPECT_EQ(row.value("title").toString(), "Deep");
    EXPECT_EQ(row.value("depth").toInt(), 2);
}

TEST(FileMenuRecents, FilterMatchesNamesIgnoringCase)
{
    QTemporaryDir dir;
    // A real PreferenceStore in a temporary file backs the notifier; each record is awaited so
    // both entries exist before the menu state reads them.
    auto store = PreferenceStore::open(dir.filePath("prefs.json"));
    RecentFilesNotifier recents(*store, Clock::system());
    recents.record("Budget.pdf", "/work/reports/Budget.pdf", 2048).waitForFinished();
    recents.record("notes.pdf", "/work/budget/notes.pdf", 10).waitForFinished();

    FileMenuState state;
    // Rows are read from the notifier each time they are asked for, which is why removing an entry
    // later changes them without setting the list again.
    state.setRecentFiles(&recents);
    auto names = [&] {
        QStringList out;
        for (const QVariant &row : state.rows())
            out << row.toMap().value("name").toString();
        return out;
    };
    // notes.pdf was recorded second, so it comes first.
    EXPECT_EQ(names(), (QStringList{"notes.pdf", "Budget.pdf"})); // newest first
    state.setFilter("bUDg");
    EXPECT_EQ(names(), QStringList{"Budget.pdf"}); // the path of notes.pdf does not count
    // 2048 bytes is shown as "2.0 KB": 1024 bytes to the kilobyte, with one decimal.
    EXPECT_EQ(state.rows().at(0).toMap().value("size").toString(), "2.0 KB");
    // "work" occurs only in the folders of both paths, never in a file name, so nothing matches.
    state.setFilter("work");
    EXPECT_TRUE(names().isEmpty());

    // The rows follow the list while the menu is open.
    state.setFilter("");
    recents.remove("/work/budget/notes.pdf").waitForFinished();
    EXPECT_EQ(names(), QStringList{"Budget.pdf"});
}

// Viewer actions go through one guard: while one runs the viewer is busy and further actions are
// dropped silently; an exception, thrown at once or carried by the future, becomes one generic
// notice and clears busy.
TEST_F(FileActionsTest, GuardedRunsOneAtATimeAndTurnsFailuresIntoOneNotice)
{
    // Holding the save keeps its future unfinished, so the guard stays busy for the checks that
    // follow.
    services->holdSaves = true;
    viewer->saveCopy();
    runQueuedWork();
    ASSERT_EQ(services->saves.size(), 1);
    EXPECT_EQ(services->saves[0][0].name, "a.pdf");
    EXPECT_TRUE(viewer->busy());

    viewer->print(); // dropped without a word while Save as is open
    // Neither a second Save as nor opening a tool starts while the first save is held, and none of
    // them leaves a notice.
    viewer->saveCopy();
    viewer->openToolWithDocument("/ocr");
    runQueuedWork();
    EXPECT_TRUE(services->prints.isEmpty());
    EXPECT_EQ(services->saves.size(), 1);
    EXPECT_TRUE(services->pushes.isEmpty());
    EXPECT_TRUE(services->notices.isEmpty());

    // An outcome of 1 with a folder name is reported as saved, with the folder on a second line of
    // the message.
    services->heldSave->addResult(SaveOutcome{1, QString("Documents")});
    services->heldSave->finish();
    runQueuedWork();
    EXPECT_FALSE(viewer->busy());
    EXPECT_EQ(services->savedMessages, QStringList{"File saved.\nSaved to Documents"});

    // A cancelled dialog shows nothing.
    services->holdSaves = false;
    // An outcome of 0 with no folder stands for a cancelled dialog: no message and no notice.
    services->saveOutcome = SaveOutcome{0, std::nullopt};
    viewer->saveCopy();
    runQueuedWork();
    EXPECT_EQ(services->savedMessages.size(), 1);

    // Failures: an unreadable file, a printer that refuses, a share that cannot be done.
    services->printFails = true;
    viewer->print();
    runQueuedWork();
    EXPECT_FALSE(viewer->busy());
    // This path does not exist, so reading the document fails inside the guarded action and gives
    // the second notice.
    viewer->setArgs(ViewerArgs::fromPath("missing.pdf", "/gone/missing.pdf"));
    viewer->saveCopy();
    runQueuedWork();
    EXPECT_EQ(services->notices, QStringList(2, "The action could not be completed. Try again."));
    EXPECT_FALSE(viewer->busy());

    // Synchronous throws inside the action count too.
    viewer->guarded([]() -> QFuture<void> { throw std::runtime_error("at once"); });
    // The throw happens before any future exists, yet the guard still turns it into a notice and
    // clears busy.
    EXPECT_EQ(services->notices.size(), 3);
    EXPECT_FALSE(viewer->busy());
}

// print sends the bytes read through the services, with the display name given to openOnDisk as
// the job name.
TEST_F(FileActionsTest, PrintHandsTheBytesUnchangedUnderTheDisplayName)
{
    const QString path = openOnDisk("Report.pdf");
    viewer->print();
    runQueuedWork();
    ASSERT_EQ(services->prints.size(), 1);
    EXPECT_EQ(services->prints[0].first, "Report.pdf");
    EXPECT_EQ(services->prints[0].second, "%PDF from disk"); // read anew through the services
    EXPECT_FALSE(viewer->busy());
    EXPECT_TRUE(services->savedMessages.isEmpty()) << "a printer, or a cancel, is not told as a save";
}

// Printing to a file is told as a save is: its name, then its folder.
TEST_F(FileActionsTest, PrintingToAFileSaysWhereItWent)
{
    // printedFile makes the fake report a print to a file, which the viewer words as a save: the
    // file's name, then its folder's name.
    openOnDisk("Report.pdf");
    services->printedFile = "/home/ana/Documents/Report-printed.pdf";
    for (const char *language : {"en", "es"}) {
        // The message is built at print time, so switching the language between the two runs
        // changes its wording.
        L10n::instance().setLanguage(language);
        viewer->print();
        runQueuedWork();
    }
    EXPECT_EQ(services->savedMessages,
              QStringList({"Printed to Report-printed.pdf.\nSaved to Documents",
                           QString::fromUtf8("Impreso en Report-printed.pdf.\nGuardado en Documents")}));
    // English is set back so tests run after this one see English texts.
    L10n::instance().setLanguage("en");
}

// A QPrinter with an output file name is in PDF print-to-file mode; sendToPrinter then writes the
// document bytes themselves and returns the output path.
TEST(PdfPrinting, PrintToFileWritesThePdfUnchanged)
{
    QTemporaryDir dir;
    const QByteArray pdf = fixtures::simple(2);
    QPrinter printer;
    printer.setOutputFileName(dir.filePath("out.pdf")); // Qt turns this into print-to-file
    ASSERT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(sendToPrinter(printer, "Doc.pdf", pdf), dir.filePath("out.pdf"));
    // Byte-for-byte equality shows the document is copied as it is, not rendered again.
    EXPECT_EQ(readBytes(dir.filePath("out.pdf")), pdf);

    // A folder that does not exist makes the write fail, and sendToPrinter reports that by
    // throwing.
    printer.setOutputFileName(dir.filePath("no-such-folder/out.pdf"));
    EXPECT_THROW(sendToPrinter(printer, "Doc.pdf", pdf), std::exception);
}

TEST(PdfPrinting, TheDialogDecidesAndTheJobFollows)
{
    QTemporaryDir dir;
    const QByteArray pdf = fixtures::simple(1);
    // Polls the top-level widgets until a visible QPrintDialog appears, since printPdf opens it by
    // itself and the test holds no handle to it.
    auto shownDialog = [] {
        QPrintDialog *dialog = nullptr;
        EXPECT_TRUE(waitFor([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QPrintDialog *>(w); d && d->isVisible())
                    dialog = d;
            return dialog != nullptr;
        })) << "no print dialog";
        return dialog;
    };

    // The page range offers the document's pages and no others.
    WorkerFuture<std::optional<QString>> cancelled = printPdf("Doc.pdf", fixtures::simple(3));
    // The dialog's page range is limited to the document's pages, here 1 to 3, and starts with all
    // of them selected.
    QPrintDialog *dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->printer()->docName(), "Doc.pdf");
    EXPECT_EQ(dialog->minPage(), 1);
    EXPECT_EQ(dialog->maxPage(), 3);
    EXPECT_EQ(dialog->fromPage(), 1);
    EXPECT_EQ(dialog->toPage(), 3);
    dialog->reject();
    // A rejected dialog ends the future with no value, which callers take as nothing to report.
    ASSERT_TRUE(waitFor([&] { return cancelled.isFinished(); }));
    EXPECT_EQ(cancelled.result(), std::nullopt) << "nothing printed, nothing to tell";

    // Bytes the engine cannot open fail before any dialog.
    WorkerFuture<std::optional<QString>> broken = printPdf("Broken.pdf", "not a pdf");
    // Bytes that do not parse make the future fail without any dialog; waitForFinished rethrows
    // that failure.
    ASSERT_TRUE(waitFor([&] { return broken.isFinished(); }));
    EXPECT_ANY_THROW(broken.waitForFinished());

    WorkerFuture<std::optional<QString>> printed = printPdf("Doc.pdf", pdf);
    dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    // The output file is set on the dialog's own printer, so the accepted job prints to a file the
    // test can read back.
    dialog->printer()->setOutputFileName(dir.filePath("printed.pdf"));
    dialog->done(QDialog::Accepted); // as accepted, without the form's own settings
    ASSERT_TRUE(waitFor([&] { return printed.isFinished(); }));
    // The result is the file written, the same path sendToPrinter returns for print to a file.
    EXPECT_EQ(printed.result(), dir.filePath("printed.pdf"));
    EXPECT_EQ(readBytes(dir.filePath("printed.pdf")), pdf);
}

// share writes the document into a new folder under the temporary directory, asks which way to
// share, and passes the choice and the copy's path to the services.
TEST_F(FileActionsTest, ShareWritesAPrivateCopyAndPassesTheChoiceOn)
{
    // Share folders stay behind once handed over: keep this test's in a folder of its own.
    QTemporaryDir temp;
    // qgetenv gives a null array when TMPDIR was unset, so the guard can tell unsetting it apart
    // from restoring an empty value.
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    const auto restore = qScopeGuard([&oldTemp] {
        oldTemp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", oldTemp);
    });
    // Lists this test's share folders by their name prefix, the only way to count them from
    // outside.
    const auto shareFolders = [&temp] { return QDir(temp.path()).entryList({"zuvo-share-*"}, QDir::Dirs); };
    // An in-memory document: the copy is written from its bytes, under its display name.
    viewer->setArgs(ViewerArgs::fromBytes("Report.pdf", "%PDF shared"));
    services->answers["share"] = "copy";
    viewer->share();
    runQueuedWork();
    ASSERT_EQ(services->shares.size(), 1);
    EXPECT_EQ(services->shares[0].first, "copy");
    const QString path = services->shares[0].second;
    EXPECT_EQ(QFileInfo(path).fileName(), "Report.pdf");
    EXPECT_EQ(readBytes(path), "%PDF shared");
    // Nobody else may enter the folder or read the copy.
    EXPECT_EQ(modeOf(QFileInfo(path).absolutePath()), 0700) << path.toStdString();
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(services->asked.last().first, "share");

    // Each share writes a fresh folder; a dismissed menu shares nothing and
    // its copy goes at once.
    services->answers.remove("share");
    // With no answer the share menu counts as dismissed; the folder count staying at 1 shows that
    // its fresh folder was removed at once.
    viewer->share();
    runQueuedWork();
    EXPECT_EQ(services->shares.size(), 1);
    EXPECT_EQ(shareFolders().size(), 1);

    // A failing share gives the generic notice, clears busy and leaves no new folder behind
    // either.
    services->answers["share"] = "email";
    services->shareFails = true;
    viewer->share();
    runQueuedWork();
    EXPECT_EQ(services->notices, QStringList{"The action could not be completed. Try again."});
    EXPECT_FALSE(viewer->busy());
    EXPECT_TRUE(path.startsWith(temp.path()));
    // Only the first folder, whose copy was handed over, remains.
    EXPECT_EQ(shareFolders(), QStringList{QFileInfo(QFileInfo(path).absolutePath()).fileName()}); // the handed-over one
}

// removeStaleShareCopies deletes folders whose names carry the share prefix and whose modification
// time is older than the cutoff; removeShareCopy deletes the folder that holds one copy.
TEST(ShareCopies, ALaterStartRemovesOnlyOurOwnOldShareFolders)
{
    QTemporaryDir temp;
    QTemporaryDir elsewhere;
    const QDir tmp(temp.path());
    const QDateTime now = QDateTime::currentDateTime();
    // Makes a folder with a file inside and sets the folder's access and modification times to the
    // given moment, so its age depends on these times and not on when the test ran.
    const auto folder = [&](const QString &name, const QDateTime &changed) {
        EXPECT_TRUE(tmp.mkpath(name + "/inside"));
        writeBytes(tmp.filePath(name + "/inside/Contract.pdf"), "%PDF");
        const timespec times[2]{{changed.toSecsSinceEpoch(), 0}, {changed.toSecsSinceEpoch(), 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(tmp.filePath(name)).constData(), times, 0), 0);
    };
    // With the cutoff an hour before now, the two-hour-old folder is stale and the new one is not.
    folder("zuvo-share-old111", now.addSecs(-2 * 3600));
    folder("zuvo-share-new222", now);
    folder("zuvo-shares-other", now.addSecs(-2 * 3600)); // not a name we give
    writeBytes(QDir(elsewhere.path()).filePath("keep.pdf"), "%PDF");
    // A link with the share prefix pointing at another folder; removal must neither delete it
    // through nor empty its target.
    ASSERT_TRUE(QFile::link(elsewhere.path(), tmp.filePath("zuvo-share-link33")));

    desktopshare::removeStaleShareCopies(temp.path(), now.addSecs(-3600));
    // Only zuvo-share-old111 is gone: the recent folder, the one with another prefix and the link
    // all remain.
    EXPECT_EQ(tmp.entryList({"zuvo-*"}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name),
              (QStringList{"zuvo-share-link33", "zuvo-share-new222", "zuvo-shares-other"}));
    EXPECT_TRUE(QFile::exists(QDir(elsewhere.path()).filePath("keep.pdf"))); // a link is not followed

    // One copy removed by its path; a path outside any share folder is left alone.
    desktopshare::removeShareCopy(tmp.filePath("zuvo-share-new222/Contract.pdf"));
    // Removing one copy by its path removed its whole folder.
    EXPECT_FALSE(tmp.exists("zuvo-share-new222"));
    // A file outside any share folder is kept.
    desktopshare::removeShareCopy(QDir(elsewhere.path()).filePath("keep.pdf"));
    EXPECT_TRUE(QFile::exists(QDir(elsewhere.path()).filePath("keep.pdf")));
    desktopshare::removeShareCopy(tmp.filePath("zuvo-share-link33/keep.pdf")); // through a link: no
    EXPECT_TRUE(QFile::exists(QDir(elsewhere.path()).filePath("keep.pdf")));
}

// renameFile asks for a new name, proposing the current one without .pdf, then renames on disk and
// updates the recents and the open documents; it does nothing when the name is unchanged, blank,
// cancelled or already taken.
TEST_F(FileActionsTest, RenameFollowsTheNewNameOrLeavesEverythingAlone)
{
    struct Case {
        const char *why;
        QVariant answer;
        QString expectedFile; // "" when nothing changes
        QString notice;
    };
    // "   " counts as blank, so it changes nothing; "taken" becomes taken.pdf, which exists, so
    // only a notice appears.
    const QList<Case> cases{
        {"the same name", "Report", "", ""},
        {"cancelled", QVariant(), "", ""},
        {"left empty", "   ", "", ""},
        {"a slash becomes an underscore", "a/b", "a_b.pdf", ""},
        {"a typed .pdf stays in the name", "x.pdf", "x.pdf.pdf", ""},
        {"an existing file is never replaced", "taken", "", "A file named \"taken.pdf\" already exists."},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh folder holding Report.pdf and taken.pdf and from reset
        // fake services, so no case sees another's files or records.
        QTemporaryDir folder;
        const QString path = folder.filePath("Report.pdf");
        writeBytes(path, "%PDF report");
        writeBytes(folder.filePath("taken.pdf"), "%PDF taken");
        const ViewerArgs shown = ViewerArgs::fromPath("Report.pdf", path);
        viewer->setArgs(shown);
        *services = FakeViewerServices();
        services->answers["rename"] = c.answer;

        viewer->renameFile();
        runQueuedWork();
        ASSERT_FALSE(services->asked.isEmpty()) << c.why;
        EXPECT_EQ(services->asked[0].second.value("text").toString(), "Report") << c.why;
        EXPECT_EQ(services->notices, c.notice.isEmpty() ? QStringList() : QStringList{c.notice}) << c.why;
        // taken.pdf must keep its bytes in every case, not only in the clash.
        EXPECT_EQ(readBytes(folder.filePath("taken.pdf")), "%PDF taken") << c.why;
        if (c.expectedFile.isEmpty()) {
            EXPECT_EQ(readBytes(path), "%PDF report") << c.why;
            EXPECT_TRUE(services->replaces.isEmpty()) << c.why;
            EXPECT_TRUE(services->removedRecents.isEmpty()) << c.why;
            continue;
        }
        const QString newPath = folder.filePath(c.expectedFile);
        EXPECT_FALSE(QFileInfo::exists(path)) << c.why;
        EXPECT_EQ(readBytes(newPath), "%PDF report") << c.why;
        // On success the old path leaves the recents, the old document leaves the open list, the
        // new path is recorded, and the viewer route is replaced rather than pushed, with the new
        // name and path.
        EXPECT_EQ(services->removedRecents, QStringList{path}) << c.why;
        EXPECT_EQ(services->removedDocuments, QList<ViewerArgs>{shown}) << c.why;
        EXPECT_EQ(services->recorded, QStringList{newPath}) << c.why;
        ASSERT_EQ(services->replaces.size(), 1) << c.why;
        EXPECT_EQ(services->replaces[0].first, "/viewer");
        EXPECT_EQ(services->replaces[0].second.value<ViewerArgs>(), ViewerArgs::fromPath(c.expectedFile, newPath));
    }

    // A document without a path offers no rename.
    viewer->setArgs(ViewerArgs::fromBytes("a.pdf", "%PDF"));
    *services = FakeViewerServices();
    // Requested through the menu member: without a path the action asks nothing.
    viewer->requestFileAction("onRename");
    runQueuedWork();
    EXPECT_TRUE(services->asked.isEmpty());
}

// moveFile asks for a folder and moves the file there under the same name, refusing a folder where
// that name already exists.
TEST_F(FileActionsTest, MoveIntoAnotherFolderOnlyWhenNothingIsThere)
{
    const QString path = openOnDisk("Report.pdf", "%PDF report");
    QTemporaryDir other, occupied;
    writeBytes(occupied.filePath("Report.pdf"), "%PDF other");

    // Choosing the folder the file is already in does nothing: no notice and no navigation.
    services->folderAnswer = dir.path(); // the folder it is in: nothing
    viewer->moveFile();
    runQueuedWork();
    EXPECT_TRUE(services->notices.isEmpty());
    EXPECT_TRUE(services->replaces.isEmpty());

    services->folderAnswer = occupied.path();
    viewer->moveFile();
    runQueuedWork();
    // The clash is reported and the bytes of both files stay as they were.
    EXPECT_EQ(services->notices, QStringList{"A file named \"Report.pdf\" already exists."});
    EXPECT_EQ(readBytes(occupied.filePath("Report.pdf")), "%PDF other");
    EXPECT_EQ(readBytes(path), "%PDF report");

    services->folderAnswer = other.path();
    viewer->moveFile();
    runQueuedWork();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(readBytes(other.filePath("Report.pdf")), "%PDF report");
    EXPECT_EQ(services->removedRecents, QStringList{path});
    ASSERT_EQ(services->replaces.size(), 1);
    // The viewer is shown the moved file at its new path.
    EXPECT_EQ(services->replaces[0].second.value<ViewerArgs>().pathText(), other.filePath("Report.pdf"));

    // The recent list cannot be written: the moved file is still shown at its new place.
    services->recordFails = true;
    // The args from the first move become the shown document, so this move goes from the other
    // folder back into dir.
    viewer->setArgs(services->replaces[0].second.value<ViewerArgs>());
    services->folderAnswer = dir.path();
    viewer->moveFile();
    runQueuedWork();
    // Recording the new path fails, yet the route is still replaced with the moved file at its new
    // place.
    ASSERT_EQ(services->replaces.size(), 2);
    EXPECT_EQ(services->replaces[1].second.value<ViewerArgs>().pathText(), path);
}

// deleteFile asks for confirmation by name; on yes it deletes the file, drops its recent entry,
// cached copy and open tab, then leaves the viewer.
TEST_F(FileActionsTest, DeleteRemovesTheFileItsRecentEntryOpenTabAndCachedCopy)
{
    const QString path = openOnDisk("Report.pdf");
    const ViewerArgs shown = viewer->args();

    // A no answer changes nothing and the viewer stays.
    services->answers["delete"] = false;
    viewer->deleteFile();
    runQueuedWork();
    EXPECT_EQ(services->asked[0].second.value("name").toString(), "Report.pdf");
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(services->pops, 0);

    services->answers["delete"] = true;
    viewer->deleteFile();
    runQueuedWork();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(services->removedRecents, QStringList{path});
    // The cached copy is dropped by the same path as the recent entry.
    EXPECT_EQ(services->forgotten, QStringList{path});
    EXPECT_EQ(services->removedDocuments, QList<ViewerArgs>{shown});
    EXPECT_EQ(services->pops, 1);

    // A file that cannot be deleted: the folder-permissions notice, nothing else.
    *services = FakeViewerServices();
    // The file is already gone after the first deletion, so this attempt fails; the failure gets
    // the folder-permissions notice and the viewer stays.
    services->answers["delete"] = true;
    viewer->deleteFile();
    runQueuedWork();
    EXPECT_EQ(services->notices, QStringList{"The action could not be completed. Check the folder permissions."});
    EXPECT_EQ(services->pops, 0);
}

// RecentCache keeps copies of recent files under the folder its function returns; remove deletes
// just the copy for the given path.
TEST(RecentCacheRemoval, DeletesOnlyTheCopyOfThatPath)
{
    QTemporaryDir root, files;
    const QString support = root.filePath("Brontell Labs/Zuvo PDF Desk");
    const RecentCache cache([&] { return std::optional<QString>(support); });
    const QString kept = files.filePath("kept.pdf"), gone = files.filePath("gone.pdf");
    writeBytes(kept, "%PDF kept");
    writeBytes(gone, "%PDF gone");
    // storeNow copies each file's current bytes at once.
    cache.storeNow(kept);
    cache.storeNow(gone);
    ASSERT_TRUE(cache.read(gone).has_value());

    EXPECT_TRUE(cache.remove(gone));
    EXPECT_FALSE(cache.read(gone).has_value());
    EXPECT_EQ(cache.read(kept), QByteArray("%PDF kept"));
    // remove reports success when there is no copy left, so callers need not check first.
    EXPECT_TRUE(cache.remove(gone)); // nothing left to remove is fine
}

// Under umask 000 another user could write into a freshly made data folder
// and plant a link at the cache: the folders are made 0700 anyway, and a
// link at the cache is replaced, never chmodded, written or pruned through.
TEST(RecentCacheFolders, PrivateWhateverTheUmaskAndNoLinkIsFollowed)
{
    // Under umask 0 new folders come out world-writable unless the cache sets their modes itself;
    // the guard puts the old mask back.
    const mode_t oldMask = ::umask(0);
    const auto restore = qScopeGuard([&] { ::umask(oldMask); });
    // Unlike the file-level modeOf, this uses lstat, so a link reports its own mode, and a failed
    // lstat fails the test.
    const auto modeOf = [](const QString &path) {
        struct stat info {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode & 07777;
    };
    QTemporaryDir root, files, victim;
    // The cache folder sits three levels below root: share, the organisation's folder and the data
    // folder, all made by the cache.
    const QString support = QDir(root.path()).filePath("share/Brontell Labs/Zuvo PDF Desk");
    const RecentCache cache([&] { return std::optional<QString>(support); });

    const QString organisation = QDir(root.path()).filePath("share/Brontell Labs");

    // Made fresh: every folder it creates is private.
    ASSERT_EQ(cache.folder(), QDir(support).filePath("recent_cache"));
    // share, the organisation's folder, the data folder and recent_cache each come out 0700
    // despite umask 0.
    for (const QString &made : {QDir(root.path()).filePath("share"), organisation, support, *cache.folder()})
        EXPECT_EQ(modeOf(made), 0700u) << made.toStdString();

    // Another user's link at the cache, into the victim's files (more than the
    // cache keeps, so a prune through the link would delete some).
    for (const QString &open : {organisation, support}) // as an older run left them
        ASSERT_TRUE(::chmod(QFile::encodeName(open).constData(), 0777) == 0);
    // The real cache folder is removed so the link can take its name.
    ASSERT_TRUE(QDir(*cache.folder()).removeRecursively());
    ASSERT_TRUE(::chmod(QFile::encodeName(victim.path()).constData(), 0755) == 0);
    // victim is left at 0755 and filled past kKeptFiles, so any chmod or prune through the link
    // would show in the checks below.
    for (int i = 0; i < RecentCache::kKeptFiles + 5; ++i)
        writeBytes(victim.filePath(QString("mine%1.txt").arg(i)), "mine");
    ASSERT_TRUE(QFile::link(victim.path(), QDir(support).filePath("recent_cache")));
    const QStringList victimFiles = QDir(victim.path()).entryList(QDir::Files);

    const QString pdf = files.filePath("a.pdf");
    writeBytes(pdf, "%PDF a");
    // Storing has to notice the link, put a real folder in its place and tighten the opened
    // folders back to 0700.
    cache.storeNow(pdf);

    // victim keeps its mode and its exact list of files.
    EXPECT_EQ(modeOf(victim.path()), 0755u);
    EXPECT_EQ(QDir(victim.path()).entryList(QDir::Files), victimFiles);
    EXPECT_EQ(modeOf(organisation), 0700u);
    EXPECT_EQ(modeOf(support), 0700u);
    const QFileInfo replaced(QDir(support).filePath("recent_cache"));
    EXPECT_TRUE(replaced.isDir() && !replaced.isSymLink());
    EXPECT_EQ(modeOf(replaced.filePath()), 0700u);
    // The cached copy is named by cacheFileName and made 0600.
    EXPECT_EQ(modeOf(replaced.filePath() + "/" + RecentCache::cacheFileName(pdf)), 0600u);
    EXPECT_EQ(cache.read(pdf), QByteArray("%PDF a"));

    // A link at the data folder itself or at the organisation's folder above
    // it may be the user's own: refused, and nothing made or changed through it.
    const QStringList victimEntries = QDir(victim.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Two layouts: the data folder itself is a link, or the organisation's folder above it is;
    // both point at victim.
    const struct {
        const char *linkAt;
        QString link;
        QString support;
    } links[] = {
        {"the data folder", QDir(root.path()).filePath("linked"), QDir(root.path()).filePath("linked")},
        {"the organisation's folder", QDir(root.path()).filePath("Linked Labs"),
         QDir(root.path()).filePath("Linked Labs/Zuvo PDF Desk")},
    };
    for (const auto &l : links) {
        ASSERT_TRUE(QFile::link(victim.path(), l.link)) << l.linkAt;
        const RecentCache linked([&] { return std::optional<QString>(l.support); });
        // The cache refuses such a layout: folder() gives no value and storeNow writes nothing.
        EXPECT_EQ(linked.folder(), std::nullopt) << l.linkAt;
        linked.storeNow(pdf);
        EXPECT_EQ(modeOf(victim.path()), 0755u) << l.linkAt;
        // victim's entries, compared with the list taken before the loop, show that nothing was
        // created there.
        EXPECT_EQ(QDir(victim.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), victimEntries) << l.linkAt;
    }
}

// newDocument builds a one-page A4 PDF in memory and pushes the viewer with it, named in the
// current language.
TEST_F(FileActionsTest, NewDocumentIsOneA4PageNamedInTheActiveLanguage)
{
    for (const auto &[language, name] : {std::pair{"en", "New document.pdf"}, {"es", "Documento nuevo.pdf"}}) {
        L10n::instance().setLanguage(language);
        // pushes is cleared for each language so that pushes[0] is this run's document.
        services->pushes.clear();
        viewer->newDocument();
        // The document is built asynchronously, so the test waits for the push.
        ASSERT_TRUE(waitFor([&] { return !services->pushes.isEmpty(); })) << language;
        EXPECT_EQ(services->pushes[0].first, "/viewer");
        const ViewerArgs args = services->pushes[0].second.value<ViewerArgs>();
        EXPECT_EQ(args.name(), name);
        ASSERT_TRUE(args.bytes().has_value());
        EXPECT_FALSE(args.hasPath()); // nothing written to disk
        // The bytes are read back through the engine to check that they make one page of 595.28 by
        // 841.89 points, A4.
        const auto sizes = readPageSizes(pdf::EngineContext::forThisThread(), PdfSource{name, *args.bytes()});
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_NEAR(sizes[0].width, 595.28, 0.01);
        EXPECT_NEAR(sizes[0].height, 841.89, 0.01);
    }
    // English is set back for later tests.
    L10n::instance().setLanguage("en");
}

// Ctrl+W removes the current document from the open list, then shows the last remaining document,
// or pops the viewer when none remain.
TEST_F(FileActionsTest, CloseTabShowsTheLastOtherDocumentOrLeaves)
{
    auto doc = [](const QString &n) { return ViewerArgs::fromPath(n, "/docs/" + n); };
    const ViewerArgs a = doc("a.pdf"), b = doc("b.pdf"), c = doc("c.pdf");
    struct Case {
        const char *why;
        QList<ViewerArgs> open;
        ViewerArgs current;
        std::optional<ViewerArgs> shown; // none: the viewer leaves
    };
    // Removing b from a, b, c leaves a, c, so c shows; removing c leaves a, b, so b shows.
    const QList<Case> cases{
        {"the middle one: the last tab shows", {a, b, c}, b, c},
        {"the first one: the last tab too", {a, b, c}, a, c},
        {"the last one: the one before it", {a, b, c}, c, b},
        {"the only one: the viewer leaves", {a}, a, std::nullopt},
        {"not in the list and alone: leaves", {}, a, std::nullopt},
    };
    for (const Case &k : cases) {
        *services = FakeViewerServices();
        // The open list is set before the args, so the key handler sees both.
        services->documents = k.open;
        viewer->setArgs(k.current);
        viewer->handleKey(Qt::Key_W, Qt::ControlModifier);
        EXPECT_EQ(services->removedDocuments, QList<ViewerArgs>{k.current}) << k.why;
        // pops is 1 only when no document is left to show.
        EXPECT_EQ(services->pops, k.shown ? 0 : 1) << k.why;
        if (k.shown) {
            EXPECT_EQ(viewer->args(), *k.shown) << k.why;
        }
    }
}

// Each menu member maps to one navigation call: onCloseAll goes to "/", onPreferences pushes
// /settings, onOpen opens the picker, onExit exits, and with no other documents open
// onCloseDocument pops; openRecent opens the given path.
TEST_F(FileActionsTest, FileMenuMembersRunTheirCommands)
{
    viewer->requestFileAction("onCloseAll");
    viewer->requestFileAction("onPreferences");
    viewer->requestFileAction("onOpen");
    viewer->requestFileAction("onExit");
    viewer->requestFileAction("onCloseDocument");
    viewer->openRecent("/docs/old.pdf");
    EXPECT_EQ(services->gos, QStringList{"/"});
    ASSERT_EQ(services->pushes.size(), 1);
    EXPECT_EQ(services->pushes[0].first, "/settings");
    EXPECT_EQ(services->picks, 1);
    EXPECT_EQ(services->exits, 1);
    EXPECT_EQ(services->pops, 1);
    EXPECT_EQ(services->openedPaths, QStringList{"/docs/old.pdf"});

    // Export hands the document bytes to the conversion tool and pushes its route; the fake's
    // default document bytes are "%PDF-bytes".
    viewer->requestFileAction("onExport");
    runQueuedWork();
    EXPECT_EQ(services->pushes.last().first, "/convert-pdf");
    EXPECT_EQ(services->toolInput->bytes, "%PDF-bytes");

    // Each revert raises reloadKey by one.
    const int key = viewer->reloadKey();
    viewer->requestFileAction("onRevert");
    EXPECT_EQ(viewer->reloadKey(), key + 1);

    // An in-memory document: no rename, move or delete; its size is its length.
    EXPECT_FALSE(viewer->fileActions().contains("onDelete"));
    // For the default in-memory document the size is its byte length, "%PDF-bytes" being 10 bytes;
    // page count, page size and modified time stay empty until a view reports the pages.
    const DocumentInfo info = viewer->documentInfo();
    EXPECT_EQ(info.name, "a.pdf");
    EXPECT_FALSE(info.hasPath);
    EXPECT_EQ(info.fileSize, 10);
    EXPECT_EQ(info.pageCount, 0);
    EXPECT_EQ(info.pageSize, ""); // not ready yet
    EXPECT_EQ(info.modifiedText, "");
}

// The actions that need the document on screen: word count, bookmarks,
// go to page and the page size of the properties.
TEST(FileActionsWithDocument, CountsWordsListsBookmarksAndGoesToPages)
{
    // Reduce motion is switched on here and off at the end; English is set so the word-count text
    // can be compared.
    UiMetrics::instance().setReduceMotion(true);
    L10n::instance().setLanguage("en");
    // The controller takes ownership of the fake services; the raw pointer is kept to read what
    // they record.
    auto owned = std::make_unique<FakeViewerServices>();
    FakeViewerServices *services = owned.get();
    ViewerController viewer(std::move(owned));

    QQuickWindow window;
    window.resize(400, 300);
    PdfView view(window.contentItem());
    view.setSize(QSizeF(400, 300));
    // viewerReady and pageChanged are how the controller learns the page count and current page,
    // so both are connected before anything is shown.
    view.setController(viewer.pdfController());
    QObject::connect(&view, &PdfView::viewerReady, &viewer, &ViewerController::onViewerReady);
    QObject::connect(&view, &PdfView::pageChanged, &viewer, &ViewerController::onPageChanged);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kHangGuardMs));
    // show sets both the controller's args and the view's bytes, then waits until the controller
    // reports the expected page count and a ready PDF controller.
    auto show = [&](const QString &name, const QByteArray &bytes, int pages) {
        viewer.setArgs(ViewerArgs::fromBytes(name, bytes));
        view.setSourceName(name);
        view.setBytes(bytes);
        return waitFor([&] { return viewer.pageCount() == pages && viewer.pdfController()->isReady(); });
    };

    // Word count: "a  b" above "c" on page 1, nothing on page 2.
    using fixtures::TextItem;
    // Page 1 is A4 with "a  b" and "c"; page 2 is US Letter and empty, so the count is 3 words and
    // 3 characters over 2 pages.
    const QByteArray text = fixtures::textPages({{595.28, 841.89, 0, {TextItem{72, 700, 12, "a  b"}, TextItem{72, 680, 12, "c"}}},
                                                 {612, 792, 0, {}}});
    ASSERT_TRUE(show("text.pdf", text, 2));
    // The properties take page 1's size: 210 × 297 mm.
    EXPECT_EQ(viewer.documentInfo().pageSize, QString::fromUtf8("210 × 297 mm"));
    viewer.countWords();
    ASSERT_TRUE(waitFor([&] { return !services->asked.isEmpty(); }));
    EXPECT_EQ(services->asked[0].first, "wordCount");
    EXPECT_EQ(services->asked[0].second.value("text").toString(), "3 words · 3 characters · 2 pages");

    // Bookmarks: the flattened outline; a chosen row goes to its page.
    ASSERT_TRUE(show("outlined.pdf", fixtures::outlined(), 4));
    runQueuedWork();
    // landing waits for scrolling to stop and runs queued work, so the view state it returns is
    // where the jump ended.
    auto landing = [&] {
        EXPECT_TRUE(waitFor([&] { return !view.isMoving(); }));
        runQueuedWork();
        return view.viewState();
    };
    // The views at page 1 and page 4 are kept as references; they must differ or the later
    // comparisons prove nothing.
    viewer.goToPage(1);
    const pdf::ViewState first = landing();
    viewer.goToPage(4);
    const pdf::ViewState last = landing();
    ASSERT_NE(first, last);

    // The answer 1 chooses a bookmark row; the dialog is answered within showBookmarks, so its
    // entries can be read right after.
    services->answers["bookmarks"] = 1;
    viewer.showBookmarks();
    // The five entries are the flattened outline of the fixture, each with title, depth and page.
    const QVariantList entries = services->asked.last().second.value("entries").toList();
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[2].toMap().value("title").toString(), "Detail");
    EXPECT_EQ(entries[2].toMap().value("depth").toInt(), 2);
    EXPECT_EQ(entries[4].toMap().value("page").toInt(), 0);
    // The chosen row lands on the same view as page 1.
    EXPECT_EQ(landing(), first);

    // Go to page: the current page is proposed; text that is no number does nothing; 0 is page 1.
    viewer.goToPage(4);
    landing();
    // currentPage comes from pageChanged, so it is awaited before the proposed text is checked.
    ASSERT_TRUE(waitFor([&] { return viewer.currentPage() == 4; })) << viewer.currentPage();
    services->answers["goToPage"] = "x";
    viewer.focusPageField();
    // The proposed text is the current page and the hint is the valid range, 1 to the page count.
    EXPECT_EQ(services->asked.last().second.value("text").toString(), "4");
    EXPECT_EQ(services->asked.last().second.value("hint").toString(), QString::fromUtf8("1 – 4"));
    // "x" does not parse, so the view stays at page 4.
    EXPECT_EQ(landing(), last);
    services->answers["goToPage"] = "0";
    // Ctrl+G opens the same prompt; the answer 0 lands on page 1.
    viewer.handleKey(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(landing(), first);
    // Reduce motion is switched off again so later tests run with the default.
    UiMetrics::instance().setReduceMotion(false);
}
