#pragma once

#include "features/pdf_tools/domain/compression.h"
#include "features/pdf_tools/dedicatedtoolcontroller.h"

#include <atomic>
#include <optional>

namespace zuvo {

// "/compress": compresses at one of three levels, shows the sizes before and
// after, and saves the smaller copy in a separate step. Unlike the other
// dedicated screens it keeps its result rather than saving at the end of the
// run, and drops it when the screen is gone or the file has changed.
class CompressController : public DedicatedToolController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Level level READ level WRITE setLevel NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QString beforeText READ beforeText NOTIFY changed)
    Q_PROPERTY(QString afterText READ afterText NOTIFY changed)
    // The result is smaller than the input: "After" is highlighted, Save shown.
    Q_PROPERTY(bool smaller READ smaller NOTIFY changed)
    // "You save 75%", or the "already optimized" line.
    Q_PROPERTY(QString savingText READ savingText NOTIFY changed)
    // "3 pages re-compressed out of 10." when smaller, else empty.
    Q_PROPERTY(QString replacedText READ replacedText NOTIFY changed)
public:
    enum class Level { High, Balanced, Max };
    Q_ENUM(Level)

    explicit CompressController(QObject *parent = nullptr);
    explicit CompressController(std::shared_ptr<ToolServices> services, QObject *parent = nullptr);
    ~CompressController() override;

    static int jpegQuality(Level level);
    static double renderScale(Level level);
    // (before - after) / before in whole percent, halves away from zero; 0 when before is 0.
    static int savedPercent(qint64 before, qint64 after);

    Level level() const { return m_level; }
    void setLevel(Level level);
    bool hasResult() const { return m_result.has_value(); }
    QString beforeText() const;
    QString afterText() const;
    bool smaller() const;
    QString savingText() const;
    QString replacedText() const;

    // Stops the running compression; its result is dropped.
    Q_INVOKABLE void cancel();
    // Saves the smaller copy, named after the file it was made from.
    Q_INVOKABLE void save();

protected:
    void onLoaded(const LoadProbe &) override { m_result.reset(); }
    bool showsProgress() const override { return true; }
    void onRunStarted() override;
    QFuture<QList<NamedBytes>> operate(const RunInput &input) override;
    QString savedMessage(const AppLocalizations &messages, const QList<NamedBytes> &outputs) const override;
    // compressPdf on a worker; tests put a controllable step in its place.
    virtual WorkerFuture<CompressResult> compress(const PdfSource &source, std::function<bool()> isCancelled,
                                             std::function<void(int, int)> onProgress, int quality, double scale);

private:
    struct Result {
        CompressResult compressed;
        QString sourceName;
    };

    Level m_level = Level::Balanced;
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    std::optional<Result> m_result;
};

} // namespace zuvo
