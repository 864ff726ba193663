#pragma once

// Pieces of the photo-like pictures the benches make.

#include <QImage>
#include <QRandomGenerator>

#include <algorithm>

namespace bench {

// Film grain of ±8 on each channel, so no encoder finds flat areas.
inline void addGrain(QImage &image, QRandomGenerator &random)
{
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = int(random.bounded(17)) - 8;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                           std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
}

} // namespace bench
