/*
 * Drives the real QFileDialog through WidgetFileDialogs inside a running app window, checking its
 * mode, texts, colours and start folder, the futures each request resolves, and the open and save
 * folders remembered in the shared prefs. SetUp installs the widget service in FileDialogService
 * and keeps a raw pointer to reach the dialog on screen; TearDown puts a fake service back before
 * the base teardown. Tests type names into the dialog's own name field and answer its replace
 * question with a polling timer. The FileDialogStart tests call the static startFolder directly,
 * with no window.
 */
#include "ui/apptheme.h"
#include "files/filechooser.h"
#include "core/notices.h"
#include "core/preferencestore.h"
#include "core/settingsstate.h"
#include "app/widgetfiledialogs.h"
#include "ui/zuvocolors.h"
#include "features/pdf_tools/toolinputnotifier.h"
#include "support/appwindowtest.h"
#include "support/fakefiledialogs.h"
#include "support/fixtures.h"
#include "support/pagefixtures.h"
#include "support/qtprinters.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

using namespace zuvo;
using tools::readBytes;
using tools::writeBytes;

namespace {

// Drives Qt's own file dialog as a user does: typed names, Enter, and the
// answer to its replace question.
class FileDialogTest : public test::AppWindowTest {
protected:
    void SetUp() override
    {
        startApp(1280, 820);
        auto dialogs = std::make_unique<WidgetFileDialogs>(AppState::instance().sharedPrefs(),
                                                           [this] { return window; }, false);
        // The pointer is taken before ownership moves into install, and the tests use it only
        // until TearDown replaces the service.
        service = dialogs.get();
        FileDialogService::install(std::move(dialogs));
    }
    void TearDown() override
    {
        // The fake is restored before the base teardown, so later tests never reach a real dialog.
        FileDialogService::install(std::make_unique<FakeFileDialogs>());
        test::AppWindowTest::TearDown();
    }
    PreferenceStore &prefs() const { return AppState::instance().sharedPrefs(); }
    QString path(const QString &name) const { return dir.filePath(name); }

    // The dialog of the request in progress, once it shows.
    QFileDialog *shownDialog() const
    {
        QFileDialog *dialog = nullptr;
        // openDialog can hand back a dialog that is not shown yet, so this waits for it to be
        // visible too; null when it never shows.
        const bool shown = waitFor([&] { return (dialog = service->openDialog()) && dialog->isVisible(); });
        return shown ? dialog : nullptr;
    }
    static QLineEdit *nameField(QFileDialog *dialog) { return dialog->findChild<QLineEdit *>("fileNameEdit"); }
    // Replaces the name field's text with `text` as typed, then presses Enter.
    static void typeAndEnter(QFileDialog *dialog, const QString &text)
    {
        QLineEdit *field = nameField(dialog);
        ASSERT_NE(field, nullptr);
        // Typing follows the focused field, as the dialog's own completion does.
        QApplication::setActiveWindow(dialog);
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        // Selecting everything and deleting it clears the proposed name, so the typed text
        // replaces it rather than being added to it.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Answers the next question box with `button` once it shows (it runs
    // its own loop, so the answer is set up before the key that asks).
    void answerNextQuestion(QMessageBox::StandardButton button)
    {
        // The timer is parented to the window, so it goes with the window if no question ever
        // comes. It polls every 20 ms.
        auto *timer = new QTimer(window);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, button] {
            // Ticks that find no visible message box do nothing and wait for the next one.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // The text and background are kept for the test to check after the key that asked
            // returns.
            question = box->text();
            questionBackground = box->palette().color(QPalette::Window);
            box->button(button)->click();
            // Deleting the timer after one click means each call answers exactly one question.
            timer->deleteLater();
        });
        timer->start(20);
    }
    // Shows a loaded PDF on the compress screen and runs it to a smaller result.
    void compressToAResult()
    {
        // The input is put in the tool slot before routing, so the compress screen finds a
        // document waiting.
        ToolInputNotifier::instance().set(NamedBytes{"photo.pdf", fixtures::photoAndText()});
        AppRouter::instance().go("/tools");
        AppRouter::instance().push("/compress");
        // An enabled action button shows the input has loaded.
        ASSERT_TRUE(waitFor([&] { return find("toolActionButton") && find("toolActionButton")->isEnabled(); }));
        click(find("compressLevel2")); // the strongest level shrinks the photo page
        click(find("toolActionButton"));
        ASSERT_TRUE(waitFor([&] { return find("compressSave") != nullptr; }));
    }

