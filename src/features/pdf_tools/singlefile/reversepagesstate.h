#pragma once

#include "features/pdf_tools/singlepdftoolstate.h"
#include "features/pdf_tools/domain/pageassembly.h"

namespace zuvo {

// "/reverse": the pages last to first.
class ReversePagesState : public SinglePdfToolState {
    Q_OBJECT
    QML_ELEMENT
    // "The 12 pages will go from last to first. Text is kept."
    Q_PROPERTY(QString howItWorksText READ howItWorksText NOTIFY changed)
public:
    explicit ReversePagesState(QObject *parent = nullptr);
    explicit ReversePagesState(std::unique_ptr<ToolServices> services, QObject *parent = nullptr);

    QString titleA() const override;
    QString titleB() const override;
    QString subtitle() const override;
    QColor toolColor() const override { return QColor(0xFF2F6FEB); }
    QString actionLabel() const override;
    QString outputSuffix() const override { return QStringLiteral("_invertido"); }
    QString howItWorksText() const;

    // The output: every page, last to first.
    QList<PageEdit> edits() const;

protected:
    QFuture<std::optional<QByteArray>> process(const PdfSource &source) override;
};

} // namespace zuvo
