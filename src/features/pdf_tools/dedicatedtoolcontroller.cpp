/*
 * Implements the shared cycle of the dedicated PDF tool screens: a PdfLoader reads and probes
 * documents and hands each result to take() or onAppended(), and run() snapshots the shown file
 * into a RunInput before calling the screen's produce()/operate() hook. The run's future finishes
 * in endRun on an application-lived context, which either saves the outputs through saveAndTell or
 * routes a failure through failRun; both end in finishRun while the controller still exists.
 * Progress from worker threads is posted through a shared ProgressRelay back to reportProgress on
 * the controller's thread. Every state change is announced through the single changed() signal.
 */
#include "dedicatedtoolcontroller.h"

#include "l10n/applocalizations.h"
#include "core/formatting.h"
#include "concurrency/futurecontext.h"
#include "concurrency/workerpool.h"
#include "core/uncaughterror.h"
#include "pdftoolerrormessage.h"
#include "features/pdf_tools/domain/pdftoolexception.h"
#include "progressrelay.h"
#include "tooloutputname.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QThread>

namespace zuvo {
namespace {

// Only the callback matching `loads` reaches the loader; the other one is dropped with the
// temporary.
PdfLoader makeLoader(DedicatedToolController::Loads loads, QObject *screen, ToolServices &services,
                     PdfLoader::Replace replace, PdfLoader::Append append, PdfLoader::Probe probe)
{
    if (loads == DedicatedToolController::Loads::append)
        return PdfLoader(screen, services, std::move(append), std::move(probe));
    return PdfLoader(screen, services, std::move(replace), std::move(probe));
}

} // namespace

// m_loader is built from *m_services, so m_services must stay declared before m_loader for this
// initializer to read a set pointer.
DedicatedToolController::DedicatedToolController(std::shared_ptr<ToolServices> services, QObject *parent, Loads loads)
    : QObject(parent), m_services(std::move(services)),
      m_relay(std::make_shared<ProgressRelay>(this, [this](int done, int total) { reportProgress(done, total); })),
      m_loader(makeLoader(
          loads, this, *m_services, [this](int number, const LoadedPdf &loaded) { take(number, loaded); },
          [this](const QList<LoadedPdf> &loaded) {
              onAppended(loaded);
              emit changed();
          },
          [this](const PdfSource &source) { return probe(source); }))
{
    // The texts are built from the current language when read, so a language switch re-announces
    // every property.
    connect(&L10n::instance(), &L10n::changed, this, &DedicatedToolController::changed);
}

// Callables from progressCallback() share the relay and can outlive this object; it is detached
// here, before the controller goes away.
DedicatedToolController::~DedicatedToolController() { m_relay->detach(); }

QString DedicatedToolController::outputName(const RunInput &input, const QString &suffix)
{
    return toolOutputName(input.source.name, suffix);
}

QString DedicatedToolController::fileDetail() const
{
    if (!m_loaded)
        return {};
    return formatPagesDetail(L10n::instance().current(), m_pageCount, m_bytes.size());
}

QString DedicatedToolController::status() const
{
    return hasInput() ? loadedStatus() : L10n::instance().current().toolNoPdfChosen();
}

QString DedicatedToolController::progressText() const
{
    // The total is m_runPageCount, taken at run start, so a file loaded mid-run leaves "3 of 12"
    // unchanged.
    if (!m_busy || !showsProgress() || m_runPageCount <= 0)
        return {};
    return L10n::instance().current().toolProcessing(QString::number(m_progress), QString::number(m_runPageCount));
}

void DedicatedToolController::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    m_view = view;
    emit viewChanged();
}

void DedicatedToolController::start() { m_loader.start(m_view); }

QFuture<LoadProbe> DedicatedToolController::probe(const PdfSource &source) { return PdfLoader::countPages(source); }

void DedicatedToolController::load(const QString &name, const QByteArray &bytes) { m_loader.load({{name, bytes}}); }

// Name, bytes and page count are set before onLoaded, so the hook already sees the new file;
// changed() is emitted once, after the hook's own resets.
void DedicatedToolController::take(int number, const LoadedPdf &loaded)
{
    m_fileName = loaded.name;
    m_bytes = loaded.bytes;
    m_pageCount = loaded.probe.pageCount;
    m_loaded = true;
    m_loadedNumber = number;
    onLoaded(loaded.probe);
    emit changed();
}

void DedicatedToolController::pick()
{
    if (!m_busy)
        m_loader.pick();
}

void DedicatedToolController::dragEntered()
{
    if (m_loader.setDragging(true))
        emit changed();
}

void DedicatedToolController::dragLeft()
{
    if (m_loader.setDragging(false))
        emit changed();
}

void DedicatedToolController::drop(const QList<QUrl> &urls)
{
    // The drag highlight is cleared before the drop is handed to the loader.
    dragLeft();
    m_loader.drop(urls);
}

void DedicatedToolController::snack(const QString &message) { m_services->showNotice(message); }

