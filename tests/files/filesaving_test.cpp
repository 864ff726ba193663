/*
 * Tests saveFiles, which asks a FakeFileDialogs for a target (the save dialog for one file, the
 * folder dialog for several), writes the bytes through a WorkerFuture and reports a SaveOutcome of
 * file count and folder name. It also tests describeSave, saveFailureMessage, isValidFileName,
 * uniqueFileName and FileChooser's filters and picks. Each SaveFilesTest gets a fresh
 * QTemporaryDir and fake dialogs. A test sets the fake's answers before the call and checks its
 * recorded requests and savedFolders afterwards. Failures reach the test as exceptions from
 * saved(): invalid_argument for bad names, and FileSaveError or MissingFolderError for writes.
 */
#include "l10n/applocalizations.h"
#include "files/filechooser.h"
#include "files/filesaving.h"

#include "support/fakefiledialogs.h"
#include "support/qtprinters.h"
#include "support/tools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace zuvo;
using tools::writeBytes;

namespace {

// A file that cannot be opened yields "<missing>" rather than empty bytes. This keeps an absent
// file from passing as one that was written with empty content.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes past `bytes` fail for this process (EFBIG), even as root: the
// stand-in for a full disk.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored first because its default action ends the process once a write passes
    // RLIMIT_FSIZE; with it ignored, the write fails and the save code sees the error. Only the
    // soft limit is lowered and the hard limit is kept, so the destructor may raise it again.
    // Return values of getrlimit and setrlimit are not checked.
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Restores the saved limits so later tests can write freely. SIGXFSZ stays ignored after this.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    rlimit m_old{};
};

// The EXPECT_THROW checks around this helper rely on an exception from the save work coming out of
// result() here.
SaveOutcome saved(WorkerFuture<SaveOutcome> future)
{
    future.waitForFinished();
    return future.result();
}

class SaveFilesTest : public ::testing::Test {
protected:
    // L10n is a process-wide singleton and the FileChooser test switches languages, so each test
    // sets English again.
    void SetUp() override { L10n::instance().setLanguage("en"); } // the dialog's filter is in words
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    // Hidden entries are listed so that a leftover dot-named temporary would show up. The list is
    // sorted by name, so whole-list comparisons are exact.
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir dir;
    FakeFileDialogs dialogs;
};

} // namespace

TEST_F(SaveFilesTest, NothingToSaveOpensNoDialog)
{
    // An empty list finishes with count 0 and no folder, and asks no dialog at all.
    const SaveOutcome outcome = saved(saveFiles(dialogs, QList<NamedBytes>{}));
    EXPECT_EQ(outcome.count, 0);
    EXPECT_FALSE(outcome.folderName);
    EXPECT_EQ(dialogs.requestCount(), 0);
}

TEST_F(SaveFilesTest, CancelledDialogsWriteNothing)
{
    // The fake leaves both answers unset, which reads as a cancel. One file goes through the save
    // dialog and two files go through the folder dialog, so each dialog is asked exactly once.
    EXPECT_EQ(saved(saveFiles(dialogs, QList<NamedBytes>{{"a.pdf", "A"}})).count, 0);
    EXPECT_EQ(saved(saveFiles(dialogs, QList<NamedBytes>{{"a.pdf", "A"}, {"b.pdf", "B"}})).count, 0);
    EXPECT_EQ(dialogs.saveRequests.size(), 1);
    EXPECT_EQ(dialogs.folderTitles, QStringList{"Select Folder"});
    EXPECT_TRUE(entries().isEmpty());
}

// The save dialog's path is used as given: the existing file there is replaced rather than given a
// free name. The outcome's folder name is the last part of the parent directory.
TEST_F(SaveFilesTest, OneFileGoesWhereTheSaveDialogSaysReplacingWhatIsThere)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("Reports"));
    writeBytes(path("Reports/merged.pdf"), "old");
    dialogs.saveAnswer = QUrl::fromLocalFile(path("Reports/merged.pdf"));

    const SaveOutcome outcome = saved(saveFiles(dialogs, QList<NamedBytes>{{"merged.pdf", "new bytes"}}));
    EXPECT_EQ(outcome.count, 1);
    EXPECT_EQ(outcome.folderName, "Reports");
    EXPECT_EQ(contentOf(path("Reports/merged.pdf")), "new bytes");

    ASSERT_EQ(dialogs.saveRequests.size(), 1);
    const auto &request = dialogs.saveRequests.first();
    EXPECT_EQ(request.title, "Save File");
    EXPECT_EQ(request.nameFilter, "PDF files (*.pdf)");
    EXPECT_EQ(request.proposedName, "merged.pdf");
    EXPECT_EQ(request.defaultSuffix, "pdf");
}

