#pragma once

#include "features/pdf_tools/dedicatedtoolcontroller.h"
#include "features/pdf_tools/domain/pageranges.h"

#include <optional>

namespace zuvo {

// "/split": one file per page, one per typed range, or one file of the typed
// pages. The range text serves both typed modes; loading a file clears it
// and keeps the mode.
class SplitController : public DedicatedToolController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(QString rangeText READ rangeText WRITE setRangeText NOTIFY changed)
    // The range field's hint for the mode; empty in Each, which has no field.
    Q_PROPERTY(QString rangeHint READ rangeHint NOTIFY changed)
    // The line under the field for typed text that does not parse, else empty.
    Q_PROPERTY(QString rangeError READ rangeError NOTIFY changed)
    Q_PROPERTY(int outputCount READ outputCount NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
public:
    enum class Mode { Each, Ranges, Extract };
    Q_ENUM(Mode)

    explicit SplitController(QObject *parent = nullptr);
    explicit SplitController(std::shared_ptr<ToolServices> services, QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    QString rangeText() const { return m_rangeText; }
    void setRangeText(const QString &text);
    QString rangeHint() const;
    QString rangeError() const;
    int outputCount() const;
    QString actionLabel() const;

    // The typed ranges; none while nothing is loaded or the text does not parse.
    std::optional<QList<PageRange>> parsedRanges() const;

protected:
    void onLoaded(const LoadProbe &) override { m_rangeText.clear(); }
    bool isReady() const override { return m_mode == Mode::Each || parsedRanges().has_value(); }
    // Each output goes to a file of the run's private folder as soon as it
    // is made: a long document split into pages is never held whole.
    QFuture<RunOutputs> produce(const RunInput &input) override;
    QString savedMessage(const AppLocalizations &messages, const QList<NamedBytes> &outputs) const override;

private:
    Mode m_mode = Mode::Each;
    QString m_rangeText;
    int m_runOutputs = 0; // of the running split, for its saved message
};

} // namespace zuvo
