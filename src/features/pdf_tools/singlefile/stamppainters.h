#pragma once

#include "features/pdf_tools/domain/stamping.h"

#include <QSizeF>
#include <QString>

class QPainter;

namespace zuvo {

// The drawings of the stamping tools. Pure functions of their arguments:
// stampPages calls them on several workers at once.

// The text on page `page` of `pageCount` when page 1 is numbered `start`:
// the number and total are shifted alike ("5 / 14" on page 1 of 10 from 5).
QString pageNumberText(NumberStyle style, int start, int page, int pageCount, const QString &pageWord);

// Page p of n, numbered from `start`: "p + start - 1" of "n + start - 1".
StampPainter pageNumberPainter(NumberPosition position, NumberStyle style, double sizeFraction,
                               int start, const QString &pageWord);

// The crop preview: the margins that go, darkened, and the kept area outlined in red.
void paintCropPreview(QPainter &canvas, QSizeF size, double left, double top, double right,
                      double bottom);

// "[n]" and "[total]" replaced by the page number and the page count.
QString fillPagePlaceholders(const QString &text, int page, int pageCount);

// The header line from 3 % of the height down and the footer line at
// 94.5 % (moved up as far as it must to end by 98.5 %), in dark grey at
// `sizeFraction` of the page height, centred, wrapping at 88 % of the width.
// A blank line draws nothing.
void paintHeaderFooter(QPainter &canvas, QSizeF size, const QString &header, const QString &footer,
                       double sizeFraction, int page, int pageCount);

// Turns every pixel of the canvas's image into its grey
// (0.30 R + 0.59 G + 0.11 B), in place. Draws nothing on other devices.
void paintGrayscale(QPainter &canvas, QSizeF size);

} // namespace zuvo
