#pragma once

#include "benchmemory.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace bench {

// The PDF manual Debian's shared-mime-info package ships (it comes with Qt).
inline QString sharedMimeInfoManual()
{
    const QDir folder(QStringLiteral("/usr/share/doc/shared-mime-info"));
    const QStringList pdfs = folder.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    return pdfs.isEmpty() ? QString() : folder.filePath(pdfs.first());
}

// A real, multi-page PDF from a Debian package that every install of ours has,
// unless one is named on the command line.
inline QString defaultPdf(int argc, char **argv)
{
    if (argc > 1)
        return QString::fromLocal8Bit(argv[1]);
    return sharedMimeInfoManual();
}

// The PDF manual of a Debian package, unpacked into `dir` when it ships
// gzipped; empty when the package is not installed.
inline QString debianManual(const QString &dir, const QString &packageFile)
{
    const QString plain = QStringLiteral("/usr/share/doc/") + packageFile;
    if (QFile::exists(plain))
        return plain;
    if (!QFile::exists(plain + QStringLiteral(".gz")))
        return {};
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), plain + QStringLiteral(".gz")});
    if (!gzip.waitForFinished(-1) || gzip.exitCode() != 0)
        return {};
    const QString out = QDir(dir).filePath(QFileInfo(packageFile).fileName());
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(gzip.readAllStandardOutput()) <= 0)
        return {};
    return out;
}

// A real PDF of many pages: the file named on the command line, else the
// first of a few Debian manuals that is installed (unpacked into `dir`),
// else the shared-mime-info manual.
inline QString multiPagePdf(int argc, char **argv, const QString &dir)
{
    if (argc > 1)
        return QString::fromLocal8Bit(argv[1]);
    for (const char *manual : {"valgrind/valgrind_manual.pdf", "nettle-dev/nettle.pdf", "gnucobol3/gnucobol.pdf"}) {
        const QString path = debianManual(dir, QString::fromLatin1(manual));
        if (!path.isEmpty())
            return path;
    }
    return sharedMimeInfoManual();
}

// A bench whose inputs are not on this machine says which and ends without
// failing, so that `make bench` goes on to the next.
[[noreturn]] inline void skip(const QString &why)
{
    std::printf("skipped: %s\n", qPrintable(why));
    std::fflush(stdout);
    std::exit(0);
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    return file.readAll();
}

// Median wall time of `runs` calls, in milliseconds.
inline double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

inline void runTool(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        std::exit(2);
    }
}

// The peer most benches weigh against: `pdftoppm` writing every page of
// `path` as JPEG at `dpi` and `quality` to `prefix`-N.jpg (`extra` first).
inline void pdftoppmJpeg(const QString &path, const QString &dpi, int quality, const QString &prefix,
                         const QStringList &extra = {})
{
    runTool(QStringLiteral("pdftoppm"),
            extra + QStringList{QStringLiteral("-r"), dpi, QStringLiteral("-jpeg"), QStringLiteral("-jpegopt"),
                                QStringLiteral("quality=%1").arg(quality), path, prefix});
}

// ImageMagick's convert: the real binary, not a shell wrapper in front of it.
inline QString convertProgram()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/convert")) ? QStringLiteral("/usr/bin/convert")
                                                                 : QStringLiteral("convert");
}

inline void report(const char *what, double oursMs, const char *peer, double peerMs)
{
    std::printf("%-40s ours %9.1f ms   %-10s %9.1f ms   ratio %.2f\n", what, oursMs, peer, peerMs,
                oursMs / peerMs);
}

} // namespace bench
