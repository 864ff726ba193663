/*
 * Runs the OCR screen on top of the dedicated tool cycle. Picking or dropping a file starts a
 * load. For a picture, probe decodes and encodes it on a codec worker, then keeps it pending until
 * onLoaded adopts it. A run builds an OcrRun, relays its progress and preview, and settles the
 * base's future only after endRun has stored or dropped the pages. Saving text or a searchable PDF
 * goes through save, which raises m_saving until the Save-as cycle calls endSaving. m_loadStarts
 * orders overlapping loads so only the newest one may post a notice or a pending picture.
 */
#include "ocrcontroller.h"

#include "l10n/applocalizations.h"
#include "pictures/picturenotice.h"
#include "files/droppedfiles.h"
#include "core/formatting.h"
#include "concurrency/futurecontext.h"
#include "core/uncaughterror.h"
#include "host/ocrbackend.h"
#include "host/zuvoocr.h"
#include "features/pdf_tools/pdftoolerrormessage.h"
#include "features/pdf_tools/domain/pdftoolexception.h"
#include "features/pdf_tools/domain/searchablepdf.h"

#include <QCoreApplication>
#include <QFileInfo>
#include "concurrency/workerpool.h"

#include <algorithm>
#include <utility>

namespace zuvo {
namespace {

const QStringList &acceptedExtensions()
{
    // Both the open dialog and the drop filter use this list, so a type added here is accepted
    // both ways.
    static const QStringList extensions{"pdf", "png", "jpg", "jpeg", "webp", "bmp"};
    return extensions;
}

bool isPdfName(const QString &name) { return name.toLower().endsWith(QStringLiteral(".pdf")); }

// The name without its last extension; a leading dot starts none.
QString baseName(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // For example, "scan.v2.pdf" gives "scan.v2", while ".hidden" has its dot at 0 and stays
    // whole.
    return dot > 0 ? name.left(dot) : name;
}

// With no backend, one page is in flight at a time.
int appWorkers() { return zuvoOcrBackend() ? zuvoOcrBackend()->workerCount() : 1; }

} // namespace

OcrController::OcrController(QObject *parent)
    : OcrController(std::shared_ptr<ToolServices>(makeAppToolServices()), OcrService(), appWorkers(), parent)
{
}

OcrController::OcrController(std::shared_ptr<ToolServices> services, OcrService service, int workers,
                             QObject *parent)
    : DedicatedToolController(services, parent), m_services(std::move(services)), m_service(service),
      m_workers(std::max(1, workers))
{
}

OcrController::~OcrController()
{
    // m_run is a QPointer, so it is null once the run has been deleted after its end.
    if (m_run)
        m_run->cancel();
}

std::optional<QStringList> OcrController::languageTags(Language language)
{
    switch (language) {
    case Language::Es: return QStringList{QStringLiteral("es-ES"), QStringLiteral("en-US")};
    case Language::En: return QStringList{QStringLiteral("en-US"), QStringLiteral("es-ES")};
    case Language::Auto: break;
    }
    return std::nullopt;
}

QString OcrController::fullText(const QList<OcrPageResult> &results)
{
    // For example, page texts "  Hi ", "   " and "Bye" give "Hi\n\nBye".
    QStringList texts;
    for (const OcrPageResult &result : results) {
        const QString text = result.page.text.trimmed();
        if (!text.isEmpty())
            texts << text;
    }
    return texts.join(QStringLiteral("\n\n"));
}

void OcrController::setLanguage(Language language)
{
    // operate reads the language once per run, so refusing changes while busy keeps the shown
    // choice equal to the one in use.
    if (busy() || language == m_language)
        return;
    m_language = language;
    emit changed();
}

bool OcrController::hasText() const
{
    return std::any_of(m_results.cbegin(), m_results.cend(),
                       [](const OcrPageResult &result) { return !result.page.isEmpty(); });
}

bool OcrController::pictureLoaded() const { return loaded() && !isPdfName(fileName()); }

QString OcrController::fileDetail() const
{
    if (!pictureLoaded())
        return DedicatedToolController::fileDetail();
    return L10n::instance().current().toolPictureDetail(formatBytes(bytes().size()));
}

QString OcrController::previewTitle() const
{
    // progress() counts the pages done in order, so after 2 the card reads "Page 3", the one now
    // being recognised.
    return L10n::instance().current().ocrPage(QString::number(progress() + 1));
}

double OcrController::progressFraction() const
{
    // For example, 3 of 12 pages done gives 0.25. It stays 0 before a run knows its page count.
    return m_runPages > 0 ? double(progress()) / m_runPages : 0.0;
}

QString OcrController::busyDetail() const
{
    if (!busy())
        return {};
    return L10n::instance().current().ocrRecognizing(QString::number(progress()), QString::number(m_runPages));
}

void OcrController::choose()
{
    if (busy())
        return;
    QFuture<std::optional<PickedFile>> picking;
    try {
        picking = m_services->pickFile(FileChooser::FileType::custom, acceptedExtensions());
    } catch (...) {
        // A throwing picker becomes a failed future, so the handler below reports it through the
        // same path.
        picking = failedFuture();
    }
    whenFinished(this, picking, [this](QFuture<std::optional<PickedFile>> done) {
        try {
            done.waitForFinished();
            if (done.isCanceled() || done.resultCount() == 0 || !done.result())
                return; // a cancelled dialog does nothing
            // Bumping the counter makes any probe still decoding from an earlier load stale, so
            // its notice and picture are dropped.
            ++m_loadStarts;
            loadFile(*done.result());
        } catch (...) {
            reportUncaughtError(std::current_exception());
        }
    });
}

void OcrController::dropFiles(const QList<QUrl> &urls)
{
    // Only the first accepted file is loaded; the others are ignored.
    dragLeft();
    const QStringList files = droppedLocalFiles(urls, acceptedExtensions());
    if (files.isEmpty())
        return;
    const QString path = files.first();
    ++m_loadStarts;
    loadFile(PickedFile{QFileInfo(path).fileName(), path, QUrl::fromLocalFile(path)});
}

QFuture<LoadProbe> OcrController::probe(const PdfSource &source)
{
    // Each probe takes its own number. A later pick, drop or probe raises m_loadStarts, and that
    // is how this one learns it is stale.
    const int mine = ++m_loadStarts;
    if (isPdfName(source.name))
        return DedicatedToolController::probe(source);
    // A picture: decoded once, now, and kept for the run. A picture that
    // does not decode gets its own notice, so the probe ends without a
    // result (the base then keeps the earlier file and says nothing).
    auto promise = std::make_shared<QPromise<LoadProbe>>();
    // The promise is started at once, and its future is returned before decoding ends; the base
    // waits on it.
    promise->start();
    using Prepared = std::pair<std::optional<OcrPicture>, ImageRefusal>;
    // The bytes are captured by value, so the worker needs nothing from the source once it starts.
    WorkerFuture<Prepared> preparing = runInBackground(WorkerPool::codec(), [bytes = source.bytes] {
        Prepared prepared;
        prepared.first = prepareOcrPicture(bytes, &prepared.second);
        return prepared;
    });
    whenFinished(this, preparing,
                 [this, promise, mine, name = source.name, bytes = source.bytes](QFuture<Prepared> done) {
        Prepared prepared;
        try {
            // A cancelled or empty result leaves the picture unset, so it takes the refusal path
            // below.
            if (!done.isCanceled() && done.resultCount() > 0)
                prepared = done.result();
        } catch (...) { // no memory left for the picture
            prepared.second.kind = ImageRefusal::Kind::busy;
        }
        const std::optional<OcrPicture> &picture = prepared.first;
        // A stale probe still settles its promise, but it may neither post a notice nor replace
        // the pending picture.
        const bool latest = mine == m_loadStarts;
        if (!picture) {
            if (latest)
                snack(pictureRefusalNotice(prepared.second, name, bytes));
            promise->future().cancel();
        } else {
            if (latest)
                m_pendingPicture = picture;
            // A picture always counts as a single page.
            promise->addResult(LoadProbe{1, false});
        }
        promise->finish();
    });
    return promise->future();
}

void OcrController::onLoaded(const LoadProbe &)
{
    m_isPdf = isPdfName(fileName());
    // The pending picture is moved out and cleared, so a later load cannot pick up a stale one. A
    // PDF drops any picture.
    m_picture = m_isPdf ? std::nullopt : std::exchange(m_pendingPicture, std::nullopt);
    m_results.clear();
}

void OcrController::onRunStarted()
{
    // Before busy is told: a picture's run sends nothing else until its one
    // page is done, so the line must count its page from the start.
    m_runPages = pageCount();
    // The previous run's pages and preview are cleared so none of them show beside the new run's
    // progress.
    m_results.clear();
    m_preview.clear();
}

QFuture<QList<NamedBytes>> OcrController::operate(const RunInput &input)
{
    // The run is parented to the controller and deleted with deleteLater once it ends. m_run then
    // turns null.
    auto *run = new OcrRun(m_service, m_workers, this);
    m_run = run;
    connect(run, &OcrRun::progressed, this, [this](int done, int total) { reportProgress(done, total); });
    connect(run, &OcrRun::previewChanged, this, [this](const QByteArray &jpeg) {
        m_preview = jpeg;
        emit changed();
    });
    const std::optional<QStringList> tags = languageTags(m_language);
    // The picture path is taken only for a non-PDF with a prepared picture; any other case
    // recognises input.source as a PDF.
    QFuture<QList<OcrPageResult>> pages = m_isPdf || !m_picture ? run->recognizePdf(input.source, tags)
                                                                 : run->recognizePicture(*m_picture, tags);
    // busy ends when this finishes: once the run's last page is in.
    auto finished = std::make_shared<QPromise<QList<NamedBytes>>>();
    finished->start();
    whenFinished(this, pages, [this, input, finished, run](QFuture<QList<OcrPageResult>> done) {
        // endRun comes before finish, so the pages or messages are in place before the base ends
        // busy.
        endRun(input, done);
        run->deleteLater();
        emit changed();
        finished->finish();
    });
    return finished->future();
}

void OcrController::endRun(const RunInput &input, QFuture<QList<OcrPageResult>> done)
{
    // OcrRun cancels its future both on a user cancel and on a lost page. This flag tells the two
    // apart, so only a user cancel is reported.
    const bool cancelled = m_run && m_run->cancelled();
    m_preview.clear();
    const AppLocalizations &t = L10n::instance().current();
    try {
        done.waitForFinished();
        if (done.isCanceled() || done.resultCount() == 0) {
            if (cancelled)
                reportStopped(t.ocrCancelled());
            return; // else recognition stopped because the app is closing
        }
        const QList<OcrPageResult> pages = done.result();
        // input.loadNumber is a snapshot taken when the run started; a different loadedNumber
        // means another file has loaded since.
        if (input.loadNumber != loadedNumber())
            return; // the file was replaced meanwhile: its pages must not show beside the new one
        m_results = pages;
        if (!hasText())
            snack(t.ocrNoText());
    } catch (const OcrUnavailable &) {
        snack(t.ocrUnavailable());
    } catch (const OcrNoLanguage &) {
        snack(t.ocrNoLanguage());
    } catch (const OcrFailure &e) {
        snack(t.ocrFailed(e.message()));
    } catch (const PdfToolException &e) {
        snack(pdfToolErrorMessage(t, e));
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

void OcrController::cancel()
{
    if (busy() && m_run)
        m_run->cancel();
}

void OcrController::copyText()
{
    // The text is joined in the same way as the fullText property shows it.
    m_services->copyText(fullText());
    snack(L10n::instance().current().ocrCopied());
}

void OcrController::saveText()
{
    if (!loaded() || m_saving)
        return;
    // The text is already in memory, so a ready future lets it share the save path. For example,
    // "scan.png" is saved as "scan.txt".
    save(WorkerFuture<QByteArray>(QtFuture::makeReadyFuture(fullText().toUtf8()), WorkerRank::Unranked),
         baseName(fileName()) + QStringLiteral(".txt"));
}

void OcrController::saveSearchable()
{
    if (!loaded() || m_results.isEmpty() || m_saving)
        return;
    QList<SearchablePage> pages;
    for (const OcrPageResult &result : m_results) {
        SearchablePage page{result.image, result.width, result.height, {}};
        for (const OcrLine &line : result.page.lines)
            page.lines << SearchableLine{line.text, line.left, line.top, line.right - line.left,
                                         line.bottom - line.top};
        pages << page;
    }
    WorkerFuture<QByteArray> building;
    try {
        building = buildSearchablePdf(pages);
    } catch (...) {
        // A throwing builder becomes a failed future, so save reports it and clears saving.
        building = failedFuture();
    }
    // For example, "doc.pdf" is saved as "doc_buscable.pdf".
    save(building, baseName(fileName()) + QStringLiteral("_buscable.pdf"));
}

// Builds, then the Save-as dialog through the cycle's save; saving meanwhile.
void OcrController::save(WorkerFuture<QByteArray> building, const QString &name)
{
    // While saving, isReady is false and both save actions return at once.
    m_saving = true;
    emit changed();
    whenFinished(this, building, [this, name](QFuture<QByteArray> built) {
        QByteArray bytes;
        try {
            built.waitForFinished();
            if (built.isCanceled() || built.resultCount() == 0)
                return endSaving();
            bytes = built.result();
        } catch (...) {
            endSaving();
            reportUncaughtError(std::current_exception());
            return;
        }
        // endSaving is handed to the cycle as its completion, so saving stays raised until the
        // Save-as dialog is over.
        saveOutputs(RunOutputs{{NamedBytes{name, bytes}}, {}, {}},
                    [](const AppLocalizations &t, const SaveOutcome &) { return t.fileSaved(); }, [this] { endSaving(); });
    });
}

void OcrController::endSaving()
{
    m_saving = false;
    emit changed();
}

QString OcrController::savedMessage(const AppLocalizations &messages, const QList<NamedBytes> &) const
{
    return messages.fileSaved();
}

} // namespace zuvo
