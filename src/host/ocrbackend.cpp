#include "ocrbackend.h"

#include "concurrency/freememory.h"
#include "concurrency/workerpool.h"
#include "pictures/imagecodec.h"
#include "pictures/reservedimage.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QThread>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace zuvo {

namespace {

const QString kNoLanguage = QStringLiteral("No OCR language is installed.");

// Tesseract's codes for the languages a user is likely to install.
const QHash<QString, QString> &languageTable()
{
    static const QHash<QString, QString> table = {
        {"afr", "af"},      {"ara", "ar"},      {"bel", "be"},      {"ben", "bn"},      {"bul", "bg"},
        {"cat", "ca"},      {"ces", "cs"},      {"chi_sim", "zh-Hans"}, {"chi_tra", "zh-Hant"},
        {"dan", "da"},      {"deu", "de"},      {"ell", "el"},      {"eng", "en"},      {"est", "et"},
        {"eus", "eu"},      {"fas", "fa"},      {"fin", "fi"},      {"fra", "fr"},      {"glg", "gl"},
        {"heb", "he"},      {"hin", "hi"},      {"hrv", "hr"},      {"hun", "hu"},      {"ind", "id"},
        {"isl", "is"},      {"ita", "it"},      {"jpn", "ja"},      {"kor", "ko"},      {"lav", "lv"},
        {"lit", "lt"},      {"msa", "ms"},      {"nld", "nl"},      {"nor", "no"},      {"pol", "pl"},
        {"por", "pt"},      {"ron", "ro"},      {"rus", "ru"},      {"slk", "sk"},      {"slv", "sl"},
        {"spa", "es"},      {"srp", "sr"},      {"swe", "sv"},      {"tha", "th"},      {"tur", "tr"},
        {"ukr", "uk"},      {"vie", "vi"},
    };
    return table;
}

QString primarySubtag(const QString &lowerTag)
{
    const qsizetype dash = lowerTag.indexOf(QLatin1Char('-'));
    return dash < 0 ? lowerTag : lowerTag.left(dash);
}

// The installed codes that `tag` selects: exact matches, else primary-subtag ones.
QStringList matchesOf(const QString &tag, const QStringList &installed)
{
    const QString wanted = tag.toLower();
    QStringList exact, primary;
    for (const QString &code : installed) {
        const QString have = ocrLanguageTag(code).toLower();
        if (have == wanted)
            exact << code;
        else if (primarySubtag(have) == primarySubtag(wanted))
            primary << code;
    }
    return exact.isEmpty() ? primary : exact;
}

QStringList matchAll(const QStringList &tags, const QStringList &installed)
{
    QStringList chosen;
    for (const QString &tag : tags) {
        for (const QString &code : matchesOf(tag, installed)) {
            if (!chosen.contains(code))
                chosen << code;
        }
    }
    return chosen;
}

// Turns off Tesseract's OpenMP sections for the calling thread: they ask
// for their thread count explicitly, which only max-active-levels 0
// overrides, and the setting is kept per thread. True when it holds.
bool keepOmpOnThisThread()
{
    omp_set_max_active_levels(0);
    return omp_get_max_active_levels() == 0 || omp_get_thread_limit() == 1;
}

bool stopRequested(void *flag, int /*words*/)
{
    return static_cast<const std::atomic_bool *>(flag)->load();
}

std::atomic_int g_liveEngines = 0;
std::atomic_int g_engineInits = 0;

// One engine per pool thread, kept for the languages it last loaded, until
// the thread ends: an engine holds some 25 MB, freed in small blocks that the
// allocator keeps (none of it went back) unless asked to give them back.
struct ThreadEngine {
    std::unique_ptr<tesseract::TessBaseAPI> api;
    std::string dataPath;
    std::string languages;
    bool ompChecked = false;

