/*
 * Supplies what the writer needs to set text in the four Helvetica styles: a base font name for
 * each style, conversion of Unicode text to one WinAnsi byte per code point, and advance widths
 * per code from two constant tables. textWidth chains the other functions. It encodes the text
 * first and then sums the widths of the bytes produced, so a measured width always matches what
 * would be written, replacement '?' characters included. Nothing is loaded at run time.
 */
#include "pdffont.h"

#include <array>

namespace zuvo::pdf {
namespace {

// Advance widths of WinAnsi codes 32..255 from Adobe's Helvetica and
// Helvetica-Bold metrics; the oblique styles share them. Codes that
// WinAnsi leaves undefined carry the bullet's width, as readers show them.
constexpr std::array<short, 224> kRegular = {
     278,  278,  355,  556,  556,  889,  667,  191,  333,  333,  389,  584,  278,  333,  278,  278,  // 32
     556,  556,  556,  556,  556,  556,  556,  556,  556,  556,  278,  278,  584,  584,  584,  556,  // 48
    1015,  667,  667,  722,  722,  667,  611,  778,  722,  278,  500,  667,  556,  833,  722,  778,  // 64
     667,  778,  722,  667,  611,  722,  667,  944,  667,  667,  611,  278,  278,  278,  469,  556,  // 80
     333,  556,  556,  500,  556,  556,  278,  556,  556,  222,  222,  500,  222,  833,  556,  556,  // 96
     556,  556,  333,  500,  278,  556,  500,  722,  500,  500,  500,  334,  260,  334,  584,  350,  // 112
     556,  350,  222,  556,  333, 1000,  556,  556,  333, 1000,  667,  333, 1000,  350,  611,  350,  // 128
     350,  222,  222,  333,  333,  350,  556, 1000,  333, 1000,  500,  333,  944,  350,  500,  667,  // 144
     278,  333,  556,  556,  556,  556,  260,  556,  333,  737,  370,  556,  584,  333,  737,  333,  // 160
     400,  584,  333,  333,  333,  578,  537,  278,  333,  333,  365,  556,  834,  834,  834,  611,  // 176
     667,  667,  667,  667,  667,  667, 1000,  722,  667,  667,  667,  667,  278,  278,  278,  278,  // 192
     722,  722,  778,  778,  778,  778,  778,  584,  778,  722,  722,  722,  722,  667,  667,  611,  // 208
     556,  556,  556,  556,  556,  556,  889,  500,  556,  556,  556,  556,  278,  278,  278,  278,  // 224
     556,  556,  556,  556,  556,  556,  556,  584,  611,  556,  556,  556,  556,  500,  556,  500,  // 240
};

// Both tables are indexed by code minus 32, so entry 0 is the space and entry 223 is code 255.
// Each row is labelled with the code of its first entry.
constexpr std::array<short, 224> kBold = {
     278,  333,  474,  556,  556,  889,  722,  238,  333,  333,  389,  584,  278,  333,  278,  278,  // 32
     556,  556,  556,  556,  556,  556,  556,  556,  556,  556,  333,  333,  584,  584,  584,  611,  // 48
     975,  722,  722,  722,  722,  667,  611,  778,  722,  278,  556,  722,  611,  833,  722,  778,  // 64
     667,  778,  722,  667,  611,  722,  667,  944,  667,  667,  611,  333,  278,  333,  584,  556,  // 80
     333,  556,  611,  556,  611,  556,  333,  611,  611,  278,  278,  556,  278,  889,  611,  611,  // 96
     611,  611,  389,  556,  333,  611,  556,  778,  556,  556,  500,  389,  280,  389,  584,  350,  // 112
     556,  350,  278,  556,  500, 1000,  556,  556,  333, 1000,  667,  333, 1000,  350,  611,  350,  // 128
     350,  278,  278,  500,  500,  350,  556, 1000,  333, 1000,  556,  333,  944,  350,  500,  667,  // 144
     278,  333,  556,  556,  556,  556,  280,  556,  333,  737,  370,  556,  584,  333,  737,  333,  // 160
     400,  584,  333,  333,  333,  611,  556,  278,  333,  333,  365,  556,  834,  834,  834,  611,  // 176
     722,  722,  722,  722,  722,  722, 1000,  722,  667,  667,  667,  667,  278,  278,  278,  278,  // 192
     722,  722,  778,  778,  778,  778,  778,  584,  778,  722,  722,  722,  722,  667,  667,  611,  // 208
     556,  556,  556,  556,  556,  556,  889,  556,  556,  556,  556,  556,  278,  278,  278,  278,  // 224
     611,  611,  611,  611,  611,  611,  611,  584,  611,  611,  611,  611,  611,  556,  611,  556,  // 240
};

// The oblique styles share the upright tables, so only the weight decides which table is used.
bool isBold(PdfFont font)
{
    return font == PdfFont::helveticaBold || font == PdfFont::helveticaBoldOblique;
}

} // namespace

QByteArray baseFontName(PdfFont font)
{
    // The helveticaBoldOblique case falls out of the switch into the shared return below. That
    // return also answers for any value outside the enum.
    switch (font) {
    case PdfFont::helvetica:
        return "Helvetica";
    case PdfFont::helveticaBold:
        return "Helvetica-Bold";
    case PdfFont::helveticaOblique:
        return "Helvetica-Oblique";
    case PdfFont::helveticaBoldOblique:
        break;
    }
    return "Helvetica-BoldOblique";
}

QByteArray toWinAnsi(const QString &text)
{
    // WinAnsi's own characters at 0x80..0x9F: recognised and typed text is
    // full of curly quotes and dashes, and Helvetica has them all.
    static constexpr struct {
        char32_t codePoint;
        unsigned char code;
    } kHighCodes[] = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
        {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
        {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
        {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
        {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
    };
    QByteArray out;
    out.reserve(text.size());
    // By code point, so a character outside the BMP is one '?', not two.
    for (const char32_t c : text.toStdU32String()) {
        // Printable ASCII and the upper half of Latin-1 have the same byte in WinAnsi as their
        // code point, so they are copied as they are. 0x7F and 0x80..0x9F are not copied this way,
        // because WinAnsi uses those bytes for other characters.
        if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) {
            out.append(char(c));
            continue;
        }
        // Anything not matched below becomes '?', including control characters, tabs and newlines.
        char code = '?';
        // A linear search over the 27 entries, run only for characters outside the direct ranges.
        for (const auto &high : kHighCodes) {
            if (high.codePoint == c) {
                code = char(high.code);
                break;
            }
        }
        out.append(code);
    }
    return out;
}

int glyphWidth(PdfFont font, unsigned char code)
{
    // toWinAnsi never produces such bytes, so this only guards direct callers, and the index below
    // can never go negative.
    if (code < 32)
        code = '?';
    // For example, the letter 'A' (code 65) reads entry 33 of the chosen table.
    return (isBold(font) ? kBold : kRegular)[code - 32];
}

double textWidth(PdfFont font, const QString &text, double size)
{
    // Widths are summed in integer thousandths and scaled once at the end. For example, a text
    // totalling 2000 units at 12 points is 24 points wide.
    long units = 0;
    // The width is measured on the encoded bytes, so a character outside the BMP counts as a
    // single '?', just as it is written.
    for (const char c : toWinAnsi(text))
        units += glyphWidth(font, static_cast<unsigned char>(c));
    return units * size / 1000.0;
}

} // namespace zuvo::pdf
