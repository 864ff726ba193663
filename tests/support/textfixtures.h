#pragma once

#include <QByteArray>

#include <vector>

// PDF pages with text at known places. The font is Courier with every
// advance stated in the file (600/1000 of the size), so character i of an
// item starts at x + i * 0.6 * size.
namespace fixtures {

inline constexpr double kAdvance = 0.6; // of the font size

struct TextItem {
    double x = 0;     // baseline start, PDF user space (origin lower left)
    double y = 0;
    double size = 12;
    QByteArray text;  // single-byte codes
    int turn = 0;     // quarter turns of the text matrix, counter-clockwise
};

struct TextPage {
    double width = 595.28;
    double height = 841.89;
    int rotate = 0;
    std::vector<TextItem> items;
};

// The page with its content turned `quarterTurns` counter-clockwise in user
// space and set on a page of the turned size (width and height swap on odd
// turns): the page shown turned by its text matrices instead of a /Rotate.
TextPage turnedContent(const TextPage &page, int quarterTurns);

// With `unusualLetters`, the font's ToUnicode map reads the code of "I" as
// U+0130 ("İ", whose full lower case is two characters) and the code of "A"
// as U+1D400 (outside the Basic Multilingual Plane); other codes read as ASCII.
QByteArray textPages(const std::vector<TextPage> &pages, bool unusualLetters = false);

} // namespace fixtures
