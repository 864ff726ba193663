// The thumbnailer program as file managers run it, and as `cmake --install`
// lays it out.
#include "thumbnails/pdfthumbnail.h"

#include "support/fixtures.h"
#include "thumbnailfixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray err;
};

// Runs the built program as a child process; -2 for a hang and -3 for a crash lie outside the
// 0..255 range of a real exit status, so no case can mistake them for one.
Outcome runThumbnailer(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A hang guard only: every case here ends within the program's own limits.
    if (!process.waitForFinished(60000)) {
        // After 60 s the child is killed and waited on, so it does not outlive the test.
        process.kill();
        process.waitForFinished();
        return {-2, "did not finish"};
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return {-3, "crashed"};
    return {process.exitCode(), process.readAllStandardError()};
}

// Unlike tools::writeFile, this records a failure and goes on, returning the path either way.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << name.toStdString();
    return file.fileName();
}

// One page with the fixture's default fields; the tests expect it at 181 x 256 for size 256.
QByteArray a4Page() { return fixtures::pages({{}}); }

// The logo box of a 181 x 256 thumbnail, as the program draws it.
const QRect kA4LogoBox(129, 204, 47, 47);

bool boxDiffers(const QImage &a, const QImage &b, const QRect &box)
{
    // QRect's bottom() and right() are the last row and column inside the box, so the loops
    // include both ends; the first differing pixel ends the search.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return true;
    return false;
}

QImage withoutLogo(const QByteArray &pdf, int size = 256)
{
    // An in-process render with no logo, used as the reference that the program's PNG is compared
    // against.
    return fixtures::imageOf(zuvo::thumbnails::renderPdfThumbnail(
        pdf, size, {}, std::chrono::steady_clock::now() + std::chrono::seconds(30)));
}

} // namespace

// Small sizes take the small logo file, large ones the large: both are found.
TEST(Thumbnailer, WritesABadgedPngOfPageOne)
{
    struct Case {
        const char *size;
        QSize png;
        QRect logoBox;
    };
    // At 1024 the page is 724 wide: 26 % of 724 is 188.2, kept as 188, and the box sits 20 px in
    // from the edges, 724 - 20 - 188 = 516 and 1024 - 20 - 188 = 816.
    const Case cases[] = {
        {"256", {181, 256}, kA4LogoBox},
        {"1024", {724, 1024}, {516, 816, 188, 188}},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString input = writeFile(dir, QStringLiteral("a4.pdf"), a4Page());
        const QString output = dir.filePath(QStringLiteral("thumb.png"));
        const Outcome outcome = runThumbnailer(ZUVO_THUMBNAILER, {"-s", c.size, input, output});
        ASSERT_EQ(outcome.exitCode, 0) << c.size << ": " << outcome.err.constData();
        EXPECT_TRUE(outcome.err.isEmpty()) << c.size;
        const QImage png(output, "png");
        ASSERT_EQ(png.size(), c.png) << c.size;
        // The reference is rendered at the PNG's height, which for a portrait page equals the
        // requested size.
        EXPECT_TRUE(boxDiffers(png, withoutLogo(a4Page(), c.png.height()), c.logoBox))
            << c.size << ": the build tree's logo is drawn";
        // Every row from the top down to just above the box must match the reference exactly.
        EXPECT_FALSE(boxDiffers(png, withoutLogo(a4Page(), c.png.height()),
                                QRect(0, 0, c.png.width(), c.logoBox.top())))
            << c.size << ": and nothing above it";
        // Only the input and the PNG may remain.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << c.size << ": no temporary file left";
    }
}

// A link at the output path is replaced, not followed: the file it points to
// (anything the file manager's user may write) keeps its bytes.
TEST(Thumbnailer, ReplacesALinkAtTheOutputInsteadOfItsTarget)
{
    QTemporaryDir dir;
    const QString input = writeFile(dir, QStringLiteral("a4.pdf"), a4Page());
    const QString victim = writeFile(dir, QStringLiteral("victim.txt"), "precious");
    const QString output = dir.filePath(QStringLiteral("thumb.png"));
    // Before the program runs, the output path is a symbolic link to victim.txt.
    ASSERT_TRUE(QFile::link(victim, output));
    const Outcome outcome = runThumbnailer(ZUVO_THUMBNAILER, {"-s", "128", input, output});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.constData();
    EXPECT_FALSE(QFileInfo(output).isSymLink());
    EXPECT_FALSE(QImage(output, "png").isNull());
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "precious");
    // Hidden is included so a dot-named temporary would be counted; the three files are the input,
    // victim.txt and the PNG.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no temporary file left";
}

// A file manager starts the program once per file, and each library it
// loads adds to every start: QtGui alone took longer than a small page.
TEST(Thumbnailer, LoadsNeitherQtGuiNorOpenSsl)
{
    QProcess readelf;
    // readelf -d prints the dynamic section, whose NEEDED entries name the libraries the program
    // loads directly.
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(ZUVO_THUMBNAILER)});
    ASSERT_TRUE(readelf.waitForFinished(30000));
    const QByteArray dynamic = readelf.readAllStandardOutput();
    // Core must be present, which shows the listing was read at all before the two absences count
    // for anything.
    ASSERT_TRUE(dynamic.contains("libQt6Core")) << dynamic.constData();
    EXPECT_FALSE(dynamic.contains("libQt6Gui")) << dynamic.constData();
    EXPECT_FALSE(dynamic.contains("libcrypto")) << dynamic.constData();
}

