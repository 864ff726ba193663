#pragma once

#include "features/pdf_tools/domain/textblocks.h"
#include "pageoverlay.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace zuvo {

struct RenderedPage;

// Replacing printed text with an overlay: the pure parts. Positions are page
// fractions as everywhere in the editor. Any thread.

// Text blocks are as tall as their font size (the engine's boxes are adapted
// that way), so a block's line height is its font size.
inline constexpr double kBlockHeightPerFontSize = 1.0;
// Colours sampling falls back to without a raster of the page.
inline constexpr QRgb kDefaultTextColor = 0xFF171719;
inline constexpr QRgb kDefaultPaperColor = 0xFFFFFFFF;

struct SampledColors {
    QRgb text = kDefaultTextColor;
    QRgb paper = kDefaultPaperColor;
};

// The printed text's colour (the darkest pixel inside `box`, first found
// row by row) and the paper's (the most common 5-bit bucket of a ring two
// pixels outside it, as the bucket's centre), both opaque, on a BGRA raster
// of the page. Null or empty raster: the defaults; a ring wholly outside the
// raster: white paper.
SampledColors _sampleColors(const RenderedPage *raster, const QRectF &box);

// The block's box (smallest left/top, largest right/bottom of its rects).
QRectF blockBox(const TextBlock &block);
QRectF rectOf(const TextRect &rect);

// Whether `at` lies in the block's box grown by 0.004 (left/top inclusive).
bool blockHolds(const TextBlock &block, QPointF at);

// The replacement's font size for a block of that line height: the height
// as it is, kept within 0.006..0.12 of the page height.
double replacementFontSize(double blockLineHeight);

// A cover for each of the block's rectangles: grown by 0.0015 on every side,
// then upward by up to 0.2 of the rectangle's height (accents of capitals
// stand above a font-size-tall box), but never into the nearest line of
// `pageLines` above it (nor within 0.0005 of it), so that line keeps its
// descenders. Up is up as the block's text reads: on a turned block the
// covers grow towards its glyphs' tops.
QList<QRectF> coverRects(const TextBlock &block, const QList<TextBlock> &pageLines);

struct Replacement {
    OverlayList covers; // filled rects in the paper colour, in the block's order
    PageOverlay text;   // the block's text, placed, sized and coloured like the print
};

// The covers and the replacement text of `block`, all in group `groupId`, on
// a displayed page of `pageSize` points. The text's anchor is the block's
// left, and its top raised so that the first baseline lies where the printed
// one does, both as the block's text reads: a turned block's replacement is
// turned with it and anchored at the corner where its first line starts.
// Interface thread (font metrics).
Replacement makeReplacement(const TextBlock &block, const SampledColors &colors, int groupId,
                            const QList<TextBlock> &pageLines, QSizeF pageSize);

// The inspector's size: one decimal below 10 points, none from 10 up, " pt".
QString pointSizeLabel(double points);
// A size in points as the stored font size of a page `pageHeightPts` tall,
// kept within 0.004..0.2 of the page height.
double fontSizeForPoints(double points, double pageHeightPts);

} // namespace zuvo
