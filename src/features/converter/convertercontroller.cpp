/*
 * Drives the image converter screen: it keeps the picture list in m_images and the chosen tile,
 * quality, size, metadata and rename settings, and turns a run into either a batch conversion or a
 * merge into one PDF. A conversion run copies the selected entries into a shared Run, starts up to
 * kMaxInFlight background conversions that each pick the next item from a shared counter and write
 * into a private temporary folder, and once the last worker stops hands the outputs to the save
 * service. A merge runs one background job whose progress and result come back through the
 * application so its Save dialog can still open after the screen is gone. While m_busy is set,
 * editing the list, the selection or the settings is refused.
 */
#include "convertercontroller.h"

#include "l10n/applocalizations.h"
#include "files/droppedfiles.h"
#include "features/pdf_tools/progressrelay.h"
#include "concurrency/futurecontext.h"
#include "pictures/imagecodec.h"
#include "pictures/picturenotice.h"
#include "core/uncaughterror.h"
#include "concurrency/workerpool.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace zuvo {
namespace {

struct Preset {
    int quality;
    int scale;
};
// Indexed 0 to 2 by choosePreset and presets(), in the order of the Maximum, Balanced and Smallest
// labels.
constexpr Preset kPresets[] = {{100, 100}, {85, 100}, {60, 75}};
// The size menu's values; scaleChoice shows 100 for any scale not listed here.
constexpr int kSizeChoices[] = {100, 75, 50, 25};

struct ModeTile {
    const char *icon;
    QRgb color;
    const char *route; // "" for the converter itself
};
// Same order as the titles in modeTiles(); the first, with no route, is this screen and is always
// shown active.
constexpr ModeTile kModeTiles[] = {{"image:rounded", 0xFF0F8E86, ""},
                                   {"aspect_ratio:rounded", 0xFF2F6FEB, "/image-resize"},
                                   {"photo_size_select_small:rounded", 0xFF16845B, "/image-compress"},
                                   {"auto_fix_high:rounded", 0xFF7A55E0, "/photo-editor"}};

// completeBaseName drops only the last suffix: "a.b.png" gives "a.b".
QString stem(const QString &name) { return QFileInfo(name).completeBaseName(); }

bool isHeic(const QString &name)
{
    // Lowercased first, so "IMG.HEIC" is refused as well.
    const QString extension = QFileInfo(name).suffix().toLower();
    return extension == QLatin1String("heic") || extension == QLatin1String("heif");
}

// "imagen_001", ..., "imagen_1000".
QString numberedName(int i) { return QStringLiteral("imagen_%1").arg(i + 1, 3, 10, QLatin1Char('0')); }

} // namespace

// One conversion run: its inputs and settings taken at the start, the
// outputs in selection order. Touched on the interface thread only.
struct ConverterController::Run {
    // Copies taken at the start, so edits to the list during the run do not reach it.
    QList<Snapshot> items;
    OutputFormat format = OutputFormat::jpg;
    int quality = 90;
    int scale = 100;
    bool keepMetadata = true;
    bool rename = false;
    // Each output is written into the run's private folder as it is
    // encoded, and read back one at a time as it is saved.
    std::shared_ptr<QTemporaryDir> folder;
    // One slot per item, filled in whatever order the conversions finish, so saving keeps
    // selection order.
    QList<std::optional<NamedFile>> outputs;
    QString firstFailed; // the notice for the first failure, in the order they happened
    int failures = 0;    // pictures that gave no output
    // The next item index to start; each worker takes one and increments it.
    int next = 0;       // the pool's shared counter
    // Counts down as workers find nothing left; the one that reaches zero calls finishRun.
    int workers = 0;    // pool workers that have not stopped
    bool broken = false; // a worker raised: the run saves nothing
    // Entries are removed in finishJob as each conversion ends.
    QHash<int, WorkerFuture<ConversionResult>> running; // by item, cancelled when the screen goes
};