    WidgetFileDialogs *service = nullptr;
    // Written by the answering timer; stays empty when no question has been answered since it was
    // last cleared.
    QString question;
    QColor questionBackground;
};

} // namespace

TEST_F(FileDialogTest, EachRequestShowsItsKindOfDialogOverTheWindowAndACancelChangesNothing)
{
    // The fields are the title, the name filter, the proposed name and the default suffix, as the
    // checks below read them back.
    QFuture<std::optional<QUrl>> save = service->saveFile({"Save File", "PDF files (*.pdf)", "merged.pdf", "pdf"});
    QFileDialog *dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Save File");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"PDF files (*.pdf)"});
    EXPECT_EQ(dialog->defaultSuffix(), "pdf");
    EXPECT_EQ(nameField(dialog)->text(), "merged.pdf");
    // No save folder is remembered yet, so the dialog starts at the fallback folder.
    EXPECT_EQ(dialog->directory().absolutePath(), WidgetFileDialogs::startFolder({}));
    EXPECT_EQ(dialog->windowHandle()->transientParent(), window);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->palette().color(QPalette::Window), ZuvoColors::light().background);
    // Rejecting resolves the save with no URL and stores no folder.
    dialog->reject();
    ASSERT_TRUE(waitFor([&] { return save.isFinished(); }));
    EXPECT_FALSE(save.result());
    EXPECT_FALSE(prefs().contains(WidgetFileDialogs::kSaveFolderKey));

    QFuture<QList<QUrl>> open = service->openFiles({"Select File", "PDF files (*.pdf)", true});
    ASSERT_NE(dialog = shownDialog(), nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    dialog->reject();
    ASSERT_TRUE(waitFor([&] { return open.isFinished(); }));
    EXPECT_TRUE(open.result().isEmpty());

    // The dark theme is turned on before the folder request, so that dialog takes the dark
    // colours; it is turned off again before the next one.
    AppTheme::instance().setDark(true, false);
    QFuture<std::optional<QUrl>> folder = service->pickFolder("Select Folder");
    ASSERT_NE(dialog = shownDialog(), nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(dialog->palette().color(QPalette::Window), ZuvoColors::dark().background);
    EXPECT_EQ(dialog->palette().color(QPalette::Text), ZuvoColors::dark().text);
    AppTheme::instance().setDark(false, false);
    // In folder mode, typing the folder's path and pressing Enter accepts it.
    typeAndEnter(dialog, dir.path());
    ASSERT_TRUE(waitFor([&] { return folder.isFinished(); }));

    // Qt's own texts follow the interface language.
    AppState::instance().localeOverride()->set("es");
    save = service->saveFile({"Save File", FileChooser::nameFilter(FileChooser::FileType::custom, {"pdf"}), "a.pdf", "pdf"});
    ASSERT_NE(dialog = shownDialog(), nullptr);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"Archivos PDF (*.pdf)"});
    auto *buttons = dialog->findChild<QDialogButtonBox *>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(QDialogButtonBox::Save), nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Save)->text().remove('&'), "Guardar");
    dialog->reject();
    AppState::instance().localeOverride()->set("en");
    EXPECT_EQ(folder.result(), QUrl::fromLocalFile(dir.path()));
    // Picking a folder is not a save, so the save folder stays unset until savedInto records one.
    EXPECT_FALSE(prefs().contains(WidgetFileDialogs::kSaveFolderKey)) << "a folder is remembered once a save wrote there";
    service->savedInto(dir.path());
    EXPECT_EQ(prefs().getString(WidgetFileDialogs::kSaveFolderKey), dir.path());
}

