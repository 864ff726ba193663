/*
 * Builds small PDF documents in memory for the thumbnail tests, and converts between the engine's
 * Bitmap and QImage. The PDF functions reserve numbers for objects that must point at each other,
 * fill those in once every number exists, and build from the catalog. Both converters treat pixels
 * as premultiplied ARGB32 rows of width × 4 bytes.
 */
#include "thumbnailfixtures.h"

#include "support/pdfbuilder.h"

namespace fixtures {

QByteArray nestedForms(int depth)
{
    PdfBuilder pdf;
    // The innermost form fills one blue square, and every level above it doubles the count.
    int inner = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 600 850]",
                              "0 0 1 rg 10 10 50 50 re f");
    // Each pass wraps the previous form as /X and draws it twice, shifted one unit the second
    // time, so depth 3 gives 2 × 2 × 2 = 8 fills.
    for (int level = 0; level < depth; ++level)
        inner = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 600 850] /Resources << /XObject << /X "
                                  + QByteArray::number(inner) + " 0 R >> >>",
                              "/X Do 1 0 0 1 1 1 cm /X Do");
    const int content = pdf.addStream("", "/X Do");
    // Catalog and tree are reserved so the page can name its parent before the tree's dictionary,
    // which lists the page, is written.
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    const int page = pdf.add("<< /Type /Page /Parent " + QByteArray::number(tree)
                             + " 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /X "
                             + QByteArray::number(inner) + " 0 R >> >> /Contents " + QByteArray::number(content)
                             + " 0 R >>");
    pdf.set(tree, "<< /Type /Pages /Kids [" + QByteArray::number(page) + " 0 R] /Count 1 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(tree) + " 0 R >>");
    return pdf.build(catalog);
}

QByteArray fieldPage()
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    // Reserved because the widget's /P points at the page, while the page's /Annots lists the
    // widget.
    const int page = pdf.reserve();
    const int appearance = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 200 50]",
                                         "0 0 1 rg 0 0 200 50 re f");
    const int field = pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ada) /F 4"
                              " /Rect [100 600 300 650] /P "
                              + QByteArray::number(page) + " 0 R /AP << /N " + QByteArray::number(appearance)
                              + " 0 R >> >>");
    pdf.set(page, "<< /Type /Page /Parent " + QByteArray::number(tree)
                      + " 0 R /MediaBox [0 0 595 842] /Annots [" + QByteArray::number(field) + " 0 R] >>");
    pdf.set(tree, "<< /Type /Pages /Kids [" + QByteArray::number(page) + " 0 R] /Count 1 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(tree) + " 0 R /AcroForm << /Fields ["
                         + QByteArray::number(field) + " 0 R] >> >>");
    return pdf.build(catalog);
}

QImage imageOf(const zuvo::pdf::Bitmap &bitmap)
{
    if (bitmap.isNull())
        return {};
    // The image is built over the bitmap's own bytes, and copy() gives it storage of its own that
    // outlives the bitmap.
    return QImage(reinterpret_cast<const uchar *>(bitmap.pixels.constData()), bitmap.width, bitmap.height,
                  qsizetype(bitmap.width) * 4, QImage::Format_ARGB32_Premultiplied)
        .copy();
}

zuvo::pdf::Bitmap bitmapOf(const QImage &image)
{
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    zuvo::pdf::Bitmap bitmap;
    bitmap.width = premultiplied.width();
    bitmap.height = premultiplied.height();
    // Each row appends exactly width × 4 bytes, the stride imageOf reads back.
    for (int y = 0; y < premultiplied.height(); ++y)
        bitmap.pixels.append(reinterpret_cast<const char *>(premultiplied.constScanLine(y)), qsizetype(bitmap.width) * 4);
    return bitmap;
}

} // namespace fixtures
