/*
 * Declares the repair tool: a one-file tool whose only work is process, with localized texts and a
 * fixed icon, colour and output suffix.
 */
#pragma once

#include "features/pdf_tools/singlepdftoolstate.h"

namespace zuvo {

// "/repair": writes a fresh document holding copies of every page.
class RepairPdfState : public SinglePdfToolState {
    Q_OBJECT
    QML_ELEMENT
public:
    // The first constructor uses makeAppToolServices(); the second takes the services explicitly.
    explicit RepairPdfState(QObject *parent = nullptr);
    explicit RepairPdfState(std::unique_ptr<ToolServices> services, QObject *parent = nullptr);

    QString titleA() const override;
    QString titleB() const override;
    QString subtitle() const override;
    QColor toolColor() const override { return QColor(0xFF0F8E86); }
    QString actionLabel() const override;
    QString actionIcon() const override { return QStringLiteral("build"); }
    QString outputSuffix() const override { return QStringLiteral("_reparado"); }

protected:
    QFuture<std::optional<QByteArray>> process(const PdfSource &source) override;
};

} // namespace zuvo
