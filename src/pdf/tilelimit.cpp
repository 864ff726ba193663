/*
 * Wraps a draw device in a forwarding fz_device that passes calls on to target with two checks
 * added. Each call that paints or opens a container goes through next(), which throws an abort
 * once the cookie is cancelled, so a render can stop inside one long operator. beginTile() also
 * estimates the tiles a pattern will paint within deviceArea and adds them to a running total. It
 * refuses the pattern by throwing once the total would pass kMaxPatternTiles, and sets refused so
 * tileLimitReached() can tell this failure from others.
 */
#include "pdf/detail/tilelimit.h"

#include <cmath>

namespace zuvo::pdf::detail {
namespace {

// super must stay the first member: the engine calls back with a pointer to it, and self() casts
// that pointer back to the whole struct.
struct TileLimitDevice {
    fz_device super;
    fz_device *target;
    fz_rect deviceArea;
    // May be null; then nothing is aborted here.
    fz_cookie *cookie;
    // Sum over every pattern accepted so far on this device, not per pattern.
    double tiles;
    // Set only when beginTile refuses a pattern.
    bool refused;
};

TileLimitDevice *self(fz_device *dev) { return reinterpret_cast<TileLimitDevice *>(dev); }

// Called before every drawing step: the engine's interpreter checks the
// cookie between operators only, not inside one long step.
fz_device *next(fz_context *ctx, fz_device *dev)
{
    TileLimitDevice *d = self(dev);
    // Read atomically because the flag can be set from another thread while this one renders.
    if (d->cookie && __atomic_load_n(&d->cookie->abort, __ATOMIC_RELAXED))
        fz_throw(ctx, FZ_ERROR_ABORT, "render cancelled");
    return d->target;
}

// Tiles the draw device will paint: the cells of the pattern grid that meet
// the filled area within the target, counted in pattern space.
double tilesFor(fz_rect area, fz_rect deviceArea, float xstep, float ystep, fz_matrix ctm)
{
    const double xs = std::fabs(double(xstep));
    const double ys = std::fabs(double(ystep));
    // A zero or NaN step would mean unbounded tiles; INFINITY makes the caller refuse the pattern.
    if (!(xs > 0) || !(ys > 0))
        return INFINITY;
    // The device area is mapped back through the inverse of ctm into pattern space, where the
    // steps are measured.
    const fz_rect visible = fz_transform_rect(deviceArea, fz_invert_matrix(ctm));
    // An infinite fill area is bounded by what can be seen; otherwise only its visible part
    // counts, and nothing visible means no tiles.
    const fz_rect drawn = fz_is_infinite_rect(area) ? visible : fz_intersect_rect(area, visible);
    if (fz_is_empty_rect(drawn))
        return 0;
    // Example: a drawn area 100 wide and 50 tall with steps 30 and 20 gives ceil(3.33)+1 = 5
    // columns and ceil(2.5)+1 = 4 rows, so 20 tiles. The extra column and row count a cell cut at
    // each edge when the grid does not line up with the area.
    const double columns = std::ceil((double(drawn.x1) - drawn.x0) / xs) + 1;
    const double rows = std::ceil((double(drawn.y1) - drawn.y0) / ys) + 1;
    return columns * rows;
}

int beginTile(fz_context *ctx, fz_device *dev, fz_rect area, fz_rect view, float xstep, float ystep,
              fz_matrix ctm, int id)
{
    TileLimitDevice *d = self(dev);
    // next() runs first, so a cancelled render throws before anything is counted.
    fz_device *target = next(ctx, dev);
    const double tiles = tilesFor(area, d->deviceArea, xstep, ystep, ctm);
    // Written negated so that a NaN or infinite estimate also fails the test and is refused.
    if (!(d->tiles + tiles <= kMaxPatternTiles)) {
        d->refused = true;
        // refused is set before the throw, so the flag is already there when the caller catches
        // the error.
        fz_throw(ctx, FZ_ERROR_GENERIC, "pattern needs too many tiles (%g)", tiles);
    }
    d->tiles += tiles;
    return fz_begin_tile_id(ctx, target, area, view, xstep, ystep, ctm, id);
}

void closeDevice(fz_context *ctx, fz_device *dev) { fz_close_device(ctx, self(dev)->target); }

void fillPath(fz_context *ctx, fz_device *dev, const fz_path *path, int evenOdd, fz_matrix ctm,
              fz_colorspace *cs, const float *color, float alpha, fz_color_params params)
{
    // Each paint or begin step below has this form: the cancel check in next(), then every
    // argument forwarded unchanged.
    fz_fill_path(ctx, next(ctx, dev), path, evenOdd, ctm, cs, color, alpha, params);
}

void strokePath(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha,
                fz_color_params params)
{
    fz_stroke_path(ctx, next(ctx, dev), path, stroke, ctm, cs, color, alpha, params);
}

void clipPath(fz_context *ctx, fz_device *dev, const fz_path *path, int evenOdd, fz_matrix ctm,
              fz_rect scissor)
{
    fz_clip_path(ctx, next(ctx, dev), path, evenOdd, ctm, scissor);
}

void clipStrokePath(fz_context *ctx, fz_device *dev, const fz_path *path,
                    const fz_stroke_state *stroke, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_stroke_path(ctx, next(ctx, dev), path, stroke, ctm, scissor);
}

void fillText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm,
              fz_colorspace *cs, const float *color, float alpha, fz_color_params params)
{
    fz_fill_text(ctx, next(ctx, dev), text, ctm, cs, color, alpha, params);
}

void strokeText(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha,
                fz_color_params params)
{
    fz_stroke_text(ctx, next(ctx, dev), text, stroke, ctm, cs, color, alpha, params);
}

void clipText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_text(ctx, next(ctx, dev), text, ctm, scissor);
}

