/*
 * Runs PDF compression at one of three levels and keeps the result until the user saves it.
 * operate() starts compress() with a fresh cancel flag and the level's JPEG quality and render
 * scale. It stores the result only if nothing cancelled and the same file is still loaded. It
 * returns no files, because saving is a separate step through save(). The texts compare input and
 * output sizes, and save() writes only when the output is smaller.
 */
#include "compresscontroller.h"

#include "l10n/applocalizations.h"
#include "core/formatting.h"
#include "concurrency/futurecontext.h"
#include "core/uncaughterror.h"
#include "features/pdf_tools/tooloutputname.h"

#include <cmath>

namespace zuvo {

CompressController::CompressController(QObject *parent) : CompressController(makeAppToolServices(), parent) {}

CompressController::CompressController(std::shared_ptr<ToolServices> services, QObject *parent)
    : DedicatedToolController(std::move(services), parent)
{
}

// A compression still running has nobody to show its result to: stop it early.
CompressController::~CompressController() { m_cancel->store(true); }

int CompressController::jpegQuality(Level level)
{
    switch (level) {
    case Level::High:
        return 85;
    case Level::Balanced:
        return 70;
    case Level::Max:
        return 50;
    }
    return 70;
}

double CompressController::renderScale(Level level)
{
    switch (level) {
    case Level::High:
        return 2.0;
    case Level::Balanced:
        return 1.5;
    case Level::Max:
        return 1.0;
    }
    return 1.5;
}

int CompressController::savedPercent(qint64 before, qint64 after)
{
    // An empty input yields 0 instead of dividing by zero.
    if (before == 0)
        return 0;
    // The rounded share of bytes saved: 1000 down to 640 gives 36, and a larger output gives a
    // negative number.
    return int(std::round(double(before - after) / double(before) * 100.0));
}

void CompressController::setLevel(Level level)
{
    // The level is fixed while a run is busy, and an unchanged level emits nothing.
    if (busy() || level == m_level)
        return;
    m_level = level;
    emit changed();
}

QString CompressController::beforeText() const
{
    return m_result ? formatBytes(m_result->compressed.inputSize) : QString();
}

QString CompressController::afterText() const
{
    return m_result ? formatBytes(m_result->compressed.bytes.size()) : QString();
}

bool CompressController::smaller() const
{
    // Equal sizes count as not smaller, so the saving text reports the file as already optimized
    // and save() does nothing.
    return m_result && m_result->compressed.bytes.size() < m_result->compressed.inputSize;
}

QString CompressController::savingText() const
{
    if (!m_result)
        return {};
    const AppLocalizations &t = L10n::instance().current();
    if (!smaller())
        return t.compressAlreadyOptimized();
    return t.compressYouSave(
        QString::number(savedPercent(m_result->compressed.inputSize, m_result->compressed.bytes.size())));
}

QString CompressController::replacedText() const
{
    // Empty unless the output is smaller, which also guarantees that m_result is set before it is
    // read below.
    if (!smaller())
        return {};
    const AppLocalizations &t = L10n::instance().current();
    const QString total = QString::number(m_result->compressed.pageCount);
    // Exactly one replaced page takes the singular message.
    if (m_result->compressed.replacedPages == 1)
        return t.compressReplacedOne(total);
    return t.compressReplacedMany(QString::number(m_result->compressed.replacedPages), total);
}

void CompressController::cancel()
{
    if (busy())
        m_cancel->store(true);
}

void CompressController::onRunStarted()
{
    // Each run gets its own flag, so a cancel that reached an earlier run's flag cannot stop this
    // one.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_result.reset();
}

QFuture<QList<NamedBytes>> CompressController::operate(const RunInput &input)
{
    // The flag is captured by value, so the worker and the continuation keep it even after a later
    // run replaces m_cancel.
    const std::shared_ptr<std::atomic<bool>> cancel = m_cancel;
    WorkerFuture<CompressResult> compressing =
        compress(input.source, [cancel] { return cancel->load(); }, progressCallback(), jpegQuality(m_level),
                 renderScale(m_level));
    // Runs only while this screen exists: a result nobody sees is dropped.
    return onContext(this, compressing).then(this, [this, cancel, input](const CompressResult &compressed) {
        // A cancelled run reports that it stopped and stores nothing.
        if (cancel->load()) {
            reportStopped(L10n::instance().current().compressCancelled());
        } else if (input.loadNumber == loadedNumber()) { // else it belongs to a file no longer shown
            m_result = Result{compressed, input.source.name};
            emit changed();
        }
        return QList<NamedBytes>{}; // saved in a separate step
    });
}

WorkerFuture<CompressResult> CompressController::compress(const PdfSource &source, std::function<bool()> isCancelled,
                                                     std::function<void(int, int)> onProgress, int quality,
                                                     double scale)
{
    return compressPdf(source, std::move(isCancelled), std::move(onProgress), quality, scale);
}

void CompressController::save()
{
    // Nothing to save without a smaller result; the output's name is built from the source name
    // with "_comprimido".
    if (!smaller())
        return;
    const NamedBytes output{toolOutputName(m_result->sourceName, QStringLiteral("_comprimido")),
                            m_result->compressed.bytes};
    WorkerFuture<SaveOutcome> saving;
    try {
        saving = services().saveFiles({output});
    } catch (...) {
        saving = failedFuture();
    }
    onContext(this, saving).then(this, [this, output](QFuture<SaveOutcome> done) {
        const AppLocalizations &t = L10n::instance().current();
        try {
            done.waitForFinished();
            // Only a save that wrote at least one file shows the saved message; a count of zero
            // shows nothing.
            if (done.resultCount() > 0 && done.result().count > 0)
                services().showSaved(view(), describeSave(t, done.result(), savedMessage(t, {output})));
        } catch (const FileSaveError &e) {
            // A save error is shown as a snack; anything else is reported as uncaught.
            snack(saveFailureMessage(t, e));
        } catch (...) {
            reportUncaughtError(std::current_exception());
        }
    });
}

QString CompressController::savedMessage(const AppLocalizations &messages, const QList<NamedBytes> &) const
{
    return messages.compressSave();
}

} // namespace zuvo
