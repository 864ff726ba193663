#pragma once

#include <QList>

#include <functional>

namespace zuvo {

// One occurrence of a search term on the displayed page (fractions).
struct TextHit {
    int page = 0; // 1-based
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// One page's hits: (page, page count, the hits on it), page 1-based.
using PageHits = std::function<void(int, int, QList<TextHit> &&)>;

} // namespace zuvo
