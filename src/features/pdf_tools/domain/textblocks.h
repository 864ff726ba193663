#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

namespace zuvo {

// Boxes of the text types are fractions of the displayed page: 0 is the left
// or top edge, 1 the right or bottom edge.
//
// Text may be turned on the displayed page, by the page's /Rotate or by its
// own text matrix. `turn` counts the quarter turns of its reading direction,
// clockwise as shown: 0 reads left to right, 1 downwards, 2 right to left
// upside down, 3 upwards. Text is grouped, covered and rewritten "upright":
// on the page turned back by its quarter turns, where it reads left to
// right. The functions below carry fractions between the two pages.

// A run of characters on one line, its text as written (not trimmed).
struct TextRun {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    QString text;
    int turn = 0;
};

struct TextRect {
    double bottom = 0;
    double left = 0;
    double right = 0;
    double top = 0;

    double height() const { return bottom - top; }
};

// A point of the displayed page as it lies on the page turned back by
// `turn` quarter turns (fractions of that page), and back.
QPointF uprightPoint(QPointF displayed, int turn);
QPointF displayedPoint(QPointF upright, int turn);
TextRect uprightRect(const TextRect &displayed, int turn);
TextRect displayedRect(const TextRect &upright, int turn);
// The size of the page turned back: width and height swap on odd turns.
QSizeF uprightSize(QSizeF displayed, int turn);

// A word, a line or a paragraph: one rect per run (word), one for the line,
// or one per line (paragraph). `rects` is never empty in blocks this module
// makes; the derived values answer 0 for an empty one.
struct TextBlock {
    QString text;
    QList<TextRect> rects; // on the displayed page
    int turn = 0;          // all its text reads that way

    double left() const;
    double top() const;
    double right() const;
    double bottom() const;
    double width() const { return right() - left(); }
    // The median rect height: heights sorted ascending, element n / 2
    // (the larger of two).
    double lineHeight() const;
    // The median distance between successive tops (sorted), element
    // (n - 1) / 2 of the n - 1 distances; lineHeight() below two rects.
    double pitch() const;

    // The block on the page turned back by its turn: rects as fractions of
    // that page, turn 0. The derived values above then read along its text.
    TextBlock upright() const;
};

// One page's grouping, the editor's three granularities.
struct PageTextBlocks {
    QList<TextBlock> words;
    QList<TextBlock> lines;
    QList<TextBlock> paragraphs;
};

// Groups runs into words (one per run, in run order), lines and paragraphs.
// Runs of each turn are grouped among themselves on the page turned back,
// the turns in the order their first runs come; the blocks' rects are back
// on the displayed page. Distances are compared in points, so the page's
// displayed size is needed. Pure; any thread.
PageTextBlocks groupTextBlocks(const QList<TextRun> &runs, double pageWidth, double pageHeight);

} // namespace zuvo