TEST_F(FileDialogTest, OpenListsItsKindInAnyCaseTakesSeveralInTheOrderTypedAndRemembersTheFolder)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("in"));
    // A bare header is enough for the files to be listed.
    for (const char *name : {"a.pdf", "B.PDF", "c.pdf", "notes.txt"})
        writeBytes(path(QString("in/") + name), "%PDF-1.4");
    // The remembered open folder is where the dialog starts.
    prefs().setString(WidgetFileDialogs::kOpenFolderKey, path("in"));

    QFuture<QList<QUrl>> open =
        service->openFiles({"Select File", FileChooser::nameFilter(FileChooser::FileType::custom, {"pdf"}), true});
    QFileDialog *dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), path("in"));
    // What the list shows: the PDFs whatever the case of their names, not the text file.
    auto *model = dialog->findChild<QFileSystemModel *>();
    ASSERT_NE(model, nullptr);
    const QModelIndex folder = model->index(path("in"));
    // The model fills in its rows asynchronously, so this waits for the three PDFs; the text file
    // is filtered out.
    ASSERT_TRUE(waitFor([&] { return model->rowCount(folder) == 3; })) << model->rowCount(folder);
    QStringList listed;
    for (int row = 0; row < model->rowCount(folder); ++row)
        listed << model->index(row, 0, folder).data().toString();
    // Sorted because the model's row order is not what is checked.
    listed.sort(Qt::CaseInsensitive);
    EXPECT_EQ(listed, (QStringList{"a.pdf", "B.PDF", "c.pdf"}));

    typeAndEnter(dialog, "\"c\" \"a.pdf\" \"B.PDF\""); // a name typed without ".pdf" finds its PDF
    ASSERT_TRUE(waitFor([&] { return open.isFinished(); }));
    // The URLs come back in the order typed, not the listing order.
    EXPECT_EQ(open.result(), (QList<QUrl>{QUrl::fromLocalFile(path("in/c.pdf")), QUrl::fromLocalFile(path("in/a.pdf")),
                                          QUrl::fromLocalFile(path("in/B.PDF"))}));
    EXPECT_EQ(prefs().getString(WidgetFileDialogs::kOpenFolderKey), path("in"));
    EXPECT_FALSE(prefs().contains(WidgetFileDialogs::kSaveFolderKey)) << "opening and saving keep their own folders";
}

TEST(FileDialogStart, TheRememberedFolderWhileItIsThereElseDocumentsElseHome)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("file.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The expected fallback is Documents when that folder exists, otherwise home.
    const QString fallback = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    EXPECT_EQ(WidgetFileDialogs::startFolder(dir.path()), dir.path());
    EXPECT_EQ(WidgetFileDialogs::startFolder({}), fallback);
    EXPECT_EQ(WidgetFileDialogs::startFolder(dir.filePath("gone")), fallback);
    EXPECT_EQ(WidgetFileDialogs::startFolder(dir.filePath("file.pdf")), fallback) << "a file is no folder";
}

TEST(FileDialogStart, NeverInTheKernelsOwnFolders)
{
    // Listing /proc reads /proc/kmsg, which blocks: a save that failed there
    // must not freeze every later dialog.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString fallback = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    // Folders this system lacks are skipped, so only the ones present are checked.
    for (const QString folder : {"/proc", "/proc/self", "/sys", "/sys/kernel"}) {
        if (QFileInfo(folder).isDir()) {
            EXPECT_EQ(WidgetFileDialogs::startFolder(folder), fallback) << folder.toStdString();
        }
    }
    // The root folder itself is still a valid start.
    EXPECT_EQ(WidgetFileDialogs::startFolder("/"), "/");
}

