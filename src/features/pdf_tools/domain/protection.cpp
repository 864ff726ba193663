/*
 * Makes a password-protected copy of a PDF by rendering every page to a JPEG and placing each
 * picture on a new page of the source page's size. The new document is encrypted with
 * AesV2Encryption. The background overload checks the password first, then runs the same work with
 * its own engine context.
 */
#include "protection.h"

#include "aesv2encryption.h"
#include "documentaccess.h"
#include "pagerendering.h"
#include "pdf/owncontextjobs.h"
#include "pdf/pdfwriterdocument.h"
#include "pdf/pdfwriterpage.h"

#include <stdexcept>

namespace zuvo {

namespace {
void requirePassword(const QString &password)
{
    if (password.isEmpty())
        throw std::invalid_argument("password is empty");
}
} // namespace

QByteArray protectPdf(pdf::EngineContext &context, const PdfSource &source,
                      const QString &password, const std::function<void(int, int)> &onProgress,
                      double scale)
{
    // Checked before anything is read, so an empty password never opens the source.
    requirePassword(password);
    const std::vector<PageSize> sizes = readPageSizes(context, source);
    QList<int> pages;
    // Pages 1..N follow the sizes read above, so sizes[i] and images[i] both describe page i+1.
    for (int i = 1; i <= int(sizes.size()); ++i)
        pages.append(i);
    RenderPagesOptions options;
    options.jpgQuality = 85;
    options.onProgress = onProgress;
    const QList<QByteArray> images =
        renderPdfPages(context, source, pages, PageImageFormat::jpg, scale, options);

    pdf::PdfWriterDocument document;
    document.setEncryption(std::make_unique<AesV2Encryption>(document, password));
    for (qsizetype i = 0; i < images.size(); ++i) {
        const PageSize &size = sizes[size_t(i)];
        pdf::PdfWriterPage &page = document.addPage({size.width, size.height, {}});
        page.drawImage(document.addJpeg(images[i]), QRectF(0, 0, size.width, size.height));
    }
    return document.save();
}

WorkerFuture<QByteArray> protectPdf(const PdfSource &source, const QString &password,
                               std::function<void(int, int)> onProgress, double scale)
{
    // The same check runs here, so an empty password fails the future at once, before any context
    // or thread is started.
    try {
        requirePassword(password);
    } catch (...) {
        return failedFuture();
    }
    return pdf::runWithOwnContext(
        [source, password, onProgress = std::move(onProgress), scale](pdf::EngineContext &context) {
            return protectPdf(context, source, password, onProgress, scale);
        });
}

} // namespace zuvo
