/*
 * Exports the chosen pages of the loaded PDF as one image file each. The setters hold the format,
 * resolution and page choice, and they refuse changes while a run is busy. onRunStarted takes a
 * fresh cancel flag and the selected count. produce then builds the names, makes a RunFolder and
 * hands render callbacks that write each image to disk on the export's thread. The continuation
 * runs on the application object and either reports a stop or passes on the folder's files, whose
 * folder pointer keeps the RunFolder alive; savedMessage uses the counts stored for the run.
 */
#include "pdftoimagescontroller.h"

#include "concurrency/futurecontext.h"

#include "l10n/applocalizations.h"
#include "ui/framecallback.h"
#include "features/pdf_tools/domain/pageranges.h"
#include "features/pdf_tools/domain/pdftoolexception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

namespace zuvo {
namespace {

// The run's own folder: removed when the last holder lets go.
struct RunFolder {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/zuvo-images-XXXXXX")}; // 0700
    QList<NamedFile> files;
    // Raised by onCapped on the export's thread, and copied to m_runCapped only when the run
    // succeeds.
    int capped = 0; // pages drawn smaller than asked
};

void writeImage(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write or a failed flush also throws, so the image is never appended to the run's
    // files.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw FileSaveError(("Cannot write " + path + ": " + file.errorString()).toStdString());
}

} // namespace

PdfToImagesController::PdfToImagesController(QObject *parent) : PdfToImagesController(makeAppToolServices(), parent) {}

PdfToImagesController::PdfToImagesController(std::shared_ptr<ToolServices> services, QObject *parent)
    : DedicatedToolController(services, parent), m_services(std::move(services))
{
    // A format requested before the view existed is scheduled once a view arrives.
    connect(this, &DedicatedToolController::viewChanged, this, [this] {
        if (!m_requestedFormat.isEmpty())
            applyRequestedFormat();
    });
}

double PdfToImagesController::renderScale(Resolution resolution)
{
    switch (resolution) {
    case Resolution::Low:
        return 1;
    case Resolution::Medium:
        return 2;
    case Resolution::High:
        return 3;
    }
    // Reached only for a value outside the enum; it matches Medium.
    return 2;
}

PageImageFormat PdfToImagesController::imageFormat(Format format)
{
    return format == Format::Jpg ? PageImageFormat::jpg : PageImageFormat::png;
}

QList<int> PdfToImagesController::selectedPages(const QString &text, int pageCount)
{
    if (pageCount <= 0)
        return {};
    QList<PageRange> ranges;
    try {
        ranges = parsePageRanges(text, pageCount);
    } catch (const PageRangeFormatError &) {
        return {};
    }
    QList<int> pages;
    QSet<int> taken;
    for (const PageRange &range : ranges) {
        for (int page = range.start; page <= range.end; ++page) {
            // Duplicates keep their first position: if the ranges come back as 3-5, 4 and 1, the
            // pages are 3, 4, 5, 1.
            if (!taken.contains(page)) {
                taken.insert(page);
                pages.append(page);
            }
        }
    }
    return pages;
}

QStringList PdfToImagesController::imageNames(const QString &fileName, const QList<int> &pages,
                                              PageImageFormat format)
{
    if (pages.isEmpty())
        return {};
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps a name whose only dot is its first character whole, and a name with no dot is
    // used as it is.
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    // Padding follows the last page of the list, not the largest one. For report.pdf, pages 2, 10
    // give report_p02 and report_p10, while pages 10, 2 give report_p10 and report_p2.
    const int width = int(QString::number(pages.last()).size());
    QStringList names;
    for (const int page : pages)
        names << base + QStringLiteral("_p") + QStringLiteral("%1").arg(page, width, 10, QLatin1Char('0'))
                     + QLatin1Char('.') + fileExtension(format);
    return names;
}

void PdfToImagesController::setFormat(Format format)
{
    if (busy() || format == m_format)
        return;
    m_format = format;
    emit changed();
}

void PdfToImagesController::setResolution(Resolution resolution)
{
    if (busy() || resolution == m_resolution)
        return;
    m_resolution = resolution;
    emit changed();
}

void PdfToImagesController::setAllPages(bool all)
{
    if (busy() || all == m_allPages)
        return;
    m_allPages = all;
    emit changed();
}

void PdfToImagesController::setPagesText(const QString &text)
{
    if (busy() || text == m_pagesText)
        return;
    m_pagesText = text;
    emit changed();
}

QList<int> PdfToImagesController::selection() const
{
    if (!loaded() || pageCount() <= 0)
        return {};
    if (m_allPages) {
        QList<int> pages;
        // All pages means 1 to pageCount in order, and the typed text is ignored.
        for (int page = 1; page <= pageCount(); ++page)
            pages << page;
        return pages;
    }
    return selectedPages(m_pagesText, pageCount());
}

QString PdfToImagesController::pagesError() const
{
    // The error shows only when the typed text is in use, is not blank and selects nothing,
    // whether it fails to parse or not.
    if (m_allPages || m_pagesText.trimmed().isEmpty() || selectedCount() > 0)
        return {};
    return L10n::instance().current().pdfToImagesInvalidRange(QString::number(pageCount()));
}

QString PdfToImagesController::actionLabel() const
{
    return L10n::instance().current().pdfToImagesExport(selectedCount());
}

QString PdfToImagesController::exportProgress() const
{
    // m_runPages is fixed when the run starts, so the total stays put for the whole run.
    if (!busy() || m_runPages <= 0)
        return {};
    return L10n::instance().current().toolProcessing(QString::number(progress()), QString::number(m_runPages));
}

void PdfToImagesController::setRequestedFormat(const QString &to)
{
    if (to == m_requestedFormat)
        return;
    m_requestedFormat = to;
    emit changed();
    applyRequestedFormat();
}

// After the view's first frame and before the hand-off, which start() takes
// after the same frame: the view is set while the screen is built, before
// start() is called.
void PdfToImagesController::applyRequestedFormat()
{
    // Once a frame wait is pending, later calls add no other. The callback reads m_requestedFormat
    // when it runs, so the newest request wins.
    if (m_requestWaiting || !view())
        return;
    m_requestWaiting = true;
    afterFirstFrame(view(), this, [this] {
        // Any other text leaves the format as it is, and setFormat still refuses while busy.
        if (m_requestedFormat == QLatin1String("jpg"))
            setFormat(Format::Jpg);
        else if (m_requestedFormat == QLatin1String("png"))
            setFormat(Format::Png);
    });
}

void PdfToImagesController::onLoaded(const LoadProbe &)
{
    // A new file starts from all pages; format and resolution carry over.
    m_pagesText.clear();
    m_allPages = true;
}

void PdfToImagesController::cancel()
{
    if (busy())
        m_cancel->store(true);
}

void PdfToImagesController::onRunStarted()
{
    // Each run gets a new flag, and that run's callbacks hold it. A cancel therefore cannot reach
    // a later run, and a cancel made before this run is dropped.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_runPages = selectedCount();
    m_runCapped = 0;
}

QFuture<RunOutputs> PdfToImagesController::produce(const RunInput &input)
{
    const QList<int> pages = selection();
    const PageImageFormat format = imageFormat(m_format);
    const QStringList names = imageNames(input.source.name, pages, format);
    auto folder = std::make_shared<RunFolder>();
    if (!folder->dir.isValid())
        throw FileSaveError("Cannot make a temporary folder: " + folder->dir.errorString().toStdString());

    RenderPagesOptions options;
    const std::shared_ptr<std::atomic<bool>> cancel = m_cancel;
    options.isCancelled = [cancel] { return cancel->load(); };
    options.onProgress = progressCallback();
    // On the export's thread: each image goes to disk as soon as it is made.
    options.onImage = [folder, names](int index, int, const QByteArray &image) {
        // The file on disk is named by the image's index, and the display name from names travels
        // with it in the NamedFile.
        const NamedFile file{names.at(index), folder->dir.filePath(QString::number(index))};
        writeImage(file.path, image);
        folder->files.append(file);
    };
    options.onCapped = [folder](int, int) { ++folder->capped; };
    // The app's context, not this one: the save dialog still opens when the
    // user has left. A cancel, even after the last page, saves nothing.
    QObject *app = QCoreApplication::instance();
    return onContext(app, render(input.source, pages, format, renderScale(m_resolution), options))
        .then(app,
              [self = QPointer(this), folder, cancel, count = pages.size()](QFuture<QList<QByteArray>> done) {
                  done.waitForFinished(); // rethrows the export's failure
                  // A run that did not write one file per page is treated like a cancel, so a
                  // partial set is never offered for saving.
                  if (cancel->load() || folder->files.size() != count) {
                      if (self)
                          self->reportStopped(L10n::instance().current().compressCancelled());
                      return RunOutputs{}; // the folder goes with its last holder
                  }
                  if (self)
                      self->m_runCapped = folder->capped;
                  // The aliasing shared_ptr points at the QTemporaryDir but owns the whole
                  // RunFolder, so the folder lives as long as the outputs do.
                  return RunOutputs{{}, folder->files, std::shared_ptr<QTemporaryDir>(folder, &folder->dir)};
              });
}

WorkerFuture<QList<QByteArray>> PdfToImagesController::render(const PdfSource &source, const QList<int> &pages,
                                                         PageImageFormat format, double scale,
                                                         const RenderPagesOptions &options)
{
    return renderPdfPages(source, pages, format, scale, options);
}

QString PdfToImagesController::savedMessage(const AppLocalizations &messages, const QList<NamedBytes> &) const
{
    const QString saved = messages.pdfToImagesSaved(m_runPages);
    if (m_runCapped == 0)
        return saved;
    return saved + QStringLiteral(" · ") + messages.pdfToImagesCapped(m_runCapped);
}

} // namespace zuvo
