#pragma once

#include "features/image_tools/domain/imageexport.h"
#include "features/image_tools/domain/imagetoolmodes.h"
#include "features/pdf_tools/toolservices.h"

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace zuvo {

// The state of the image tool screen, one per visit, for one of the eight
// modes (the route's "mode"): one image at a time, picked, dropped or handed
// over, a live preview of the mode's operation on a small copy, and one
// saved file.
//
// Every option change restarts a 120 ms timer; when it fires the preview is
// worked on a worker under a new generation number, and only the newest run
// may change the state (in compress mode it also measures the full image's
// export). Loads are numbered and only the latest started applies; a save
// works on a snapshot taken when it starts, so a file dropped meanwhile
// neither stops it nor lends it its name. The object lives in the screen's
// root: continuations stop when it is gone. Interface thread.
class ImageToolController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The route's mode name ("compress", "resize", ...); set once.
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // Busy with a picture loading only: the action says so, not "Converting".
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
    // The processed preview when there is one, else the preview.
    Q_PROPERTY(QImage shownImage READ shownImage NOTIFY changed)
    // Its size: the preview box takes its shape.
    Q_PROPERTY(QSize shownSize READ shownSize NOTIFY changed)
    // The action panel's line: the file name or "No image chosen yet".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    // "Original: 1.2 MB  →  Result: 310 KB" in compress mode once measured, else empty.
    Q_PROPERTY(QString compressLine READ compressLine NOTIFY changed)

    // Format and quality (ExportFormat: 0 jpg, 1 png, 2 webp).
    Q_PROPERTY(int exportFormat READ exportFormat WRITE setExportFormat NOTIFY changed)
    Q_PROPERTY(double quality READ quality WRITE setQuality NOTIFY changed)

    Q_PROPERTY(bool byPercentage READ byPercentage WRITE setByPercentage NOTIFY changed)
    Q_PROPERTY(double percentage READ percentage WRITE setPercentage NOTIFY changed)
    Q_PROPERTY(int targetWidth READ targetWidth WRITE setTargetWidth NOTIFY changed)

    Q_PROPERTY(QString ratio READ ratio WRITE setRatio NOTIFY changed)
    Q_PROPERTY(double marginLeft READ marginLeft WRITE setMarginLeft NOTIFY changed)
    Q_PROPERTY(double marginTop READ marginTop WRITE setMarginTop NOTIFY changed)
    Q_PROPERTY(double marginRight READ marginRight WRITE setMarginRight NOTIFY changed)
    Q_PROPERTY(double marginBottom READ marginBottom WRITE setMarginBottom NOTIFY changed)

    Q_PROPERTY(int quarterTurns READ quarterTurns NOTIFY changed)
    Q_PROPERTY(bool flipHorizontal READ flipHorizontal NOTIFY changed)
    Q_PROPERTY(bool flipVertical READ flipVertical NOTIFY changed)
    Q_PROPERTY(double angle READ angle WRITE setAngle NOTIFY changed)

    Q_PROPERTY(QString watermarkText READ watermarkText WRITE setWatermarkText NOTIFY changed)
    Q_PROPERTY(double watermarkSize READ watermarkSize WRITE setWatermarkSize NOTIFY changed)
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity NOTIFY changed)
    // WatermarkPos: 0 center, 1 top left, 2 top right, 3 bottom left, 4 bottom right.
    Q_PROPERTY(int position READ position WRITE setPosition NOTIFY changed)
    Q_PROPERTY(bool tiled READ tiled WRITE setTiled NOTIFY changed)
    // 0 white, 1 black, 2 red.
    Q_PROPERTY(int colorChoice READ colorChoice WRITE setColorChoice NOTIFY changed)

    Q_PROPERTY(QString topText READ topText WRITE setTopText NOTIFY changed)
    Q_PROPERTY(QString bottomText READ bottomText WRITE setBottomText NOTIFY changed)

    // The zones as rectangles in fractions of the preview box.
    Q_PROPERTY(QVariantList zones READ zones NOTIFY changed)
    Q_PROPERTY(bool hasZones READ hasZones NOTIFY changed)
    // The rectangle being dragged, in box coordinates; empty when none.
    Q_PROPERTY(QRectF dragRect READ dragRect NOTIFY changed)
    Q_PROPERTY(double pixelSize READ pixelSize WRITE setPixelSize NOTIFY changed)

    // PhotoFilter: 0 none, 1 black and white, 2 sepia, 3 vivid.
    Q_PROPERTY(int filter READ filter WRITE setFilter NOTIFY changed)
    Q_PROPERTY(double brightness READ brightness WRITE setBrightness NOTIFY changed)
    Q_PROPERTY(double contrast READ contrast WRITE setContrast NOTIFY changed)
    Q_PROPERTY(double saturation READ saturation WRITE setSaturation NOTIFY changed)
    Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY changed)

    // The screen: the Done dialog shows over it, the hand-off waits for its first frame.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY changed)
