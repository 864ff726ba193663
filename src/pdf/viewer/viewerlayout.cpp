/*
 * Computes the continuous page layout and the view geometry of the viewer from plain sizes,
 * rectangles and zooms, keeping no state between calls. continuousLayout gives the page rectangles
 * and the total size that the other functions read. coverScale gives the reference zoom from which
 * the zoom limits and steps are taken. The page, fit and reveal functions build a ViewState and
 * pass it through clampState last, so the view stays within the layout on any axis where the
 * layout is larger. visibleArea and leadingPage map a state back to a page, and refitWidthState
 * uses that page to tell whether the view was fitted to its width.
 */
#include "viewerlayout.h"

#include <algorithm>
#include <cmath>

namespace zuvo::pdf {

PageLayout continuousLayout(const QList<QSizeF> &pageSizes, double margin)
{
    PageLayout layout;
    // The widest page sets the column width, and narrower pages are centred in it. For widths 600
    // and 400 with margin 10, the second page starts at x = 10 + 100 = 110.
    double widest = 0;
    for (const QSizeF &s : pageSizes)
        widest = std::max(widest, s.width());
    // y ends one margin below the last page, so it is the layout height. For heights 800 and 600
    // with margin 10, the pages start at 10 and 820, and the height is 1430.
    double y = margin;
    for (const QSizeF &s : pageSizes) {
        layout.pages.append(QRectF(margin + (widest - s.width()) / 2, y, s.width(), s.height()));
        y += s.height() + margin;
    }
    // An empty list gives an empty size rather than the margins alone, so coverScale returns 0 for
    // it.
    layout.size = pageSizes.isEmpty() ? QSizeF() : QSizeF(widest + 2 * margin, y);
    return layout;
}

double coverScale(const QSizeF &view, const QSizeF &layout)
{
    // The negated test also turns away NaN sizes. The 0 it returns makes clampZoom and
    // nextZoomStep leave the zoom as it is.
    if (!(view.width() > 0 && view.height() > 0 && layout.width() > 0 && layout.height() > 0))
        return 0;
    // For a view of 800 x 600 and a layout of 400 x 1000 this is max(2, 0.6) = 2.
    return std::max(view.width() / layout.width(), view.height() / layout.height());
}

QList<double> zoomStepFactors()
{
    return {0.1, 0.25, 0.33, 0.5, 0.67, 0.75, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75,
            2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0};
}

double clampZoom(double zoom, double cover)
{
    if (!(cover > 0))
        return zoom;
    // With cover 2 the zoom is kept within 0.2 .. 16.
    return std::clamp(zoom, cover * kMinZoomFactor, cover * kMaxZoomFactor);
}

double nextZoomStep(double zoom, double cover, bool up)
{
    if (!(cover > 0))
        return zoom;
    // A zoom within 1 % of a step counts as on it, so one press always moves.
    const double factor = zoom / cover;
    const QList<double> steps = zoomStepFactors();
    if (up) {
        for (double step : steps)
            if (step > factor * 1.01)
                return cover * step;
    } else {
        // Going down, the table is walked from its largest step, so the first step below the
        // factor is the nearest one.
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            if (*it < factor / 1.01)
                return cover * *it;
    }
    // Past the last step either way, the zoom is only brought back within the limits.
    return clampZoom(zoom, cover);
}

ViewState zoomAround(const ViewState &state, double newZoom, const QPointF &viewPoint)
{
    // anchor is the layout point under viewPoint at the old zoom. For origin (0,0), zoom 1,
    // viewPoint (100,50) and newZoom 2, the new origin is (50,25).
    const QPointF anchor = state.origin + viewPoint / state.zoom;
    return {newZoom, anchor - viewPoint / newZoom};
}

namespace {
double clampAxis(double origin, double shown, double length)
{
    // Centring gives a negative origin: for length 400 and shown 600 it is -100.
    if (shown >= length)
        return (length - shown) / 2;
    return std::clamp(origin, 0.0, length - shown);
}
} // namespace

ViewState clampState(const ViewState &state, const QSizeF &view, const QSizeF &layout)
{
    // A zero, negative or NaN zoom returns the state untouched, since the shown lengths divide by
    // it.
    if (!(state.zoom > 0))
        return state;
    return {state.zoom,
            QPointF(clampAxis(state.origin.x(), view.width() / state.zoom, layout.width()),
                    clampAxis(state.origin.y(), view.height() / state.zoom, layout.height()))};
}

QRectF visibleArea(const ViewState &state, const QSizeF &view)
{
    // A view of 800 x 600 at zoom 2 shows 400 x 300 layout points from the origin.
    return QRectF(state.origin, view / state.zoom);
}

ViewState pageState(const PageLayout &layout, int index, double zoom, const QSizeF &view,
                    double margin)
{
    // A page index outside the layout gives the layout's top-left corner at this zoom.
    if (index < 0 || index >= layout.pages.size())
        return clampState({zoom, {}}, view, layout.size);
    const QRectF page = layout.pages[index];
    // The origin sits one margin above and to the left of the page, so that margin shows.
    return clampState({zoom, page.topLeft() - QPointF(margin, margin)}, view, layout.size);
}

ViewState fitWidthState(const PageLayout &layout, int index, const QSizeF &view, double margin)
{
    if (index < 0 || index >= layout.pages.size() || !(view.width() > 0))
        return {};
    // For a view 820 wide, a page 600 wide and margin 10, the zoom is 820 / 620, about 1.32.
    const double zoom = view.width() / (layout.pages[index].width() + 2 * margin);
    return pageState(layout, index, zoom, view, margin);
}

std::optional<ViewState> refitWidthState(const PageLayout &layout, const ViewState &state, const QSizeF &oldView,
                                         const QSizeF &newView, double margin)
{
    // A change of height alone returns none, so only width changes refit.
    if (!(oldView.width() > 0 && newView.width() > 0 && state.zoom > 0) || oldView.width() == newView.width())
        return std::nullopt;
    // The leading page is judged in the old view, before the resize.
    const int index = leadingPage(layout, visibleArea(state, oldView));
    if (index < 0)
        return std::nullopt;
    const QRectF page = layout.pages[index];
    const double fitted = oldView.width() / (page.width() + 2 * margin);
    // The zoom counts as fitted when it is within half a percent of that page's fit-width zoom for
    // the old width.
    if (std::abs(state.zoom / fitted - 1) > 0.005)
        return std::nullopt;
    const double zoom = newView.width() / (page.width() + 2 * margin);
    // x moves to the page's left margin; y keeps the old origin, so the same layout line stays at
    // the top.
    return clampState({zoom, QPointF(page.left() - margin, state.origin.y())}, newView, layout.size);
}

std::optional<ViewState> fitPageState(const PageLayout &layout, int index, const QSizeF &view,
                                      double margin)
{
    if (index < 0 || index >= layout.pages.size() || !(view.width() > 0 && view.height() > 0))
        return std::nullopt;
    const QRectF page = layout.pages[index];
    // The smaller ratio is taken so that both the width and the height fit.
    const double zoom = std::min(view.width() / (page.width() + 2 * margin),
                                 view.height() / (page.height() + 2 * margin));
    if (!(zoom > 0))
        return std::nullopt;
    // The origin puts the page centre at the view centre: half the view, in layout units, back
    // from the page centre.
    const ViewState centred{zoom, page.center() - QPointF(view.width(), view.height()) / (2 * zoom)};
    return clampState(centred, view, layout.size);
}

ViewState revealState(const ViewState &state, const QRectF &area, const QSizeF &view,
                      const QSizeF &layout)
{
    // An area already wholly shown leaves the view where it is.
    if (visibleArea(state, view).contains(area))
        return state;
    const ViewState centred{state.zoom,
                            area.center() - QPointF(view.width(), view.height()) / (2 * state.zoom)};
    return clampState(centred, view, layout);
}

QList<int> pagesIn(const PageLayout &layout, const QRectF &area)
{
    QList<int> indices;
    for (int i = 0; i < layout.pages.size(); ++i)
        if (layout.pages[i].intersects(area))
            indices.append(i);
    return indices;
}

int leadingPage(const PageLayout &layout, const QRectF &area)
{
    int best = -1;
    double bestArea = 0;
    for (int i = 0; i < layout.pages.size(); ++i) {
        // Pages that miss the area give an empty intersection of area 0, which never beats the
        // starting 0, so the result is -1 when nothing shows. The strict > keeps the first page on
        // a tie.
        const QRectF shown = layout.pages[i].intersected(area);
        const double a = shown.width() * shown.height();
        if (a > bestArea) {
            bestArea = a;
            best = i;
        }
    }
    return best;
}

QRectF grownArea(const QRectF &area, double horizontal, double vertical)
{
    const double dx = area.width() * horizontal;
    const double dy = area.height() * vertical;
    // For a 100 x 50 area with factors 0.5 and 0.25, it grows by 50 left and right and by 12.5 up
    // and down, to 200 x 75.
    return area.adjusted(-dx, -dy, dx, dy);
}

QSize renderPixelSize(const QSizeF &pointSize, double scale, qint64 maxPixels)
{
    double w = pointSize.width() * scale;
    double h = pointSize.height() * scale;
    // Both sides shrink by the same square root, which keeps the aspect ratio. For 2000 x 1000
    // with maxPixels 500000 the shrink is 0.5, giving 1000 x 500.
    if (maxPixels > 0 && w * h > double(maxPixels)) {
        const double shrink = std::sqrt(double(maxPixels) / (w * h));
        w *= shrink;
        h *= shrink;
    }
    return QSize(std::max(1, int(std::lround(w))), std::max(1, int(std::lround(h))));
}

QSize thumbnailPixelSize(const QSizeF &pointSize, const QSizeF &box, double dpr, double dpiCap)
{
    if (!(pointSize.width() > 0 && pointSize.height() > 0))
        return QSize(1, 1);
    // The scale fits the page into the box and is then multiplied by dpr. The cap is in dots per
    // inch and there are 72 points to an inch, so a cap of 96 allows at most 1.33 pixels per
    // point.
    double scale = std::min(box.width() / pointSize.width(), box.height() / pointSize.height()) * dpr;
    if (dpiCap > 0)
        scale = std::min(scale, dpiCap / 72.0);
    // maxPixels 0 sets no pixel limit, so only the fit and the DPI cap bound the size.
    return renderPixelSize(pointSize, scale, 0);
}

} // namespace zuvo::pdf