TEST_F(SaveFilesTest, SeveralFilesTakeFreeNamesInThePickedFolder)
{
    writeBytes(path("a.pdf"), "existing");
    dialogs.folderAnswer = QUrl::fromLocalFile(dir.path());

    // Worked names: a.pdf already exists, so the first "a.pdf" becomes "a (1).pdf". Since that
    // name is now taken, the second becomes "a (2).pdf". b.pdf is free and is kept as it is. The
    // existing a.pdf keeps its bytes.
    const SaveOutcome outcome = saved(saveFiles(dialogs, QList<NamedBytes>{{"a.pdf", "1"}, {"a.pdf", "2"}, {"b.pdf", "3"}}));
    EXPECT_EQ(outcome.count, 3);
    EXPECT_EQ(outcome.folderName, QDir(dir.path()).dirName());
    EXPECT_EQ(entries(), (QStringList{"a (1).pdf", "a (2).pdf", "a.pdf", "b.pdf"}));
    EXPECT_EQ(contentOf(path("a.pdf")), "existing");
    EXPECT_EQ(contentOf(path("a (1).pdf")), "1");
    EXPECT_EQ(contentOf(path("a (2).pdf")), "2");
    EXPECT_EQ(contentOf(path("b.pdf")), "3");
    EXPECT_TRUE(dialogs.saveRequests.isEmpty());
    // Only a folder that a save succeeded in is recorded, as the place where later dialogs open.
    EXPECT_EQ(dialogs.savedFolders, QStringList{dir.path()}) << "the next dialog starts there";

    const AppLocalizationsEn en;
    // describeSave adds a localized "Saved to <folder>" line under the given text when the outcome
    // has a folder name. It returns the text alone when the folder name is nullopt.
    EXPECT_EQ(describeSave(en, outcome, "Merged"), "Merged\nSaved to " + QDir(dir.path()).dirName());
    EXPECT_EQ(describeSave(AppLocalizationsEs(), SaveOutcome{1, "Docs"}, "Listo"), "Listo\nGuardado en Docs");
    EXPECT_EQ(describeSave(en, SaveOutcome{1, std::nullopt}, "Merged"), "Merged");
}

