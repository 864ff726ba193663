#pragma once

#include "features/pdf_tools/dedicatedtoolcontroller.h"
#include "pageslotmodel.h"
#include "pdfview/thumbnaildocument.h"

#include <QPointer>

#include <optional>

namespace zuvo {

// "/organize": every page of one PDF as a tile; the user moves, turns and
// deletes pages and saves the result as a new PDF. The tiles draw from one
// thumbnail document per loaded file, owned here: released when another
// file replaces it and when the screen goes.
class OrganizeController : public DedicatedToolController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zuvo::PageSlotModel *pageSlots READ pageSlots CONSTANT)
    Q_PROPERTY(int slotCount READ slotCount NOTIFY changed)
    Q_PROPERTY(zuvo::ThumbnailDocument *thumbnails READ thumbnails NOTIFY changed)
public:
    explicit OrganizeController(QObject *parent = nullptr);
    explicit OrganizeController(std::shared_ptr<ToolServices> services, QObject *parent = nullptr);
    ~OrganizeController() override;

    PageSlotModel *pageSlots() { return &m_slots; }
    int slotCount() const { return m_slots.rowCount(); }
    ThumbnailDocument *thumbnails() const { return m_thumbnails; }

    // Each is one change and does nothing while busy. Indexes are 0-based
    // places in the result.
    Q_INVOKABLE void move(int from, int to);
    Q_INVOKABLE void rotateLeft(int index);
    Q_INVOKABLE void rotateRight(int index);
    Q_INVOKABLE void rotateAll();
    Q_INVOKABLE void remove(int index);
    // Back to the document's own order, unturned.
    Q_INVOKABLE void reset();
    // Saves the result; with no pages left it says so instead.
    Q_INVOKABLE void save();

protected:
    QFuture<LoadProbe> probe(const PdfSource &source) override;
    void onLoaded(const LoadProbe &found) override;
    QString loadedStatus() const override;
    bool isReady() const override { return slotCount() > 0; }
    QFuture<QList<NamedBytes>> operate(const RunInput &input) override;
    QString savedMessage(const AppLocalizations &messages, const QList<NamedBytes> &outputs) const override;

private:
    // What the latest probe opened for the tiles; only the latest-started
    // load is ever taken.
    using Pending = std::shared_ptr<std::optional<ThumbnailDocument::Opened>>;

    PageSlotModel m_slots;
    QPointer<ThumbnailDocument> m_thumbnails;
    Pending m_pending;
    int m_savedPages = 0; // of the running save
};

} // namespace zuvo
