// zuvo-pdf-thumbnailer -s SIZE INPUT OUTPUT: the freedesktop thumbnailer for
// PDF files. File managers run it once per file; it writes OUTPUT as a PNG
// only when the thumbnail was made. No display and no application object.
#include "pdfthumbnail.h"
#include "processlimits.h"
#include "thumbnailerargs.h"
#include "thumbnailinput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <stdio.h> // rename(2)
#include <string>
#include <exception>

using namespace zuvo::thumbnails;

namespace {

constexpr std::uint64_t kMemoryHeadroom = std::uint64_t(1) << 30;

// One line on standard error, whatever the engine's message holds.
void fail(const char *message)
{
    std::string line(message);
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    std::fprintf(stderr, "zuvo-pdf-thumbnailer: %s\n", line.c_str());
}

// The logo beside the program in the build tree, or in the data folder of
// an installed one. Null when missing or unreadable: then no logo is drawn.
QImage loadLogo()
{
    const QString programDir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path();
    const QDir base(programDir);
    QImageReader::setAllocationLimit(16); // MB; ours is 512 x 512
    for (const QString &candidate : {QStringLiteral(ZUVO_BIN_TO_DATA "/zuvo-pdf-desk/assets/images/logo.png"),
                                     QStringLiteral("assets/images/logo.png")}) {
        QImageReader reader(base.filePath(candidate));
        const QImage logo = reader.read();
        if (!logo.isNull())
            return logo;
    }
    return {};
}

// A temporary file beside OUTPUT, renamed over it: the rename replaces a
// link placed at OUTPUT, never the file it points to (QSaveFile would
// follow it), and a reader never sees half a PNG.
bool writeOutput(const QString &path, const QImage &thumbnail)
{
    const QFileInfo target(path);
    QTemporaryFile output(target.absoluteDir().filePath(QStringLiteral(".zuvo-thumbnail-XXXXXX")));
    QImageWriter writer(&output, "png");
    if (!output.open() || !writer.write(thumbnail) || !output.flush())
        return false;
    if (::rename(QFile::encodeName(output.fileName()).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return false;
    output.setAutoRemove(false); // it is OUTPUT now
    return true;
}

int run(int argc, char **argv)
{
    // PNG is built into QtGui. Without this Qt would load every image format
    // plug-in (and their libraries) to read one logo: most of the run.
    QCoreApplication::setLibraryPaths({});
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    const auto args = parseThumbnailerArgs(arguments);
    if (!args) {
        std::fputs("usage: zuvo-pdf-thumbnailer -s SIZE INPUT OUTPUT (SIZE 1-1024)\n", stderr);
        return 2;
    }

    const auto cpu = std::chrono::duration_cast<std::chrono::seconds>(args->timeLimit) * 2
                     + std::chrono::seconds(5);
    if (!limitProcess(kMemoryHeadroom, cpu)) {
        fail("cannot set the process limits");
        return 1;
    }
    const Deadline deadline = std::chrono::steady_clock::now() + args->timeLimit;
    // The render stops itself at the deadline; this ends whatever cannot be
    // stopped (opening a document, reading a slow file) a little later.
    armAlarm(args->timeLimit + std::chrono::milliseconds(500), "time limit reached");

    QImage thumbnail;
    try {
        const QByteArray bytes = readThumbnailInput(args->input);
        thumbnail = renderPdfThumbnail(bytes, args->size, loadLogo(), deadline);
    } catch (const ThumbnailError &error) {
        disarmAlarm();
        fail(error.what());
        return 1;
    }
    disarmAlarm(); // before the output exists: a kill now would leave a partial file

    if (!writeOutput(args->output, thumbnail)) {
        fail("cannot write the thumbnail");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt's and the engine's own messages stay out of the one line we print.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        disarmAlarm();
        fail("out of memory");
    } catch (const std::exception &error) {
        disarmAlarm();
        fail(error.what());
    }
    return 1;
}
