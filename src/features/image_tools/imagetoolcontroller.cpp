/*
 * Implements the image tool screen's controller. Each setter clamps its value, and a real change
 * emits changed and restarts a single-shot timer. When the timer fires, runPreview runs the mode's
 * operation on the small preview copy on the codec worker pool. Each preview run is tagged with a
 * generation number, and in compress mode the run also exports the full image to measure its size.
 * Loads pass through loadFile or load into loadNumbered, and only the newest load number may apply
 * its result. Every continuation is attached with onContext(this, ...) and then(this, ...), so it
 * runs on this object's thread.
 */
#include "imagetoolcontroller.h"

#include "l10n/applocalizations.h"
#include "files/droppedfiles.h"
#include "core/formatting.h"
#include "ui/framecallback.h"
#include "concurrency/futurecontext.h"
#include "pictures/imagecodec.h"
#include "pictures/picturenotice.h"
#include "core/uncaughterror.h"
#include "concurrency/workerpool.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace zuvo {
namespace {

// One burst of slider moves inside this window produces a single preview run, because every change
// restarts the timer.
constexpr int kPreviewDelayMs = 120;
// Box pixels; dragEnd needs the rectangle to be strictly larger, so a drag of exactly 8 by 8 adds
// no zone.
constexpr double kDragMinSide = 8;

// Indexed by colorChoice after it is clamped to 0..2; the order must stay white, black, red to
// match the property comment.
const QColor kWatermarkColors[] = {QColor(Qt::white), QColor(Qt::black), QColor(0xE5, 0x20, 0x2A)};

} // namespace

// Delegates with the application's own services.
ImageToolController::ImageToolController(QObject *parent) : ImageToolController(makeAppToolServices(), parent) {}

ImageToolController::ImageToolController(std::shared_ptr<ToolServices> services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    // Single-shot, so start() in recompute pushes the pending run back instead of queuing a second
    // one.
    m_debounce.setSingleShot(true);
    m_debounce.setTimerType(Qt::PreciseTimer);
    m_debounce.setInterval(kPreviewDelayMs);
    connect(&m_debounce, &QTimer::timeout, this, &ImageToolController::runPreview);
    // A language change re-emits changed so that title, subtitle, status and compressLine are read
    // again.
    connect(&L10n::instance(), &L10n::changed, this, &ImageToolController::changed);
}

ImageToolController::~ImageToolController() = default;

// Used both as the picker's filter and to select image files from a drop.
QStringList ImageToolController::imageExtensions()
{
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"),
            QStringLiteral("gif"), QStringLiteral("bmp"),  QStringLiteral("tif"), QStringLiteral("tiff")};
}

void ImageToolController::setMode(const QString &name)
{
    const std::optional<ImageToolMode> mode = modeFromName(name);
    // An unknown name or the current mode does nothing, so no preview is restarted.
    if (!mode || *mode == m_mode)
        return;
    m_mode = *mode;
    // A mode switch overwrites any format chosen earlier: resize starts at png and every other
    // mode starts at jpg.
    m_format = m_mode == ImageToolMode::resize ? ExportFormat::png : ExportFormat::jpg;
    emit changed();
    recompute();
}

QString ImageToolController::title() const
{
    const AppLocalizations &t = L10n::instance().current();
    switch (m_mode) {
    case ImageToolMode::compress: return t.toolImgCompressTitle();
    case ImageToolMode::resize: return t.toolImgResizeTitle();
    case ImageToolMode::crop: return t.toolImgCropTitle();
    case ImageToolMode::rotate: return t.toolImgRotateTitle();
    case ImageToolMode::watermark: return t.toolImgWatermarkTitle();
    case ImageToolMode::meme: return t.toolImgMemeTitle();
    case ImageToolMode::pixelate: return t.toolImgPixelateTitle();
    case ImageToolMode::edit: return t.toolPhotoEditorTitle();
    }
    return {};
}

QString ImageToolController::subtitle() const
{
    const AppLocalizations &t = L10n::instance().current();
    switch (m_mode) {
    case ImageToolMode::compress: return t.toolImgCompressSubtitle();
    case ImageToolMode::resize: return t.toolImgResizeSubtitle();
    case ImageToolMode::crop: return t.toolImgCropSubtitle();
    case ImageToolMode::rotate: return t.toolImgRotateSubtitle();
    case ImageToolMode::watermark: return t.toolImgWatermarkSubtitle();
    case ImageToolMode::meme: return t.toolImgMemeSubtitle();
    case ImageToolMode::pixelate: return t.toolImgPixelateSubtitle();
    case ImageToolMode::edit: return t.toolPhotoEditorSubtitle();
    }
    return {};
}

