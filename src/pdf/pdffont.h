#pragma once

#include <QByteArray>
#include <QString>

namespace zuvo::pdf {

// The base-14 Helvetica family, the writer's only fonts: every reader has
// them, so nothing is embedded. Text goes out in WinAnsiEncoding.
enum class PdfFont { helvetica, helveticaBold, helveticaOblique, helveticaBoldOblique };

// "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"
QByteArray baseFontName(PdfFont font);

// Ascent and descent of the family's glyphs, in 1/1000 of the font size
// (the same for all four styles).
inline constexpr int kHelveticaAscent = 718;
inline constexpr int kHelveticaDescent = -207;

// The text as WinAnsi bytes, one per code point. Printable Latin-1
// characters (U+0020..U+007E, U+00A0..U+00FF) and the 27 characters WinAnsi
// places at 0x80..0x9F (curly quotes, dashes, "…", "€", "™", ...) are kept;
// every other code point, controls included, becomes '?'.
QByteArray toWinAnsi(const QString &text);

// Advance width of one WinAnsi code in 1/1000 of the font size (Adobe's
// metrics; codes below 32 count as '?', never written).
int glyphWidth(PdfFont font, unsigned char code);

// The width of `text` set at `size` points, as toWinAnsi() writes it.
double textWidth(PdfFont font, const QString &text, double size);

} // namespace zuvo::pdf
