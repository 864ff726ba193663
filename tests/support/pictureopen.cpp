// Opens one picture file as the app does, in a process of its own, and
// prints what that cost, one line of tab-separated key=value fields:
//   zuvo_picture_open converter|tool|pdf|png|budget|ocr|scan|avatar <file>
//   -> ms=<ms> peak=<MB> baseline=<MB> result=<width>x<height>|refused
//      refusal=<kind> why=<reason>
// converter: the converter's add path (the size from the header, then the
// row's preview 220 pixels wide); tool: the image tools' open path (decoded
// to the 6,000-pixel cap, then the preview copy); pdf: images to PDF of
// this one picture (result: the PDF's size in bytes); png: the converter's
// conversion to PNG, into a file (result: the PNG's size in bytes); budget: the header's
// size, the preview and the full picture, one after the other (size=,
// preview=, result=); ocr: the OCR screen's picture (made ready, then
// recognised through the channel; result: the characters read); scan: one
// scanned page in grey (result: its JPEG's bytes); avatar: the account
// picture as the avatar decodes it once fetched (a body of at most 2 MB,
// covering a 96-pixel box as a preview; larger bodies never reach the
// decoder).
// baseline: what the process holds before the work, with
// every image plugin and the PDF writer loaded; peak: its peak during the
// work (VmHWM, reset where the kernel lets it). The memory-budget test and
// the hostile-pictures bench run it; built against another tree's engine, it
// measures that tree the same way. refusal: the decoder's typed kind
// (notAPicture, damaged, tooLarge, busy), or none.
#include "benchmemory.h"

#include "concurrency/freememory.h"
#include "pictures/imagecodec.h"
#include "features/converter/domain/imageconversion.h"
#include "features/image_tools/domain/imageoperations.h"
#include "features/ocr/domain/ocrpicture.h"
#include "features/scan/domain/scanpage.h"
#include "host/ocrbackend.h"
#include "host/ocrchannel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QByteArray sizeText(QSize size)
{
    return size.isValid() ? QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height())
                          : QByteArray("refused");
}

// Loads what any decode loads once (the image plugins and their libraries,
// the PDF writer), so that the baseline holds them and the peak is the work's.
void warmUp()
{
    QImage tiny(2, 2, QImage::Format_RGB32);
    tiny.fill(Qt::gray);
    QByteArray png;
    for (const char *format : {"png", "jpeg", "bmp", "webp", "tiff"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, format).write(tiny);
        QImage::fromData(bytes);
        if (qstrcmp(format, "png") == 0)
            png = bytes;
    }
    QImage::fromData(QByteArray("GIF89a\1\0\1\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\1\0\1\0\0\2\2D\1\0;", 35));
    zuvo::imagesToPdf({{png}});
}

const char *kindName(zuvo::ImageRefusal::Kind kind)
{
    using Kind = zuvo::ImageRefusal::Kind;
    switch (kind) {
    case Kind::none:
        return "none";
    case Kind::notAPicture:
        return "notAPicture";
    case Kind::damaged:
        return "damaged";
    case Kind::tooLarge:
        return "tooLarge";
    case Kind::busy:
        return "busy";
    }
    return "?";
}

} // namespace

