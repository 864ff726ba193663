/*
 * Holds the two chosen documents and the comparison's result for the compare screen. pick() and
 * chooseFile() read a file on a worker and put it into a tile through choose(); start() fills tile
 * 0 from the hand-off slot after the first frame. run() clears the old results and starts
 * compare(), with progress routed through a ProgressRelay to reportProgress(). When the run ends
 * it stores the differences and refills the picture model. The cards, the summary and the picture
 * rows all come from the same listed differences, in the same order.
 */
#include "comparecontroller.h"

#include "l10n/applocalizations.h"
#include "core/formatting.h"
#include "ui/framecallback.h"
#include "concurrency/futurecontext.h"
#include "core/uncaughterror.h"
#include "features/pdf_tools/pdftoolerrormessage.h"
#include "features/pdf_tools/progressrelay.h"
#include "concurrency/workerpool.h"
#include "features/pdf_tools/domain/pdftoolexception.h"

#include <QFileInfo>

#include <algorithm>

namespace zuvo {

CompareController::CompareController(QObject *parent) : CompareController(makeAppToolServices(), parent) {}

CompareController::CompareController(std::shared_ptr<ToolServices> services, QObject *parent)
    : QObject(parent), m_services(std::move(services)),
      m_relay(std::make_shared<ProgressRelay>(this, [this](int done, int total) { reportProgress(done, total); })),
      m_pictures(this) // the view's, never the script engine's
{
    // The single role Qt::UserRole is named "image", the name under which the thumbnails read the
    // JPEG bytes.
    m_pictures.setItemRoleNames({{Qt::UserRole, "image"}});
    connect(&L10n::instance(), &L10n::changed, this, &CompareController::changed);
}

// Detaches the relay, whose callback points back into this object, before the object is gone.
CompareController::~CompareController() { m_relay->detach(); }

bool CompareController::isListed(const PageDifference &difference)
{
    // A missing page is always listed; any other page only strictly above kListedRatio, so 0.0005
    // is not listed but 0.0006 is.
    return difference.missing || difference.ratio > kListedRatio;
}

QString CompareController::percentText(double ratio)
{
    // Clamped so that a listed tiny change never reads 0.0: a ratio of 0.0006 gives 0.06, shown as
    // "0.1", and 0.123 gives "12.3".
    return QString::number(std::clamp(ratio * 100, 0.1, 100.0), 'f', 1);
}

QString CompareController::firstDetail() const { return m_first ? formatBytes(m_first->bytes.size()) : QString(); }

QString CompareController::secondDetail() const
{
    return m_second ? formatBytes(m_second->bytes.size()) : QString();
}

QString CompareController::actionText() const
{
    const AppLocalizations &t = L10n::instance().current();
    return m_busy ? t.toolProcessing(QString::number(m_done), QString::number(m_total)) : t.compareAction();
}

bool CompareController::hasChanges() const
{
    // No results and results without changes both give false here; hasResults tells them apart.
    return m_results && std::any_of(m_results->begin(), m_results->end(), isListed);
}

QString CompareController::summary() const
{
    if (!m_results)
        return {};
    const AppLocalizations &t = L10n::instance().current();
    const auto listed = std::count_if(m_results->begin(), m_results->end(), isListed);
    if (listed == 0)
        return t.compareNoDifferences();
    return t.compareChangedPages(QString::number(listed), QString::number(m_results->size()));
}

QVariantList CompareController::cards() const
{
    QVariantList cards;
    if (!m_results)
        return cards;
    const AppLocalizations &t = L10n::instance().current();
    for (const PageDifference &d : *m_results) {
        if (!isListed(d))
            continue;
        cards << QVariantMap{
            {QStringLiteral("page"), d.page},
            {QStringLiteral("title"), t.comparePage(QString::number(d.page))},
            {QStringLiteral("label"), d.missing ? t.compareOnlyInOne() : t.compareChanged(percentText(d.ratio))},
            {QStringLiteral("hasPicture"), d.image && !d.image->isEmpty()},
        };
    }
    return cards;
}

void CompareController::listPictures()
{
    // Rows are rebuilt with the same filter and order as cards(), so row i holds card i's picture;
    // a page without a picture gets empty bytes.
    m_pictures.removeRows(0, m_pictures.rowCount());
    if (!m_results)
        return;
    for (const PageDifference &d : *m_results) {
        if (!isListed(d))
            continue;
        auto *row = new QStandardItem;
        row->setData(d.image.value_or(QByteArray()), Qt::UserRole);
        m_pictures.appendRow(row);
    }
}

void CompareController::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    m_view = view;
    emit viewChanged();
}

