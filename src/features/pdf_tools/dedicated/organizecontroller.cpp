#include "organizecontroller.h"
#include "concurrency/futurecontext.h"

#include "l10n/applocalizations.h"
#include "features/pdf_tools/domain/documentaccess.h"
#include "features/pdf_tools/domain/pageassembly.h"
#include "features/pdf_tools/domain/pdftoolexception.h"

namespace zuvo {

OrganizeController::OrganizeController(QObject *parent) : OrganizeController(makeAppToolServices(), parent) {}

OrganizeController::OrganizeController(std::shared_ptr<ToolServices> services, QObject *parent)
    : DedicatedToolController(std::move(services), parent)
{
    connect(&m_slots, &PageSlotModel::countChanged, this, &DedicatedToolController::changed);
}

// The thumbnail document is a child: it goes with the screen. A probe still
// running keeps its own and releases it when it ends.
OrganizeController::~OrganizeController() = default;

QFuture<LoadProbe> OrganizeController::probe(const PdfSource &source)
{
    Pending pending = std::make_shared<std::optional<ThumbnailDocument::Opened>>();
    m_pending = pending;
    // Queued together on the PDF worker, so the check runs first and the
    // tiles' document opens right after it.
    WorkerFuture<int> counting = readPageCount(source);
    QFuture<ThumbnailDocument::Opened> opening =
        ThumbnailDocument::open({QStringLiteral("organize:") + source.name, {}, source.bytes});
    QObject *app = QCoreApplication::instance();
    return onContext(app, opening).then(app, [counting, pending, name = source.name](QFuture<ThumbnailDocument::Opened> opened) {
        const int pages = counting.result(); // its PdfToolException first
        try {
            *pending = opened.result();
        } catch (const std::exception &) {
            throw PdfToolException(PdfToolFailure::unreadable, name);
        }
        return LoadProbe{pages, false};
    });
}

void OrganizeController::onLoaded(const LoadProbe &found)
{
    Q_UNUSED(found)
    // The base applies only the latest-started load, whose probe is the last one made.
    QPointer<ThumbnailDocument> previous = m_thumbnails;
    if (m_pending && m_pending->has_value()) {
        m_thumbnails = new ThumbnailDocument(std::move(**m_pending), this);
        m_pending.reset();
    }
    m_slots.resetTo(m_thumbnails ? m_thumbnails->pageCount() : pageCount());
    // After the tiles have moved to the new document (changed() follows).
    if (previous && previous != m_thumbnails)
        previous->deleteLater();
}

QString OrganizeController::loadedStatus() const
{
    return L10n::instance().current().organizeResultPages(slotCount());
}

void OrganizeController::move(int from, int to)
{
    if (!busy() && m_slots.move(from, to))
        emit changed();
}

void OrganizeController::rotateLeft(int index)
{
    if (!busy() && m_slots.turn(index, 3))
        emit changed();
}

void OrganizeController::rotateRight(int index)
{
    if (!busy() && m_slots.turn(index, 1))
        emit changed();
}

void OrganizeController::rotateAll()
{
    if (busy() || !loaded())
        return;
    m_slots.turnAll(1);
    emit changed();
}

void OrganizeController::remove(int index)
{
    if (!busy())
        m_slots.remove(index); // changed() through the count
}

void OrganizeController::reset()
{
    if (busy() || !m_thumbnails)
        return;
    m_slots.resetTo(m_thumbnails->pageCount());
    emit changed();
}

void OrganizeController::save()
{
    if (!loaded() || busy())
        return;
    if (slotCount() == 0) {
        snack(L10n::instance().current().organizeNoPages());
        return;
    }
    run();
}

QFuture<QList<NamedBytes>> OrganizeController::operate(const RunInput &input)
{
    QList<PageEdit> edits;
    for (const PageSlot &slot : m_slots.pageSlots())
        edits.append(PageEdit{slot.page, slot.quarterTurns});
    m_savedPages = int(edits.size());
    // No context: the save dialog still opens when the user has left.
    QObject *app = QCoreApplication::instance();
    return onContext(app, rearrangePdf(input.source, edits))
        .then(app, [name = outputName(input, QStringLiteral("_organizado"))](const QByteArray &bytes) {
            return QList<NamedBytes>{NamedBytes{name, bytes}};
        });
}

QString OrganizeController::savedMessage(const AppLocalizations &messages, const QList<NamedBytes> &) const
{
    return messages.organizeSaved(m_savedPages);
}

} // namespace zuvo
