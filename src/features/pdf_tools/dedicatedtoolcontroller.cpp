#include "dedicatedtoolcontroller.h"

#include "applocalizations.h"
#include "core/droppedfiles.h"
#include "core/formatting.h"
#include "core/framecallback.h"
#include "core/futurecontext.h"
#include "core/uncaughterror.h"
#include "documentaccess.h"
#include "pdftoolerrormessage.h"
#include "pdftoolexception.h"
#include "progressrelay.h"
#include "tooloutputname.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QThread>

namespace zuvo {
namespace {

template <typename T> QFuture<T> failedFuture()
{
    return QtFuture::makeExceptionalFuture<T>(std::current_exception());
}

// Calls `then` with the finished (or cancelled) future on the interface
// thread, whatever became of the screen: the application is the context.
template <typename T, typename Then> void whenDone(QFuture<T> future, Then then)
{
    auto *watcher = new QFutureWatcher<T>(QCoreApplication::instance());
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, then = std::move(then)] {
        watcher->deleteLater();
        then(watcher->future());
    });
    watcher->setFuture(future);
}

} // namespace

DedicatedToolController::DedicatedToolController(std::shared_ptr<ToolServices> services, QObject *parent)
    : QObject(parent), m_services(std::move(services)),
      m_relay(std::make_shared<ProgressRelay>(this, [this](int done, int total) { reportProgress(done, total); }))
{
    connect(&L10n::instance(), &L10n::changed, this, &DedicatedToolController::changed);
}

DedicatedToolController::~DedicatedToolController() { m_relay->detach(); }

QString DedicatedToolController::outputName(const RunInput &input, const QString &suffix)
{
    return toolOutputName(input.source.name, suffix);
}

QString DedicatedToolController::fileDetail() const
{
    if (!m_loaded)
        return {};
    return L10n::instance().current().toolPagesDetail(QString::number(m_pageCount), formatBytes(m_bytes.size()));
}

QString DedicatedToolController::status() const
{
    return m_loaded ? loadedStatus() : L10n::instance().current().toolNoPdfChosen();
}

QString DedicatedToolController::progressText() const
{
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

void DedicatedToolController::start()
{
    if (m_started)
        return;
    m_started = true;
    afterFirstFrame(m_view, this, [this] { takeInput(); });
}

void DedicatedToolController::takeInput()
{
    if (std::optional<NamedBytes> input = m_services->takeToolInput())
        load(input->name, input->bytes);
}

QFuture<LoadProbe> DedicatedToolController::probe(const PdfSource &source)
{
    return readPageCount(source).then([](int pages) { return LoadProbe{pages, false}; });
}

void DedicatedToolController::load(const QString &name, const QByteArray &bytes)
{
    loadNumbered(++m_loadNumber, name, bytes);
}

void DedicatedToolController::loadFile(const PickedFile &file)
{
    const int number = ++m_loadNumber;
    QFuture<QByteArray> reading;
    try {
        reading = m_services->readFile(file);
    } catch (...) {
        reading = failedFuture<QByteArray>();
    }
    onContext(this, reading).then(this, [this, number, name = file.name](QFuture<QByteArray> done) {
        if (number != m_loadNumber) // the user chose another file meanwhile
            return;
        QByteArray bytes;
        try {
            done.waitForFinished();
            if (done.resultCount() == 0)
                return;
            bytes = done.result();
        } catch (...) { // the loaded file stays
            snack(pdfToolErrorMessage(L10n::instance().current(), PdfToolException(PdfToolFailure::unreadable, name)));
            return;
        }
        loadNumbered(number, name, bytes);
    });
}

void DedicatedToolController::loadNumbered(int number, const QString &name, const QByteArray &bytes)
{
    QFuture<LoadProbe> probing;
    try {
        probing = probe(PdfSource{name, bytes});
    } catch (...) {
        probing = failedFuture<LoadProbe>();
    }
    onContext(this, probing).then(this, [this, number, name, bytes](QFuture<LoadProbe> done) {
        if (number != m_loadNumber)
            return;
        LoadProbe found;
        try {
            done.waitForFinished();
            if (done.resultCount() == 0)
                return;
            found = done.result();
        } catch (const PdfToolException &e) { // the loaded file stays
            snack(pdfToolErrorMessage(L10n::instance().current(), e));
            return;
        } catch (...) {
            reportUncaughtError(std::current_exception());
            return;
        }
        m_fileName = name;
        m_bytes = bytes;
        m_pageCount = found.pageCount;
        m_loaded = true;
        m_loadedNumber = number;
        onLoaded(found);
        emit changed();
    });
}

void DedicatedToolController::pick()
{
    if (m_busy)
        return;
    QFuture<std::optional<PickedFile>> picking;
    try {
        picking = m_services->pickFile(FileChooser::FileType::custom, {QStringLiteral("pdf")});
    } catch (...) {
        picking = failedFuture<std::optional<PickedFile>>();
    }
    onContext(this, picking).then(this, [this](QFuture<std::optional<PickedFile>> done) {
        try {
            done.waitForFinished();
            if (done.resultCount() > 0 && done.result())
                loadFile(*done.result());
        } catch (...) {
            reportUncaughtError(std::current_exception());
        }
    });
}

void DedicatedToolController::dragEntered()
{
    if (m_dragging)
        return;
    m_dragging = true;
    emit changed();
}

void DedicatedToolController::dragLeft()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    emit changed();
}