// run() merges for the tile marked PDF and converts for tiles with a format; tiles with neither
// start nothing.
const QList<ConverterController::Tile> &ConverterController::outputTiles()
{
    static const QList<Tile> tiles{
        {"JPG", "photo", 0xFFE0663A, OutputFormat::jpg, false},
        {"PNG", "image", 0xFF2F6FEB, OutputFormat::png, false},
        {"WEBP", "language", 0xFF16845B, OutputFormat::webp, false},
        {"HEIC", "phone_iphone", 0xFF8A8F98, std::nullopt, false},
        {"TIFF", "photo_library", 0xFF7A55E0, OutputFormat::tiff, false},
        {"BMP", "grid_on", 0xFFC77A0B, OutputFormat::bmp, false},
        {"PDF", "picture_as_pdf", 0xFFD93B3B, std::nullopt, true},
        {"GIF", "gif", 0xFFC93F85, OutputFormat::gif, false},
        {"SVG", "gesture", 0xFF0F8E86, std::nullopt, false},
    };
    return tiles;
}

// Used by the picker and by drops; HEIC is absent here and addFiles refuses it by name as well.
QStringList ConverterController::imageExtensions()
{
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"),
            QStringLiteral("bmp"), QStringLiteral("gif"),  QStringLiteral("tif"), QStringLiteral("tiff")};
}

ConverterController::ConverterController(QObject *parent) : ConverterController(makeAppToolServices(), parent) {}

ConverterController::ConverterController(std::shared_ptr<ToolServices> services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    // A language change rebuilds the list's texts and every text property.
    connect(&L10n::instance(), &L10n::changed, this, [this] {
        m_images.refreshTexts();
        emit changed();
    });
    // Selection and list changes move the counts and the run button.
    connect(&m_images, &QAbstractItemModel::dataChanged, this, &ConverterController::changed);
    // Inserted rows change the counts and the run button's label.
    connect(&m_images, &QAbstractItemModel::rowsInserted, this, &ConverterController::changed);
    connect(&m_images, &QAbstractItemModel::rowsRemoved, this, &ConverterController::changed);
    connect(&m_images, &QAbstractItemModel::modelReset, this, &ConverterController::changed);
}

// The batch runs for this screen only: its conversions stop at their next
// step and give their memory back.
ConverterController::~ConverterController()
{
    // The merge's continuation may outlive this screen, so its progress relay is detached here.
    if (m_mergeProgress)
        m_mergeProgress->detach();
    if (m_run) {
        // Conversions still running are cancelled as the screen goes away.
        for (WorkerFuture<ConversionResult> &converting : m_run->running)
            converting.cancel();
    }
}

int ConverterController::selectedCount() const
{
    return int(std::count_if(entries().begin(), entries().end(), [](const ConverterEntry &e) { return e.selected; }));
}

QString ConverterController::selectedLine() const { return L10n::instance().current().converterSelected(selectedCount()); }

QVariantList ConverterController::tiles() const
{
    QVariantList list;
    for (const Tile &tile : outputTiles())
        list << QVariantMap{{"label", QString::fromLatin1(tile.label)},
                            {"icon", QString::fromLatin1(tile.icon)},
                            {"color", QColor::fromRgba(tile.color)},
                            {"supported", tile.supported()}};
    return list;
}

// m_tile always indexes outputTiles(); chooseTile and start only set it to supported entries.
QString ConverterController::chosenLabel() const { return QString::fromLatin1(outputTiles()[m_tile].label); }

bool ConverterController::showsQuality() const
{
    const std::optional<OutputFormat> format = outputTiles()[m_tile].format;
    // The quality control shows only for a real output format whose encoder takes a quality.
    return format && formatInfo(*format).hasQuality;
}

bool ConverterController::showsWhiteFill() const
{
    const std::optional<OutputFormat> format = outputTiles()[m_tile].format;
    return format && !formatInfo(*format).keepsAlpha;
}

void ConverterController::setQuality(double quality)
{
    // Out-of-range values are pulled in: 5 becomes 10 and 120 becomes 100.
    quality = std::clamp(quality, 10.0, 100.0);
    if (quality == m_quality)
        return;
    m_quality = quality;
    emit changed();
}

void ConverterController::setScalePercent(int percent)
{
    // 0 or less keeps the size (100), and anything above 400 becomes 400.
    percent = percent <= 0 ? 100 : std::min(percent, 400); // an empty choice keeps the size
    if (percent == m_scale)
        return;
    m_scale = percent;
    emit changed();
}

int ConverterController::scaleChoice() const
{
    // A scale set outside the menu, such as 60, shows as the 100 choice.
    return std::find(std::begin(kSizeChoices), std::end(kSizeChoices), m_scale) != std::end(kSizeChoices) ? m_scale
                                                                                                          : 100;
}