public:
    explicit ImageToolController(QObject *parent = nullptr);
    explicit ImageToolController(std::shared_ptr<ToolServices> services, QObject *parent = nullptr);
    ~ImageToolController() override;

    // The file types the screen takes, lower case, no dot.
    static QStringList imageExtensions();

    QString mode() const { return modeName(m_mode); }
    void setMode(const QString &name);
    ImageToolMode toolMode() const { return m_mode; }
    QString title() const;
    QString subtitle() const;
    QString fileName() const { return m_fileName; }
    qint64 fileSize() const { return m_fileSize; }
    bool loaded() const { return !m_full.isNull(); }
    bool busy() const { return m_loading || m_saving; }
    bool loading() const { return m_loading && !m_saving; }
    bool dragging() const { return m_dragging; }
    QImage fullImage() const { return m_full; }
    QImage preview() const { return m_preview; }
    QImage processedPreview() const { return m_processed; }
    QImage shownImage() const { return m_processed.isNull() ? m_preview : m_processed; }
    QSize shownSize() const { return shownImage().size(); }
    QString status() const;
    std::optional<qint64> resultSize() const { return m_resultSize; }
    QString compressLine() const;
    int generation() const { return m_generation; }
    const ImageToolOptions &options() const { return m_options; }

    int exportFormat() const { return int(m_format); }
    void setExportFormat(int format);
    double quality() const { return m_quality; }
    void setQuality(double quality);

    bool byPercentage() const { return m_options.byPercentage; }
    void setByPercentage(bool on);
    double percentage() const { return m_options.percentage; }
    void setPercentage(double value);
    int targetWidth() const { return m_options.targetWidth; }
    void setTargetWidth(int width);

    QString ratio() const { return m_options.ratio; }
    void setRatio(const QString &ratio);
    double marginLeft() const { return m_options.marginLeft; }
    void setMarginLeft(double value);
    double marginTop() const { return m_options.marginTop; }
    void setMarginTop(double value);
    double marginRight() const { return m_options.marginRight; }
    void setMarginRight(double value);
    double marginBottom() const { return m_options.marginBottom; }
    void setMarginBottom(double value);

    int quarterTurns() const { return m_options.quarterTurns; }
    bool flipHorizontal() const { return m_options.flipHorizontal; }
    bool flipVertical() const { return m_options.flipVertical; }
    double angle() const { return m_options.angle; }
    void setAngle(double degrees);
    Q_INVOKABLE void turnLeft();
    Q_INVOKABLE void turnRight();
    Q_INVOKABLE void toggleFlipHorizontal();
    Q_INVOKABLE void toggleFlipVertical();

    QString watermarkText() const { return m_options.watermarkText; }
    void setWatermarkText(const QString &text);
    double watermarkSize() const { return m_options.watermarkSize; }
    void setWatermarkSize(double value);
    double opacity() const { return m_options.opacity; }
    void setOpacity(double value);
    int position() const { return int(m_options.position); }
    void setPosition(int position);
    bool tiled() const { return m_options.tiled; }
    void setTiled(bool on);
    int colorChoice() const { return m_colorChoice; }
    void setColorChoice(int choice);

    QString topText() const { return m_options.topText; }
    void setTopText(const QString &text);
    QString bottomText() const { return m_options.bottomText; }
    void setBottomText(const QString &text);

    QVariantList zones() const;
    bool hasZones() const { return !m_options.zones.isEmpty(); }
    QRectF dragRect() const;
    double pixelSize() const { return m_options.pixelSize; }
    void setPixelSize(double value);
    // A drag over the preview box, in its coordinates: a zone is added on
    // release when the rectangle is more than 8 px wide and high.
    Q_INVOKABLE void dragStart(QPointF point);
    Q_INVOKABLE void dragMove(QPointF point);
    Q_INVOKABLE void dragEnd(double boxWidth, double boxHeight);
    Q_INVOKABLE void clearZones();

    int filter() const { return int(m_options.filter); }
    void setFilter(int filter);
    double brightness() const { return m_options.brightness; }
    void setBrightness(double value);
    double contrast() const { return m_options.contrast; }
    void setContrast(double value);
    double saturation() const { return m_options.saturation; }
    void setSaturation(double value);
    double blur() const { return m_options.blur; }
    void setBlur(double value);

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    // Takes the tool slot once the view has drawn its first frame; later calls do nothing.
    Q_INVOKABLE void start();
    // The open dialog for one image, then a load; nothing while busy.
    Q_INVOKABLE void pick();
    Q_INVOKABLE void dragEntered();
    Q_INVOKABLE void dragLeft();
    // Loads the first image (by its last extension, any case) among the
    // dropped local files; also while busy.
    Q_INVOKABLE void drop(const QList<QUrl> &urls);
    // Saves the mode's result of the full image; nothing unless loaded and idle.
    Q_INVOKABLE void save();

    // Decodes and shows `bytes` (the hand-off, a picked or dropped file).
    void load(const QString &name, const QByteArray &bytes);

