#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace zuvo::pdf {

class EngineDocument;

// One page's text layer as the document operations read it: the characters
// in the engine's reading order, each with a box on the displayed page.
//
// The engine's boxes are adapted here, and only here:
// - coordinates are points on the displayed page (after /Rotate), origin at
//   its top-left corner, y growing downwards;
// - a box is as tall as the character's font size (the engine's boxes span
//   the font's whole line height, ~1.35x), split above and below the
//   baseline as the font's own ascent and descent are;
// - characters whose box lies wholly outside the displayed page are not
//   there (nobody sees them; producers park text off the page), nor is the
//   whitespace between them and the line's visible part;
// - whitespace, whether written or inferred from a gap, has no box;
// - lines are separated by one "\n" without a box;
// - a character outside the Basic Multilingual Plane takes two UTF-16 units
//   in `text`, and both carry its box, so indices into `text` and `boxes`
//   always agree.
// - each character has the quarter turns its line is turned by as shown,
//   clockwise (0 reads left to right, 1 downwards, 2 upside down, 3
//   upwards), whether a /Rotate or the text matrix turned it; a slanted line
//   takes the nearest quarter turn.
struct PageChars {
    QSizeF pageSize;     // displayed size in points
    QString text;
    QList<QRectF> boxes; // one per UTF-16 unit of `text`; a null rect means no box
    QList<quint8> turns; // one per UTF-16 unit of `text` with boxes, 0..3
};

// What of a page loadPageText reads.
enum class PageTextLayer {
    contents, // the page's own contents: the text a reader selects
    drawn,    // all the renderer draws: contents, annotations and form fields
};

// Loads page `index` (0-based) of `doc`. With `withBoxes` false, `boxes`
// stays empty (plain extraction does not pay for them). Calling thread must
// own the document's context. Throws EngineError (OutOfMemory when the text
// cannot be allocated), std::bad_alloc.
PageChars loadPageText(const EngineDocument &doc, int index, bool withBoxes = true,
                       PageTextLayer layer = PageTextLayer::contents);

} // namespace zuvo::pdf
