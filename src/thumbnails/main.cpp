// zuvo-pdf-thumbnailer -s SIZE INPUT OUTPUT: the freedesktop thumbnailer for
// PDF files. File managers run it once per file; it writes OUTPUT as a PNG
// only when the thumbnail was made. No display, no application object and
// no Qt image module: the engine reads the logo and writes the PNG, as
// loading that module alone took longer than a small thumbnail.
#include "pdfthumbnail.h"
#include "processlimits.h"
#include "thumbnailerargs.h"
#include "thumbnailinput.h"

#include "pdf/enginecontext.h"
#include "pdf/engineerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// The logo for thumbnails of `size`, beside the program in the build tree or
// in the data folder of an installed one: the 128 px one while its badge
// (about a quarter of the width) fits in that, else the 512 px one. Null
// when missing or unreadable: then no logo is drawn.
zuvo::pdf::Bitmap loadLogo(zuvo::pdf::EngineContext &codec, int size)
{
    constexpr qint64 kMaxLogoBytes = 1 << 20;      // ours are 5 and 20 KB
    constexpr qint64 kMaxLogoPixels = 1024 * 1024; // and 512 x 512 at most
    const QString name = size * 0.26 <= 128 ? QStringLiteral("logo-128.png") : QStringLiteral("logo.png");
    const QString programDir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path();
    const QDir base(programDir);
    for (const QString &folder : {QStringLiteral(ZUVO_BIN_TO_DATA "/zuvo-pdf-desk/assets/images/"),
                                  QStringLiteral("assets/images/")}) {
        QFile file(base.filePath(folder + name));
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxLogoBytes)
            continue;
        try {
            return zuvo::pdf::decodePng(codec, file.read(kMaxLogoBytes), kMaxLogoPixels);
        } catch (const zuvo::pdf::EngineError &) {
        }
    }
    return {};
}

// The PNG in a temporary file beside OUTPUT, renamed over it: the rename
// replaces a link placed at OUTPUT, never the file it points to (QSaveFile
// would follow it), and a reader never sees half a PNG.
bool writeOutput(const QString &path, const QByteArray &png)
{
    const QFileInfo target(path);
    QTemporaryFile output(target.absoluteDir().filePath(QStringLiteral(".zuvo-thumbnail-XXXXXX")));
    if (!output.open() || output.write(png) != png.size() || !output.flush())
        return false;
    if (::rename(QFile::encodeName(output.fileName()).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return false;
    output.setAutoRemove(false); // it is OUTPUT now
    return true;
}

int run(int argc, char **argv)
{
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

    QByteArray png;
    try {
        // The logo and the PNG: small work that needs no large cache.
        zuvo::pdf::EngineContext codec(std::size_t(1) << 20);
        const ThumbnailInput input(args->input);
        const zuvo::pdf::Bitmap thumbnail = renderPdfThumbnail(input, args->size, loadLogo(codec, args->size), deadline);
        try {
            png = zuvo::pdf::encodePng(codec, thumbnail);
        } catch (const zuvo::pdf::EngineError &) {
            throw ThumbnailError("cannot encode the thumbnail");
        }
    } catch (const ThumbnailError &error) {
        disarmAlarm();
        fail(error.what());
        return 1;
    }
    disarmAlarm(); // before the output exists: a kill now would leave a partial file

    if (!writeOutput(args->output, png)) {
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