QVariantList ConverterController::sizeChoices() const
{
    const AppLocalizations &t = L10n::instance().current();
    QVariantList list;
    for (int value : kSizeChoices)
        list << QVariantMap{{"value", value},
                            {"label", value == 100 ? t.converterKeepSize() : t.converterSizePercent(QString::number(value))}};
    return list;
}

QVariantList ConverterController::presets() const
{
    const AppLocalizations &t = L10n::instance().current();
    const QString labels[] = {t.converterPresetMaximum(), t.converterPresetBalanced(), t.converterPresetSmallest()};
    QVariantList list;
    // Quality is compared rounded, so 84.6 with scale 100 marks Balanced.
    for (int i = 0; i < 3; ++i)
        list << QVariantMap{{"label", labels[i]},
                            {"quality", kPresets[i].quality},
                            {"scale", kPresets[i].scale},
                            {"selected", std::lround(m_quality) == kPresets[i].quality && m_scale == kPresets[i].scale}};
    return list;
}

void ConverterController::setKeepMetadata(bool on)
{
    if (on == m_keepMetadata)
        return;
    m_keepMetadata = on;
    emit changed();
}

void ConverterController::setRename(bool on)
{
    if (on == m_rename)
        return;
    m_rename = on;
    emit changed();
}

QString ConverterController::runLabel() const
{
    const AppLocalizations &t = L10n::instance().current();
    // With one item the label says just converting; with more, for example 3 of 7 done, it shows
    // both counts.
    if (m_busy)
        return m_total < 2 ? t.toolConverting() : t.converterConvertingOf(QString::number(m_done), QString::number(m_total));
    return t.converterConvert(selectedCount());
}

QVariantList ConverterController::modeTiles() const
{
    const AppLocalizations &t = L10n::instance().current();
    const QString titles[] = {t.converterModeConvert(), t.converterModeResize(), t.converterModeCompress(),
                              t.converterModeEdit()};
    const QString subs[] = {t.converterModeConvertSub(), t.converterModeResizeSub(), t.converterModeCompressSub(),
                            t.converterModeEditSub()};
    QVariantList list;
    for (int i = 0; i < 4; ++i)
        list << QVariantMap{{"title", titles[i]},
                            {"sub", subs[i]},
                            {"icon", QString::fromLatin1(kModeTiles[i].icon)},
                            {"color", QColor::fromRgba(kModeTiles[i].color)},
                            {"active", i == 0},
                            {"route", QString::fromLatin1(kModeTiles[i].route)}};
    return list;
}

QString ConverterController::editSheetTitle() const
{
    const AppLocalizations &t = L10n::instance().current();
    return m_sheetCrop ? t.converterCropSheet() : t.converterEditImage();
}

QVariantList ConverterController::editSheetRows() const
{
    const AppLocalizations &t = L10n::instance().current();
    auto row = [](const char *icon, const QString &label, ImageEdit edit) {
        return QVariantMap{{"icon", QString::fromLatin1(icon)}, {"label", label}, {"edit", int(edit)}};
    };
    // The crop sheet and the rotate/flip sheet each carry four rows whose edit value comes back
    // through chooseEdit.
    if (m_sheetCrop)
        return {row("crop_square", t.converterCropSquare(), ImageEdit::cropSquare),
                row("crop_landscape", QStringLiteral("4:3"), ImageEdit::crop4x3),
                row("crop_3_2", QStringLiteral("3:2"), ImageEdit::crop3x2),
                row("crop_16_9", QStringLiteral("16:9"), ImageEdit::crop16x9)};
    return {row("rotate_left", t.converterRotateLeft(), ImageEdit::rotateLeft),
            row("rotate_right", t.converterRotateRight(), ImageEdit::rotateRight),
            row("flip", t.converterFlipHorizontal(), ImageEdit::flipHorizontal),
            row("swap_vert", t.converterFlipVertical(), ImageEdit::flipVertical)};
}

void ConverterController::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    m_view = view;
    emit changed();
}

void ConverterController::snack(const QString &text) { m_services->showNotice(text); }

