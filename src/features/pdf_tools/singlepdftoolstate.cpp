/*
 * The shared cycle of the one-file tools: PdfLoader hands each loaded document to take(), which
 * stores its name, bytes and page count and calls onLoaded. run() takes a snapshot of those
 * values, calls the tool's process, and hands any bytes to save() through the services. Every run
 * ends in finishRun or failRun, which clear busy and progress. Progress that arrives from other
 * threads is posted through the shared ProgressRelay, so setProgress runs only on this object's
 * thread.
 */
#include "singlepdftoolstate.h"

#include "l10n/applocalizations.h"
#include "core/formatting.h"
#include "concurrency/futurecontext.h"
#include "concurrency/workerpool.h"
#include "core/uncaughterror.h"
#include "pdftoolerrormessage.h"
#include "features/pdf_tools/domain/pdftoolexception.h"
#include "progressrelay.h"
#include "tooloutputname.h"

#include <QThread>

#include <stdexcept>

namespace zuvo {

SinglePdfToolState::SinglePdfToolState(std::unique_ptr<ToolServices> services, QObject *parent)
    : QObject(parent), m_services(std::move(services)),
      m_relay(std::make_shared<ProgressRelay>(this, [this](int done, int total) { setProgress(done, total); })),
      m_loader(this, *m_services, PdfLoader::Replace([this](int, const LoadedPdf &loaded) { take(loaded); }))
{
    // A language change re-emits changed, so every localized property is read again.
    connect(&L10n::instance(), &L10n::changed, this, &SinglePdfToolState::changed);
}

// Cuts the relay off from this object before it dies, since workers may still hold the relay.
SinglePdfToolState::~SinglePdfToolState() { m_relay->detach(); }

QString SinglePdfToolState::outputName(const QString &fileName, const QString &suffix)
{
    return toolOutputName(fileName, suffix);
}

QString SinglePdfToolState::fileDetail() const
{
    if (!m_loaded)
        return {};
    return formatPagesDetail(L10n::instance().current(), m_pageCount, m_bytes.size());
}

QString SinglePdfToolState::status() const
{
    return m_loaded ? m_fileName : L10n::instance().current().toolNoPdfChosen();
}

QString SinglePdfToolState::progressText() const
{
    // Nothing is shown until a run reports a positive total; run() and finishRun reset the total
    // to 0.
    if (!m_busy || m_progressTotal <= 0)
        return {};
    return L10n::instance().current().toolProcessing(QString::number(m_progressDone),
                                                      QString::number(m_progressTotal));
}

void SinglePdfToolState::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    m_view = view;
    emit viewChanged();
}

void SinglePdfToolState::start() { m_loader.start(m_view); }

void SinglePdfToolState::load(const QString &name, const QByteArray &bytes) { m_loader.load({{name, bytes}}); }

void SinglePdfToolState::take(const LoadedPdf &loaded)
{
    m_pageCount = loaded.probe.pageCount;
    m_fileName = loaded.name;
    m_bytes = loaded.bytes;
    m_loaded = true;
    emit changed();
    onLoaded();
}

void SinglePdfToolState::pick()
{
    // A new pick is ignored while a run lasts, so the snapshot the run took is not raced by a
    // chooser.
    if (!m_busy)
        m_loader.pick();
}

void SinglePdfToolState::dragEntered()
{
    if (m_loader.setDragging(true))
        emit changed();
}

void SinglePdfToolState::dragLeft()
{
    if (m_loader.setDragging(false))
        emit changed();
}

void SinglePdfToolState::drop(const QList<QUrl> &urls)
{
    // Ends the drag highlight first, since a drop arrives without a separate leave.
    dragLeft();
    m_loader.drop(urls);
}

QFuture<std::optional<QByteArray>> SinglePdfToolState::output(const WorkerFuture<QByteArray> &work)
{
    // The continuation runs on this object's thread and wraps the worker's bytes as a result to
    // save.
    return onContext(this, work).then(this, [](const QByteArray &bytes) { return std::optional<QByteArray>(bytes); });
}