signals:
    void changed();

protected:
    // The mode's operation on a preview copy, off the interface thread.
    virtual WorkerFuture<QImage> process(ImageToolMode mode, const ImageToolOptions &options, const QImage &image);
    // The mode's operation on `image`, then its export, off the interface
    // thread: a save, and in compress mode the size estimate.
    virtual WorkerFuture<ExportResult> processAndExport(ImageToolMode mode, const ImageToolOptions &options,
                                                   const QImage &image, ExportFormat format, int quality);
    // The WebP encoder of the exports (imagecodec's by default).
    WebpEncoder m_webp;

private:
    struct Decoded {
        QImage full;
        QImage preview;
    };

    void takeInput();
    void loadFile(const PickedFile &file);
    void loadNumbered(int number, const QString &name, const QByteArray &bytes);
    void snack(const QString &message);
    // Applies an option change: redraw and a new preview run later.
    template <typename T> void change(T &field, const T &value);
    void recompute();
    void runPreview();
    void finishSave(const QString &name, const ExportResult &result);

    std::shared_ptr<ToolServices> m_services;
    QPointer<QQuickItem> m_view;
    ImageToolMode m_mode = ImageToolMode::compress;
    ImageToolOptions m_options;
    ExportFormat m_format = ExportFormat::jpg;
    double m_quality = 85;
    int m_colorChoice = 0;
    QString m_fileName;
    qint64 m_fileSize = 0;
    QImage m_full;
    QImage m_preview;
    QImage m_processed;
    std::optional<qint64> m_resultSize;
    std::optional<QPointF> m_dragStart;
    std::optional<QPointF> m_dragEnd;
    QTimer m_debounce;
    int m_generation = 0;
    int m_loadNumber = 0;
    bool m_loading = false;
    bool m_saving = false;
    bool m_dragging = false;
    bool m_started = false;
};

} // namespace zuvo
