#pragma once

#include "features/pdf_tools/singlepdftoolstate.h"

namespace zuvo {

// "/flatten": every page becomes a picture of what it shows, so fields and
// comments can no longer be changed.
class FlattenPdfState : public SinglePdfToolState {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit FlattenPdfState(QObject *parent = nullptr);
    explicit FlattenPdfState(std::unique_ptr<ToolServices> services, QObject *parent = nullptr);

    QString titleA() const override;
    QString titleB() const override;
    QString subtitle() const override;
    QColor toolColor() const override { return QColor(0xFF0F8E86); }
    QString actionLabel() const override;
    QString outputSuffix() const override { return QStringLiteral("_aplanado"); }

protected:
    QFuture<std::optional<QByteArray>> process(const PdfSource &source) override;
};

} // namespace zuvo
