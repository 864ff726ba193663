/*
 * Prints a PDF's bytes in one of three ways chosen by sendToPrinter from the dialog-configured
 * QPrinter. Print-to-file writes the bytes to the chosen file, and a destination CUPS knows gets
 * them as a raw PDF job. Any other printer gets each page rendered at kRenderDpi and painted onto
 * it. printPdf drives the interactive path: a worker counts the pages, the continuation opens a
 * non-blocking print dialog limited to that count, and on acceptance a pool job calls
 * sendToPrinter. One shared QPromise carries the outcome through every stage, and whichever stage
 * ends the flow adds a result or an exception and finishes it.
 */
#include "pdfprinting.h"

#include "files/filesaving.h"
#include "features/pdf_tools/domain/documentaccess.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "pdf/enginecontext.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPromise>
#include "concurrency/futurecontext.h"
#include "concurrency/workerpool.h"

#include <cups/cups.h>

#include <memory>
#include <stdexcept>

namespace zuvo {

namespace {

// Divided by 72 points per inch this gives the render scale, about 4.17 pixels per point, so a
// 612-point-wide page renders 2550 pixels wide.
constexpr int kRenderDpi = 300;

bool isCupsDestination(const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    // Only whether a record exists matters. It is freed at once, with a count of 0 when none was
    // found.
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    cupsFreeDests(dest ? 1 : 0, dest);
    return dest != nullptr;
}

// The bytes go to CUPS as they are, so the printer sees the real document
// rather than our rendering of it.
void printWithCups(const QPrinter &printer, const QByteArray &destination, const QString &jobName,
                   const QByteArray &pdf)
{
    cups_option_t *options = nullptr;
    // At least one copy is requested even when the printer reports zero; collation is set only for
    // more than one copy.
    int count = cupsAddOption("copies", QByteArray::number(qMax(1, printer.copyCount())).constData(), 0, &options);
    if (printer.copyCount() > 1)
        count = cupsAddOption("multiple-document-handling",
                              printer.collateCopies() ? "separate-documents-collated-copies"
                                                      : "separate-documents-uncollated-copies",
                              count, &options);
    const QString ranges = printer.pageRanges().toString();
    // Ranges are sent only when the dialog chose a page range and its text form is non-empty, for
    // example "1-3,5".
    if (printer.printRange() == QPrinter::PageRange && !ranges.isEmpty())
        count = cupsAddOption("page-ranges", ranges.toLatin1().constData(), count, &options);

    const QByteArray title = jobName.toUtf8();
    // A job number of 0 means creation failed; then no document is started and nothing is
    // cancelled.
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, destination.constData(), title.constData(), count, options);
    bool sent = false;
    if (job > 0
        && cupsStartDocument(CUPS_HTTP_DEFAULT, destination.constData(), job, title.constData(), CUPS_FORMAT_PDF, 1)
               == HTTP_STATUS_CONTINUE) {
        sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), size_t(pdf.size())) == HTTP_STATUS_CONTINUE;
        // Finishing is attempted even after a failed write so the request is closed. The job
        // counts as sent only if both the write and the finish succeed.
        sent = cupsFinishDocument(CUPS_HTTP_DEFAULT, destination.constData()) == IPP_STATUS_OK && sent;
    }
    // A created job that was not fully sent is cancelled so no partial document prints.
    if (job > 0 && !sent)
        cupsCancelJob2(CUPS_HTTP_DEFAULT, destination.constData(), job, 0);
    cupsFreeOptions(count, options);
    if (!sent)
        throw std::runtime_error(std::string("CUPS refused the job: ") + cupsLastErrorString());
}

