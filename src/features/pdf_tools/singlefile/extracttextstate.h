#pragma once

#include "features/pdf_tools/singlepdftoolstate.h"

namespace zuvo {

// "/extract-text": saves the document's text as "name.txt" in UTF-8. Only a
// document that cannot be read becomes a notice: any other failure, range
// errors included, is an error nobody handles.
class ExtractTextState : public SinglePdfToolState {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ExtractTextState(QObject *parent = nullptr);
    explicit ExtractTextState(std::unique_ptr<ToolServices> services, QObject *parent = nullptr);

    QString titleA() const override;
    QString titleB() const override;
    QString subtitle() const override;
    QColor toolColor() const override { return QColor(0xFF16845B); }
    QString actionLabel() const override;
    QString outputSuffix() const override { return {}; }
    QString outputFileName(const QString &fileName) const override;
    bool rangeErrorIsNotice() const override { return false; }

protected:
    QFuture<std::optional<QByteArray>> process(const PdfSource &source) override;
};

} // namespace zuvo