QString ImageToolController::status() const
{
    return m_fileName.isEmpty() ? L10n::instance().current().imgNoImage() : m_fileName;
}

QString ImageToolController::compressLine() const
{
    // Empty outside compress mode and until the full-size export has been measured for the current
    // generation.
    if (m_mode != ImageToolMode::compress || !m_resultSize)
        return {};
    const AppLocalizations &t = L10n::instance().current();
    return t.imgOriginal() + QStringLiteral(": ") + formatBytes(m_fileSize) + QStringLiteral("  \u2192  ")
           + t.imgResult() + QStringLiteral(": ") + formatBytes(*m_resultSize);
}

// Shared by the option setters: a value equal to the stored one, even after clamping, emits
// nothing and schedules no preview.
template <typename T> void ImageToolController::change(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
    recompute();
}

void ImageToolController::setExportFormat(int format)
{
    // Out-of-range input is clamped before the cast, so 7 becomes 2 and -1 becomes 0.
    change(m_format, static_cast<ExportFormat>(std::clamp(format, 0, 2)));
}
// Kept as a double; it is rounded with lround only when handed to an export.
void ImageToolController::setQuality(double quality) { change(m_quality, std::clamp(quality, 30.0, 100.0)); }

void ImageToolController::setByPercentage(bool on) { change(m_options.byPercentage, on); }
void ImageToolController::setPercentage(double value) { change(m_options.percentage, std::clamp(value, 5.0, 200.0)); }
void ImageToolController::setTargetWidth(int width) { change(m_options.targetWidth, std::clamp(width, 1, 8000)); }

void ImageToolController::setRatio(const QString &ratio)
{
    // Accepts "free" or any ratio that cropRatio recognises; anything else is ignored silently and
    // no changed signal is emitted.
    if (ratio != QLatin1String("free") && !cropRatio(ratio))
        return;
    change(m_options.ratio, ratio);
}
// Each margin is a fraction of a side capped at 0.45, so two opposite margins together never
// exceed 0.9 of the image.
void ImageToolController::setMarginLeft(double value) { change(m_options.marginLeft, std::clamp(value, 0.0, 0.45)); }
void ImageToolController::setMarginTop(double value) { change(m_options.marginTop, std::clamp(value, 0.0, 0.45)); }
void ImageToolController::setMarginRight(double value) { change(m_options.marginRight, std::clamp(value, 0.0, 0.45)); }
void ImageToolController::setMarginBottom(double value)
{
    change(m_options.marginBottom, std::clamp(value, 0.0, 0.45));
}

void ImageToolController::setAngle(double degrees) { change(m_options.angle, std::clamp(degrees, -45.0, 45.0)); }
// Adding 3 modulo 4 turns one quarter the other way without a negative remainder: 0 becomes 3,
// then 2.
void ImageToolController::turnLeft() { change(m_options.quarterTurns, (m_options.quarterTurns + 3) % 4); }
void ImageToolController::turnRight() { change(m_options.quarterTurns, (m_options.quarterTurns + 1) % 4); }
void ImageToolController::toggleFlipHorizontal() { change(m_options.flipHorizontal, !m_options.flipHorizontal); }
void ImageToolController::toggleFlipVertical() { change(m_options.flipVertical, !m_options.flipVertical); }

void ImageToolController::setWatermarkText(const QString &text) { change(m_options.watermarkText, text); }
void ImageToolController::setWatermarkSize(double value)
{
    change(m_options.watermarkSize, std::clamp(value, 0.02, 0.2));
}
void ImageToolController::setOpacity(double value) { change(m_options.opacity, std::clamp(value, 0.1, 1.0)); }
void ImageToolController::setPosition(int position)
{
    change(m_options.position, static_cast<WatermarkPos>(std::clamp(position, 0, 4)));
}
void ImageToolController::setTiled(bool on) { change(m_options.tiled, on); }
void ImageToolController::setColorChoice(int choice)
{
    choice = std::clamp(choice, 0, 2);
    // The colour is written directly, and only the index goes through change, so the redraw and
    // the preview run depend on the index changing.
    m_options.color = kWatermarkColors[choice];
    change(m_colorChoice, choice);
}

void ImageToolController::setTopText(const QString &text) { change(m_options.topText, text); }
void ImageToolController::setBottomText(const QString &text) { change(m_options.bottomText, text); }

