#pragma once

#include "features/pdf_tools/singlepdftoolstate.h"

namespace zuvo {

// "/clean-metadata": a new document holding only copies of the pages, so
// nothing of the source's document data (information, XMP, page metadata)
// comes along.
class CleanMetadataState : public SinglePdfToolState {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit CleanMetadataState(QObject *parent = nullptr);
    explicit CleanMetadataState(std::unique_ptr<ToolServices> services, QObject *parent = nullptr);

    QString titleA() const override;
    QString titleB() const override;
    QString subtitle() const override;
    QColor toolColor() const override { return QColor(0xFFC77A0B); }
    QString actionLabel() const override;
    QString outputSuffix() const override { return QStringLiteral("_limpio"); }

protected:
    QFuture<std::optional<QByteArray>> process(const PdfSource &source) override;
};

} // namespace zuvo
