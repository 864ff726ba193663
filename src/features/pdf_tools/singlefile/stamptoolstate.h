#pragma once

#include "features/pdf_tools/domain/stamping.h"
#include "features/pdf_tools/singlepdftoolstate.h"
#include "stamppreview.h"

#include <QVariant>

namespace zuvo {

// A one-file tool that draws over every page, with the live preview of
// page 1. A tool gives the preview's painter and its key (the option values
// the painter reads) and calls optionsChanged() on every option change.
class StampToolState : public SinglePdfToolState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("each stamping tool extends it")
    Q_PROPERTY(StampPreview *preview READ preview CONSTANT)
public:
    StampPreview *preview() const { return m_preview; }

protected:
    StampToolState(std::unique_ptr<ToolServices> services, QObject *parent);

    // What the preview draws over page 1, and the values it depends on.
    virtual PreviewPainter previewPainter() const = 0;
    virtual QVariant previewKey() const = 0;

    void optionsChanged();
    void onLoaded() override;
    // stampPages over every page with the run's progress.
    QFuture<std::optional<QByteArray>> stampEveryPage(const PdfSource &source, StampPainter painter);
    // A painter of every page drawn as page 1 of this document.
    PreviewPainter asFirstPage(StampPainter painter) const;

private:
    void refreshPreview();

    StampPreview *m_preview;
    int m_loads = 0; // raised on every successful load: a different document
};

} // namespace zuvo