void SinglePdfToolState::run()
{
    // No file, a run already in progress, or the tool's own refusal each make this a no-op.
    if (!m_loaded || m_busy || !canRun())
        return;
    // Everything the run needs is taken now: a file dropped while it works
    // must not lend the result its name.
    const PdfSource source{m_fileName, m_bytes};
    m_busy = true;
    // Clears the previous run's counts so they are not shown before this run reports.
    m_progressDone = m_progressTotal = 0;
    emit changed();

    QFuture<std::optional<QByteArray>> working;
    try {
        working = process(source);
    } catch (...) {
        // A process that throws before it returns a future takes the same failure path as one that
        // fails later.
        working = failedFuture();
    }
    // The output name is fixed now from the snapshot, not from whatever is loaded when the work
    // ends.
    onContext(this, working)
        .then(this, [this, outputName = outputFileName(source.name)](
                        QFuture<std::optional<QByteArray>> done) {
            std::optional<QByteArray> output;
            try {
                done.waitForFinished();
                // A finished future with no result leaves output empty and ends the run without
                // saving.
                if (done.resultCount() > 0)
                    output = done.result();
            } catch (...) {
                failRun(std::current_exception());
                return;
            }
            // An empty optional means the tool found nothing to save, so the run just ends.
            if (!output) {
                finishRun();
                return;
            }
            save(outputName, *output);
        });
}

void SinglePdfToolState::save(const QString &name, const QByteArray &output)
{
    WorkerFuture<SaveOutcome> saving;
    try {
        saving = m_services->saveFiles({NamedBytes{name, output}});
    } catch (...) {
        // A saveFiles that throws is turned into a failed future, handled by failRun like an
        // asynchronous failure.
        saving = failedFuture();
    }
    onContext(this, saving).then(this, [this](QFuture<SaveOutcome> done) {
        SaveOutcome outcome;
        try {
            done.waitForFinished();
            if (done.resultCount() > 0)
                outcome = done.result();
        } catch (...) {
            failRun(std::current_exception());
            return;
        }
        // When nothing was saved, no Done dialog appears, but the run still ends.
        if (outcome.count > 0) {
            const AppLocalizations &t = L10n::instance().current();
            m_services->showSaved(m_view, describeSave(t, outcome, t.toolFileSaved()));
        }
        finishRun();
    });
}

void SinglePdfToolState::failRun(std::exception_ptr error)
{
    const AppLocalizations &t = L10n::instance().current();
    try {
        // Rethrown only to pick a message by the exception's type.
        std::rethrow_exception(error);
    } catch (const PdfToolException &e) {
        m_services->showNotice(pdfToolErrorMessage(t, e));
    } catch (const std::out_of_range &) { // the options leave nothing to do
        // For tools that say otherwise, a range error is ended and reported like any unknown
        // error.
        if (!rangeErrorIsNotice()) {
            finishRun();
            reportUncaughtError(error);
            return;
        }
        m_services->showNotice(t.toolNothingToApply());
    } catch (const FileSaveError &e) {
        m_services->showNotice(saveFailureMessage(t, e));
    } catch (...) {
        // Busy is cleared before the error is reported, so the screen does not stay stuck in a
        // run.
        finishRun();
        reportUncaughtError(error);
        return;
    }
    finishRun();
}

void SinglePdfToolState::finishRun()
{
    m_busy = false;
    m_progressDone = m_progressTotal = 0;
    emit changed();
}

void SinglePdfToolState::reportProgress(int done, int total)
{
    // A call from a worker thread is posted through the relay to reach this thread.
    if (QThread::currentThread() != thread()) {
        m_relay->post(done, total);
        return;
    }
    setProgress(done, total);
}

std::function<void(int, int)> SinglePdfToolState::progressCallback()
{
    return ProgressRelay::callback(m_relay);
}

void SinglePdfToolState::setProgress(int done, int total)
{
    // Ignores posts that land after the run ended, and repeats, which would only emit changed
    // again.
    if (!m_busy || (done == m_progressDone && total == m_progressTotal))
        return;
    m_progressDone = done;
    m_progressTotal = total;
    emit changed();
}

} // namespace zuvo