void ConverterController::start(const QString &to)
{
    // Runs once per controller; later calls neither add the seeds again nor change the tile.
    if (m_started)
        return;
    m_started = true;
    appendNamed(m_services->converterSeeds());
    if (to.isEmpty())
        return;
    const QList<Tile> &all = outputTiles();
    for (qsizetype i = 0; i < all.size(); ++i) {
        // The label match ignores case and only supported tiles count: "png" picks PNG, "heic"
        // leaves the tile as it is.
        if (all[i].supported() && to.compare(QLatin1String(all[i].label), Qt::CaseInsensitive) == 0) {
            m_tile = int(i);
            emit changed();
            return;
        }
    }
}

void ConverterController::appendNamed(const QList<NamedBytes> &files)
{
    QList<ConverterEntry> added;
    // Seeds are added at once, selected, and measured here on the interface thread.
    for (const NamedBytes &file : files)
        added << ConverterEntry{0, file.name, file.bytes, readImageSize(file.bytes), true, std::nullopt};
    m_images.append(added);
}

void ConverterController::pick()
{
    if (m_busy)
        return;
    // A picker that throws becomes a failed future, so both failures end in the same continuation.
    QFuture<QList<PickedFile>> picking;
    try {
        // The extensions a drop takes, TIFF among them: the image type lists fewer.
        picking = m_services->pickFiles(FileChooser::FileType::custom, imageExtensions());
    } catch (...) {
        picking = failedFuture();
    }
    whenFinished(this, picking, [this](QFuture<QList<PickedFile>> done) {
        try {
            if (auto got = resultOf(done))
                addFiles(*std::move(got));
        } catch (...) {
            reportUncaughtError(std::current_exception());
        }
    });
}

void ConverterController::dragEntered()
{
    if (m_dragging)
        return;
    m_dragging = true;
    emit changed();
}

void ConverterController::dragLeft()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    emit changed();
}

void ConverterController::drop(const QList<QUrl> &urls)
{
    // A drop also ends the drag highlight.
    dragLeft();
    QList<PickedFile> files;
    for (const QString &path : droppedLocalFiles(urls, imageExtensions()))
        files << PickedFile{QFileInfo(path).fileName(), path, QUrl::fromLocalFile(path)};
    addFiles(files);
}

void ConverterController::addFiles(const QList<PickedFile> &files)
{
    QList<PickedFile> taken;
    QString refused;
    // Only the first HEIC or HEIF name is named: for a.heic, b.heif and c.png one notice names
    // a.heic and only c.png is read.
    for (const PickedFile &file : files) {
        if (!isHeic(file.name))
            taken << file;
        else if (refused.isEmpty())
            refused = file.name;
    }
    if (!refused.isEmpty())
        snack(L10n::instance().current().converterHeic(refused));
    if (taken.isEmpty())
        return;

    // One file after another off the interface thread, then one append.
    readNext(std::make_shared<Adding>(Adding{taken, {}, 0}));
}

void ConverterController::readNext(const std::shared_ptr<Adding> &adding)
{
    // All files were handled: the readable ones are added in one append, in the order they were
    // given.
    if (adding->next == adding->files.size()) {
        m_images.append(adding->entries);
        return;
    }
    // The index moves on before reading, so the continuation's readNext continues with the next
    // file.
    const PickedFile file = adding->files[adding->next++];
    WorkerFuture<QByteArray> reading;
    try {
        reading = m_services->readFile(file);
    } catch (...) {
        reading = failedFuture();
    }
    whenFinished(this, reading, [this, adding, name = file.name](QFuture<QByteArray> done) {
        try {
            done.waitForFinished();
            // A cancelled read or one without a result counts as unreadable like a thrown error.
            if (done.isCanceled() || done.resultCount() == 0)
                throw std::runtime_error("nothing read");
            const QByteArray bytes = done.result();
            adding->entries << ConverterEntry{0, name, bytes, readImageSize(bytes), true, std::nullopt};
        } catch (...) { // an unreadable file is named and left out
            snack(L10n::instance().current().imgUnreadable(name));
        }
        // Called whether the file was read or not, so one bad file never stops the rest.
        readNext(adding);
    });
}

void ConverterController::chooseTile(int index)
{
    // Busy or out of range does nothing; an unsupported tile shows a notice and keeps the current
    // choice.
    if (m_busy || index < 0 || index >= outputTiles().size())
        return;
    const Tile &tile = outputTiles()[index];
    if (!tile.supported()) {
        snack(L10n::instance().current().comingSoon(QString::fromLatin1(tile.label)));
        return;
    }
    if (index == m_tile)
        return;
    m_tile = index;
    emit changed();
}

