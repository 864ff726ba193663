#pragma once

#include <QList>
#include <QString>

namespace zuvo {

// Boxes of the text types are fractions of the displayed page: 0 is the left
// or top edge, 1 the right or bottom edge.

// A run of characters on one line, its text as written (not trimmed).
struct TextRun {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    QString text;
};

struct TextRect {
    double bottom = 0;
    double left = 0;
    double right = 0;
    double top = 0;

    double height() const { return bottom - top; }
};

// A word, a line or a paragraph: one rect per run (word), one for the line,
// or one per line (paragraph). `rects` is never empty in blocks this module
// makes; the derived values answer 0 for an empty one.
struct TextBlock {
    QString text;
    QList<TextRect> rects;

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
};

// One page's grouping, the editor's three granularities.
struct PageTextBlocks {
    QList<TextBlock> words;
    QList<TextBlock> lines;
    QList<TextBlock> paragraphs;
};

// Groups runs into words (one per run), lines and paragraphs. Distances are
// compared in points, so the page's displayed size is needed. Pure; any thread.
PageTextBlocks groupTextBlocks(const QList<TextRun> &runs, double pageWidth, double pageHeight);

} // namespace zuvo