void printRendered(QPrinter &printer, const QString &jobName, const QByteArray &pdf)
{
    // Rendering uses this thread's engine context and reads the page count again from the bytes.
    pdf::EngineContext &context = pdf::EngineContext::forThisThread();
    const PdfSource source{jobName, pdf};
    const int pages = readPageCount(context, source);
    // Empty ranges mean every page. Any print range other than PageRange prints the whole
    // document.
    const QPageRanges ranges = printer.printRange() == QPrinter::PageRange ? printer.pageRanges() : QPageRanges();
    printer.setDocName(jobName);
    // Full-page mode puts the paint origin at the sheet's corner, matching the fullRectPixels
    // rectangle used below.
    printer.setFullPage(true);
    QPainter painter;
    bool first = true;
    for (int page = 1; page <= pages; ++page) {
        if (!ranges.isEmpty() && !ranges.contains(page))
            continue;
        const RenderedPage rendered = renderPageBgra(context, source, page, kRenderDpi / 72.0);
        // The image wraps the rendered buffer without copying, with rows of width × 4 bytes. It
        // must not outlive `rendered`; both end with this iteration.
        const QImage image(reinterpret_cast<const uchar *>(rendered.pixels.constData()), rendered.widthPx,
                           rendered.heightPx, rendered.widthPx * 4, QImage::Format_ARGB32);
        // begin() opens the first sheet and later pages call newPage(), so no blank sheet comes
        // before the first page.
        if (first) {
            if (!painter.begin(&printer))
                throw std::runtime_error("cannot start printing");
            first = false;
        } else if (!printer.newPage()) {
            throw std::runtime_error("cannot start a new sheet");
        }
        // The page fills the sheet as far as it can without distortion.
        const QRectF sheet = printer.pageLayout().fullRectPixels(printer.resolution());
        // For example, a 2550×3300 image on a 4960×7016 sheet is limited by width to about
        // 4960×6419. The image is then centred, leaving about 298 pixels above and below.
        QSizeF size = QSizeF(image.size()).scaled(sheet.size(), Qt::KeepAspectRatio);
        const QRectF target(sheet.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.drawImage(target, image);
    }
    // If the ranges select no page, the painter never begins, so nothing prints and no error is
    // raised.
    if (!first && !painter.end())
        throw std::runtime_error("printing failed");
}

// Finishes `promise` once the dialog is dismissed or the job is sent.
void showPrintDialog(const QString &jobName, const QByteArray &pdf, int pageCount,
                     std::shared_ptr<QPromise<std::optional<QString>>> promise)
{
    // Shared so the finished handler and the worker job keep the printer alive after this function
    // returns.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    // The range starts as every page, and setMinMax keeps the user's choice within 1 to pageCount.
    printer->setFromTo(1, pageCount);
    auto *dialog = new QPrintDialog(printer.get());
    // The dialog has no parent and deletes itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog->setMinMax(1, pageCount);
    QObject::connect(dialog, &QDialog::finished, dialog, [promise, printer, jobName, pdf](int result) {
        if (result != QDialog::Accepted) {
            promise->addResult(std::nullopt);
            promise->finish();
            return;
        }
        // The printer belongs to the worker from here on; the promise
        // carries the outcome, so no future of the worker is kept.
        WorkerPool::jobs().start([promise, printer, jobName, pdf] {
            try {
                // Runs on a pool worker, so rendering or the CUPS calls do not block the interface
                // thread.
                promise->addResult(sendToPrinter(*printer, jobName, pdf));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
    });
    dialog->show(); // open() would make it window-modal to no window
}

} // namespace

std::optional<QString> sendToPrinter(QPrinter &printer, const QString &jobName, const QByteArray &pdf)
{
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // An empty output name throws rather than writing anywhere.
        if (printer.outputFileName().isEmpty())
            throw std::runtime_error("no file to print to");
        writeFileAtomically(printer.outputFileName(), pdf);
        return printer.outputFileName();
    }
    const QByteArray destination = printer.printerName().toUtf8();
    // An empty printer name, or one CUPS does not know, falls back to rendering page by page.
    if (isCupsDestination(destination))
        printWithCups(printer, destination, jobName, pdf);
    else
        printRendered(printer, jobName, pdf);
    return std::nullopt;
}

WorkerFuture<std::optional<QString>> printPdf(const QString &jobName, const QByteArray &pdf)
{
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    // Started first so the returned future is already running when the caller gets it.
    promise->start();
    // The dialog offers only the pages there are, so the count comes first.
    whenFinished(QCoreApplication::instance(), readPageCount(PdfSource{jobName, pdf}),
                 [jobName, pdf, promise](QFuture<int> counted) {
                     try {
                         // No value here means the count was stopped. An error from the count or
                         // the dialog setup is caught below and becomes the future's exception.
                         if (std::optional<int> pageCount = resultOf(counted)) {
                             showPrintDialog(jobName, pdf, *pageCount, promise);
                             return;
                         }
                         promise->addResult(std::nullopt); // the count was stopped: nothing printed
                     } catch (...) {
                         promise->setException(std::current_exception());
                     }
                     promise->finish();
                 });
    // Finished here or by the job that prints.
    return WorkerFuture<std::optional<QString>>(promise->future(), WorkerPool::jobs().rank());
}

} // namespace zuvo