void ConverterController::choosePreset(int index)
{
    // The preset sets both values as they stand, without the clamps of the setters, and always
    // notifies.
    if (m_busy || index < 0 || index >= 3)
        return;
    m_quality = kPresets[index].quality;
    m_scale = kPresets[index].scale;
    emit changed();
}

void ConverterController::setSelected(int entryId, bool selected)
{
    if (m_busy)
        return;
    // Selection changes only the one entry, by id, and notifies only its selected role.
    m_images.change(entryId, [selected](ConverterEntry &e) { e.selected = selected; }, {ConverterImages::SelectedRole});
}

void ConverterController::remove(int entryId)
{
    if (m_busy)
        return;
    m_images.remove(entryId);
}

void ConverterController::clearAll()
{
    if (m_busy)
        return;
    m_images.clear();
}

// Copies id, name and bytes of each selected entry, in list order.
QList<ConverterController::Snapshot> ConverterController::selectedSnapshot() const
{
    QList<Snapshot> items;
    for (const ConverterEntry &e : entries())
        if (e.selected)
            items << Snapshot{e.id, e.name, e.bytes};
    return items;
}

void ConverterController::run()
{
    if (!canRun())
        return;
    const Tile &tile = outputTiles()[m_tile];
    if (tile.isPdf)
        mergeToPdf();
    else if (tile.format)
        convertAndSave(*tile.format);
}

void ConverterController::cancel()
{
    // A second cancel, or one while idle, does nothing.
    if (!m_busy || m_cancelled)
        return;
    m_cancelled = true;
    // Conversion workers see m_cancelled at their next startNext and stop taking items.
    m_merging.cancel(); // a merge stops before its next page
    emit changed();
}

void ConverterController::endBusy()
{
    m_busy = false;
    emit changed();
}

void ConverterController::reportStopped()
{
    snack(L10n::instance().current().converterCancelled());
    // m_stopped marks that the last run was cancelled, for the view to show.
    m_stopped = true;
    emit changed();
}

WorkerFuture<ConversionResult> ConverterController::convert(const ConversionRequest &request)
{
    return convertImageInBackground(request);
}

WorkerFuture<std::optional<EditResult>> ConverterController::edit(const EditRequest &request)
{
    return editImageInBackground(request);
}

WorkerFuture<ImagesToPdfResult> ConverterController::merge(const ImagesToPdfRequest &request)
{
    return imagesToPdfInBackground(request);
}

void ConverterController::convertAndSave(OutputFormat format)
{
    auto run = std::make_shared<Run>();
    run->items = selectedSnapshot();
    run->format = format;
    run->quality = int(std::lround(m_quality));
    run->scale = m_scale;
    run->keepMetadata = m_keepMetadata;
    run->rename = m_rename;
    // Sized now so each finishing conversion writes its own slot.
    run->outputs.resize(run->items.size());
    // The folder's shared_ptr lives in the run and in a save continuation, so the files are
    // removed only after both are done.
    run->folder = std::make_shared<QTemporaryDir>(); // 0700, removed with the last reference
    m_run = run;
    m_busy = true;
    m_cancelled = false;
    m_stopped = false;
    m_done = 0;
    m_total = int(run->items.size());
    emit changed();
    // Each startNext call acts as one worker: it chains to another item when its job ends. With 2
    // images and a larger limit, 2 workers start and both stop when no item is left.
    run->workers = std::min(kMaxInFlight, int(run->items.size()));
    for (int worker = run->workers; worker > 0; --worker)
        startNext(run);
}