int main(int argc, char **argv)
{
    zuvo::configureAllocator(); // as the app's main does
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray bytes = file.readAll();
    const QByteArray path(argv[1]);
    warmUp();
    const double baseline = bench::statusKb("VmRSS") / 1024.0;
    try {
        bench::resetPeakRss();
    } catch (const std::exception &) {
        // The peak then counts from the process's start; never lower.
    }
    QElapsedTimer timer;
    timer.start();
    QByteArray fields;
    QString whyNot;
    zuvo::ImageRefusal refusal;
    const auto reason = [&](zuvo::ImageTarget target) { zuvo::decodeImage(bytes, target, &whyNot, &refusal); };
    const zuvo::ImageTarget rowPreview = zuvo::ImageTarget::width(220).asPreview();
    if (path == "converter") {
        // The row is added whatever its size; its thumbnail decodes anyway.
        zuvo::readImageSize(bytes);
        const std::optional<QImage> shown = zuvo::decodeImage(bytes, rowPreview, &whyNot, &refusal);
        fields = "result=" + sizeText(shown ? shown->size() : QSize());
    } else if (path == "tool") {
        std::optional<QImage> shown;
        if (std::optional<QImage> full = zuvo::_decodePixels({bytes, zuvo::kDecodeMaxSide}))
            shown = zuvo::downscale(*full);
        else
            reason(zuvo::ImageTarget::longestSide(zuvo::kDecodeMaxSide));
        fields = "result=" + sizeText(shown ? shown->size() : QSize());
    } else if (path == "pdf") {
        const std::optional<QByteArray> pdf = zuvo::imagesToPdf({{bytes}});
        if (!pdf)
            reason(zuvo::ImageTarget::full());
        fields = "result=" + (pdf ? QByteArray::number(pdf->size()) : QByteArray("refused"));
    } else if (path == "png" || path == "webp" || path == "gif") {
        // Written to a file as it is encoded, as the converter does.
        QTemporaryDir folder;
        const zuvo::OutputFormat format = path == "png"    ? zuvo::OutputFormat::png
                                          : path == "webp" ? zuvo::OutputFormat::webp
                                                           : zuvo::OutputFormat::gif;
        zuvo::ConversionRequest request{bytes, format};
        request.outputPath = folder.filePath(QStringLiteral("converted"));
        const zuvo::ConversionResult converted = zuvo::convertImage(request);
        if (converted.needs > 0) { // weighed before its work: told without a decode
            refusal = converted.refusal;
            whyNot = QStringLiteral("needs %1 MB of the %2 MB for pictures")
                         .arg((converted.needs + (1 << 20) - 1) >> 20)
                         .arg(converted.budget >> 20);
        } else if (converted.failed) {
            reason(zuvo::ImageTarget::full());
        }
        fields = "result=" + (converted.failed ? QByteArray("refused") : QByteArray::number(converted.size));
    } else if (path == "budget") {
        fields = "size=" + sizeText(zuvo::readImageSize(bytes));
        QString previewWhyNot;
        zuvo::ImageRefusal previewRefusal;
        {
            const std::optional<QImage> preview = zuvo::decodeImage(bytes, rowPreview, &previewWhyNot, &previewRefusal);
            fields += "\tpreview=" + sizeText(preview ? preview->size() : QSize());
        }
        const std::optional<QImage> full = zuvo::decodeImage(bytes, zuvo::ImageTarget::full(), &whyNot, &refusal);
        fields += "\tresult=" + sizeText(full ? full->size() : QSize());
        if (full) {
            whyNot = previewWhyNot;
            refusal = previewRefusal;
        }
    } else if (path == "ocr") {
        fields = "result=refused";
        if (const std::optional<zuvo::OcrPicture> picture = zuvo::prepareOcrPicture(bytes, &refusal)) {
            zuvo::OcrChannel channel;
            zuvo::OcrBackend::Options options;
            options.workers = 1;
            zuvo::OcrBackend backend(options);
            backend.install(channel);
            QFuture<zuvo::OcrReply> reply = channel.invoke(QStringLiteral("recognize"),
                                                           QVariantMap{{QStringLiteral("bytes"), picture->jpeg}});
            QEventLoop loop;
            QFutureWatcher<zuvo::OcrReply> watcher;
            QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
            watcher.setFuture(reply);
            if (!reply.isFinished())
                loop.exec();
            const zuvo::OcrReply answer = reply.result();
            if (answer.kind == zuvo::OcrReply::Kind::success)
                fields = "result=" + QByteArray::number(answer.value.toMap().value("text").toString().size());
            else
                whyNot = answer.code + QLatin1String(": ") + answer.message;
        } else {
            reason(zuvo::ImageTarget::full());
        }
    } else if (path == "scan") {
        const std::optional<QByteArray> jpeg = zuvo::prepareScanPage({bytes, zuvo::ScanFilter::grayscale, 1});
        if (!jpeg)
            reason(zuvo::ImageTarget::longestSide(zuvo::kScanMaxSide));
        fields = "result=" + (jpeg ? QByteArray::number(jpeg->size()) : QByteArray("refused"));
    } else if (path == "avatar") {
        constexpr qsizetype kAvatarBodyBytes = 2 * 1024 * 1024; // the avatar's fetch cap
        std::optional<QImage> shown;
        if (bytes.size() <= kAvatarBodyBytes)
            shown = zuvo::decodeImage(bytes, zuvo::ImageTarget::covering({96, 96}).asPreview(), &whyNot, &refusal);
        else
            whyNot = QStringLiteral("a body of more than 2 MB is never fetched");
        fields = "result=" + sizeText(shown ? shown->size() : QSize());
    } else {
        return 2;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("ms=%.1f\tpeak=%.1f\tbaseline=%.1f\t%s\trefusal=%s\twhy=%s\n", ms, bench::peakRssMb(), baseline,
                fields.constData(), kindName(refusal.kind), whyNot.simplified().toUtf8().constData());
    return 0;
}
