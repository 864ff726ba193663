#pragma once

#include "features/pdf_tools/dedicatedtoolcontroller.h"
#include "features/pdf_tools/domain/officeexport.h"

#include <QStringList>
#include <QVariantList>

#include <optional>

namespace zuvo::pdf {
class EngineContext;
}

namespace zuvo {

// "/convert-pdf": one PDF to Word, Excel, PowerPoint, plain text or
// Markdown. The text targets build on each page's text layer; PowerPoint
// carries each page as a picture. A format sheet asks for the target on
// arrival unless the route's "to" named one.
class ConvertPdfController : public DedicatedToolController {
    Q_OBJECT
    QML_ELEMENT
    // "word", "pptx", "excel", "txt" or "markdown"; kept while busy.
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY changed)
    // The option tiles: [{value, label, description, icon}] in sheet order.
    Q_PROPERTY(QVariantList targets READ targets NOTIFY changed)
    // The sheet's rows: the tiles, then "images".
    Q_PROPERTY(QVariantList sheetRows READ sheetRows NOTIFY changed)
    Q_PROPERTY(bool formatSheetOpen READ formatSheetOpen NOTIFY changed)
public:
    // The targets in the order the sheet and the tiles list them.
    static const QStringList &targetOrder();
    static constexpr double kSlideScale = 2;
    static constexpr int kSlideJpegQuality = 88;

    explicit ConvertPdfController(QObject *parent = nullptr);
    explicit ConvertPdfController(std::shared_ptr<ToolServices> services, QObject *parent = nullptr);

    QString target() const { return m_target; }
    void setTarget(const QString &target);
    QVariantList targets() const;
    QVariantList sheetRows() const;
    bool formatSheetOpen() const { return m_sheetOpen; }

    // The screen's arrival: `to` (the route's query) selects a target when it
    // names one; then the hand-off after the first frame, and the format
    // sheet unless `to` named a target. Later calls do nothing.
    Q_INVOKABLE void begin(const QString &to);
    // A row of the sheet: a target, or "images" for the images screen (the
    // document taken from the hand-off stays behind). Closes the sheet.
    Q_INVOKABLE void chooseFormat(const QString &value);
    // The sheet closed without a choice: nothing changes.
    Q_INVOKABLE void dismissFormatSheet();

protected:
    QString loadedStatus() const override { return fileName(); }
    bool showsProgress() const override { return true; }
    QFuture<QList<NamedBytes>> operate(const RunInput &input) override;
    QString savedMessage(const AppLocalizations &messages, const QList<NamedBytes> &outputs) const override;

private:
    void openFormatSheet();

    QString m_target = QStringLiteral("word");
    bool m_targetFromRoute = false;
    bool m_begun = false;
    bool m_sheetOpen = false;
};

// One slide per page in page order: the page rendered as JPEG at
// kSlideScale and its own displayed size in points. Throws as the reads and
// renders it makes; onProgress gets (pages rendered, page count).
QList<SlideImage> renderSlides(pdf::EngineContext &context, const PdfSource &source,
                               const std::function<void(int, int)> &onProgress);

// The text target's file from the page texts: base + extension, or none when
// no page has text after trimming. Markdown and text are UTF-8 without a BOM.
// Throws std::invalid_argument for a target that is not a text target.
std::optional<NamedBytes> buildTextTarget(const QString &target, const QString &base, const QStringList &texts);

} // namespace zuvo