void ConverterController::startNext(const std::shared_ptr<Run> &run)
{
    // Cancel, a worker that threw, or no item left all stop this worker; with 3 workers the third
    // to stop brings the count to 0 and alone finishes the run.
    if (m_cancelled || run->broken || run->next >= run->items.size()) {
        if (--run->workers == 0)
            finishRun(run);
        return;
    }
    // The item is claimed before its conversion starts, so no two workers take the same index.
    const int i = run->next++;
    const Snapshot &item = run->items[i];
    WorkerFuture<ConversionResult> converting;
    try {
        // A folder that could not be made fails each item rather than converting into nowhere.
        if (!run->folder->isValid())
            throw FileSaveError("Cannot make a private folder: " + run->folder->errorString().toStdString());
        converting = convert(ConversionRequest{item.bytes, run->format, run->quality, run->scale, run->keepMetadata,
                                               m_webp, outputPath(run, i)});
    } catch (...) {
        converting = failedFuture();
    }
    // Kept so the destructor can cancel it; finishJob removes it.
    run->running.insert(i, converting);
    whenFinished(this, converting, [this, run, i](QFuture<ConversionResult> done) { finishJob(run, i, done); });
}

void ConverterController::finishJob(const std::shared_ptr<Run> &run, int i, QFuture<ConversionResult> done)
{
    run->running.remove(i);
    ConversionResult result = ConversionResult::failure();
    try {
        // A thrown error here is an uncaught fault, not a refused picture: the run is marked
        // broken, the others stop at their next step and nothing is saved.
        if (auto got = resultOf(done))
            result = *std::move(got);
    } catch (...) {
        run->broken = true;
        reportUncaughtError(std::current_exception());
        endJob(run);
        return;
    }
    if (result.failed) {
        ++run->failures;
        if (run->firstFailed.isEmpty()) {
            const QString &name = run->items[i].name;
            const AppLocalizations &t = L10n::instance().current();
            // MB rounded up: the figure a user is told must be enough.
            const auto mb = [](qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); };
            // Only the first failure gets a notice: too large when the converter says how much it
            // needs, then not written, then the refusal or unreadable text.
            run->firstFailed = result.needs > 0
                                   ? t.pictureTooLargeToConvert(name, formatInfo(run->format).label, mb(result.needs),
                                                                QString::number(result.budget >> 20))
                               : result.unwritten ? pictureUnwrittenNotice(name)
                                                  : pictureRefusalNotice(result.refusal, name, {}, t.imgUnreadable(name));
        }
        endJob(run);
        return;
    }
    // WebP falls back to PNG inside the worker when its encoder answers nothing.
    const QString extension = result.extension.isEmpty() ? formatInfo(run->format).extension : result.extension;
    try {
        // A converter that answered its bytes (not the app's) has them stored like the rest.
        if (result.bytes)
            writeFileAtomically(outputPath(run, i), *result.bytes);
    } catch (const FileSaveError &) {
        ++run->failures;
        endJob(run);
        return;
    }
    // The size comes from the returned bytes, or from the result when the converter wrote the file
    // itself at outputPath.
    storeOutput(run, i, result.bytes ? result.bytes->size() : result.size, extension);
    endJob(run);
}

QString ConverterController::outputPath(const std::shared_ptr<Run> &run, int i)
{
    // Files are named by item index, so two pictures both called "a.png" do not overwrite each
    // other; the shown name lives in the NamedFile.
    return run->folder->filePath(QString::number(i)); // names may repeat
}

void ConverterController::storeOutput(const std::shared_ptr<Run> &run, int i, qint64 size, const QString &extension)
{
    const Snapshot &item = run->items[i];
    // Renamed outputs follow the item's selection index: if the second of three fails, the others
    // become imagen_001 and imagen_003.
    const QString name = run->rename ? numberedName(i) : stem(item.name);
    run->outputs[i] = NamedFile{name + QLatin1Char('.') + extension, outputPath(run, i)};
    // The entry is found by id, and its result, delta and larger roles refresh with the output
    // size.
    m_images.change(item.id, [size](ConverterEntry &e) { e.outputSize = size; },
                    {ConverterImages::ResultRole, ConverterImages::DeltaRole, ConverterImages::LargerRole});
}

void ConverterController::endJob(const std::shared_ptr<Run> &run)
{
    // Counts every finished item, failed or not, toward the "done of total" label.
    ++m_done;
    emit changed();
    startNext(run);
}

