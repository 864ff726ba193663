#pragma once

#include "pdf/enginepng.h"

#include <QByteArray>
#include <QImage>

// PDF files for the thumbnail tests.
namespace fixtures {

// One page whose content draws form XObjects nested `depth` deep, each
// drawing the next twice: 2^depth fills from a file of a few KB. At 28 the
// engine (and pdftoppm) stay busy for minutes.
QByteArray nestedForms(int depth);

// One A4 page, empty but for a text field at (100, 600)-(300, 650) points
// whose appearance is a solid blue box.
QByteArray fieldPage();

// The bitmap as an image of premultiplied pixels, to check pixels with, and
// an image as a bitmap, for logos.
QImage imageOf(const zuvo::pdf::Bitmap &bitmap);
zuvo::pdf::Bitmap bitmapOf(const QImage &image);

} // namespace fixtures
