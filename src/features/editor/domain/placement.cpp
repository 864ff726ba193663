/*
 * Prepares marks for placing on a page. It decodes a picture into a size-capped image while
 * keeping the file's own size for the aspect, fits a picture's box centred on a point, trims typed
 * text, and holds the stamp sheet's labels and colours. The stamp list is built on first use and
 * then shared.
 */
#include "placement.h"

#include "l10n/applocalizations.h"
#include "pictures/imagecodec.h"

#include <algorithm>

namespace zuvo {

std::optional<PlacedPicture> decodePlacedPicture(const QByteArray &bytes)
{
    std::optional<QImage> image = decodeImage(bytes, ImageTarget::longestSide(kPlacedImageMaxSide));
    if (!image || image->isNull())
        return std::nullopt;
    // If the file's header gives no usable size, the decoded picture's size is used.
    QSize size = readImageSize(bytes);
    if (!size.isValid() || size.isEmpty())
        size = image->size();
    return PlacedPicture{bytes, std::move(*image), size};
}

QRectF placedImageRect(QSize pictureSize, QPointF p, double width, QSizeF pagePoints)
{
    // Zero sides count as 1. The height turns the picture's aspect into page-height fractions. For
    // example, a 400x200 picture 0.5 wide on a 600x800 pt page gets h = 200/400 * 0.5 * 0.75 =
    // 0.1875.
    const double iw = std::max(pictureSize.width(), 1);
    const double ih = std::max(pictureSize.height(), 1);
    const double h = ih / iw * width * (pagePoints.width() / pagePoints.height());
    const double left = std::clamp(p.x() - width / 2, 0.0, 1 - width);
    // When h is above 1, the upper bound is 0, so top stays at 0.
    const double top = std::clamp(p.y() - h / 2, 0.0, std::max(1 - h, 0.0));
    return QRectF(left, top, width, h);
}

std::optional<QString> placedText(const QString &typed)
{
    QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

const QList<StampKind> &stampKinds()
{
    static const QList<StampKind> kinds{
        {[](const AppLocalizations &t) { return t.editorStampApproved(); }, 0xFF1F9D55},
        {[](const AppLocalizations &t) { return t.editorStampDraft(); }, 0xFF8A8A93},
        {[](const AppLocalizations &t) { return t.editorStampConfidential(); }, 0xFFE5202A},
        {[](const AppLocalizations &t) { return t.editorStampPaid(); }, 0xFF2D62D9},
        {[](const AppLocalizations &t) { return t.editorStampCopy(); }, 0xFFC27A0C},
        {[](const AppLocalizations &t) { return t.editorStampRejected(); }, 0xFFE5202A},
    };
    return kinds;
}

} // namespace zuvo
