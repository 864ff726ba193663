#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>

namespace zuvo::pdf {

// Page layout and view geometry of the viewer. Pure functions, any thread.
//
// Layout units are points: at zoom 1 one point is one logical pixel. A view
// state is the zoom and the layout point shown at the view's top-left corner.

struct PageLayout {
    QList<QRectF> pages; // one per page, in page order
    QSizeF size;         // the whole layout, margins included

    bool operator==(const PageLayout &) const = default;
};

struct ViewState {
    double zoom = 1;
    QPointF origin;

    bool operator==(const ViewState &) const = default;
};

// Pages stacked top to bottom, each centred across the widest page, with
// `margin` around and between them.
PageLayout continuousLayout(const QList<QSizeF> &pageSizes, double margin);

// The zoom at which the layout covers the view in both directions: the
// larger of view width over layout width and view height over layout
// height; 0 for an empty view or layout.
double coverScale(const QSizeF &view, const QSizeF &layout);

// Zoom limits and steps, as factors of the cover scale.
inline constexpr double kMinZoomFactor = 0.1;
inline constexpr double kMaxZoomFactor = 8.0;
QList<double> zoomStepFactors();

// The zoom kept within the limits for this cover scale.
double clampZoom(double zoom, double cover);

// The next step of the table above (up) or below (down) `zoom`; `zoom`
// itself, clamped, when no step is left that way.
double nextZoomStep(double zoom, double cover, bool up);

// `zoom` changed to `newZoom` keeping the layout point under `viewPoint`
// (view pixels) where it is.
ViewState zoomAround(const ViewState &state, double newZoom, const QPointF &viewPoint);

// Keeps the layout in view: along an axis where it is smaller than the view
// it is centred, otherwise the view stays within it.
ViewState clampState(const ViewState &state, const QSizeF &view, const QSizeF &layout);

// The layout area a state shows.
QRectF visibleArea(const ViewState &state, const QSizeF &view);

// Page `index` (0-based) at its top-left, margin included, at `zoom`; clamped.
ViewState pageState(const PageLayout &layout, int index, double zoom, const QSizeF &view,
                    double margin);

// The page's width with a margin each side fills the view; the view starts
// at the margin above the page. Clamped.
ViewState fitWidthState(const PageLayout &layout, int index, const QSizeF &view, double margin);

// A view whose leading page fills its width (within half a percent) keeps
// it filled when the view is resized: that page's fit-width zoom for
// `newView`, the layout line at the view's top kept. None when the state
// was not fitted to the width or the width did not change.
std::optional<ViewState> refitWidthState(const PageLayout &layout, const ViewState &state, const QSizeF &oldView,
                                         const QSizeF &newView, double margin);

// The whole page with its margins fits the view, centred. None for a page
// outside the layout or an empty view.
std::optional<ViewState> fitPageState(const PageLayout &layout, int index, const QSizeF &view,
                                      double margin);

// Brings `area` (layout units) into view at the current zoom: the state as
// it is when the area is already wholly shown, otherwise the area centred.
ViewState revealState(const ViewState &state, const QRectF &area, const QSizeF &view,
                      const QSizeF &layout);

// Indices of the pages meeting `area`, in page order.
QList<int> pagesIn(const PageLayout &layout, const QRectF &area);

// The page that shows the most of itself in `area` (the first on a tie);
// -1 when none shows.
int leadingPage(const PageLayout &layout, const QRectF &area);

// `area` grown left and right by `horizontal` times its width and up and
// down by `vertical` times its height.
QRectF grownArea(const QRectF &area, double horizontal, double vertical);

// Pixel size of a page of `pointSize` drawn at `scale` device pixels per
// point, at least 1 x 1, scaled down as one to hold at most `maxPixels`.
QSize renderPixelSize(const QSizeF &pointSize, double scale, qint64 maxPixels);

// Pixel size of a thumbnail: the page fitted into `box` (logical pixels)
// at device pixel ratio `dpr`, but never finer than `dpiCap` dots per inch.
QSize thumbnailPixelSize(const QSizeF &pointSize, const QSizeF &box, double dpr, double dpiCap);

} // namespace zuvo::pdf
