// Opens one picture file as the app does, in a process of its own, and prints
// what that cost: `zuvo_picture_open converter|tool <file>` prints
// "<ms> <peak MB> <width>x<height>|refused". converter: the converter's add
// path (the size from the header, then the row's preview decoded 220 pixels
// wide); tool: the image tools' open path (decoded to the 6,000-pixel cap,
// then the preview copy). The peak is the whole process's (VmHWM). The
// hostile-pictures bench runs it; built against another tree's engine, it
// measures that tree the same way.
#include "benchmemory.h"

#include "core/imagecodec.h"
#include "features/image_tools/domain/imageoperations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QByteArray path(argv[2]);
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray bytes = file.readAll();
    zuvo::useImageAllocationLimit();
    QElapsedTimer timer;
    timer.start();
    std::optional<QImage> shown;
    if (qstrcmp(argv[1], "converter") == 0) {
        // The row is added whatever its size; its thumbnail decodes anyway.
        zuvo::readImageSize(bytes);
        shown = zuvo::decodeImage(bytes, zuvo::ImageTarget::width(220).asPreview());
    } else if (qstrcmp(argv[1], "tool") == 0) {
        if (std::optional<QImage> full = zuvo::_decodePixels({bytes, zuvo::kDecodeMaxSide}))
            shown = zuvo::downscale(*full);
    } else {
        return 2;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const QByteArray result = shown ? QByteArray::number(shown->width()) + 'x' + QByteArray::number(shown->height())
                                    : QByteArray("refused");
    std::printf("%.1f %.1f %s\n", ms, bench::peakRssMb(), result.constData());
    return 0;
}
