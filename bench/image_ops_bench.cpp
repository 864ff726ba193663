// The image tools' heavy steps against ImageMagick's convert on the same
// picture, in one run:
//  1. decoding a 7200 x 5400 JPEG photo to the 6000-pixel cap (decodeToUi)
//     against `convert in.jpg -resize 6000x6000 null:`;
//  2. the photo adjustments with sepia and blur 0.1 (sigma 0.1 x 0.03 x 6000
//     = 18 pixels) on the decoded 6000 x 4500 picture against
//     `convert in.ppm -color-matrix <sepia> -blur 0x18 null:`, the peer
//     reading the same pixels from an uncompressed file (its read alone is
//     printed too).
// At these sizes Debian's ImageMagick policy (256 MiB of memory; it cannot be
// raised from the command line) makes convert keep its pixels in a mapped
// file or on disk, as it does for every photo this large on Debian, so its
// time there is measured once. The same two steps at half the size (3600 x
// 2700 to 3000, sigma 9) fit the policy and compare the in-memory work.
// The picture is drawn here (shapes, gradients and grain, like a photo's
// detail).
#include "benchutil.h"

#include "concurrency/freememory.h"
#include "pictures/imagecodec.h"
#include "features/image_tools/domain/imageoperations.h"
#include "features/image_tools/domain/photoadjust.h"
#include "features/pdf_tools/domain/pagerendering.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

namespace {

using bench::convertProgram;

QImage photoLikePicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(230, 190, 120));
    painter.fillRect(image.rect(), sky);
    QRandomGenerator random(18);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 400; ++i) {
        const QColor colour = QColor::fromRgb(random.bounded(256), random.bounded(256), random.bounded(256), 160);
        painter.setBrush(colour);
        painter.setPen(QPen(colour.darker(), 6));
        const int w = 50 + random.bounded(900);
        const int h = 50 + random.bounded(900);
        painter.drawEllipse(random.bounded(size.width()) - w / 2, random.bounded(size.height()) - h / 2, w, h);
    }
    painter.end();
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int grain = int(random.bounded(17)) - 8;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                           std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    return image;
}

struct Pair {
    double ours = 0;
    double peer = 0;
};

// Decoding `jpeg` to `cap` on our side, `convert <jpeg> -resize capxcap null:` on the peer's.
Pair compareDecode(const QByteArray &jpeg, const QString &jpegPath, int cap, int peerRuns, QImage *decoded)
{
    Pair pair;
    pair.ours = bench::medianMs(3, [&] {
        // decodeToUi itself at its own cap, its worker step at another.
        *decoded = cap == zuvo::kDecodeMaxSide ? *zuvo::decodeToUi(jpeg).result()
                                               : *zuvo::_decodePixels({jpeg, cap});
    });
    pair.peer = bench::medianMs(peerRuns, [&] {
        bench::runTool(convertProgram(), {jpegPath, QStringLiteral("-resize"),
                                          QStringLiteral("%1x%1").arg(cap), QStringLiteral("null:")});
    });
    return pair;
}

// photoEdit with sepia and the blur setting 0.1 on `picture`, against convert
// on the same pixels from a PPM.
Pair compareEdit(const QImage &picture, const QString &ppmPath, int peerRuns)
{
    if (!picture.convertToFormat(QImage::Format_RGB888).save(ppmPath, "PPM"))
        std::exit(2);
    const zuvo::ColorMatrix sepia = zuvo::_matrix(zuvo::PhotoFilter::sepia, 0, 1, 1);
    QStringList matrix;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            matrix << QString::number(sepia[size_t(row * 5 + column)]);
    const double blur = 0.1 * 0.03; // the tool's blur setting 0.1
    const double sigma = blur * picture.width();
    Pair pair;
    QImage edited;
    pair.ours = bench::medianMs(3, [&] {
        edited = zuvo::photoEdit(picture, zuvo::PhotoFilter::sepia, blur, 0, 1, 1);
    });
    pair.peer = bench::medianMs(peerRuns, [&] {
        bench::runTool(convertProgram(), {ppmPath, QStringLiteral("-color-matrix"), matrix.join(QLatin1Char(' ')),
                                          QStringLiteral("-blur"), QStringLiteral("0x%1").arg(sigma),
                                          QStringLiteral("null:")});
    });
    const double peerRead =
        bench::medianMs(peerRuns, [&] { bench::runTool(convertProgram(), {ppmPath, QStringLiteral("null:")}); });
    std::printf("photoEdit on %d x %d, sigma %g; convert reading the PPM alone: %.1f ms\n", picture.width(),
                picture.height(), sigma, peerRead);
    return pair;
}

QByteArray writeJpeg(const QImage &picture, const QString &path)
{
    const QByteArray jpeg = zuvo::encodeImage(picture, "jpeg", 90);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size())
        std::exit(2);
    return jpeg;
}

} // namespace

int main(int argc, char **argv)
{
    zuvo::configureAllocator(); // as the app's main does
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    zuvo::useImageAllocationLimit();
    QTemporaryDir dir;
    std::printf("peer: %s; %d threads for ours\n", qPrintable(convertProgram()), QThread::idealThreadCount());

    const QImage photo = photoLikePicture({7200, 5400});
    const QString bigJpeg = dir.filePath(QStringLiteral("photo7200.jpg"));
    const QByteArray big = writeJpeg(photo, bigJpeg);
    QImage decoded;
    const Pair bigDecode = compareDecode(big, bigJpeg, 6000, 1, &decoded);
    std::printf("7200 x 5400 JPEG (%.1f MB) decoded to %d x %d\n", big.size() / 1e6, decoded.width(),
                decoded.height());
    bench::report("decodeToUi 7200x5400 JPEG to 6000", bigDecode.ours, "convert", bigDecode.peer);
    const Pair bigEdit = compareEdit(decoded, dir.filePath(QStringLiteral("photo6000.ppm")), 1);
    bench::report("photoEdit sepia + blur 0.1 at 6000", bigEdit.ours, "convert", bigEdit.peer);

    std::printf("-- half size: within convert's memory limit --\n");
    const QString halfJpeg = dir.filePath(QStringLiteral("photo3600.jpg"));
    const QByteArray half = writeJpeg(photo.scaled(3600, 2700, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                                      halfJpeg);
    const Pair halfDecode = compareDecode(half, halfJpeg, 3000, 3, &decoded);
    bench::report("decode 3600x2700 JPEG to 3000", halfDecode.ours, "convert", halfDecode.peer);
    const Pair halfEdit = compareEdit(decoded, dir.filePath(QStringLiteral("photo3000.ppm")), 3);
    bench::report("photoEdit sepia + blur 0.1 at 3000", halfEdit.ours, "convert", halfEdit.peer);
    return 0;
}
