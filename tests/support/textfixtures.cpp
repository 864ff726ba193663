/*
 * Builds small PDF files whose text sits at known places, for tests that check where readers find
 * words. Each TextItem becomes its own BT…ET block in its page's content stream, placed by Td when
 * unturned or by a full Tm matrix when turned. All pages share one Courier font object, which gets
 * a ToUnicode map only on request. turnedContent rewrites a page's coordinates and turns before
 * textPages writes it, so a turned layout can be made without a /Rotate entry.
 */
#include "textfixtures.h"

#include "pdfbuilder.h"

#include <utility>

namespace fixtures {
namespace {

// Fixed three decimals, so no number comes out in exponent form: 595.28 gives "595.280".
QByteArray num3(double v) { return QByteArray::number(v, 'f', 3); }

// Parentheses and backslashes are the bytes that would end or escape a PDF string early, so each
// gets a backslash in front: a(b becomes (a\(b).
QByteArray literal(const QByteArray &text)
{
    QByteArray out = "(";
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

QByteArray content(const TextPage &page)
{
    QByteArray out;
    // cos and sin of each quarter turn
    static const int cosines[] = {1, 0, -1, 0};
    static const int sines[] = {0, 1, 0, -1};
    for (const TextItem &item : page.items) {
        // Brings any turn count into 0..3, negatives included: -1 gives (-1 + 4) % 4 = 3.
        const int k = (item.turn % 4 + 4) % 4;
        // Td is enough with no turn because it starts from the identity matrix; otherwise Tm sets
        // [cos sin -sin cos x y], so turn 1 writes "0 1 -1 0 x y Tm" and the baseline runs up the
        // page.
        const QByteArray at = k == 0 ? num3(item.x) + " " + num3(item.y) + " Td "
                                     : QByteArray::number(cosines[k]) + " " + QByteArray::number(sines[k]) + " "
                                           + QByteArray::number(-sines[k]) + " " + QByteArray::number(cosines[k])
                                           + " " + num3(item.x) + " " + num3(item.y) + " Tm ";
        out += "BT /F1 " + num3(item.size) + " Tf " + at + literal(item.text) + " Tj ET\n";
    }
    return out;
}

// Codes 0x20..0x7E as themselves, but for the two remapped letters.
QByteArray unusualToUnicode()
{
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
           "/CMapName /Unusual def /CMapType 2 def\n"
           "1 begincodespacerange <00> <FF> endcodespacerange\n"
           "3 beginbfrange <20> <40> <0020> <42> <48> <0042> <4A> <7E> <004A> endbfrange\n"
           "2 beginbfchar <41> <D835DC00> <49> <0130> endbfchar\n"
           "endcmap CMapName currentdict /CMap defineresource pop end end\n";
}

} // namespace

TextPage turnedContent(const TextPage &page, int quarterTurns)
{
    // The same normalisation as content: -1 quarter turn counts as 3.
    const int k = (quarterTurns % 4 + 4) % 4;
    TextPage turned = page;
    // Odd turns lay the page on its side, so the new width is the old height.
    if (k % 2)
        std::swap(turned.width, turned.height);
    for (TextItem &item : turned.items) {
        const double x = item.x, y = item.y;
        switch (k) {
        // A counter-clockwise quarter turn about the origin maps (x, y) to (-y, x), and adding the
        // old height moves it back onto the page: on A4, (100, 700) goes to (141.89, 100).
        case 1: item.x = page.height - y, item.y = x; break;
        case 2: item.x = page.width - x, item.y = page.height - y; break;
        case 3: item.x = y, item.y = page.width - x; break;
        default: break;
        }
        // The text matrix turns by the same amount so the glyphs follow the content; the raw sum
        // is stored and content reduces it mod 4.
        item.turn += k;
    }
    return turned;
}

QByteArray textPages(const std::vector<TextPage> &pages, bool unusualLetters)
{
    PdfBuilder pdf;
    // Catalog and tree get their numbers first because every page dict names the tree as /Parent
    // before the tree's own dict, which lists the kids, can be written.
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();

    QByteArray widths;
    // One width for each code 32..126, all equal to kAdvance in thousandths, matching /FirstChar
    // and /LastChar below.
    for (int c = 32; c <= 126; ++c)
        widths += QByteArray::number(int(kAdvance * 1000)) + ' ';
    QByteArray font = "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 32"
                      " /LastChar 126 /Widths [" + widths + "]";
    // Only with this flag is a ToUnicode stream added and referenced from the font.
    if (unusualLetters)
        font += " /ToUnicode " + QByteArray::number(pdf.addStream("", unusualToUnicode())) + " 0 R";
    const int fontRef = pdf.add(font + " >>");

    QByteArray kids;
    for (const TextPage &page : pages) {
        const int contents = pdf.addStream("", content(page));
        QByteArray dict = "<< /Type /Page /Parent " + QByteArray::number(tree) + " 0 R /MediaBox [0 0 "
                          + num3(page.width) + " " + num3(page.height) + "] /Contents "
                          + QByteArray::number(contents) + " 0 R /Resources << /Font << /F1 "
                          + QByteArray::number(fontRef) + " 0 R >> >>";
        // A zero rotation is left out of the dict.
        if (page.rotate)
            dict += " /Rotate " + QByteArray::number(page.rotate);
        kids += QByteArray::number(pdf.add(dict + " >>")) + " 0 R ";
    }
    // /Count is the number of pages passed in, with one kid for each.
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(tree) + " 0 R >>");
    return pdf.build(catalog);
}

} // namespace fixtures