QVariantList ImageToolController::zones() const
{
    // The zones are converted to rectangles so QML can read them; values stay fractions of the
    // preview box.
    QVariantList rects;
    for (const PixelateZone &z : m_options.zones)
        rects << QRectF(QPointF(z.left, z.top), QPointF(z.right, z.bottom));
    return rects;
}

QRectF ImageToolController::dragRect() const
{
    if (!m_dragStart || !m_dragEnd)
        return {};
    // normalized() makes a drag toward the top left still yield a positive width and height.
    return QRectF(*m_dragStart, *m_dragEnd).normalized();
}

void ImageToolController::setPixelSize(double value) { change(m_options.pixelSize, std::clamp(value, 0.008, 0.08)); }

void ImageToolController::dragStart(QPointF point)
{
    // Both points are set so that dragRect is valid, though empty, at once; options do not change
    // until release, so no preview is scheduled.
    m_dragStart = point;
    m_dragEnd = point;
    emit changed();
}

void ImageToolController::dragMove(QPointF point)
{
    // Moves without a start are ignored, such as those after dragEnd has cleared the points.
    if (!m_dragStart)
        return;
    m_dragEnd = point;
    emit changed();
}

void ImageToolController::dragEnd(double boxWidth, double boxHeight)
{
    // The rectangle is read before the points are reset, because dragRect depends on them.
    const QRectF rect = dragRect();
    m_dragStart.reset();
    m_dragEnd.reset();
    if (rect.width() > kDragMinSide && rect.height() > kDragMinSide && boxWidth > 0 && boxHeight > 0) {
        // For example, a drag from (10,20) to (110,70) in a 200 by 100 box is 100 by 50, so it
        // adds the zone (0.05, 0.2, 0.55, 0.7); points outside the box clamp to 0 or 1.
        auto fraction = [](double v, double side) { return std::clamp(v / side, 0.0, 1.0); };
        m_options.zones << PixelateZone{fraction(rect.left(), boxWidth), fraction(rect.top(), boxHeight),
                                        fraction(rect.right(), boxWidth), fraction(rect.bottom(), boxHeight)};
    }
    emit changed();
    // Called even when no zone was added; this only restarts the timer.
    recompute();
}

void ImageToolController::clearZones()
{
    // An empty list returns early, so pressing clear twice does not start a preview.
    if (m_options.zones.isEmpty())
        return;
    m_options.zones.clear();
    emit changed();
    recompute();
}

void ImageToolController::setFilter(int filter)
{
    change(m_options.filter, static_cast<PhotoFilter>(std::clamp(filter, 0, 3)));
}
void ImageToolController::setBrightness(double value) { change(m_options.brightness, std::clamp(value, -0.5, 0.5)); }
void ImageToolController::setContrast(double value) { change(m_options.contrast, std::clamp(value, 0.5, 1.8)); }
void ImageToolController::setSaturation(double value) { change(m_options.saturation, std::clamp(value, 0.0, 2.0)); }
void ImageToolController::setBlur(double value) { change(m_options.blur, std::clamp(value, 0.0, 1.0)); }

void ImageToolController::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    m_view = view;
    emit changed();
}

void ImageToolController::start()
{
    if (m_started)
        return;
    m_started = true;
    // m_started makes this run once; afterFirstFrame defers taking the slot until the view has
    // drawn.
    afterFirstFrame(m_view, this, [this] { takeInput(); });
}

void ImageToolController::takeInput()
{
    // The slot only: the seed list belongs to screens that take documents.
    if (std::optional<NamedBytes> input = m_services->takeToolInputSlot())
        load(input->name, input->bytes);
}

void ImageToolController::snack(const QString &message) { m_services->showNotice(message); }

void ImageToolController::pick()
{
    // While loading or saving, the dialog is not opened at all.
    if (busy())
        return;
    QFuture<std::optional<PickedFile>> picking;
    try {
        picking = m_services->pickFile(FileChooser::FileType::image, imageExtensions());
    } catch (...) {
        // A synchronous throw becomes a failed future, so success and failure both finish in the
        // one continuation below.
        picking = failedFuture();
    }
    onContext(this, picking).then(this, [this](QFuture<std::optional<PickedFile>> done) {
        try {
            done.waitForFinished();
            // A dismissed dialog yields an empty optional and leaves the current image as it is.
            if (done.resultCount() > 0 && done.result())
                loadFile(*done.result());
        } catch (...) {
            reportUncaughtError(std::current_exception());
        }
    });
}

