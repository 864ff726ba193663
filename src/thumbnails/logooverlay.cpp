#include "logooverlay.h"

#include <algorithm>
#include <cmath>

namespace zuvo::thumbnails {

QRect logoPlacement(QSize page, QSize logo)
{
    const int w = page.width();
    const int h = page.height();
    if (w <= 0 || h <= 0 || logo.width() <= 0 || logo.height() <= 0)
        return {};
    const int lw = std::min(w, std::max(20, int(std::trunc(w * 0.26))));
    const int lh = std::max(1, int(std::trunc(double(lw) * logo.height() / logo.width())));
    if (lh > h)
        return {};
    const int margin = std::max(4, w / 36);
    const int x0 = std::max(0, w - margin - lw);
    const int y0 = std::max(0, h - margin - lh);
    return QRect(x0, y0, lw, lh);
}

void overlayLogo(QImage &thumbnail, const QImage &logo)
{
    if (thumbnail.isNull() || logo.isNull())
        return;
    if (thumbnail.format() != QImage::Format_ARGB32 && thumbnail.format() != QImage::Format_RGB32)
        return;
    const QRect box = logoPlacement(thumbnail.size(), logo.size());
    if (box.isEmpty())
        return;
    const QImage scaled = logo.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              .scaled(box.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull() || scaled.size() != box.size())
        return; // out of memory: no logo rather than no thumbnail

    // Every channel, alpha included, takes the same formula, so the blend
    // runs on the bytes in whatever order they sit. The box may reach past
    // the bitmap on a 1 px wide page.
    const int rows = std::min(box.height(), thumbnail.height() - box.y());
    const int columns = std::min(box.width(), thumbnail.width() - box.x());
    for (int row = 0; row < rows; ++row) {
        const uchar *source = scaled.constScanLine(row);
        uchar *destination = thumbnail.scanLine(box.y() + row) + 4 * box.x();
        for (int column = 0; column < columns; ++column) {
            const uint pixel = reinterpret_cast<const uint *>(source)[column];
            const auto alpha = static_cast<unsigned char>(qAlpha(pixel));
            for (int byte = 0; byte < 4; ++byte)
                destination[4 * column + byte] =
                    blendPremultiplied(destination[4 * column + byte], source[4 * column + byte], alpha);
        }
    }
}

} // namespace zuvo::thumbnails