void CompareController::start()
{
    if (m_started)
        return;
    m_started = true;
    // The slot is read only after the view's first frame; m_started keeps a second call from
    // taking it again.
    afterFirstFrame(m_view, this, [this] {
        if (std::optional<NamedBytes> input = m_services->takeToolInputSlot())
            choose(0, PdfSource{input->name, input->bytes});
    });
}

void CompareController::choose(int tile, const PdfSource &source)
{
    (tile == 0 ? m_first : m_second) = source;
    emit changed();
}

void CompareController::pick(int tile)
{
    if (m_busy || (tile != 0 && tile != 1))
        return;
    QFuture<std::optional<PickedFile>> picking;
    try {
        picking = m_services->pickFile(FileChooser::FileType::custom, {QStringLiteral("pdf")});
    } catch (...) {
        // A throwing picker becomes a failed future, so the same continuation reports it as an
        // uncaught error.
        picking = failedFuture();
    }
    onContext(this, picking).then(this, [this, tile](QFuture<std::optional<PickedFile>> done) {
        std::optional<PickedFile> file;
        try {
            done.waitForFinished();
            // No result, or an empty optional, leaves both tiles as they are.
            if (done.resultCount() > 0)
                file = done.result();
        } catch (...) {
            reportUncaughtError(std::current_exception());
            return;
        }
        if (file)
            readInto(tile, *file);
    });
}

void CompareController::chooseFile(int tile, const QString &path)
{
    if (m_busy || (tile != 0 && tile != 1))
        return;
    // The file name becomes the document's name, and the read takes the same path as a pick.
    readInto(tile, PickedFile{QFileInfo(path).fileName(), path, QUrl::fromLocalFile(path)});
}

void CompareController::readInto(int tile, const PickedFile &file)
{
    WorkerFuture<QByteArray> reading;
    try {
        reading = m_services->readFile(file);
    } catch (...) {
        reading = failedFuture();
    }
    onContext(this, reading).then(this, [this, tile, name = file.name](QFuture<QByteArray> read) {
        try {
            read.waitForFinished();
            if (read.resultCount() > 0)
                choose(tile, PdfSource{name, read.result()});
        } catch (...) { // the tile keeps what it had
            // The notice names the file that could not be read.
            m_services->showNotice(pdfToolErrorMessage(L10n::instance().current(),
                                                       PdfToolException(PdfToolFailure::unreadable, name)));
        }
    });
}

WorkerFuture<QList<PageDifference>> CompareController::compare(const PdfSource &first, const PdfSource &second,
                                                          CompareProgress onProgress)
{
    return comparePdfs(first, second, std::move(onProgress));
}

void CompareController::run()
{
    if (!ready())
        return;
    m_busy = true;
    // Old results and pictures are dropped before the run starts, so a failed run leaves
    // hasResults false.
    m_results.reset();
    listPictures();
    m_done = 0; // the total keeps its last value until the first report
    emit changed();

    WorkerFuture<QList<PageDifference>> comparing;
    try {
        // Progress goes through the relay to reportProgress, which ignores reports once busy is
        // false.
        comparing = compare(*m_first, *m_second, ProgressRelay::callback(m_relay));
    } catch (...) {
        comparing = failedFuture();
    }
    onContext(this, comparing).then(this, [this](QFuture<QList<PageDifference>> done) {
        try {
            done.waitForFinished();
            if (done.resultCount() > 0)
                m_results = done.result();
        } catch (const PdfToolException &e) {
            m_services->showNotice(pdfToolErrorMessage(L10n::instance().current(), e));
        } catch (...) {
            m_busy = false;
            emit changed();
            reportUncaughtError(std::current_exception());
            return;
        }
        m_busy = false;
        listPictures();
        emit changed();
    });
}

void CompareController::reportProgress(int done, int total)
{
    // Reports arriving after the run has ended are dropped, so the counter cannot move after the
    // result is in.
    if (!m_busy)
        return;
    m_done = done;
    m_total = total;
    emit changed();
}

} // namespace zuvo