void ImageToolController::dragEntered()
{
    if (m_dragging)
        return;
    m_dragging = true;
    emit changed();
}

void ImageToolController::dragLeft()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    emit changed();
}

void ImageToolController::drop(const QList<QUrl> &urls)
{
    // Clears the drop highlight first, even when nothing usable was dropped.
    dragLeft();
    const QStringList images = droppedLocalFiles(urls, imageExtensions());
    if (images.isEmpty())
        return;
    const QString path = images.first();
    // Not guarded by busy: the new load number makes any load in progress stale.
    loadFile(PickedFile{QFileInfo(path).fileName(), path, QUrl::fromLocalFile(path)});
}

void ImageToolController::loadFile(const PickedFile &file)
{
    // The number is taken before reading, so the continuation can tell whether a later pick or
    // drop superseded this read.
    const int number = ++m_loadNumber;
    m_loading = true;
    emit changed();
    WorkerFuture<QByteArray> reading;
    try {
        reading = m_services->readFile(file);
    } catch (...) {
        reading = failedFuture();
    }
    onContext(this, reading).then(this, [this, number, name = file.name](QFuture<QByteArray> done) {
        if (number != m_loadNumber) // another file was chosen meanwhile
            return;
        QByteArray bytes;
        try {
            done.waitForFinished();
            if (done.resultCount() > 0)
                bytes = done.result();
        } catch (...) { // unreadable: the same notice as a damaged file; the image shown stays
        }
        loadNumbered(number, name, bytes);
    });
}

void ImageToolController::load(const QString &name, const QByteArray &bytes)
{
    const int number = ++m_loadNumber;
    m_loading = true;
    emit changed();
    loadNumbered(number, name, bytes);
}

void ImageToolController::loadNumbered(int number, const QString &name, const QByteArray &bytes)
{
    using Outcome = std::pair<std::optional<Decoded>, ImageRefusal>;
    // Decodes on the codec pool with sides limited by kDecodeMaxSide; the bytes are captured so
    // the lambda owns its input.
    WorkerFuture<Outcome> decoding = runInBackground(WorkerPool::codec(), [bytes] {
        Outcome outcome;
        if (std::optional<QImage> full = _decodePixels(DecodeRequest{bytes, kDecodeMaxSide}, &outcome.second)) {
            QImage preview = downscale(*full);
            if (preview.isNull())
                outcome.second.kind = ImageRefusal::Kind::busy; // no memory for the preview copy
            else
                outcome.first = Decoded{*full, std::move(preview)};
        }
        return outcome;
    });
    onContext(this, decoding).then(this, [this, number, name, bytes](QFuture<Outcome> done) {
        // A stale load returns without touching m_loading, because the newer load still owns that
        // flag.
        if (number != m_loadNumber)
            return;
        m_loading = false;
        Outcome outcome;
        try {
            done.waitForFinished();
            if (done.resultCount() > 0)
                outcome = done.result();
        } catch (...) { // allocation of the preview copy
            outcome = {std::nullopt, ImageRefusal{ImageRefusal::Kind::busy, {}}};
        }
        std::optional<Decoded> &decoded = outcome.first;
        // On failure loading ends, but the image, options and any preview already shown stay
        // unchanged.
        if (!decoded) {
            emit changed();
            // A file that could not be read at all has no picture to judge.
            snack(bytes.isEmpty() ? L10n::instance().current().imgUnreadable(name)
                                  : pictureRefusalNotice(outcome.second, name, bytes));
            return;
        }
        m_fileName = name;
        m_fileSize = bytes.size();
        m_full = decoded->full;
        m_preview = decoded->preview;
        m_processed = QImage(); // the last image's result must not show over the new one
        m_resultSize.reset();
        // The resize width restarts from the new image's width; for example a 9000 px wide picture
        // starts at 8000.
        m_options.targetWidth = std::clamp(m_full.width(), 1, 8000);
        m_options.zones.clear();
        m_dragStart.reset();
        m_dragEnd.reset();
        ++m_generation; // a run still working on the last image changes nothing
        emit changed();
        recompute();
    });
}

// Only restarts the debounce timer; the work happens in runPreview.
void ImageToolController::recompute() { m_debounce.start(); }

WorkerFuture<QImage> ImageToolController::process(ImageToolMode mode, const ImageToolOptions &options, const QImage &image)
{
    return runInBackground(WorkerPool::codec(),
                                [mode, options, image] { return applyImageTool(mode, options, image); });
}

