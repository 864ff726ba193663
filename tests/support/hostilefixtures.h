#pragma once

#include <QByteArray>
#include <QSize>

// Small files that once made the engine or the importers misbehave: each a
// few hundred bytes to a few KB (the many-widgets page is larger), built by
// code. Used by the tests and as fuzzing seeds.
namespace fixtures {

// One real page under a page tree whose /Count says 2147483647.
QByteArray hugePageCount();
// One page without its own MediaBox whose /Parent chain loops, so that
// inheriting the box never ends in the tree's root.
QByteArray parentLoop();
// One page holding `count` text-field widgets, listed in /Annots and the form.
QByteArray manyWidgets(int count);
// A small file, with a damaged cross-reference table, that holds object
// number 5,222,222: repairing it would size the table for every number below.
QByteArray hugeObjectNumber();
// One Letter page filled with a tiling pattern of 0.01 x 0.01 pt cells.
QByteArray finePattern();
// The same page filled with a coarse pattern (10 pt cells) that renders.
QByteArray coarsePattern();

// A GIF of a few dozen bytes whose logical screen is `screen`, holding one
// 3 x 3 frame in its corner: the decoder paints the whole screen.
QByteArray gifLargeScreen(QSize screen);
// A GIF of a few dozen bytes whose screen and one frame state `size`; its
// data codes four pixels.
QByteArray gifClaiming(QSize size);
// A GIF of `fileSize` bytes whose logical screen is `screen`, holding one
// 1 x 1 frame and a comment that pads the file (codes no pixel).
QByteArray gifPaddedScreen(QSize screen, qsizetype fileSize);
// An animated WebP of a few hundred bytes: one 9 x 9 frame on a `canvas`
// canvas, which the decoder allocates whole before it reads a frame.
QByteArray webpLargeCanvas(QSize canvas);

// A DOCX whose document part nests `depth` paragraphs, the innermost with
// one word of text.
QByteArray nestedDocx(int depth);
// An XLSX whose shared strings nest `depth` <si> elements around one text.
QByteArray nestedXlsx(int depth);

} // namespace fixtures
