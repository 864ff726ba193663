// The page editor's save over every page of a PDF: each page rendered at
// 2.5 px/pt, a text, a highlight, an ink stroke and a picture painted over it,
// encoded as JPEG 92, then the pages replaced by their pictures; one page
// after another, as the editor saves. Against
// `pdftoppm -r 180 -jpeg -jpegopt quality=92`, which only renders and encodes
// the same pages.
#include "benchutil.h"

#include "concurrency/freememory.h"
#include "features/editor/domain/editorsaving.h"
#include "features/pdf_tools/domain/documentaccess.h"
#include "features/pdf_tools/domain/pageassembly.h"
#include "pdf/enginecontext.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

zuvo::OverlayList sampleMarks()
{
    using zuvo::OverlayKind;
    using zuvo::PageOverlay;
    PageOverlay text(OverlayKind::text);
    text.rect = QRectF(0.1, 0.1, 0, 0);
    text.text = QStringLiteral("Checked and approved");
    text.fontSize = 0.026;
    PageOverlay highlight(OverlayKind::highlight);
    highlight.rect = QRectF(0.1, 0.3, 0.6, 0.03);
    highlight.color = 0xFFFFEB3B;
    PageOverlay ink(OverlayKind::ink);
    for (int i = 0; i <= 40; ++i)
        ink.points << QPointF(0.1 + i * 0.015, 0.5 + 0.05 * std::sin(i * 0.4));
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setBrush(QColor(0x2F, 0x6F, 0xEB));
    p.drawEllipse(QRectF(20, 20, 360, 260));
    p.end();
    PageOverlay image(OverlayKind::image);
    image.rect = QRectF(0.55, 0.65, 0.3, 0.16);
    image.image = picture;
    return {text, highlight, ink, image};
}

} // namespace

int main(int argc, char **argv)
{
    zuvo::configureAllocator(); // as the app's main does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = bench::defaultPdf(argc, argv);
    const zuvo::PdfSource source{path, bench::readAll(path)};
    auto &context = zuvo::pdf::EngineContext::forThisThread();
    const int pages = zuvo::readPageCount(context, source);
    const zuvo::OverlayList marks = sampleMarks();

    std::printf("%s: %d pages\n", qPrintable(path), pages);
    const auto save = [&](const zuvo::OverlayList &overlays) {
        std::map<int, QByteArray> jpegs;
        for (int page = 1; page <= pages; ++page) {
            const zuvo::RenderedPage raster = zuvo::renderPageBgra(context, source, page, zuvo::kEditedPageScale);
            jpegs[page] = zuvo::compositePageToJpeg(raster, overlays);
        }
        zuvo::replacePagesWithImages(context, source, jpegs);
    };
    const auto peerRun = [&] {
        bench::pdftoppmJpeg(path, QStringLiteral("180"), 92, dir.filePath(QStringLiteral("page")));
    };
    // Ours and the peer take turns, so a busy machine weighs on both alike.
    std::vector<double> oursRuns, unmarkedRuns, peerRuns;
    for (int i = 0; i < 5; ++i) {
        oursRuns.push_back(bench::medianMs(1, [&] { save(marks); }));
        peerRuns.push_back(bench::medianMs(1, peerRun));
        unmarkedRuns.push_back(bench::medianMs(1, [&] { save({}); }));
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double ours = median(oursRuns), unmarked = median(unmarkedRuns), peer = median(peerRuns);
    bench::report("editor save, every page marked, 2.5 px/pt, JPEG q92", ours, "pdftoppm", peer);
    bench::report("the same path with no marks painted", unmarked, "pdftoppm", peer);
    return 0;
}
