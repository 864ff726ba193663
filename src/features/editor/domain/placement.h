#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

namespace zuvo {

class AppLocalizations;

// The longer side of a placed picture as kept for painting: a camera photo
// drawn scaled at every drag frame stalls the canvas, and 4096 pixels still
// cover a full-width picture on an A3 page at the save's 2.5 px/pt.
inline constexpr int kPlacedImageMaxSide = 4096;

// A picture to place: the file's bytes (kept for the overlay), the picture
// for painting, and the file's own upright size (the aspect comes from it).
struct PlacedPicture {
    QByteArray bytes;
    QImage image;
    QSize size;
};

// Decodes `bytes` for placing (any thread); none when they are no picture
// the shared decoder reads.
std::optional<PlacedPicture> decodePlacedPicture(const QByteArray &bytes);

// Where a picture of `pictureSize` pixels, `width` page widths wide, goes
// when placed at `p` on a page of `pagePoints`: centred on p as far as the
// page allows; a picture taller than the page starts at the top.
QRectF placedImageRect(QSize pictureSize, QPointF p, double width, QSizeF pagePoints);

// A dialog's text as placed: trimmed; none when nothing is left.
std::optional<QString> placedText(const QString &typed);

// One stamp of the stamp sheet.
struct StampKind {
    QString (*label)(const AppLocalizations &);
    QRgb color;
};
const QList<StampKind> &stampKinds();

} // namespace zuvo