WorkerFuture<ExportResult> ImageToolController::processAndExport(ImageToolMode mode, const ImageToolOptions &options,
                                                            const QImage &image, ExportFormat format, int quality)
{
    // m_webp is captured at call time, so the worker uses the encoder set when the export was
    // started.
    return runInBackground(WorkerPool::codec(), [mode, options, image, format, quality, webp = m_webp] {
        return exportImage(applyImageTool(mode, options, image), format, quality, webp);
    });
}

void ImageToolController::runPreview()
{
    // Nothing is computed before the first successful load.
    if (m_preview.isNull())
        return;
    // Each run takes a new number, so any older run's continuation returns without changing the
    // state.
    const int generation = ++m_generation;
    WorkerFuture<QImage> running;
    try {
        running = process(m_mode, m_options, m_preview);
    } catch (...) {
        running = failedFuture();
    }
    onContext(this, running).then(this, [this, generation](QFuture<QImage> done) {
        if (generation != m_generation)
            return;
        try {
            done.waitForFinished();
            // With no result the previous processed image stays shown.
            if (done.resultCount() == 0)
                return;
            m_processed = done.result();
        } catch (...) {
            reportUncaughtError(std::current_exception());
            return;
        }
        emit changed();
        if (m_mode != ImageToolMode::compress || m_full.isNull())
            return;
        WorkerFuture<ExportResult> measuring;
        try {
            // The measurement reuses this run's generation, so a later option change or load
            // discards it.
            measuring = processAndExport(m_mode, m_options, m_full, m_format, int(std::lround(m_quality)));
        } catch (...) {
            measuring = failedFuture();
        }
        onContext(this, measuring).then(this, [this, generation](QFuture<ExportResult> measured) {
            if (generation != m_generation)
                return;
            try {
                measured.waitForFinished();
                if (measured.resultCount() == 0)
                    return;
                m_resultSize = measured.result().bytes.size();
            } catch (...) {
                reportUncaughtError(std::current_exception());
                return;
            }
            emit changed();
        });
    });
}

void ImageToolController::save()
{
    // busy() includes m_saving, so a second save while one is running is ignored.
    if (m_full.isNull() || busy())
        return;
    m_saving = true;
    emit changed();
    // The snapshot: a file dropped while this works must not lend the output its name.
    const QString name = m_fileName;
    WorkerFuture<ExportResult> exporting;
    try {
        exporting = processAndExport(m_mode, m_options, m_full, m_format, int(std::lround(m_quality)));
    } catch (...) {
        exporting = failedFuture();
    }
    onContext(this, exporting).then(this, [this, name](QFuture<ExportResult> done) {
        ExportResult result;
        try {
            done.waitForFinished();
            // Every early exit clears m_saving so that busy ends; otherwise pick and save would
            // stay blocked.
            if (done.resultCount() == 0) {
                m_saving = false;
                emit changed();
                return;
            }
            result = done.result();
        } catch (...) {
            m_saving = false;
            emit changed();
            reportUncaughtError(std::current_exception());
            return;
        }
        finishSave(name, result);
    });
}

void ImageToolController::finishSave(const QString &name, const ExportResult &result)
{
    // completeBaseName drops only the last suffix, so "trip.v2.jpg" saved in resize mode as png
    // becomes "trip.v2_resize.png".
    const QString outputName =
        QFileInfo(name).completeBaseName() + QLatin1Char('_') + mode() + QLatin1Char('.') + result.extension;
    WorkerFuture<SaveOutcome> saving;
    try {
        saving = m_services->saveFiles({NamedBytes{outputName, result.bytes}});
    } catch (...) {
        saving = failedFuture();
    }
    onContext(this, saving).then(this, [this, fellBack = result.fellBack](QFuture<SaveOutcome> done) {
        // m_saving is cleared before the outcome is examined, so busy ends on every path,
        // including errors.
        m_saving = false;
        emit changed();
        const AppLocalizations &t = L10n::instance().current();
        SaveOutcome outcome;
        try {
            done.waitForFinished();
            if (done.resultCount() > 0)
                outcome = done.result();
        } catch (const FileSaveError &e) {
            snack(saveFailureMessage(t, e));
            return;
        } catch (...) {
            reportUncaughtError(std::current_exception());
            return;
        }
        // The WebP fallback notice is shown before the saved dialog, and the dialog appears only
        // when at least one file was written.
        if (fellBack)
            snack(t.imgWebpFallback());
        if (outcome.count > 0)
            m_services->showSaved(m_view, describeSave(t, outcome, t.imgFileSaved()));
    });
}

} // namespace zuvo
