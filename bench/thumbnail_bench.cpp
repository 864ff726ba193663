// Thumbnails as file managers make them: one process per file, page 1 with
// its longer side 256 px, written as PNG. Ours (zuvo-pdf-thumbnailer -s 256)
// against `pdftoppm -png -f 1 -l 1 -scale-to 256` on the same files, taken
// in turns, file by file. Prints files per second for each and the ratio of
// the times (ours / pdftoppm; goal at most 1.0), for all files and for the
// small ones. Then one valid 512 MiB file, made in the temporary folder as a
// sparse file.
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

// A valid PDF of exactly `bytes` bytes: one text page, and an unused stream
// whose data is a hole, so the file takes no disk and is made at once. What a
// large scan looks like to a reader that reads only what page 1 needs.
QString largePdf(const QTemporaryDir &work, qint64 bytes)
{
    const QString path = work.filePath(QStringLiteral("large.pdf"));
    const QByteArray text = "BT /F1 36 Tf 72 700 Td (A large file) Tj ET";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 3 0 R >>",
        "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 595 842] /Contents 5 0 R"
        " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
        "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream",
    };
    const auto write = [&](qint64 filler) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(2);
        }
        QList<qint64> offsets;
        file.write("%PDF-1.7\n");
        offsets.append(file.pos());
        file.write("1 0 obj\n<< /Length " + QByteArray::number(filler) + " >>\nstream\n");
        file.seek(file.pos() + filler); // the hole
        file.write("\nendstream\nendobj\n");
        for (qsizetype i = 0; i < objects.size(); ++i) {
            offsets.append(file.pos());
            file.write(QByteArray::number(i + 2) + " 0 obj\n" + objects[i] + "\nendobj\n");
        }
        const qint64 xref = file.pos();
        QByteArray table = "xref\n0 6\n0000000000 65535 f \n";
        for (const qint64 at : offsets)
            table += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
        file.write(table + "trailer\n<< /Size 6 /Root 2 0 R >>\nstartxref\n" + QByteArray::number(xref)
                   + "\n%%EOF\n");
        return file.pos();
    };
    // Once to learn what the objects around the filler take, once exactly.
    const qint64 first = bytes - 4096;
    write(first + (bytes - write(first)));
    if (QFileInfo(path).size() != bytes) {
        std::fprintf(stderr, "the large file came out %lld bytes\n", static_cast<long long>(QFileInfo(path).size()));
        std::exit(2);
    }
    return path;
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
    // Files under 100 KB apart too: there the start-up of the program is
    // most of the time, as with most files a file manager meets.
    constexpr qint64 kSmall = 100 * 1024;
    qsizetype smallFiles = 0;
    for (const QString &file : files)
        smallFiles += QFileInfo(file).size() < kSmall;
    constexpr int kRounds = 5;
    std::vector<double> ours, peer, oursSmall, peerSmall;
    for (int round = 0; round < kRounds; ++round) {
        double oursMs = 0, peerMs = 0, oursSmallMs = 0, peerSmallMs = 0;
        for (const QString &file : files) {
            const double oursFile = bench::medianMs(1, [&] {
                bench::runTool(ZUVO_THUMBNAILER, {QStringLiteral("-s"), QStringLiteral("256"), file, png});
            });
            const double peerFile = bench::medianMs(1, [&] {
                bench::runTool(QStringLiteral("pdftoppm"),
                               {QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"),
                                QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-scale-to"),
                                QStringLiteral("256"), file, prefix});
            });
            oursMs += oursFile;
            peerMs += peerFile;
            if (QFileInfo(file).size() < kSmall) {
                oursSmallMs += oursFile;
                peerSmallMs += peerFile;
            }
        }
        ours.push_back(oursMs);
        peer.push_back(peerMs);
        oursSmall.push_back(oursSmallMs);
        peerSmall.push_back(peerSmallMs);
    }
    const auto median = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    const double oursMs = median(ours);
    const double peerMs = median(peer);
    std::printf("thumbnails at 256: ours %.1f files/s, pdftoppm %.1f files/s\n",
                files.size() * 1000.0 / oursMs, files.size() * 1000.0 / peerMs);
    bench::report("page-1 thumbnails, one process per file", oursMs, "pdftoppm", peerMs);
    if (smallFiles > 0) {
        const QByteArray what = QByteArray::number(smallFiles) + " files under 100 KB, start-up first";
        bench::report(what.constData(), median(oursSmall), "pdftoppm", median(peerSmall));
    }

    // The largest file the thumbnailer takes: its page 1 costs what a small
    // file's does when only what it needs is read (goal under 500 ms).
    const QString large = largePdf(work, qint64(512) << 20);
    const double oursLarge = bench::medianMs(5, [&] {
        bench::runTool(ZUVO_THUMBNAILER, {QStringLiteral("-s"), QStringLiteral("256"), large, png});
    });
    const double peerLarge = bench::medianMs(5, [&] {
        bench::runTool(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                        QStringLiteral("1"), QStringLiteral("-scale-to"), QStringLiteral("256"), large, prefix});
    });
    bench::report("page-1 thumbnail of a 512 MiB PDF", oursLarge, "pdftoppm", peerLarge);
    return 0;
}
