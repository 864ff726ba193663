#pragma once

#include "support/pdfbuilder.h"

#include <QByteArray>

#include <vector>

namespace zuvo::test {

// A line of text in Helvetica (WinAnsi codes, so "\xC9" is "É") with its
// baseline start in PDF user space.
struct HelveticaLine {
    double x = 72;
    double y = 700;
    double size = 12;
    QByteArray text;
    int turn = 0; // quarter turns of the text matrix, counter-clockwise
};

// A PDF of pages (A4, 595 x 842, unless told), each with its lines and the
// given /Rotate; an empty page has no text layer at all.
inline QByteArray helveticaPages(const std::vector<std::vector<HelveticaLine>> &pages, double width = 595,
                                 double height = 842, int rotate = 0)
{
    static const char *const turns[] = {"1 0 0 1", "0 1 -1 0", "-1 0 0 -1", "0 -1 1 0"};
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    QByteArray kids;
    for (const auto &lines : pages) {
        QByteArray content;
        for (const HelveticaLine &l : lines) {
            QByteArray escaped;
            for (char c : l.text) {
                if (c == '(' || c == ')' || c == '\\')
                    escaped += '\\';
                escaped += c;
            }
            content += "BT /F1 " + QByteArray::number(l.size) + " Tf " + turns[(l.turn % 4 + 4) % 4] + " "
                       + QByteArray::number(l.x) + " " + QByteArray::number(l.y) + " Tm (" + escaped + ") Tj ET\n";
        }
        const int contents = pdf.addStream("", content);
        kids += QByteArray::number(pdf.add("<< /Type /Page /Parent " + QByteArray::number(tree)
                                           + " 0 R /MediaBox [0 0 " + QByteArray::number(width) + " "
                                           + QByteArray::number(height) + "] /Rotate " + QByteArray::number(rotate)
                                           + " /Contents " + QByteArray::number(contents) + " 0 R /Resources << /Font << /F1 "
                                           + QByteArray::number(font) + " 0 R >> >> >>"))
                + " 0 R ";
    }
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qsizetype(pages.size())) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(tree) + " 0 R >>");
    return pdf.build(catalog);
}

} // namespace zuvo::test
