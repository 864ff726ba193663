// Every page of a multi-page real PDF rendered at scale 2 (144 dpi) to JPEG
// quality 90, against `pdftoppm -r 144 -jpeg -jpegopt quality=90` on the same
// file; also with one page worker, to show what spreading the pages gains.
// Then its first 40 pages as PNG at 216 dpi against `pdftoppm -png -r 216`.
// First of all, before anything else raises the peak: the PDF-to-images
// screen's path (each image written to a temporary folder as it is made) on
// photo pages at 216 dpi as PNG, 25 then 200 pages, with the peak memory after
// each: it must not grow with the page count.
#include "benchphotos.h"
#include "benchutil.h"

#include "concurrency/freememory.h"
#include "features/pdf_tools/domain/documentaccess.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "concurrency/workerpool.h"
#include "pdf/enginecontext.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "pdf/outputdocument.h"

namespace {

// A photo-like JPEG: gradient, soft shapes and grain, so PNG cannot shrink it much.
QByteArray photo(int seed)
{
    QImage image(1200, 1600, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 1200, 1600);
    sky.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((seed * 47 + 150) % 360, 160, 90));
    painter.fillRect(image.rect(), sky);
    QRandomGenerator random(seed);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), 90 + random.bounded(120), 80 + random.bounded(170), 140));
        painter.drawEllipse(QPointF(random.bounded(1200), random.bounded(1600)), 30 + random.bounded(200),
                            30 + random.bounded(200));
    }
    painter.end();
    bench::addGrain(image, random);
    return zuvo::encodeImage(image, "jpeg", 85);
}

// `pages` A4 photo pages, four distinct pictures taking turns.
QByteArray photoPdf(zuvo::pdf::EngineContext &context, int pages)
{
    QList<QByteArray> photos;
    for (int seed = 1; seed <= 4; ++seed)
        photos << photo(seed);
    auto document = zuvo::pdf::OutputDocument::create(context, QStringLiteral("photos.pdf"));
    for (int page = 0; page < pages; ++page)
        document.appendJpegPage(photos.at(page % 4), QSizeF(595.28, 841.89));
    return document.save();
}

// The screen's export: PNG at 216 dpi, each image to a file as soon as it is made.
void exportToFolder(zuvo::pdf::EngineContext &context, const zuvo::PdfSource &source, int pages, qint64 &written)
{
    QTemporaryDir folder;
    QList<int> list;
    for (int p = 1; p <= pages; ++p)
        list.append(p);
    zuvo::RenderPagesOptions options;
    options.onImage = [&](int index, int, const QByteArray &image) {
        QFile file(folder.filePath(QString::number(index)));
        if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
            std::exit(3);
        written += image.size();
    };
    zuvo::renderPdfPages(context, source, list, zuvo::PageImageFormat::png, 3.0, options);
}

} // namespace

int main(int argc, char **argv)
{
    zuvo::configureAllocator(); // as the app's main does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    {
        auto &context = zuvo::pdf::EngineContext::forThisThread();
        const zuvo::PdfSource photos{QStringLiteral("photos.pdf"), photoPdf(context, 200)};
        const double before = bench::peakRssMb();
        std::printf("photo export, PNG 216 dpi, to a folder (PDF of %.1f MiB in memory; peak %.1f MiB before)\n",
                    photos.bytes.size() / 1048576.0, before);
        for (const int pages : {25, 200}) {
            qint64 written = 0;
            QElapsedTimer timer;
            timer.start();
            exportToFolder(context, photos, pages, written);
            std::printf("  %3d pages: %6lld ms, %.1f MiB written (%.1f MiB a page), peak %.1f MiB\n", pages,
                        timer.elapsed(), written / 1048576.0, written / 1048576.0 / pages, bench::peakRssMb());
        }
    }
    const QString path = bench::multiPagePdf(argc, argv, dir.path());
    const zuvo::PdfSource source{path, bench::readAll(path)};
    auto &context = zuvo::pdf::EngineContext::forThisThread();
    const int pages = zuvo::readPageCount(context, source);
    QList<int> all;
    for (int p = 1; p <= pages; ++p)
        all.append(p);
    const int workers = zuvo::WorkerPool::pages().maxThreadCount();

    std::printf("%s: %d pages, %d page workers\n", qPrintable(path), pages, workers);
    bench::resetPeakRss(); // the photo export above peaked higher
    const double startMb = bench::peakRssMb();
    const double ours = bench::medianMs(3, [&] {
        zuvo::renderPdfPages(context, source, all, zuvo::PageImageFormat::jpg, 2.0);
    });
    const double peakMb = bench::peakRssMb();
    const double peer = bench::medianMs(3, [&] {
        bench::pdftoppmJpeg(path, QStringLiteral("144"), 90, dir.filePath(QStringLiteral("page")));
    });
    bench::report("render all pages, 144 dpi, JPEG q90", ours, "pdftoppm", peer);
    std::printf("peak memory: %.1f MiB (%.1f MiB above start)\n", peakMb, peakMb - startMb);

    zuvo::WorkerPool::pages().setMaxThreadCount(1);
    const double serial = bench::medianMs(1, [&] {
        zuvo::renderPdfPages(context, source, all, zuvo::PageImageFormat::jpg, 2.0);
    });
    zuvo::WorkerPool::pages().setMaxThreadCount(workers);
    bench::report("render all pages, 1 worker", serial, "pdftoppm", peer);

    QList<int> first40;
    for (int p = 1; p <= std::min(40, pages); ++p)
        first40.append(p);
    const double oursPng = bench::medianMs(3, [&] {
        zuvo::renderPdfPages(context, source, first40, zuvo::PageImageFormat::png, 3.0);
    });
    const double peerPng = bench::medianMs(3, [&] {
        bench::runTool(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("216"), QStringLiteral("-f"),
                        QStringLiteral("1"), QStringLiteral("-l"), QString::number(first40.size()), path,
                        dir.filePath(QStringLiteral("png"))});
    });
    std::printf("first %d pages:\n", int(first40.size()));
    bench::report("render, 216 dpi, PNG", oursPng, "pdftoppm", peerPng);
    return 0;
}
