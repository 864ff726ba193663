#pragma once

#include "converterimages.h"
#include "features/converter/domain/imageconversion.h"
#include "features/image_tools/domain/imageexport.h"
#include "features/pdf_tools/toolservices.h"

#include <QColor>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace zuvo {

class ProgressRelay;

// The batch image converter ("/convert"): a list of images, picked, dropped
// or seeded, converted in one run at most three at a time and saved together;
// or merged into one PDF; quick edits of one entry; hand-offs to the image
// tools. Entries are tracked by id, so work that ends after the list changed
// still lands on its own entry. Conversions and edits report back through
// onContext(this): once the screen is gone they change and save nothing, and
// the run's conversions are cancelled (they stop at their next step). The
// merge alone outlives the screen up to its Save-as dialog. Interface
// thread.
class ConverterController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ConverterImages *images READ images CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    // "3 images selected"
    Q_PROPERTY(QString selectedLine READ selectedLine NOTIFY changed)
    // The nine output tiles: {label, icon, color, supported}.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(int chosenTile READ chosenTile NOTIFY changed)
    Q_PROPERTY(QString chosenLabel READ chosenLabel NOTIFY changed)
    Q_PROPERTY(bool showsQuality READ showsQuality NOTIFY changed)
    Q_PROPERTY(bool showsWhiteFill READ showsWhiteFill NOTIFY changed)
    Q_PROPERTY(double quality READ quality WRITE setQuality NOTIFY changed)
    Q_PROPERTY(int scalePercent READ scalePercent WRITE setScalePercent NOTIFY changed)
    // The drop-down's value: the scale when it is one of the four choices, else 100.
    Q_PROPERTY(int scaleChoice READ scaleChoice NOTIFY changed)
    // {value, label} of the four output sizes.
    Q_PROPERTY(QVariantList sizeChoices READ sizeChoices NOTIFY changed)
    // {label, quality, scale, selected} of the three presets.
    Q_PROPERTY(QVariantList presets READ presets NOTIFY changed)
    Q_PROPERTY(bool keepMetadata READ keepMetadata WRITE setKeepMetadata NOTIFY changed)
    Q_PROPERTY(bool rename READ rename WRITE setRename NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
    Q_PROPERTY(int done READ done NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(bool cancelled READ cancelled NOTIFY changed)
    // The last run ended by Cancel, having saved nothing.
    Q_PROPERTY(bool stopped READ stopped NOTIFY changed)
    Q_PROPERTY(QString runLabel READ runLabel NOTIFY changed)
    Q_PROPERTY(bool canRun READ canRun NOTIFY changed)
    // The four mode tiles: {title, sub, icon, color, active, route}.
    Q_PROPERTY(QVariantList modeTiles READ modeTiles NOTIFY changed)
    // The edit sheet: open for one entry, with its title and rows {icon, label, edit}.
    Q_PROPERTY(bool editSheetOpen READ editSheetOpen NOTIFY changed)
    Q_PROPERTY(QString editSheetTitle READ editSheetTitle NOTIFY changed)
    Q_PROPERTY(QVariantList editSheetRows READ editSheetRows NOTIFY changed)
    // The screen: the Done dialog shows over it.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY changed)
public:
    struct Tile {
        const char *label;
        const char *icon;
        QRgb color;
        std::optional<OutputFormat> format;
        bool isPdf;
        bool supported() const { return format.has_value() || isPdf; }
    };
    static const QList<Tile> &outputTiles();
    // What a drop takes, lower case, no dot.
    static QStringList imageExtensions();
    static constexpr int kMaxInFlight = 3;

    explicit ConverterController(QObject *parent = nullptr);
    explicit ConverterController(std::shared_ptr<ToolServices> services, QObject *parent = nullptr);
    ~ConverterController() override;

    ConverterImages *images() { return &m_images; }
    const QList<ConverterEntry> &entries() const { return m_images.entries(); }
    int count() const { return int(m_images.entries().size()); }
    int selectedCount() const;
    QString selectedLine() const;
    QVariantList tiles() const;
    int chosenTile() const { return m_tile; }
    QString chosenLabel() const;
    bool showsQuality() const;
    bool showsWhiteFill() const;
    double quality() const { return m_quality; }
    void setQuality(double quality);
    int scalePercent() const { return m_scale; }
    void setScalePercent(int percent);
    int scaleChoice() const;
    QVariantList sizeChoices() const;
    QVariantList presets() const;
    bool keepMetadata() const { return m_keepMetadata; }
    void setKeepMetadata(bool on);
    bool rename() const { return m_rename; }
    void setRename(bool on);
    bool busy() const { return m_busy; }
    bool dragging() const { return m_dragging; }
    int done() const { return m_done; }
    int total() const { return m_total; }
    bool cancelled() const { return m_cancelled; }
    bool stopped() const { return m_stopped; }
    QString runLabel() const;
    bool canRun() const { return !m_busy && selectedCount() > 0; }
    QVariantList modeTiles() const;
    bool editSheetOpen() const { return m_sheetEntry.has_value(); }
    QString editSheetTitle() const;
    QVariantList editSheetRows() const;
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    // Takes the seed list as selected entries, then the route's "to" (a tile
    // label, any case, supported); once.
    Q_INVOKABLE void start(const QString &to = {});
    // The open dialog for several images; nothing while busy.
    Q_INVOKABLE void pick();
    Q_INVOKABLE void dragEntered();
    Q_INVOKABLE void dragLeft();
    // The dropped local images, in order; also while busy (they join the list, not the run).
    Q_INVOKABLE void drop(const QList<QUrl> &urls);
    // HEIC/HEIF refused (one notice), the others read off the interface
    // thread in order and appended in one step.
    void addFiles(const QList<PickedFile> &files);

    // A supported tile is chosen, an unsupported one says it is coming soon; nothing while busy.
    Q_INVOKABLE void chooseTile(int index);
    Q_INVOKABLE void choosePreset(int index);
    Q_INVOKABLE void setSelected(int entryId, bool selected);
    Q_INVOKABLE void remove(int entryId);
    Q_INVOKABLE void clearAll();

    // Converts the selected entries, or merges them into one PDF with the PDF tile.
    Q_INVOKABLE void run();
    Q_INVOKABLE void cancel();

    // The quick edits: the sheet opens for one entry; a row's edit applies
    // to that entry, closing it otherwise does nothing.
    Q_INVOKABLE void showEditSheet(int entryId, bool crop);
    Q_INVOKABLE void chooseEdit(int edit);
    Q_INVOKABLE void dismissEditSheet();
    void applyEdit(int entryId, ImageEdit edit);

    // Hands the first selected entry to an image tool and replaces this screen by it.
    Q_INVOKABLE void openTool(const QString &route);

signals:
    void changed();

protected:
    // The workers, on their pools; tests hold them.
    virtual WorkerFuture<ConversionResult> convert(const ConversionRequest &request);
    virtual WorkerFuture<std::optional<EditResult>> edit(const EditRequest &request);
    virtual WorkerFuture<ImagesToPdfResult> merge(const ImagesToPdfRequest &request);
    // Stands in for encodeWebp (tests); empty for the real one.
    WebpEncoder m_webp;

private:
    struct Run;
    struct Snapshot {
        int id;
        QString name;
        QByteArray bytes;
    };

    // Files being added: read in order, appended together.
    struct Adding {
        QList<PickedFile> files;
        QList<ConverterEntry> entries;
        qsizetype next = 0;
    };

    void snack(const QString &text);
    void readNext(const std::shared_ptr<Adding> &adding);
    QList<Snapshot> selectedSnapshot() const;
    void appendNamed(const QList<NamedBytes> &files);
    void convertAndSave(OutputFormat format);
    void startNext(const std::shared_ptr<Run> &run);
    void finishJob(const std::shared_ptr<Run> &run, int i, QFuture<ConversionResult> done);
    static QString outputPath(const std::shared_ptr<Run> &run, int i);
    void storeOutput(const std::shared_ptr<Run> &run, int i, qint64 size, const QString &extension);
    void endJob(const std::shared_ptr<Run> &run);
    void finishRun(const std::shared_ptr<Run> &run);
    void mergeToPdf();
    static void saveMerged(QPointer<ConverterController> controller, const std::shared_ptr<ToolServices> &services,
                           const NamedBytes &pdf);
    void endBusy();
    // After a cancelled run: the notice, and the run marked stopped.
    void reportStopped();

    std::shared_ptr<ToolServices> m_services;
    std::shared_ptr<Run> m_run; // the conversion run, while it runs
    WorkerFuture<ImagesToPdfResult> m_merging; // the merge, while it runs, for Cancel
    std::shared_ptr<ProgressRelay> m_mergeProgress;
    QPointer<QQuickItem> m_view;
    ConverterImages m_images;
    int m_tile = 0;
    double m_quality = 90;
    int m_scale = 100;
    bool m_keepMetadata = true;
    bool m_rename = false;
    bool m_busy = false;
    bool m_dragging = false;
    int m_done = 0;
    int m_total = 0;
    bool m_cancelled = false;
    bool m_stopped = false;
    bool m_started = false;
    std::optional<int> m_sheetEntry;
    bool m_sheetCrop = false;
};

} // namespace zuvo