    void drop()
    {
        if (!api)
            return;
        api.reset();
        --g_liveEngines;
    }
    // The pool thread expired after its last page.
    ~ThreadEngine()
    {
        if (!api)
            return;
        drop();
        releaseFreeMemory();
    }
};
thread_local ThreadEngine t_engine;

tesseract::TessBaseAPI *engineFor(const std::string &dataPath, const std::string &languages)
{
    ThreadEngine &engine = t_engine;
    if (!engine.ompChecked) {
        keepOmpOnThisThread();
        engine.ompChecked = true;
    }
    if (engine.api && engine.dataPath == dataPath && engine.languages == languages)
        return engine.api.get();
    engine.drop();
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // The host logs nothing: Tesseract's messages (also those of Init) go nowhere.
    const std::vector<std::string> names = {"debug_file"};
    const std::vector<std::string> values = {"/dev/null"};
    if (api->Init(dataPath.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values,
                  false) != 0)
        return nullptr;
    // The library's default reads the page as one uniform block, which runs
    // columns and table cells together; the automatic layout analysis finds
    // them and keeps their reading order, as the tesseract program does.
    api->SetPageSegMode(tesseract::PSM_AUTO);
    engine.api = std::move(api);
    ++g_liveEngines;
    ++g_engineInits;
    engine.dataPath = dataPath;
    engine.languages = languages;
    return engine.api.get();
}

struct Outcome {
    bool ok = false;
    QString code;
    QString message;
    QVariantMap answer;
};

Outcome failure(const QString &code, const QString &message)
{
    return {false, code, message, {}};
}

double clamp01(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

// The density the picture says it has, in dpi, or 0 when it carries none
// (Qt's default density) or an implausible one.
int sourceDpi(const QImage &decoded, double scale)
{
    static const int defaultDpm = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
    const int dpm = decoded.dotsPerMeterX();
    if (dpm <= 0 || dpm == defaultDpm)
        return 0;
    const int dpi = int(std::lround(dpm * 0.0254 * scale));
    return dpi >= 70 && dpi <= 2400 ? dpi : 0;
}

} // namespace

QString ocrLanguageTag(const QString &tesseractCode)
{
    return languageTable().value(tesseractCode, tesseractCode);
}

QString defaultTessdataDir()
{
    QStringList candidates;
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        candidates << QDir(prefix).filePath(QStringLiteral("tessdata")) << prefix;
    candidates << QStringLiteral("/usr/share/tesseract-ocr/5/tessdata")
               << QStringLiteral("/usr/share/tesseract-ocr/4.00/tessdata") << QStringLiteral("/usr/share/tessdata");
    for (const QString &dir : candidates) {
        if (!installedOcrLanguages(dir).isEmpty())
            return dir;
    }
    return {};
}

QStringList installedOcrLanguages(const QString &tessdataDir)
{
    if (tessdataDir.isEmpty())
        return {};
    QStringList codes;
    const QFileInfoList files =
        QDir(tessdataDir).entryInfoList({QStringLiteral("*.traineddata")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString code = file.completeBaseName();
        if (code != QLatin1String("osd") && code != QLatin1String("equ"))
            codes << code;
    }
    return codes;
}

QStringList chooseOcrLanguages(const QStringList &requested, const QStringList &installed,
                               const QStringList &systemLanguages)
{
    if (installed.isEmpty())
        return {};
    QStringList chosen = matchAll(requested, installed);
    if (chosen.isEmpty())
        chosen = matchAll(systemLanguages, installed);
    if (chosen.isEmpty())
        chosen << installed.first();
    return chosen;
}

QSize ocrRecognitionSize(QSize upright, int maxSide)
{
    const int longer = std::max(upright.width(), upright.height());
    if (longer <= maxSide)
        return upright;
    const double ratio = double(maxSide) / double(longer);
    return QSize(std::max(1, int(upright.width() * ratio)), std::max(1, int(ratio * upright.height())));
}

namespace {

// What Tesseract reads of a colour page is grey: each text line it
// recognises is turned to 8 bits with Leptonica's luminance weights and
// rounding, the same arithmetic as here (a grey pixel keeps its value).
uchar luminance(QRgb p)
{
    return uchar(int(double(0.3f * float(qRed(p)) + 0.5f * float(qGreen(p)) + 0.2f * float(qBlue(p))) + 0.5));
}

// The top-left `area` of an opaque RGB32 `image` made 8-bit grey in its own
// buffer (each row starts where it did, and is written no further than it
// is read), answered as a Grayscale8 picture over the same pixels, which
// keeps them (and their reservation) alive.
QImage greyInPlace(QImage image, QSize area)
{
    const qsizetype bytesPerLine = image.bytesPerLine();
    uchar *bits = image.bits(); // ours alone: no copy
    for (int y = 0; y < area.height(); ++y) {
        uchar *row = bits + y * bytesPerLine;
        const auto *from = reinterpret_cast<const QRgb *>(row);
        for (int x = 0; x < area.width(); ++x)
            row[x] = luminance(from[x]);
    }
    auto *keep = new QImage(std::move(image));
    QImage grey(
        bits, area.width(), area.height(), bytesPerLine, QImage::Format_Grayscale8,
        [](void *info) { delete static_cast<QImage *>(info); }, keep);
    if (grey.isNull()) {
        delete keep;
        return grey;
    }
    grey.setDotsPerMeterX(keep->dotsPerMeterX());
    grey.setDotsPerMeterY(keep->dotsPerMeterY());
    return grey;
}

QString refusalText(const ImageRefusal &refusal)
{
    return refusal.kind == ImageRefusal::Kind::tooLarge
               ? QStringLiteral("too large to recognise on this computer")
               : QStringLiteral("other pictures held the memory for pictures");
}

} // namespace

// Tesseract 5.3 with a grey page (bytes a pixel): it takes the page into
// a picture of its own and copies that (2), keeps the copy, and recognises
// in 3.5 (measured on scanned pages).
qint64 ocrHandOverCost(QSize size)
{
    return 2 * qint64(size.width()) * size.height();
}

qint64 ocrRecognitionCost(QSize size)
{
    return qint64(size.width()) * size.height() * 7 / 2;
}

std::optional<QImage> ocrBitmap(const QByteArray &bytes, int maxSide, QString *whyNot, ImageRefusal *refusal)
{
    const QSize upright = readImageSize(bytes);
    const QSize wanted = upright.isValid() ? ocrRecognitionSize(upright, maxSide) : QSize();
    const bool scaled = wanted.isValid() && wanted != upright;
    std::optional<QImage> decoded =
        decodeImage(bytes, scaled ? ImageTarget::longestSide(maxSide) : ImageTarget::full(), whyNot, refusal);
    if (!decoded)
        return std::nullopt;
    QImage image = *std::move(decoded);
    // The decoder rounds its sides where recognition truncates them: the at
    // most one row and column more are left out rather than the whole
    // picture scaled again into a second one.
    const QSize area = scaled ? wanted.boundedTo(image.size()) : image.size();
    flattenOnWhiteInPlace(image);
    // Handed a colour page, Tesseract widens it to 32 bits a pixel and
    // recognises its lines in grey all the same: a grey page costs it a
    // quarter, and only where it tells ink from paper (per colour channel
    // there) can the two differ.
    QImage packed = greyInPlace(std::move(image), area);
    if (packed.isNull()) {
        if (refusal)
            refusal->kind = ImageRefusal::Kind::busy;
        if (whyNot)
            *whyNot = QStringLiteral("could not allocate the picture");
        return std::nullopt;
    }
    return packed;
}

OcrEngineCount ocrEngineCount()
{
    return {g_liveEngines.load(), g_engineInits.load()};
}

int ocrWorkerCount(bool lowEndDevice, int idealThreads)
{
    if (lowEndDevice)
        return 1;
    return std::max(1, std::min(4, idealThreads / 2));
}

struct OcrBackend::Impl {
    Options options;
    int workers = 1;
    // A leaf among our pools: a page waits for nothing of ours (Qt's own
    // pool scales and converts its pixels; Tesseract's threads are off).
    WorkerPool pool{1, WorkerRank::Codec};
    std::atomic_bool stopping = false;

    Outcome recognize(const QByteArray &bytes, const QStringList &tags, const QStringList &systemLanguages,
                      const QStringList &installed);
};

Outcome OcrBackend::Impl::recognize(const QByteArray &bytes, const QStringList &tags,
                                    const QStringList &systemLanguages, const QStringList &installed)
{
    QString whyNot;
    const QSize upright = readImageSize(bytes);
    std::optional<QImage> bitmap = ocrBitmap(bytes, options.maxSide, &whyNot);
    if (!bitmap)
        return failure(QStringLiteral("decode"), whyNot);
    // What Tesseract holds of the page comes out of the pictures' budget too:
    // its copy beside the decoded page while it takes it, then what it
    // recognises in once the decoded page is gone.
    const qint64 handOver = ocrHandOverCost(bitmap->size());
    const qint64 recognising = ocrRecognitionCost(bitmap->size());
    ImageRefusal refused{ImageRefusal::Kind::tooLarge, {}};
    std::optional<ImageReservation> held =
        recognising > ImageMemoryBudget::process().capacity()
            ? std::nullopt
            : reserveImageMemory(handOver, bitmap->sizeInBytes(), &refused);
    if (!held)
        return failure(QStringLiteral("decode"), refusalText(refused));
    const QStringList languages = chooseOcrLanguages(tags, installed, systemLanguages);
    if (languages.isEmpty())
        return failure(QStringLiteral("no_engine"), kNoLanguage);
    tesseract::TessBaseAPI *api =
        engineFor(options.tessdataDir.toStdString(), languages.join(QLatin1Char('+')).toStdString());
    if (!api)
        return failure(QStringLiteral("no_engine"), kNoLanguage);

    const QImage &pixels = *bitmap;
    api->SetImage(pixels.constBits(), pixels.width(), pixels.height(), 1, int(pixels.bytesPerLine()));
    const double scale = upright.isValid() && upright.width() > 0 ? double(pixels.width()) / upright.width() : 1.0;
    if (const int dpi = sourceDpi(pixels, scale))
        api->SetSourceResolution(dpi);
    const double width = std::max(1, pixels.width());
    const double height = std::max(1, pixels.height());
    bitmap.reset(); // Tesseract has its own copy
    std::optional<ImageReservation> more;
    if (recognising > handOver) {
        more = reserveImageMemory(recognising - handOver, handOver, &refused);
        if (!more) {
            api->Clear();
            return failure(QStringLiteral("decode"), refusalText(refused));
        }
    }
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &stopRequested;
    monitor.cancel_this = &stopping;
    const int status = api->Recognize(&monitor);
    if (stopping.load()) {
        api->Clear();
        return failure(QStringLiteral("ocr"), QStringLiteral("The recognition was stopped."));
    }
    if (status != 0) {
        api->Clear();
        return failure(QStringLiteral("ocr"), QStringLiteral("The text could not be recognised."));
    }

    QStringList texts;
    QVariantList lines;
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (it) {
        do {
            if (it->Empty(tesseract::RIL_TEXTLINE))
                continue;
            double left = 1e18, top = 1e18, right = -1e18, bottom = -1e18;
            tesseract::ResultIterator word(*it);
            do {
                int l, t, r, b;
                if (!word.Empty(tesseract::RIL_WORD) && word.BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b)) {
                    left = std::min(left, double(l));
                    top = std::min(top, double(t));
                    right = std::max(right, double(r));
                    bottom = std::max(bottom, double(b));
                }
            } while (!word.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) &&
                     word.Next(tesseract::RIL_WORD));
            if (right < left)
                continue; // a line without words
            std::unique_ptr<char[]> raw(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            QString text = raw ? QString::fromUtf8(raw.get()) : QString();
            while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
                text.chop(1);
            texts << text;
            lines << QVariantMap{
                {QStringLiteral("t"), text},
                {QStringLiteral("x"), clamp01(left / width)},
                {QStringLiteral("y"), clamp01(top / height)},
                {QStringLiteral("w"), clamp01((right - left) / width)},
                {QStringLiteral("h"), clamp01((bottom - top) / height)},
            };
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    it.reset();
    api->Clear(); // the page's results and its copy of the pixels
    return {true, {}, {}, {{QStringLiteral("text"), texts.join(QLatin1Char('\n'))}, {QStringLiteral("lines"), lines}}};
}

OcrBackend::OcrBackend(Options options) : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    // A thread idle this long takes its engine with it: the pages of a run
    // follow each other closer (each waits for its render only), so they
    // load their languages once.
    d->pool.setExpiryTimeout(kOcrEngineIdleMsecs);
    if (!d->options.systemLanguages)
        d->options.systemLanguages = [] { return QLocale::system().uiLanguages(); };
    d->workers = d->options.workers > 0 ? d->options.workers
                                        : ocrWorkerCount(false, QThread::idealThreadCount());
    // One page on one thread, checked on a pool thread (the setting is per thread).
    if (!runInBackground(d->pool, &keepOmpOnThisThread).result())
        d->workers = 1;
    d->pool.setMaxThreadCount(d->workers);
}

OcrBackend::~OcrBackend()
{
    shutdown();
}

int OcrBackend::workerCount() const
{
    return d->workers;
}

void OcrBackend::install(OcrChannel &channel)
{
    channel.setHandler([this](const QString &method, const QVariant &arguments, OcrResponder responder) {
        handle(method, arguments, std::move(responder));
    });
}

void OcrBackend::handle(const QString &method, const QVariant &arguments, OcrResponder responder)
{
    if (method != QLatin1String("recognize")) {
        responder.notImplemented();
        return;
    }
    const int type = arguments.typeId();
    if (type != QMetaType::QVariantMap && type != QMetaType::QVariantHash) {
        responder.error(QStringLiteral("bad_args"), QStringLiteral("Expected a map with the image bytes."));
        return;
    }
    const QVariantMap map = arguments.toMap();
    const QVariant bytesValue = map.value(QStringLiteral("bytes"));
    if (bytesValue.typeId() != QMetaType::QByteArray || bytesValue.toByteArray().isEmpty()) {
        responder.error(QStringLiteral("bad_args"), QStringLiteral("No image bytes."));
        return;
    }
    QStringList tags;
    const QVariant languages = map.value(QStringLiteral("languages"));
    if (languages.typeId() == QMetaType::QVariantList || languages.typeId() == QMetaType::QStringList) {
        for (const QVariant &item : languages.toList()) {
            if (item.typeId() == QMetaType::QString)
                tags << item.toString();
        }
    }
    if (d->stopping.load()) {
        responder.error(QStringLiteral("ocr"), QStringLiteral("The recognition was stopped."));
        return;
    }
    const QStringList installed = d->options.installed ? *d->options.installed
                                                       : installedOcrLanguages(d->options.tessdataDir);
    const QStringList system = d->options.systemLanguages();
    Impl *impl = d.get();
    d->pool.start([impl, responder, bytes = bytesValue.toByteArray(), tags, system, installed] {
        if (impl->stopping.load()) {
            responder.error(QStringLiteral("ocr"), QStringLiteral("The recognition was stopped."));
            return;
        }
        try {
            Outcome outcome = impl->recognize(bytes, tags, system, installed);
            if (outcome.ok)
                responder.success(outcome.answer);
            else
                responder.error(outcome.code.isEmpty() ? QStringLiteral("ocr") : outcome.code, outcome.message);
        } catch (const std::exception &error) {
            responder.error(QStringLiteral("ocr"), QString::fromUtf8(error.what()));
        } catch (...) {
            responder.error(QStringLiteral("ocr"), QString());
        }
    });
}

void OcrBackend::shutdown()
{
    d->stopping.store(true);
    d->pool.waitForDone();
}

} // namespace zuvo
