/*
 * Builds PDFs for the viewer tests with PdfBuilder: one with a nested outline over a few pages,
 * and one whose page tree claims more pages than it lists. Numbers for the catalog, the tree and
 * the outline items are reserved first and filled in with set afterwards, since these dictionaries
 * refer to one another in both directions.
 */
#include "viewerfixtures.h"

#include "pdfbuilder.h"

#include <algorithm>

namespace fixtures {

QByteArray outlined(int pageCount)
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    QList<int> pages;
    QByteArray kids;
    // At least four pages are made whatever pageCount is, because the outline points at pages
    // 0..3; outlined(2) still gives four.
    for (int i = 0; i < std::max(4, pageCount); ++i) {
        // Each page gets its own stream holding a black 100 x 100 pt square at its lower left.
        const int content = pdf.addStream("", "0 0 0 rg 0 0 100 100 re f\n");
        pages.append(pdf.add("<< /Type /Page /Parent " + ref(tree) + " /MediaBox [0 0 595 842] /Contents "
                             + ref(content) + " >>"));
        kids += ref(pages.last()) + " ";
    }
    const int root = pdf.reserve();
    const int ch1 = pdf.reserve(), sec = pdf.reserve(), detail = pdf.reserve(), ch2 = pdf.reserve(),
              nowhere = pdf.reserve();
    const auto dest = [&](int page) { return " /Dest [" + ref(pages[page]) + " /Fit]"; };
    // Count 5 is every item below the root: the two chapters, Nowhere, and the open Section 1.1
    // and Detail beneath Chapter 1.
    pdf.set(root, "<< /Type /Outlines /First " + ref(ch1) + " /Last " + ref(nowhere) + " /Count 5 >>");
    // Chapter 1's Count 2 covers Section 1.1 and Detail; positive counts mark these items as open.
    pdf.set(ch1, "<< /Title (Chapter 1) /Parent " + ref(root) + " /Next " + ref(ch2) + " /First "
                     + ref(sec) + " /Last " + ref(sec) + " /Count 2" + dest(0) + " >>");
    pdf.set(sec, "<< /Title (Section 1.1) /Parent " + ref(ch1) + " /First " + ref(detail) + " /Last "
                     + ref(detail) + " /Count 1" + dest(1) + " >>");
    pdf.set(detail, "<< /Title (Detail) /Parent " + ref(sec) + dest(2) + " >>");
    pdf.set(ch2, "<< /Title (Chapter 2) /Parent " + ref(root) + " /Prev " + ref(ch1) + " /Next "
                     + ref(nowhere) + dest(3) + " >>");
    // Nowhere has no /Dest: the outline item that leads to no page.
    pdf.set(nowhere, "<< /Title (Nowhere) /Parent " + ref(root) + " /Prev " + ref(ch2) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + ref(tree) + " /Outlines " + ref(root) + " >>");
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>");
    return pdf.build(catalog);
}

QByteArray overstatedPageCount(int stated, int holds)
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    // All pages share this one content stream.
    const int content = pdf.addStream("", "0 0 0 rg 0 0 100 100 re f\n");
    QByteArray kids;
    for (int i = 0; i < holds; ++i)
        kids += ref(pdf.add("<< /Type /Page /Parent " + ref(tree) + " /MediaBox [0 0 595 842] /Contents "
                            + ref(content) + " >>")) + " ";
    // One filler for each missing page, so stated 10 with holds 2 adds 8; when stated is at or
    // below holds, none is added.
    for (int i = holds; i < stated; ++i)
        pdf.add("<< /Filler " + QByteArray::number(i) + " /Note (an object the stated count could use) >>");
    // /Count gives stated while /Kids lists only the holds pages.
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(stated) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + ref(tree) + " >>");
    return pdf.build(catalog);
}

} // namespace fixtures