void clipStrokeText(fz_context *ctx, fz_device *dev, const fz_text *text,
                    const fz_stroke_state *stroke, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_stroke_text(ctx, next(ctx, dev), text, stroke, ctm, scissor);
}

void ignoreText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm)
{
    fz_ignore_text(ctx, next(ctx, dev), text, ctm);
}

void fillShade(fz_context *ctx, fz_device *dev, fz_shade *shade, fz_matrix ctm, float alpha,
               fz_color_params params)
{
    fz_fill_shade(ctx, next(ctx, dev), shade, ctm, alpha, params);
}

void fillImage(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, float alpha,
               fz_color_params params)
{
    fz_fill_image(ctx, next(ctx, dev), image, ctm, alpha, params);
}

void fillImageMask(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm,
                   fz_colorspace *cs, const float *color, float alpha, fz_color_params params)
{
    fz_fill_image_mask(ctx, next(ctx, dev), image, ctm, cs, color, alpha, params);
}

void clipImageMask(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_image_mask(ctx, next(ctx, dev), image, ctm, scissor);
}

// Ends of containers are always passed on, so the target's stack stays whole.
void popClip(fz_context *ctx, fz_device *dev) { fz_pop_clip(ctx, self(dev)->target); }

void beginMask(fz_context *ctx, fz_device *dev, fz_rect area, int luminosity, fz_colorspace *cs,
               const float *bc, fz_color_params params)
{
    fz_begin_mask(ctx, next(ctx, dev), area, luminosity, cs, bc, params);
}

void endMask(fz_context *ctx, fz_device *dev) { fz_end_mask(ctx, self(dev)->target); }

void beginGroup(fz_context *ctx, fz_device *dev, fz_rect area, fz_colorspace *cs, int isolated,
                int knockout, int blendmode, float alpha)
{
    fz_begin_group(ctx, next(ctx, dev), area, cs, isolated, knockout, blendmode, alpha);
}

void endGroup(fz_context *ctx, fz_device *dev) { fz_end_group(ctx, self(dev)->target); }

void endTile(fz_context *ctx, fz_device *dev) { fz_end_tile(ctx, self(dev)->target); }

// Settings are forwarded without the cancel check.
void renderFlags(fz_context *ctx, fz_device *dev, int set, int clear)
{
    fz_render_flags(ctx, self(dev)->target, set, clear);
}

void setDefaultColorspaces(fz_context *ctx, fz_device *dev, fz_default_colorspaces *spaces)
{
    fz_set_default_colorspaces(ctx, self(dev)->target, spaces);
}

void beginLayer(fz_context *ctx, fz_device *dev, const char *name)
{
    fz_begin_layer(ctx, next(ctx, dev), name);
}

void endLayer(fz_context *ctx, fz_device *dev) { fz_end_layer(ctx, self(dev)->target); }

} // namespace

fz_device *newTileLimitDevice(fz_context *ctx, fz_device *target, fz_rect deviceArea,
                              fz_cookie *cookie)
{
    // The whole TileLimitDevice is allocated with super first; the callbacks below then point at
    // the forwarders.
    TileLimitDevice *d = fz_new_derived_device(ctx, TileLimitDevice);
    d->target = target;
    d->deviceArea = deviceArea;
    d->cookie = cookie;
    d->tiles = 0;
    d->refused = false;
    d->super.close_device = closeDevice;
    d->super.fill_path = fillPath;
    d->super.stroke_path = strokePath;
    d->super.clip_path = clipPath;
    d->super.clip_stroke_path = clipStrokePath;
    d->super.fill_text = fillText;
    d->super.stroke_text = strokeText;
    d->super.clip_text = clipText;
    d->super.clip_stroke_text = clipStrokeText;
    d->super.ignore_text = ignoreText;
    d->super.fill_shade = fillShade;
    d->super.fill_image = fillImage;
    d->super.fill_image_mask = fillImageMask;
    d->super.clip_image_mask = clipImageMask;
    d->super.pop_clip = popClip;
    d->super.begin_mask = beginMask;
    d->super.end_mask = endMask;
    d->super.begin_group = beginGroup;
    d->super.end_group = endGroup;
    d->super.begin_tile = beginTile;
    d->super.end_tile = endTile;
    d->super.render_flags = renderFlags;
    d->super.set_default_colorspaces = setDefaultColorspaces;
    d->super.begin_layer = beginLayer;
    d->super.end_layer = endLayer;
    // The draw device's hints (what it does not want) are the engine's to
    // honour on our side too.
    d->super.hints = target->hints;
    // The wrapper reports the same flags as the device it wraps.
    d->super.flags = target->flags;
    return &d->super;
}

// True only after beginTile refused a pattern on this device, so a caller can tell a tile-limit
// failure from a cancel or another engine error.
bool tileLimitReached(fz_device *device) { return self(device)->refused; }

} // namespace zuvo::pdf::detail