void DedicatedToolController::drop(const QList<QUrl> &urls)
{
    dragLeft();
    const QStringList pdfs = droppedLocalFiles(urls, {QStringLiteral("pdf")});
    if (pdfs.isEmpty())
        return;
    const QString path = pdfs.first();
    loadFile(PickedFile{QFileInfo(path).fileName(), path, QUrl::fromLocalFile(path)});
}

void DedicatedToolController::snack(const QString &message) { m_services->showNotice(message); }

void DedicatedToolController::run()
{
    if (!m_loaded || m_busy || !isReady())
        return;
    m_busy = true;
    m_progress = 0;
    m_runPageCount = m_pageCount;
    onRunStarted();
    emit changed();

    // Everything the run needs is taken now: a file dropped while it works
    // must not lend the outputs its name.
    const RunInput input{m_loadedNumber, PdfSource{m_fileName, m_bytes}, m_pageCount};
    QFuture<QList<NamedBytes>> working;
    try {
        working = operate(input);
    } catch (...) {
        working = failedFuture<QList<NamedBytes>>();
    }
    whenDone(working, [self = QPointer(this), services = m_services, input](QFuture<QList<NamedBytes>> done) {
        endRun(self, services, input, done);
    });
}

void DedicatedToolController::endRun(QPointer<DedicatedToolController> controller,
                                     const std::shared_ptr<ToolServices> &services, const RunInput &input,
                                     QFuture<QList<NamedBytes>> done)
{
    QList<NamedBytes> outputs;
    try {
        done.waitForFinished();
        if (!done.isCanceled() && done.resultCount() > 0)
            outputs = done.result();
    } catch (...) {
        failRun(controller, input, std::current_exception());
        return;
    }
    if (outputs.isEmpty()) {
        if (controller)
            controller->finishRun();
        return;
    }
    saveOutputs(controller, services, input, outputs);
}

void DedicatedToolController::saveOutputs(QPointer<DedicatedToolController> controller,
                                          const std::shared_ptr<ToolServices> &services, const RunInput &input,
                                          const QList<NamedBytes> &outputs)
{
    QFuture<SaveOutcome> saving;
    try {
        saving = services->saveFiles(outputs); // also once the screen is gone
    } catch (...) {
        saving = failedFuture<SaveOutcome>();
    }
    whenDone(saving, [controller, services, input, outputs](QFuture<SaveOutcome> done) {
        SaveOutcome outcome;
        try {
            done.waitForFinished();
            if (!done.isCanceled() && done.resultCount() > 0)
                outcome = done.result();
        } catch (const FileSaveError &) {
            // The user chose where to write: say it failed even when the
            // screen is gone, or the file would seem saved.
            services->showNotice(L10n::instance().current().checkFolderPermissions());
            if (controller)
                controller->finishRun();
            return;
        } catch (...) {
            failRun(controller, input, std::current_exception());
            return;
        }
        if (!controller)
            return;
        if (outcome.count > 0) {
            const AppLocalizations &t = L10n::instance().current();
            services->showSaved(controller->m_view, describeSave(t, outcome, controller->savedMessage(t, outputs)));
        }
        controller->finishRun();
    });
}

void DedicatedToolController::failRun(QPointer<DedicatedToolController> controller, const RunInput &input,
                                      std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PdfToolException &e) {
        if (controller && !controller->handleRunFailure(input, e))
            controller->snack(pdfToolErrorMessage(L10n::instance().current(), e));
    } catch (...) {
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