TEST_F(SaveFilesTest, NamesThatCannotNameAFileAreRefusedBeforeAnyDialog)
{
    // A name with an embedded NUL character in the middle.
    const QString nul = QString("a") + QChar(0) + "b.pdf";
    // Empty names, dot entries, names with a slash and names with NUL are each refused, both alone
    // and as the second of two files. The whole list is therefore checked before any dialog, which
    // the request count below confirms.
    for (const QString &bad : {QString(""), QString("."), QString(".."), QString("../up.pdf"), QString("x/y.pdf"), nul}) {
        WorkerFuture<SaveOutcome> one = saveFiles(dialogs, QList<NamedBytes>{{bad, "x"}});
        EXPECT_THROW(saved(one), std::invalid_argument) << bad.toStdString();
        WorkerFuture<SaveOutcome> many = saveFiles(dialogs, QList<NamedBytes>{{"fine.pdf", "x"}, {bad, "y"}});
        EXPECT_THROW(saved(many), std::invalid_argument) << bad.toStdString();
    }
    EXPECT_EQ(dialogs.requestCount(), 0);
    // Characters Windows reserves are ordinary on Linux.
    EXPECT_TRUE(isValidFileName(R"(a<b>c:d\e|f?g*h"i.pdf)"));
}

TEST_F(SaveFilesTest, AFailedWriteKeepsTheOldFileWhole)
{
    writeBytes(path("report.pdf"), "the old report");
    dialogs.saveAnswer = QUrl::fromLocalFile(path("report.pdf"));
    {
        // A 4096-byte limit against a 64 KiB payload makes the write fail partway. The old file
        // must still be whole and no other entry may remain, so the target is not truncated in
        // place and any temporary is removed on failure.
        FileSizeLimit limit(4096);
        WorkerFuture<SaveOutcome> future = saveFiles(dialogs, QList<NamedBytes>{{"report.pdf", QByteArray(64 * 1024, 'x')}});
        EXPECT_THROW(saved(future), FileSaveError);
    }
    EXPECT_EQ(contentOf(path("report.pdf")), "the old report");
    EXPECT_EQ(entries(), QStringList{"report.pdf"}); // no temporary left behind
}

TEST_F(SaveFilesTest, AFailureInTheMiddleKeepsTheFilesBeforeIt)
{
    dialogs.folderAnswer = QUrl::fromLocalFile(dir.path());
    {
        FileSizeLimit limit(4096);
        // 1.pdf is written, 2.pdf fails at the size limit, and the exception ends the save, so
        // 3.pdf is never written.
        WorkerFuture<SaveOutcome> future =
            saveFiles(dialogs, QList<NamedBytes>{{"1.pdf", "small"}, {"2.pdf", QByteArray(64 * 1024, 'x')}, {"3.pdf", "small"}});
        EXPECT_THROW(saved(future), FileSaveError);
    }
    EXPECT_EQ(entries(), QStringList{"1.pdf"});
    EXPECT_TRUE(dialogs.savedFolders.isEmpty()) << "a failed save is not where the next dialog starts";
}

TEST_F(SaveFilesTest, AMissingFolderIsNamedAndOnlyFoldersWrittenIntoAreToldToTheDialogs)
{
    const AppLocalizationsEn en;
    const AppLocalizationsEs es;
    dialogs.saveAnswer = QUrl::fromLocalFile(path("a.pdf"));
    // A first successful save records the folder once; the failures below must not add to that.
    ASSERT_EQ(saved(saveFiles(dialogs, QList<NamedBytes>{{"a.pdf", "A"}})).count, 1);
    EXPECT_EQ(dialogs.savedFolders, QStringList{dir.path()});

    // A typed path into folders that are not there, for one file and for several.
    const struct {
        std::optional<QUrl> saveAnswer, folderAnswer;
        QList<NamedBytes> files;
        QString missing;
    } cases[] = {
        {QUrl::fromLocalFile(path("gone/deeper/b.pdf")), {}, {{"b.pdf", "B"}}, path("gone/deeper")},
        {{}, QUrl::fromLocalFile(path("gone")), {{"c.pdf", "C"}, {"d.pdf", "D"}}, path("gone")},
    };
    // Each case must throw MissingFolderError naming the missing folder as a full path. For the
    // typed path gone/deeper/b.pdf that is gone/deeper, not just gone; for the folder dialog it is
    // the picked folder itself. Reaching ADD_FAILURE means the save succeeded.
    for (const auto &c : cases) {
        // Both answers are assigned each time, so the answer from the previous case cannot leak
        // into the next one.
        dialogs.saveAnswer = c.saveAnswer;
        dialogs.folderAnswer = c.folderAnswer;
        try {
            saved(saveFiles(dialogs, c.files));
            ADD_FAILURE() << "saved into " << c.missing.toStdString();
        } catch (const MissingFolderError &e) {
            EXPECT_EQ(e.folder(), c.missing);
            EXPECT_EQ(saveFailureMessage(en, e), "The folder \"" + c.missing + "\" does not exist. Choose another folder.");
            EXPECT_EQ(saveFailureMessage(es, e), "La carpeta \"" + c.missing + "\" no existe. Elige otra carpeta.");
        }
    }

    // A folder that is there but cannot take the file keeps the permissions text.
    dialogs.saveAnswer = QUrl::fromLocalFile(path("big.pdf"));
    {
        // The folder exists here; a write that fails at the size limit throws a plain
        // FileSaveError, whose message is the folder-permissions text rather than the
        // missing-folder text.
        FileSizeLimit limit(4096);
        try {
            saved(saveFiles(dialogs, QList<NamedBytes>{{"big.pdf", QByteArray(64 * 1024, 'x')}}));
            ADD_FAILURE() << "a write past the size limit succeeded";
        } catch (const FileSaveError &e) {
            EXPECT_EQ(saveFailureMessage(en, e), en.checkFolderPermissions());
        }
    }
    // Still the single folder from the first save: neither missing-folder case nor the size
    // failure was recorded.
    EXPECT_EQ(dialogs.savedFolders, QStringList{dir.path()}) << "a failed save is not where the next dialog starts";
}

TEST(UniqueFileName, CountsEveryKindOfEntryAndKeepsTheLastExtension)
{
    QTemporaryDir dir;
    QDir folder(dir.path());
    writeBytes(folder.filePath("notes"), "");
    writeBytes(folder.filePath("notes (1)"), "");
    ASSERT_TRUE(folder.mkdir("scan.pdf"));
    // A dangling link. It still occupies the name, so the name must count as taken even though the
    // link points at nothing.
    ASSERT_TRUE(QFile::link(folder.filePath("nowhere"), folder.filePath("link.pdf"))); // dangling
    writeBytes(folder.filePath("archive.tar.gz"), "");
    writeBytes(folder.filePath(".hidden"), "");

    const struct {
        const char *name;
        const char *unique;
    } cases[] = {
        {"free.pdf", "free.pdf"},
        {"notes", "notes (2)"},
        {"scan.pdf", "scan (1).pdf"},
        {"link.pdf", "link (1).pdf"},
        {"archive.tar.gz", "archive.tar (1).gz"},
        {".hidden", ".hidden (1)"},
    };
    // Worked cases: "notes" and "notes (1)" exist, so the next free name is "notes (2)". A
    // directory named scan.pdf counts as taken. The number goes before the last extension only,
    // giving "archive.tar (1).gz". ".hidden" is treated as a name with no extension, giving
    // ".hidden (1)".
    for (const auto &c : cases)
        EXPECT_EQ(uniqueFileName(dir.path(), c.name), c.unique) << c.name;

    // The existence test itself fails: a name longer than the system allows.
    EXPECT_THROW(uniqueFileName(dir.path(), QString(300, 'n') + ".pdf"), FileSaveError);
}

TEST(FileChooser, FiltersNameTheKindInTheInterfaceLanguageAndPickedFilesReadLate)
{
    using Type = FileChooser::FileType;
    const struct {
        const char *language;
        Type type;
        QStringList extensions;
        const char *filter;
    } cases[] = {
        {"en", Type::custom, {"pdf"}, "PDF files (*.pdf)"},
        {"es", Type::custom, {"pdf"}, "Archivos PDF (*.pdf)"},
        {"en", Type::image, {}, "Images (*.bmp *.gif *.jpeg *.jpg *.png *.webp)"},
        {"es", Type::custom, {"png"}, "Imágenes (*.png)"},
        {"en", Type::custom, {"txt", "md"}, "Text files (*.txt *.md)"},
        {"es", Type::custom, {"docx"}, "Documentos de Word (*.docx)"},
        {"en", Type::custom, {"xlsx"}, "Excel workbooks (*.xlsx)"},
        {"en", Type::custom, {"pptx"}, "PowerPoint presentations (*.pptx)"},
        {"en", Type::custom, {"docx", "xlsx", "pptx", "txt", "md"}, "Supported files (*.docx *.xlsx *.pptx *.txt *.md)"},
        {"es", Type::custom, {"HTML"}, "Archivos HTML (*.html)"}, // unknown kinds by their extension
        {"en", Type::custom, {}, "All files (*)"},                // a name without an extension
        {"es", Type::custom, {}, "Todos los archivos (*)"},
    };
    // nameFilter reads the language from the L10n singleton, so each case sets it first, and
    // English is restored after the loop. An unknown extension keeps its case in the label but is
    // lowercased in the pattern: "HTML" gives "(*.html)". No extensions gives "(*)", while the
    // image type supplies its own list.
    for (const auto &c : cases) {
        L10n::instance().setLanguage(c.language);
        EXPECT_EQ(FileChooser::nameFilter(c.type, c.extensions), c.filter) << c.language << " " << c.filter;
    }
    L10n::instance().setLanguage("en");

    QTemporaryDir dir;
    FakeFileDialogs dialogs;
    FileChooser chooser(dialogs);
    // With no openAnswer set, the fake cancels, so the optional is empty; a single pick asks for a
    // non-multiple dialog.
    QFuture<std::optional<PickedFile>> cancelled = chooser.pickFile(FileChooser::FileType::custom, {"pdf"});
    EXPECT_FALSE(cancelled.result());
    EXPECT_EQ(dialogs.openRequests.first().title, "Select File");
    EXPECT_FALSE(dialogs.openRequests.first().multiple);

    const QString a = QDir(dir.path()).filePath("a.pdf"), b = QDir(dir.path()).filePath("b.pdf");
    // The two paths do not exist yet when they are picked; nothing is read at pick time.
    dialogs.openAnswer = {QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)};
    QFuture<QList<PickedFile>> picked = chooser.pickFiles(FileChooser::FileType::custom, {"pdf"});
    ASSERT_EQ(picked.result().size(), 2);
    EXPECT_TRUE(dialogs.openRequests.last().multiple);
    const PickedFile first = picked.result().first();
    EXPECT_EQ(first.name, "a.pdf");
    EXPECT_EQ(first.path, a);
    // PickedFile keeps the path and reads on demand, so readBytes returns bytes written after the
    // pick.
    writeBytes(a, "written after the pick"); // bytes are read only when asked for
    EXPECT_EQ(first.readBytes(), "written after the pick");
}