void DedicatedToolController::reportStopped(const QString &notice)
{
    snack(notice);
    m_stopped = true;
    emit changed();
}

void DedicatedToolController::run()
{
    // A second call while busy, or a press without input or readiness, does nothing, so the run
    // state below is never reset mid-run.
    if (!hasInput() || m_busy || !isReady())
        return;
    m_busy = true;
    m_stopped = false;
    m_progress = 0;
    m_runPageCount = m_pageCount;
    onRunStarted();
    emit changed();

    // Everything the run needs is taken now: a file dropped while it works
    // must not lend the outputs its name.
    const RunInput input{m_loadedNumber, PdfSource{m_fileName, m_bytes}, m_pageCount};
    QFuture<RunOutputs> working;
    // A hook that throws synchronously becomes a failed future, so endRun handles both kinds of
    // failure the same way.
    try {
        working = produce(input);
    } catch (...) {
        working = failedFuture();
    }
    // The application object, not this controller, is the context, so the tail still runs after
    // the screen is destroyed; the QPointer goes null then, and the copied services pointer keeps
    // the services alive.
    whenFinished(QCoreApplication::instance(), working, [self = QPointer(this), services = m_services, input](QFuture<RunOutputs> done) {
        endRun(self, services, input, done);
    });
}

QFuture<QList<NamedBytes>> DedicatedToolController::operate(const RunInput &)
{
    // This failure is not a PdfToolException or a FileSaveError, so failRun reports it as an
    // uncaught error.
    return failedFuture(
        std::make_exception_ptr(std::logic_error("the screen has no operation")));
}

QFuture<RunOutputs> DedicatedToolController::produce(const RunInput &input)
{
    // A screen that saves by itself finishes its operation without a result:
    // a continuation taking the value would read one that is not there.
    return operate(input).then([](QFuture<QList<NamedBytes>> done) {
        done.waitForFinished(); // rethrows the operation's failure
        return RunOutputs{done.resultCount() > 0 ? done.result() : QList<NamedBytes>(), {}, {}};
    });
}

void DedicatedToolController::endRun(QPointer<DedicatedToolController> controller,
                                     const std::shared_ptr<ToolServices> &services, const RunInput &input,
                                     QFuture<RunOutputs> done)
{
    // An empty result, or a finished future without one, leaves `outputs` empty: the run then just
    // ends without a save dialog.
    RunOutputs outputs;
    try {
        if (auto got = resultOf(done))
            outputs = *std::move(got);
    } catch (...) {
        failRun(controller, input, std::current_exception());
        return;
    }
    // A screen that stores its own result (compress) lands here, so only the busy state is
    // cleared.
    if (outputs.isEmpty()) {
        if (controller)
            controller->finishRun();
        return;
    }
    // Also when the screen is gone: the save dialog still opens.
    saveAndTell(
        services, controller.data(), controller ? controller->m_view : nullptr, outputs,
        [controller, documents = outputs.documents](const AppLocalizations &t, const SaveOutcome &) {
            return controller->savedMessage(t, documents);
        },
        [controller] { controller->finishRun(); });
}

void DedicatedToolController::saveOutputs(const RunOutputs &outputs, SavedText message, std::function<void()> ended)
{
    saveAndTell(m_services, this, m_view, outputs, std::move(message), std::move(ended));
}

void DedicatedToolController::failRun(QPointer<DedicatedToolController> controller, const RunInput &input,
                                      std::exception_ptr error)
{
    // Rethrowing is used only to dispatch on the exception's type; the first two cases fall
    // through to finishRun below.
    try {
        std::rethrow_exception(error);
    } catch (const PdfToolException &e) {
        if (controller && !controller->handleRunFailure(input, e))
            controller->snack(pdfToolErrorMessage(L10n::instance().current(), e));
    } catch (const FileSaveError &) { // the run's private folder could not take an output
        if (controller)
            controller->snack(L10n::instance().current().checkFolderPermissions());
    } catch (...) {
        // The busy state is cleared before the report, and the early return keeps finishRun from
        // running twice.
        if (controller)
            controller->finishRun();
        reportUncaughtError(error);
        return;
    }
    if (controller)
        controller->finishRun();
}

void DedicatedToolController::finishRun()
{
    // m_stopped is left as set, so a stop reported during the run is still shown after the run
    // ends.
    m_busy = false;
    m_progress = 0;
    emit changed();
}

void DedicatedToolController::reportProgress(int done, int total)
{
    Q_UNUSED(total) // the texts use the page count
    if (QThread::currentThread() != thread()) {
        m_relay->post(done, total);
        return;
    }
    // A late post after the run ended, or a repeat of the same count, emits nothing.
    if (!m_busy || done == m_progress)
        return;
    m_progress = done;
    emit changed();
}

std::function<void(int, int)> DedicatedToolController::progressCallback() const
{
    return ProgressRelay::callback(m_relay);
}

} // namespace zuvo
