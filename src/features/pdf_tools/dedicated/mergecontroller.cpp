/*
 * Joins the PDFs in the merge list into one, in list order. Loads append, and each batch becomes
 * rows of m_entries through onAppended. move and remove edit the list only when idle. operate
 * copies the list as it stands, records its page total for the saved message and calls merge,
 * which tests can override.
 */
#include "mergecontroller.h"
#include "concurrency/futurecontext.h"

#include "l10n/applocalizations.h"
#include "features/pdf_tools/tooloutputname.h"

namespace zuvo {

MergeController::MergeController(QObject *parent) : MergeController(makeAppToolServices(), parent) {}

MergeController::MergeController(std::shared_ptr<ToolServices> services, QObject *parent)
    : DedicatedToolController(std::move(services), parent, Loads::append)
{
    // The model is the context, so the link ends with it; detail texts are redrawn in the new
    // language.
    connect(&L10n::instance(), &L10n::changed, &m_entries, &MergeListModel::retranslate);
}

QString MergeController::loadedStatus() const
{
    return L10n::instance().current().mergeStatus(QString::number(count()), QString::number(totalPages()));
}

QString MergeController::hint() const
{
    // Shown while fewer than two files are listed, the same bound as isReady.
    return count() < 2 ? L10n::instance().current().mergeHint() : QString();
}

QString MergeController::actionLabel() const { return L10n::instance().current().mergeAction(count()); }

void MergeController::onAppended(const QList<LoadedPdf> &loaded)
{
    QList<MergeItem> items;
    for (const LoadedPdf &pdf : loaded)
        items << MergeItem{pdf.name, pdf.bytes, pdf.probe.pageCount};
    m_entries.append(items);
}

void MergeController::move(int from, int to)
{
    // changed() only when the model moved something, so count, hint and label rebind.
    if (!busy() && m_entries.move(from, to))
        emit changed();
}

void MergeController::remove(int row)
{
    if (!busy() && m_entries.remove(row))
        emit changed();
}

QFuture<QList<NamedBytes>> MergeController::operate(const RunInput &)
{
    // The list as it is now: rows dropped during the merge are not in it.
    const QList<MergeItem> &items = m_entries.items();
    QList<PdfSource> sources;
    for (const MergeItem &item : items)
        sources << PdfSource{item.name, item.bytes};
    // Fixed now, so files appended during the merge don't alter its saved message.
    m_runPages = totalPages(); // what mergePdfs counts too
    const QString name = toolOutputName(items.first().name, QStringLiteral("_unido"));
    // No context: the save dialog still opens when the user has left.
    QObject *app = QCoreApplication::instance();
    // Continues on the application, so the save still runs after the screen is gone.
    return onContext(app, merge(sources)).then(app, [name](const MergeOutput &merged) {
        return QList<NamedBytes>{NamedBytes{name, merged.bytes}};
    });
}

QString MergeController::savedMessage(const AppLocalizations &t, const QList<NamedBytes> &) const
{
    return t.mergeSaved(QString::number(m_runPages));
}

WorkerFuture<MergeOutput> MergeController::merge(const QList<PdfSource> &sources) { return mergePdfs(sources); }

} // namespace zuvo