void ConverterController::finishRun(const std::shared_ptr<Run> &run)
{
    // Cleared first, so the destructor no longer sees this run's jobs.
    m_run.reset();
    if (run->broken) { // already reported
        endBusy();
        return;
    }
    // A cancelled run saves nothing even if some outputs were written; the folder goes with the
    // run.
    if (m_cancelled) { // finished outputs are dropped too
        endBusy();
        reportStopped();
        return;
    }
    QList<NamedFile> files;
    for (const std::optional<NamedFile> &output : run->outputs)
        if (output)
            files << *output;
    const QString firstFailed = run->firstFailed;
    // Nothing converted: the run ends with the first failure's notice, if any.
    if (files.isEmpty()) {
        endBusy();
        if (!firstFailed.isEmpty())
            snack(firstFailed);
        return;
    }
    WorkerFuture<SaveOutcome> saving;
    try {
        saving = m_services->saveStoredFiles(files);
    } catch (...) {
        saving = failedFuture();
    }
    // The run's folder stays until the save has read it, also once the screen is gone.
    whenFinished(QCoreApplication::instance(), saving, [folder = run->folder](QFuture<SaveOutcome>) {});
    // Copies are captured because the run itself is dropped when this function returns.
    whenFinished(this, saving, [this, firstFailed, failedCount = run->failures](QFuture<SaveOutcome> done) {
        endBusy();
        const AppLocalizations &t = L10n::instance().current();
        SaveOutcome outcome;
        try {
            if (auto got = resultOf(done))
                outcome = *std::move(got);
        } catch (const FileSaveError &e) {
            snack(saveFailureMessage(t, e));
            return;
        } catch (...) {
            reportUncaughtError(std::current_exception());
            return;
        }
        if (outcome.count > 0) {
            // The dialog says what did not make it too, not only the saved,
            // and why the first did not: a notice beside it would cut a
            // screen reader off as it reads the dialog that took the focus.
            QString message = t.converterFilesSaved(outcome.count);
            if (failedCount > 0)
                message += QLatin1Char('\n') + t.converterFilesNotConverted(failedCount);
            if (!firstFailed.isEmpty())
                message += QLatin1Char('\n') + firstFailed;
            m_services->showSaved(m_view, describeSave(t, outcome, message));
        } else if (!firstFailed.isEmpty()) {
            snack(firstFailed);
        }
    });
}

void ConverterController::mergeToPdf()
{
    const QList<Snapshot> items = selectedSnapshot();
    ImagesToPdfRequest request;
    for (const Snapshot &item : items)
        request.images << item.bytes;
    // items.first() needs at least one selected image; "scan.jpg" first gives "scan.pdf", rename
    // gives "imagenes.pdf".
    const QString pdfName = (m_rename ? QStringLiteral("imagenes") : stem(items.first().name)) + QStringLiteral(".pdf");
    QStringList names;
    for (const Snapshot &item : items)
        names << item.name;
    // The pages counted as they are added: a multi-page TIFF is a long job.
    if (m_mergeProgress)
        m_mergeProgress->detach();
    m_mergeProgress = std::make_shared<ProgressRelay>(this, [this](int done, int total) {
        // Progress arriving after the merge ended is ignored.
        if (!m_busy)
            return;
        m_done = done;
        m_total = total;
        emit changed();
    });
    request.progress = ProgressRelay::callback(m_mergeProgress);
    m_busy = true;
    m_cancelled = false;
    m_stopped = false;
    m_done = 0;
    // The total stays 0 until the merge reports its first page.
    m_total = 0;
    emit changed();
    WorkerFuture<ImagesToPdfResult> merging;
    try {
        merging = merge(request);
    } catch (...) {
        merging = failedFuture();
    }
    // Kept so cancel() can stop the merge before its next page.
    m_merging = merging;
    // The app is the context: the Save-as dialog opens also once the screen is gone.
    whenFinished(QCoreApplication::instance(), merging,
                 [self = QPointer(this), services = m_services, pdfName, names](QFuture<ImagesToPdfResult> done) {
                     // Only touched while the controller still exists.
                     if (self) { // the counters are the conversion run's once the pages are in
                         self->m_merging = {};
                         self->m_mergeProgress->detach();
                         self->m_done = 0;
                         self->m_total = 0;
                     }
                     // A cancelled merge saves nothing; the stopped notice shows only if the
                     // screen is still there.
                     if (done.isCanceled()) { // by Cancel
                         if (self) {
                             self->endBusy();
                             self->reportStopped();
                         }
                         return;
                     }
                     std::optional<QByteArray> pdf;
                     // -1 stays when the merge did not name a failing image; names.value(-1,
                     // first) then names the first image.
                     int unreadable = -1;
                     ImageRefusal refusal;
                     bool unwritten = false;
                     try {
                         if (auto got = resultOf(done)) {
                             pdf = std::move(got->pdf);
                             unreadable = got->unreadable;
                             refusal = got->refusal;
                             unwritten = got->unwritten;
                         }
                     } catch (...) {
                         if (self)
                             self->endBusy();
                         reportUncaughtError(std::current_exception());
                         return;
                     }
                     if (!pdf) {
                         if (self) {
                             self->endBusy();
                             // The image that stopped the PDF, not the first one.
                             const QString name = names.value(unreadable, names.first());
                             self->snack(unwritten ? pictureUnwrittenNotice(name)
                                                   : pictureRefusalNotice(refusal, name, {},
                                                                          L10n::instance().current().imgUnreadable(name)));
                         }
                         return;
                     }
                     // Reached also when the screen is gone; saving then goes on with only the
                     // services.
                     saveMerged(self, services, NamedBytes{pdfName, *pdf});
                 });
}