TEST(Thumbnailer, FailsWithOneLineAndNoFile)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString sparse = writeFile(dir, QStringLiteral("sparse.pdf"), {});
    // One byte past 512 MiB; resize leaves a hole, so the file takes no disk blocks.
    ASSERT_TRUE(QFile::resize(sparse, (qint64(512) << 20) + 1)); // no blocks: a hole
    const QString good = writeFile(dir, QStringLiteral("good.pdf"), a4Page());

    struct Case {
        const char *why;
        QStringList arguments; // OUTPUT is added at the end
        int exitCode;
    };
    // Exit 1 marks an input or render failure, exit 2 a bad argument.
    const Case cases[] = {
        {"needs a password",
         {"-s", "256",
          writeFile(dir, QStringLiteral("locked.pdf"),
                    fixtures::encrypted(fixtures::simple(1), QStringLiteral("user"), QStringLiteral("owner")))},
         1},
        {"not a PDF", {"-s", "256", writeFile(dir, QStringLiteral("text.pdf"), "plain text\n")}, 1},
        {"empty", {"-s", "256", writeFile(dir, QStringLiteral("empty.pdf"), {})}, 1},
        {"512 MiB + 1 byte", {"-s", "256", sparse}, 1},
        {"a FIFO", {"-s", "256", fifo}, 1},
        {"missing input", {"-s", "256", dir.filePath(QStringLiteral("missing.pdf"))}, 1},
        {"size 0", {"-s", "0", good}, 2},
        {"size -1", {"-s", "-1", good}, 2},
        {"size abc", {"-s", "abc", good}, 2},
        {"size 2000", {"-s", "2000", good}, 2},
        {"endless page, 1 s limit",
         {"--time-limit-ms", "1000", "-s", "256",
          writeFile(dir, QStringLiteral("nested.pdf"), fixtures::nestedForms(28))},
         1},
    };
    for (const Case &c : cases) {
        const QString output = dir.filePath(QStringLiteral("out.png"));
        // Every case uses the same output path, so a file left by one case would also fail the
        // next.
        const Outcome outcome = runThumbnailer(ZUVO_THUMBNAILER, c.arguments + QStringList{output});
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.why << ": " << outcome.err.constData();
        // Each failure writes exactly one newline-terminated line to stderr.
        EXPECT_EQ(outcome.err.count('\n'), 1) << c.why << ": " << outcome.err.constData();
        EXPECT_TRUE(outcome.err.endsWith('\n')) << c.why;
        EXPECT_FALSE(QFile::exists(output)) << c.why;
    }
    // System is included so the FIFO and other non-regular entries are listed; any name containing
    // out.png, such as a leftover temporary, fails the check.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::System);
    EXPECT_EQ(left.filter(QStringLiteral("out.png")).size(), 0) << left.join(' ').toStdString();
}

TEST(Thumbnailer, WithoutItsLogoStillDrawsThePage)
{
    // A copy of the program in a folder with no assets beside it.
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("zuvo-pdf-thumbnailer"));
    // The copy has no assets beside it, so no logo can be found next to the program.
    ASSERT_TRUE(QFile::copy(ZUVO_THUMBNAILER, program));
    const QString input = writeFile(dir, QStringLiteral("a4.pdf"), a4Page());
    const QString output = dir.filePath(QStringLiteral("thumb.png"));
    const Outcome outcome = runThumbnailer(program, {"-s", "256", input, output});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.constData();
    const QImage png(output, "png");
    ASSERT_EQ(png.size(), QSize(181, 256));
    // The box matches the logo-free render: the page is drawn, and nothing takes the missing
    // logo's place.
    EXPECT_FALSE(boxDiffers(png, withoutLogo(a4Page()), kA4LogoBox));
}

TEST(ThumbnailerInstall, InstallsProgramEntryLogoAndDesktopFile)
{
    QTemporaryDir prefix;
    QProcess install;
    // Installs the build tree into a throwaway prefix, so the installed paths can be checked.
    install.start(CMAKE_COMMAND, {"--install", ZUVO_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().constData();

    const QDir root(prefix.path());
    const QString program = root.filePath(QStringLiteral("bin/zuvo-pdf-thumbnailer"));
    for (const char *path : {"bin/zuvo-pdf-thumbnailer", "bin/ZuvoPDFDesk", "share/thumbnailers/zuvo-pdf-desk.thumbnailer",
                             "share/zuvo-pdf-desk/assets/images/logo.png",
                             "share/zuvo-pdf-desk/assets/images/logo-128.png",
                             "share/applications/app.zuvopdf.ZuvoPDFDesk.desktop",
                             "share/icons/hicolor/scalable/apps/zuvo-pdf-desk.svg"})
        EXPECT_TRUE(QFile::exists(root.filePath(QString::fromLatin1(path)))) << path;

    QFile entry(root.filePath(QStringLiteral("share/thumbnailers/zuvo-pdf-desk.thumbnailer")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Thumbnailer Entry]\n")));
    // TryExec and Exec must name the installed program by its absolute path under the prefix.
    EXPECT_TRUE(text.contains(QStringLiteral("TryExec=") + program + '\n')) << text.toStdString();
    // The file manager fills %s, %i and %o with the size, input and output, in the order the
    // program parses them.
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=") + program + QStringLiteral(" -s %s %i %o\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("MimeType=application/pdf;application/x-pdf;\n")));

    // The installed program finds the installed logo.
    QTemporaryDir work;
    const QString input = writeFile(work, QStringLiteral("a4.pdf"), a4Page());
    const QString output = work.filePath(QStringLiteral("thumb.png"));
    // Run from the prefix, the program must find the logo installed under share.
    const Outcome outcome = runThumbnailer(program, {"-s", "256", input, output});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.constData();
    const QImage png(output, "png");
    ASSERT_EQ(png.size(), QSize(181, 256));
    EXPECT_TRUE(boxDiffers(png, withoutLogo(a4Page()), kA4LogoBox));
}
