#pragma once

#include "features/pdf_tools/toolservices.h"
#include "features/pdf_tools/domain/pagecomparison.h"
#include "features/pdf_tools/domain/pdfsource.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStandardItemModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace zuvo {

class ProgressRelay;

// "/compare": which pages differ between two versions of a document, with a
// picture of each difference. Two documents, chosen without validation (a
// damaged one is reported when the comparison starts); the hand-off fills
// the first. It saves nothing.
//
// Lives in the screen's root: progress and results are dropped once it is
// gone. Interface thread.
class CompareController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "Original" and "New version": name and size, empty when not chosen.
    Q_PROPERTY(QString firstName READ firstName NOTIFY changed)
    Q_PROPERTY(QString firstDetail READ firstDetail NOTIFY changed)
    Q_PROPERTY(QString secondName READ secondName NOTIFY changed)
    Q_PROPERTY(QString secondDetail READ secondDetail NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // Both chosen and not busy.
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    // The button's text: "Compare", or "Processing 3 of 12…" while busy.
    Q_PROPERTY(QString actionText READ actionText NOTIFY changed)
    Q_PROPERTY(bool hasResults READ hasResults NOTIFY changed)
    // Some page is listed as changed.
    Q_PROPERTY(bool hasChanges READ hasChanges NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    // The listed pages in page order: [{page, title, label, hasPicture}].
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    // Their difference pictures, a row a card in the same order, the JPEG
    // bytes (empty without one) in role "image": read by the cards'
    // thumbnails in C++, so no script value keeps them.
    Q_PROPERTY(QAbstractItemModel *pictures READ pictures CONSTANT)
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
public:
    // A page above this share of changed pixels is listed.
    static constexpr double kListedRatio = 0.0005;

    explicit CompareController(QObject *parent = nullptr);
    explicit CompareController(std::shared_ptr<ToolServices> services, QObject *parent = nullptr);
    ~CompareController() override;

    static bool isListed(const PageDifference &difference);
    // The ratio as a percentage with one decimal and a point, within 0.1..100.
    static QString percentText(double ratio);

    QString firstName() const { return m_first ? m_first->name : QString(); }
    QString firstDetail() const;
    QString secondName() const { return m_second ? m_second->name : QString(); }
    QString secondDetail() const;
    bool busy() const { return m_busy; }
    bool ready() const { return m_first && m_second && !m_busy; }
    QString actionText() const;
    bool hasResults() const { return m_results.has_value(); }
    bool hasChanges() const;
    QString summary() const;
    QVariantList cards() const;
    QAbstractItemModel *pictures() { return &m_pictures; }
    int pagesDone() const { return m_done; }
    int pageTotal() const { return m_total; }

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    // Takes the hand-off slot (not the seeds) as the first document once the
    // view has drawn its first frame; later calls do nothing.
    Q_INVOKABLE void start();
    // The open dialog for one PDF into tile 0 (Original) or 1 (New version);
    // nothing while busy. Earlier results stay.
    Q_INVOKABLE void pick(int tile);
    // A local file into a tile, as a pick would (also for drops and tools).
    Q_INVOKABLE void chooseFile(int tile, const QString &path);
    // The comparison: nothing unless both are chosen and not busy.
    Q_INVOKABLE void run();

    // Puts a document into a tile as chosen.
    void choose(int tile, const PdfSource &source);

signals:
    void changed();
    void viewChanged();

protected:
    // comparePdfs; tests put their own lists in its place.
    virtual WorkerFuture<QList<PageDifference>> compare(const PdfSource &first, const PdfSource &second,
                                                   CompareProgress onProgress);

private:
    void readInto(int tile, const PickedFile &file);
    void reportProgress(int done, int total);
    void listPictures();

    std::shared_ptr<ToolServices> m_services;
    std::shared_ptr<ProgressRelay> m_relay;
    QPointer<QQuickItem> m_view;
    std::optional<PdfSource> m_first;
    std::optional<PdfSource> m_second;
    std::optional<QList<PageDifference>> m_results;
    QStandardItemModel m_pictures;
    bool m_busy = false;
    bool m_started = false;
    int m_done = 0;
    int m_total = 0;
};

} // namespace zuvo
