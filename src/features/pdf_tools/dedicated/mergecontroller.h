#pragma once

#include "features/pdf_tools/dedicatedtoolcontroller.h"
#include "mergelistmodel.h"
#include "features/pdf_tools/domain/pageassembly.h"

namespace zuvo {

// "/merge": a list of PDFs, in an order the user sets, joined into one.
// Every way in appends to the list: the hand-off (slot, then every seed),
// the open dialog for several files, and every PDF of a drop, also while a
// merge runs (it keeps the list it started with).
class MergeController : public DedicatedToolController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MergeListModel *entries READ entries CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY changed)
    // Under the panel's status: the two-PDF hint, else empty.
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
public:
    explicit MergeController(QObject *parent = nullptr);
    explicit MergeController(std::shared_ptr<ToolServices> services, QObject *parent = nullptr);

    MergeListModel *entries() { return &m_entries; }
    int count() const { return int(m_entries.items().size()); }
    int totalPages() const { return m_entries.totalPages(); }
    QString hint() const;
    QString actionLabel() const;

    // A finished drag: the row at `from` now stands at `to`, counted without
    // it. Nothing while busy.
    Q_INVOKABLE void move(int from, int to);
    // Nothing while busy.
    Q_INVOKABLE void remove(int row);

protected:
    bool hasInput() const override { return true; }
    QString loadedStatus() const override;
    bool isReady() const override { return count() >= 2; }
    void onAppended(const QList<LoadedPdf> &loaded) override;
    QFuture<QList<NamedBytes>> operate(const RunInput &input) override;
    QString savedMessage(const AppLocalizations &messages, const QList<NamedBytes> &outputs) const override;
    // mergePdfs on the PDF worker; tests put a controllable step in its place.
    virtual WorkerFuture<MergeOutput> merge(const QList<PdfSource> &sources);

private:
    MergeListModel m_entries;
    int m_runPages = 0; // of the running merge, for its saved message
};

} // namespace zuvo
