#pragma once

#include "pictures/imagecodec.h"
#include "host/ocrchannel.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The Linux answer to the "zuvo/ocr" channel: Tesseract, in process, on a
// small worker pool of its own. This file pair is the only one that sees Tesseract.
namespace zuvo {

// Pictures with a longer side are recognised scaled down to it.
inline constexpr int kOcrMaxSide = 10000;

// The BCP-47 tag of a Tesseract language code ("eng" -> "en", "chi_sim" ->
// "zh-Hans"); codes the table does not know answer themselves.
QString ocrLanguageTag(const QString &tesseractCode);

// Tesseract's language folder: $TESSDATA_PREFIX (or its tessdata
// subfolder) when set, else the system's. Empty when none exists.
QString defaultTessdataDir();

// The languages installed in `tessdataDir` (its *.traineddata files), as
// Tesseract codes in name order, without "osd" and "equ", which read no text.
QStringList installedOcrLanguages(const QString &tessdataDir);

// The Tesseract languages to load for the requested BCP-47 tags, in request
// order (case-insensitive): each tag takes the installed languages whose tag
// equals it, else those with its primary subtag ("es-MX" -> spa). No tag
// matching: the same for `systemLanguages`, then the first installed
// language. Empty only when nothing is installed. Pure.
QStringList chooseOcrLanguages(const QStringList &requested, const QStringList &installed,
                               const QStringList &systemLanguages);

// The size a picture is recognised at: unchanged when its longer side M is
// at most maxSide, else each side s becomes s x (maxSide / M), truncated,
// at least 1.
QSize ocrRecognitionSize(QSize upright, int maxSide = kOcrMaxSide);

// The pixels Tesseract gets: decoded with the app's limits and EXIF turn at
// ocrRecognitionSize, drawn over white, as Format_Grayscale8 weighted as
// Tesseract weighs a colour page's lines (a grey page keeps its values).
// Made in the decoded picture's own buffer (no second picture) and holding
// its reservation from the pictures' budget until freed. Nothing (the decoder's
// reason in `whyNot`, its kind in `refusal`) for bytes that are no usable
// picture. Any thread; never throws but std::bad_alloc.
std::optional<QImage> ocrBitmap(const QByteArray &bytes, int maxSide = kOcrMaxSide, QString *whyNot = nullptr,
                                ImageRefusal *refusal = nullptr);

// What Tesseract holds beside the decoded page while it takes its own copy
// of ocrBitmap's page of `size`, and what it holds while it recognises it;
// both reserved from the pictures' budget.
qint64 ocrHandOverCost(QSize size);
qint64 ocrRecognitionCost(QSize size);

// How long a worker thread of OcrBackend waits for the next page before it
// ends, and its Tesseract engine with it (its memory given back to the system).
inline constexpr int kOcrEngineIdleMsecs = 5000;

// Tests: the Tesseract engines alive in this process, and how many were
// loaded (Init) since it started.
struct OcrEngineCount {
    int live = 0;
    int inits = 0;
};
OcrEngineCount ocrEngineCount();

// W, the number of pages recognised at once: 1 on a low-end device, else
// min(4, idealThreads / 2), at least 1.
int ocrWorkerCount(bool lowEndDevice, int idealThreads);

// Serves "recognize" calls: checks the arguments at once on the channel's
// thread, then decodes and recognises on one of W pool threads and answers
// from there (the channel brings the answer to its thread). Each pool
// thread keeps one Tesseract engine for the languages it last loaded until
// it has been idle for kOcrEngineIdleMsecs, and runs one page on one thread
// (Tesseract's own OpenMP sections are turned off per thread). Every call
// is answered exactly once.
class OcrBackend {
public:
    struct Options {
        QString tessdataDir = defaultTessdataDir();
        // Overrides the folder's list of installed languages (tests).
        std::optional<QStringList> installed;
        // The system's languages for automatic choice; QLocale's by default.
        // Asked on the channel's thread.
        std::function<QStringList()> systemLanguages;
        // W; 0 = ocrWorkerCount(false, idealThreadCount).
        int workers = 0;
        int maxSide = kOcrMaxSide;
    };

    explicit OcrBackend(Options options);
    OcrBackend() : OcrBackend(Options{}) {}
    ~OcrBackend(); // shutdown()
    OcrBackend(const OcrBackend &) = delete;
    OcrBackend &operator=(const OcrBackend &) = delete;

    // W: how many pages run at once (1 when one page per thread cannot be
    // ensured). The OCR screen may send this many pages without waiting.
    int workerCount() const;

    // The channel handler. Channel's thread.
    void handle(const QString &method, const QVariant &arguments, OcrResponder responder);

    // Makes this backend `channel`'s handler. The channel must outlive it or
    // be closed before this backend is shut down.
    void install(OcrChannel &channel);

    // Stops running recognitions (Tesseract's cancel callback), answers the
    // queued ones with "ocr" and waits for the pool. Idempotent; any thread
    // but a pool thread.
    void shutdown();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zuvo
