/*
 * Runs the scan screen, turning picked or seeded photos into one PDF. Pages enter the
 * ScanPageModel through start() or pickImages() and then add(). create() copies the pages and the
 * look into a shared Run, sets busy, and starts the chain prepareNext, then buildPdf, then save;
 * fail and failUnexpected cut it short. Every step of the chain continues on the application
 * object, so a run outlives the screen. The QPointer inside the Run shows whether the controller
 * still exists, and finishRun is what clears busy again.
 */
#include "scancontroller.h"

#include "l10n/applocalizations.h"
#include "ui/framecallback.h"
#include "pictures/picturenotice.h"
#include "concurrency/futurecontext.h"
#include "core/uncaughterror.h"
#include "features/converter/domain/imageconversion.h"
#include "concurrency/workerpool.h"

#include <QCoreApplication>

#include <algorithm>

namespace zuvo {

// What a run holds: its own copy of the pages and the look, so the screen
// may go while it works.
struct ScanController::Run {
    // Becomes null once the controller is destroyed; fail and failUnexpected check it before
    // touching the controller.
    QPointer<ScanController> controller;
    // A shared owner, so the services stay usable for the run after the controller and its
    // m_services are gone.
    std::shared_ptr<ToolServices> services;
    // Points at the controller's clock, which the header requires to outlive every run.
    const Clock *clock = nullptr;
    // A copy of the model's list, so the run can still read the pages after the screen and its
    // model are gone.
    QList<ScanPage> pages;
    ScanFilter filter = ScanFilter::grayscale;
    // Grows by one JPEG per finished page, so its size is always the index of the next page to
    // prepare; it is cleared once handed to the PDF builder.
    QList<QByteArray> prepared; // JPEG pages, in order
};

namespace {

// A run's continuations live as long as the application, not the screen.
QObject *appContext() { return QCoreApplication::instance(); }

} // namespace

ScanController::ScanController(QObject *parent) : ScanController(makeAppToolServices(), Clock::system(), parent) {}

ScanController::ScanController(std::shared_ptr<ToolServices> services, const Clock &clock, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_clock(clock)
{
    // A language switch re-emits changed so that createLabel is read again in the new language.
    connect(&L10n::instance(), &L10n::changed, this, &ScanController::changed);
}

ScanController::~ScanController() = default;

QString ScanController::outputName(const QDateTime &at)
{
    return QStringLiteral("Escaneo_") + at.toString(QStringLiteral("yyyyMMdd_HHmm")) + QStringLiteral(".pdf");
}

void ScanController::setFilter(int filter)
{
    // Out-of-range values are clamped, not refused: 7 becomes 2 (black and white) and -1 becomes 0
    // (colour).
    const auto chosen = static_cast<ScanFilter>(std::clamp(filter, 0, 2));
    if (m_busy || chosen == m_filter)
        return;
    m_filter = chosen;
    emit changed();
}

QString ScanController::createLabel() const
{
    const AppLocalizations &t = L10n::instance().current();
    // The count is passed as text, for example 3 pages gives scanCreatePages("3").
    return pageCount() > 0 ? t.scanCreatePages(QString::number(pageCount())) : t.scanCreate();
}

void ScanController::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    m_view = view;
    emit changed();
}

void ScanController::start()
{
    // Only the first call schedules the seed hand-off, so seeds never become pages twice.
    if (m_started)
        return;
    m_started = true;
    // The seeds are read inside the callback, after the view's first frame, not when start is
    // called.
    afterFirstFrame(m_view, this, [this] {
        QList<QByteArray> photos;
        QStringList names;
        for (const NamedBytes &seed : m_services->toolInputSeeds()) {
            photos << seed.bytes;
            names << seed.name;
        }
        // add ignores an empty seed list, so no changed signal is emitted in that case.
        add(photos, names);
    });
}

void ScanController::pickImages()
{
    if (m_busy)
        return;
    // A throwing pickFiles is turned into a failed future, so one continuation handles every
    // outcome.
    QFuture<QList<PickedFile>> picking;
    try {
        picking = m_services->pickFiles(FileChooser::FileType::image, {});
    } catch (...) {
        picking = failedFuture();
    }
    // This continuation is tied to this controller, unlike the run's steps, which use the
    // application object.
    whenFinished(this, picking, [this](QFuture<QList<PickedFile>> done) {
        QList<PickedFile> files;
        try {
            if (auto got = resultOf(done))
                files = *std::move(got);
        } catch (...) {
            reportUncaughtError(std::current_exception());
            return;
        }
        if (files.isEmpty())
            return; // cancelled
        // All read at once, added in the dialog's order once the last is in.
        // A file that cannot be read stays a page without a picture: making
        // the PDF then says an image could not be read, as for a damaged one.
        struct Reads {
            QList<QByteArray> bytes;
            QStringList names;
            qsizetype left = 0;
        };
        // bytes is sized up front so each read fills its own slot by index, whatever order the
        // reads finish in; left counts the reads still outstanding.
        auto reads = std::make_shared<Reads>(Reads{QList<QByteArray>(files.size()), {}, files.size()});
        for (const PickedFile &file : files)
            reads->names << file.name;
        for (qsizetype i = 0; i < files.size(); ++i) {
            WorkerFuture<QByteArray> reading;
            try {
                reading = m_services->readFile(files[i]);
            } catch (...) {
                reading = failedFuture();
            }
            // Each continuation holds the shared Reads, so the state lives until the last read has
            // reported.
            whenFinished(this, reading, [this, reads, i](QFuture<QByteArray> read) {
                try {
                    if (auto got = resultOf(read))
                        reads->bytes[i] = *std::move(got);
                } catch (...) {
                }
                // With 3 files, left goes 3, 2, 1, 0; whichever read finishes third adds all pages
                // in dialog order, with any failed read leaving an empty QByteArray in its slot.
                if (--reads->left == 0)
                    add(reads->bytes, reads->names);
            });
        }
    });
}

void ScanController::add(const QList<QByteArray> &photos, const QStringList &names)
{
    if (photos.isEmpty())
        return;
    // All photos go in as a single row insertion, followed by one changed signal.
    m_pages.append(photos, names);
    emit changed();
}

void ScanController::turnPage(int index)
{
    // turn returns false for an out-of-range index, and then no changed signal is emitted.
    if (!m_busy && m_pages.turn(index))
        emit changed();
}

void ScanController::removePage(int index)
{
    if (!m_busy && m_pages.remove(index))
        emit changed();
}

void ScanController::create()
{
    if (!canCreate())
        return;
    // Set before the run starts, so canCreate turns false and a second create returns at once.
    m_busy = true;
    emit changed();
    auto run = std::make_shared<Run>();
    run->controller = this;
    run->services = m_services;
    run->clock = &m_clock;
    run->pages = m_pages.pages();
    run->filter = m_filter;
    prepareNext(run);
}

// One page at a time, in page order.
void ScanController::prepareNext(const std::shared_ptr<Run> &run)
{
    // The end of the recursion: every page is prepared, so the PDF is built next.
    if (run->prepared.size() == run->pages.size())
        return buildPdf(run);
    const int index = int(run->prepared.size());
    const ScanPage &page = run->pages.at(index);
    using Prepared = std::pair<std::optional<QByteArray>, ImageRefusal>;
    WorkerFuture<Prepared> preparing;
    try {
        // The request is captured by value, so the worker never reads the Run that the interface
        // thread uses.
        preparing = runInBackground(WorkerPool::codec(), [request = ScanRequest{page.bytes, run->filter,
                                                                                  page.quarterTurns}] {
            Prepared prepared;
            // Failures come back as nullopt, with the reason in the pair's second member.
            prepared.first = prepareScanPage(request, &prepared.second);
            return prepared;
        });
    } catch (...) {
        preparing = failedFuture();
    }
    // Runs on the application object, so the chain goes on after the screen is gone; the captured
    // run keeps its state alive.
    whenFinished(appContext(), preparing, [run, index](QFuture<Prepared> done) {
        Prepared prepared;
        try {
            if (auto got = resultOf(done))
                prepared = *std::move(got);
        } catch (...) {
            // Reached only when resultOf throws, for example because the task itself failed.
            return failUnexpected(run, std::current_exception());
        }
        // A page read as empty bytes (a failed file read) gets scanUnreadable; any other page gets
        // the refusal notice under its name, or "page N" counted from 1 (index 2 gives "3").
        if (!prepared.first) {
            const ScanPage &page = run->pages.at(index);
            const AppLocalizations &t = L10n::instance().current();
            // A file that could not be read at all has no picture to judge.
            return fail(run, page.bytes.isEmpty()
                                 ? t.scanUnreadable()
                                 : pictureRefusalNotice(prepared.second,
                                                        page.name.isEmpty() ? t.scanPageName(QString::number(index + 1))
                                                                            : page.name,
                                                        page.bytes));
        }
        // The next page is started only after this one is stored, so at most one page of a run is
        // on the codec pool at a time.
        run->prepared << *prepared.first;
        prepareNext(run);
    });
}

void ScanController::buildPdf(const std::shared_ptr<Run> &run)
{
    WorkerFuture<ImagesToPdfResult> building;
    try {
        building = imagesToPdfInBackground(ImagesToPdfRequest{run->prepared});
    } catch (...) {
        building = failedFuture();
    }
    // The run no longer needs its JPEG list once the request has been built from it.
    run->prepared.clear();
    whenFinished(appContext(), building, [run](QFuture<ImagesToPdfResult> done) {
        std::optional<QByteArray> pdf;
        try {
            if (auto got = resultOf(done))
                pdf = std::move(got->pdf);
        } catch (...) {
            return failUnexpected(run, std::current_exception());
        }
        // A build that yields no PDF is reported as unreadable.
        if (!pdf)
            return fail(run, L10n::instance().current().scanUnreadable());
        save(run, *pdf);
    });
}

// saveAndTell receives the controller and view, both null once the screen is gone, and the finish
// callback that clears busy.
void ScanController::save(const std::shared_ptr<Run> &run, const QByteArray &pdf)
{
    // Named when the PDF is ready, as the moment it is made.
    const QString name = outputName(run->clock->now());
    // Also once the screen is gone: the user asked for the file.
    saveAndTell(run->services, run->controller.data(), run->controller ? run->controller->view() : nullptr,
                RunOutputs{{NamedBytes{name, pdf}}, {}, {}},
                [](const AppLocalizations &t, const SaveOutcome &) { return t.scanSaved(); },
                [run] { run->controller->finishRun(); }); // also when the dialog was cancelled: the pages stay
}

// Once the screen is gone, the notice is dropped along with the busy reset.
void ScanController::fail(const std::shared_ptr<Run> &run, const QString &notice)
{
    if (!run->controller)
        return;
    run->services->showNotice(notice);
    run->controller->finishRun();
}

// The busy flag is cleared only while the controller lives, but the error is reported in every
// case.
void ScanController::failUnexpected(const std::shared_ptr<Run> &run, std::exception_ptr error)
{
    if (run->controller)
        run->controller->finishRun();
    reportUncaughtError(error);
}

// Clears busy without touching the pages, so the user can turn, remove or create again.
void ScanController::finishRun()
{
    m_busy = false;
    emit changed();
}

} // namespace zuvo
