// Thumbnails as file managers make them: one process per file, page 1 with
// its longer side 256 px, written as PNG. Ours (zuvo-pdf-thumbnailer -s 256)
// against `pdftoppm -png -f 1 -l 1 -scale-to 256` on the same files, taken
// in turns, file by file. Prints files per second for each and the ratio of
// the times (ours / pdftoppm; goal at most 1.2).
#include "benchutil.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

namespace {

// The PDF manuals under /usr/share/doc, unpacked when gzipped.
QStringList documentationPdfs(const QTemporaryDir &work)
{
    QStringList files;
    QDirIterator it(QStringLiteral("/usr/share/doc"), {QStringLiteral("*.pdf"), QStringLiteral("*.pdf.gz")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String(".gz"))) {
            files.append(path);
            continue;
        }
        QProcess gunzip;
        gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
        gunzip.waitForFinished(-1);
        const QByteArray bytes = gunzip.readAllStandardOutput();
        if (gunzip.exitCode() != 0 || !bytes.startsWith("%PDF"))
            continue; // e.g. a database named *.pdf.gz
        const QString out = work.filePath(QFileInfo(path).completeBaseName());
        QFile file(out);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
            files.append(out);
    }
    files.sort();
    return files;
}

// A text page and a photo-like page written by Qt's own PDF writer.
QStringList qtPdfs(const QTemporaryDir &work)
{
    QStringList files;
    for (const bool photo : {false, true}) {
        const QString path = work.filePath(photo ? QStringLiteral("qt-photo.pdf") : QStringLiteral("qt-text.pdf"));
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(144);
        QPainter painter(&writer);
        if (photo) {
            QImage noise(1200, 900, QImage::Format_RGB32);
            for (int y = 0; y < noise.height(); ++y)
                for (int x = 0; x < noise.width(); ++x)
                    noise.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 3) % 256, (x ^ y) % 256));
            painter.drawImage(QRect(40, 40, 1000, 750), noise);
        } else {
            painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
            for (int line = 0; line < 60; ++line)
                painter.drawText(60, 80 + line * 24,
                                 QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog").arg(line));
        }
        painter.end();
        files.append(path);
    }
    return files;
}

// The same manual rewritten by cairo and by qpdf (object streams).
QStringList rewrittenPdfs(const QTemporaryDir &work, const QString &source)
{
    const QString cairo = work.filePath(QStringLiteral("cairo.pdf"));
    const QString qpdf = work.filePath(QStringLiteral("qpdf-objstm.pdf"));
    bench::runTool(QStringLiteral("pdftocairo"),
                   {QStringLiteral("-pdf"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                    QStringLiteral("3"), source, cairo});
    bench::runTool(QStringLiteral("qpdf"), {QStringLiteral("--object-streams=generate"), source, qpdf});
    return {cairo, qpdf};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir work;
    QStringList files = documentationPdfs(work);
    files += qtPdfs(work);
    if (!files.isEmpty())
        files += rewrittenPdfs(work, bench::sharedMimeInfoManual().isEmpty() ? files.first()
                                                                            : bench::sharedMimeInfoManual());
    std::printf("%lld files\n", static_cast<long long>(files.size()));

    const QString png = work.filePath(QStringLiteral("thumb.png"));
    const QString prefix = work.filePath(QStringLiteral("peer"));
    constexpr int kRounds = 5;
    std::vector<double> ours;
    std::vector<double> peer;
    for (int round = 0; round < kRounds; ++round) {
        double oursMs = 0;
        double peerMs = 0;
        for (const QString &file : files) {
            oursMs += bench::medianMs(1, [&] {
                bench::runTool(ZUVO_THUMBNAILER, {QStringLiteral("-s"), QStringLiteral("256"), file, png});
            });
            peerMs += bench::medianMs(1, [&] {
                bench::runTool(QStringLiteral("pdftoppm"),
                               {QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"),
                                QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-scale-to"),
                                QStringLiteral("256"), file, prefix});
            });
        }
        ours.push_back(oursMs);
        peer.push_back(peerMs);
    }
    std::sort(ours.begin(), ours.end());
    std::sort(peer.begin(), peer.end());
    const double oursMs = ours[kRounds / 2];
    const double peerMs = peer[kRounds / 2];
    std::printf("thumbnails at 256: ours %.1f files/s, pdftoppm %.1f files/s\n",
                files.size() * 1000.0 / oursMs, files.size() * 1000.0 / peerMs);
    bench::report("page-1 thumbnails, one process per file", oursMs, "pdftoppm", peerMs);
    return 0;
}