void ConverterController::saveMerged(QPointer<ConverterController> controller,
                                     const std::shared_ptr<ToolServices> &services, const NamedBytes &pdf)
{
    // The controller may already be null here, so no view is given for the Save dialog.
    saveAndTell(services, controller.data(), controller ? controller->m_view : nullptr, RunOutputs{{pdf}, {}, {}},
                [](const AppLocalizations &t, const SaveOutcome &) { return t.converterPdfSaved(); },
                [controller] { controller->endBusy(); });
}

void ConverterController::showEditSheet(int entryId, bool crop)
{
    // The sheet opens only while idle and for an entry still in the list.
    if (m_busy || !m_images.find(entryId))
        return;
    m_sheetEntry = entryId;
    m_sheetCrop = crop;
    emit changed();
}

void ConverterController::chooseEdit(int edit)
{
    // Edits outside the rotateLeft to crop16x9 values, or with no sheet open, are ignored.
    if (!m_sheetEntry || edit < int(ImageEdit::rotateLeft) || edit > int(ImageEdit::crop16x9))
        return;
    // The sheet closes before the edit starts, so a second choice cannot apply the same edit
    // twice.
    const int entryId = *std::exchange(m_sheetEntry, std::nullopt);
    emit changed();
    applyEdit(entryId, static_cast<ImageEdit>(edit));
}

void ConverterController::dismissEditSheet()
{
    if (!m_sheetEntry)
        return;
    m_sheetEntry.reset();
    emit changed();
}

void ConverterController::applyEdit(int entryId, ImageEdit imageEdit)
{
    const ConverterEntry *entry = m_images.find(entryId);
    if (!entry)
        return;
    const QString name = entry->name;
    WorkerFuture<std::optional<EditResult>> editing;
    try {
        // The edit works on the entry's current bytes; a throwing start becomes a failed future.
        editing = edit(EditRequest{entry->bytes, imageEdit});
    } catch (...) {
        editing = failedFuture();
    }
    // The original bytes are captured for the notice, since the entry may change or go before this
    // runs.
    whenFinished(this, editing, [this, entryId, name, bytes = entry->bytes](QFuture<std::optional<EditResult>> done) {
        std::optional<EditResult> result;
        try {
            if (auto got = resultOf(done))
                result = *std::move(got);
        } catch (...) {
            reportUncaughtError(std::current_exception());
            return;
        }
        if (!result) {
            snack(pictureNotice(bytes, name, L10n::instance().current().imgUnreadable(name)));
            return;
        }
        // By id: the entry may have moved, or be gone, since the edit began.
        m_images.change(entryId, [&result](ConverterEntry &e) {
            e.bytes = result->bytes;
            e.size = QSize(result->width, result->height);
            // Only the extension follows the result: "a.png" edited into JPEG becomes "a.jpg".
            e.name = stem(e.name) + QLatin1Char('.') + result->extension;
        });
    });
}

void ConverterController::openTool(const QString &route)
{
    const QList<Snapshot> items = selectedSnapshot();
    // Only the first selected image goes to the tool; with none selected the route opens without
    // input.
    if (!items.isEmpty())
        m_services->setToolInput(NamedBytes{items.first().name, items.first().bytes});
    m_services->replace(route);
}

} // namespace zuvo