TEST_F(FileDialogTest, CompressSavesUnderATypedNameInAnotherFolderAndReplacesOnlyWhenTheUserSaysSo)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("Other"));
    // The dialog starts in the remembered save folder.
    prefs().setString(WidgetFileDialogs::kSaveFolderKey, dir.path());
    compressToAResult();

    // Into another folder by its typed path, then a name without ".pdf".
    click(find("compressSave"));
    QFileDialog *dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(nameField(dialog)->text().endsWith(".pdf")) << nameField(dialog)->text().toStdString();
    EXPECT_EQ(dialog->nameFilters(), QStringList{"PDF files (*.pdf)"});
    const QString proposed = nameField(dialog)->text();
    // Typing a folder's name in a save dialog enters that folder.
    typeAndEnter(dialog, "Other");
    ASSERT_TRUE(waitFor([&] { return dialog->directory().absolutePath() == path("Other"); }));
    ASSERT_TRUE(dialog->isVisible()) << "a folder is entered, not taken";
    EXPECT_EQ(nameField(dialog)->text(), proposed) << "the proposed name comes back";
    // The folder name is not saved as a file with the default suffix added.
    EXPECT_FALSE(QFile::exists(path("Other.pdf")));
    // No suffix is typed; the default suffix gives the written file its ".pdf".
    typeAndEnter(dialog, "smaller report");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(path("Other/smaller report.pdf")); }));
    const QByteArray saved = readBytes(path("Other/smaller report.pdf"));
    EXPECT_TRUE(saved.startsWith("%PDF"));
    // The popup opening marks that the save finished.
    ASSERT_TRUE(waitFor([&] { return popupFullyOpen(find("keepEditingButton")); }));
    EXPECT_EQ(prefs().getString(WidgetFileDialogs::kSaveFolderKey), path("Other")) << "remembered once written";
    click(find("keepEditingButton"));

    // The same name again: the dialog starts where the last save went and
    // asks; "No" keeps the old file and the dialog open, "Yes" replaces it.
    writeBytes(path("Other/smaller report.pdf"), "old");
    ASSERT_TRUE(waitFor([&] { return !find("keepEditingButton"); }));
    click(find("compressSave"));
    ASSERT_NE(dialog = shownDialog(), nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), path("Other"));
    answerNextQuestion(QMessageBox::No);
    typeAndEnter(dialog, "smaller report");
    // The question names the file with its suffix, even though none was typed.
    EXPECT_TRUE(question.contains("smaller report.pdf")) << question.toStdString();
    EXPECT_EQ(questionBackground, ZuvoColors::light().background) << "the question is in the app's colours";
    EXPECT_TRUE(dialog->isVisible()) << "no answer yet: nothing is written";
    EXPECT_EQ(readBytes(path("Other/smaller report.pdf")), "old");
    question.clear();
    answerNextQuestion(QMessageBox::Yes);
    // Typed with ".pdf" this time, this reaches the same file and the same question.
    typeAndEnter(dialog, "smaller report.pdf");
    EXPECT_FALSE(question.isEmpty());
    ASSERT_TRUE(waitFor([&] { return readBytes(path("Other/smaller report.pdf")) == saved; }));
    // Only one file exists, so no copy was written under another name.
    EXPECT_EQ(QDir(path("Other")).entryList(QDir::Files), QStringList{"smaller report.pdf"});
}

TEST_F(FileDialogTest, ASaveIntoAFolderThatIsNotThereSaysSoAndTheNextDialogStartsWhereTheLastSaveWent)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("Saved"));
    prefs().setString(WidgetFileDialogs::kSaveFolderKey, path("Saved"));
    compressToAResult();

    click(find("compressSave"));
    QFileDialog *dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), path("Saved"));
    // An absolute path into a missing folder is typed.
    typeAndEnter(dialog, path("Missing/smaller.pdf"));
    ASSERT_TRUE(waitFor([&] { return Notices::instance().shown(); }));
    EXPECT_EQ(Notices::instance().text(), "The folder \"" + path("Missing") + "\" does not exist. Choose another folder.");
    // The save reports the error and does not create the folder or change the remembered save
    // folder.
    EXPECT_FALSE(QFileInfo::exists(path("Missing")));
    EXPECT_EQ(prefs().getString(WidgetFileDialogs::kSaveFolderKey), path("Saved"));
    Notices::instance().dismiss();

    click(find("compressSave"));
    ASSERT_NE(dialog = shownDialog(), nullptr);
    // The failed save stored nothing, so the next dialog starts in the last folder that was
    // written.
    EXPECT_EQ(dialog->directory().absolutePath(), path("Saved"));
    typeAndEnter(dialog, "smaller");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(path("Saved/smaller.pdf")); }));
}

TEST_F(FileDialogTest, MergeTakesThreeFilesPickedInOneDialogInTheOrderPicked)
{
    // Each file gets as many pages as its number.
    for (int pages = 1; pages <= 3; ++pages)
        writeBytes(path(QString("part%1.pdf").arg(pages)), fixtures::simple(pages));
    prefs().setString(WidgetFileDialogs::kOpenFolderKey, dir.path());
    AppRouter::instance().go("/tools");
    AppRouter::instance().push("/merge");
    ASSERT_TRUE(waitFor([&] { return find("mergeAddPdf") != nullptr; }));
    click(find("mergeAddPdf"));
    QFileDialog *dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    // The order typed differs from the name order, so the check below shows the order picked is
    // kept.
    typeAndEnter(dialog, "\"part3.pdf\" \"part1.pdf\" \"part2.pdf\"");
    ASSERT_TRUE(waitFor([&] { return find("mergeRow2") != nullptr; }));
    auto *entries = find("mergeScreen")->findChild<QObject *>("toolState")->property("entries").value<QAbstractItemModel *>();
    ASSERT_NE(entries, nullptr);
    QStringList names;
    for (int row = 0; row < entries->rowCount(); ++row)
        names << entries->index(row, 0).data(Qt::UserRole + 1).toString();
    EXPECT_EQ(names, (QStringList{"part3.pdf", "part1.pdf", "part2.pdf"}));
}
