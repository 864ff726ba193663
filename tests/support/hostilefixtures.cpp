/*
 * Builds small damaged or oversized inputs for the engine and the importers. PDFs come from
 * PdfBuilder, or are written by hand where the cross-reference data itself has to be wrong. GIF
 * and WebP come from the imagefixtures helpers, and DOCX and XLSX packages come from
 * zuvo::writeZip. The functions share only the anonymous-namespace helpers: a pattern page, a zip
 * of one or two parts, and string nesting.
 */
#include "hostilefixtures.h"

#include "imagefixtures.h"
#include "features/pdf_tools/domain/officepackage.h"
#include "pdfbuilder.h"

#include <QDateTime>

namespace fixtures {
namespace {

const QByteArray kLetter = "[0 0 612 792]";

// `step` is kept as text, so it is written into the PDF exactly as given. The fill covers the
// whole 612 x 792 page, so the cell count is (612 / step) x (792 / step): about 4,847 cells for
// "10", and 61,200 x 79,200, some 4.8 billion, for "0.01".
QByteArray pattern(const QByteArray &step)
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    const int cell = pdf.addStream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 "
                                       + step + " " + step + "] /XStep " + step + " /YStep " + step
                                       + " /Resources << >>",
                                   "0 0 0 rg 0 0 " + step + " " + step + " re f");
    const int stream = pdf.addStream("", "/Pattern cs /P0 scn 0 0 612 792 re f");
    const int page = pdf.add("<< /Type /Page /Parent " + ref(tree) + " /MediaBox " + kLetter
                             + " /Resources << /Pattern << /P0 " + ref(cell) + " >> >> /Contents "
                             + ref(stream) + " >>");
    pdf.set(tree, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + ref(tree) + " >>");
    return pdf.build(catalog);
}

// The zip gets one part, or a second one when extraPart is not empty. The date is fixed, so the
// entries' time does not depend on when the test runs.
QByteArray officePackage(const QString &part, const QByteArray &xml, const QString &extraPart = {},
                         const QByteArray &extraXml = {})
{
    QList<zuvo::ZipEntry> entries{{part, xml}};
    if (!extraPart.isEmpty())
        entries.append({extraPart, extraXml});
    return zuvo::writeZip(entries, QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
}

QByteArray nested(const QByteArray &open, const QByteArray &inner, const QByteArray &close, int depth)
{
    // For depth 3 with "<a>", "x" and "</a>" this gives "<a><a><a>x</a></a></a>". Depth 0 gives
    // `inner` alone.
    return open.repeated(depth) + inner + close.repeated(depth);
}

} // namespace

QByteArray hugePageCount()
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    const int stream = pdf.addStream("", "0 0 1 rg 100 100 200 200 re f");
    const int page = pdf.add("<< /Type /Page /Parent " + ref(tree) + " /MediaBox " + kLetter
                             + " /Contents " + ref(stream) + " >>");
    // 2147483647 is the largest int, yet /Kids holds just one page.
    pdf.set(tree, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 2147483647 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + ref(tree) + " >>");
    return pdf.build(catalog);
}

QByteArray parentLoop()
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    const int a = pdf.reserve();
    const int b = pdf.reserve();
    const int stream = pdf.addStream("", "0 0 1 rg 100 100 200 200 re f");
    // No MediaBox of its own: the engine climbs /Parent to inherit one.
    const int page = pdf.add("<< /Type /Page /Parent " + ref(a) + " /Contents " + ref(stream) + " >>");
    // The catalog's tree lists the page, but the page's /Parent leads to a, a's /Parent leads to
    // b, and b's leads back to a. Climbing from the page never reaches `tree`.
    pdf.set(a, "<< /Type /Pages /Parent " + ref(b) + " /Kids [" + ref(page) + "] /Count 1 >>");
    pdf.set(b, "<< /Type /Pages /Parent " + ref(a) + " /Kids [" + ref(a) + "] /Count 1 >>");
    pdf.set(tree, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + ref(tree) + " >>");
    return pdf.build(catalog);
}

QByteArray manyWidgets(int count)
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    const int page = pdf.reserve();
    QByteArray annots;
    for (int i = 0; i < count; ++i) {
        // The widgets are laid out as 40 columns 14.5 pt apart, and the row wraps every 50 rows.
        // The largest cell ends at x 587.5 and y 757, inside the Letter page. After 2,000 widgets
        // the positions repeat: i = 2000 lands on i = 0.
        const double x = 10 + (i % 40) * 14.5;
        const double y = 10 + (i / 40 % 50) * 15;
        const int widget = pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f" + QByteArray::number(i)
                                   + ") /V (v) /F 4 /P " + ref(page) + " /Rect [" + QByteArray::number(x)
                                   + " " + QByteArray::number(y) + " " + QByteArray::number(x + 12)
                                   + " " + QByteArray::number(y + 12) + "] >>");
        annots += ref(widget) + " ";
    }
    // One array object serves as both the page's /Annots and the form's /Fields, so every widget
    // is also a top-level field.
    const int list = pdf.add("[" + annots + "]");
    pdf.set(page, "<< /Type /Page /Parent " + ref(tree) + " /MediaBox " + kLetter + " /Annots "
                      + ref(list) + " >>");
    pdf.set(tree, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + ref(tree) + " /AcroForm << /Fields " + ref(list)
                         + " >> >>");
    return pdf.build(catalog);
}

QByteArray hugeObjectNumber()
{
    QByteArray out = "%PDF-1.7\n";
    // /Extra makes the huge object reachable from the catalog, so a reader that follows references
    // must resolve it.
    out += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /Extra 5222222 0 R >>\nendobj\n";
    out += "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n";
    out += "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>\nendobj\n";
    const QByteArray contents = "0 0 1 rg 100 100 200 200 re f";
    out += "4 0 obj\n<< /Length " + QByteArray::number(contents.size()) + " >>\nstream\n" + contents
           + "\nendstream\nendobj\n";
    // 2,000 bytes of padding keep the file a few KB while it still holds a real object at that
    // number.
    out += "5222222 0 obj\n<< /Note (" + QByteArray(2000, 'x') + ") >>\nendobj\n";
    // No cross-reference table where startxref points: the engine repairs.
    out += "trailer\n<< /Size 5222223 /Root 1 0 R >>\nstartxref\n999999\n%%EOF\n";
    return out;
}

QByteArray finePattern() { return pattern("0.01"); }
QByteArray coarsePattern() { return pattern("10"); }

QByteArray gifLargeScreen(QSize screen) { return zuvo::test::gifPicture(screen, {QRect(0, 0, 3, 3)}); }

QByteArray gifPaddedScreen(QSize screen, qsizetype fileSize)
{
    const QByteArray gif = zuvo::test::gifPicture(screen, {QRect(0, 0, 1, 1)});
    QByteArray comment("\x21\xFE", 2);
    // `left` starts at the bytes still missing, less two for the 0x21 0xFE introducer and one for
    // the terminating zero. Each sub-block costs its length byte plus up to 255 data bytes. For
    // left = 300 this gives a 255-byte block, then a 43-byte one, and 300 bytes in all.
    for (qsizetype left = fileSize - gif.size() - 3; left >= 2;) {
        const qsizetype block = std::min<qsizetype>(left - 1, 255);
        comment += char(block);
        comment += QByteArray(block, 'x');
        left -= block + 1;
    }
    comment += char(0);
    // The search starts at 19, past the 6-byte signature, the 7-byte screen descriptor and the
    // 6-byte two-colour table. The comment goes in front of the first image descriptor.
    const qsizetype frame = gif.indexOf('\x2C', 19); // after the header and its two colours
    return gif.left(frame) + comment + gif.mid(frame);
}

QByteArray gifClaiming(QSize size) { return zuvo::test::gifPicture(size, {QRect(QPoint(), size)}, 4); }

QByteArray webpLargeCanvas(QSize canvas)
{
    // The 9 x 9 frame is half transparent red, encoded as a still WebP at quality 100. Only the
    // animation header carries `canvas`.
    QImage frame(9, 9, QImage::Format_ARGB32);
    frame.fill(QColor(200, 40, 40, 160));
    return zuvo::test::animatedWebp(canvas, zuvo::test::encodedImage(frame, "webp", 100));
}

QByteArray nestedDocx(int depth)
{
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
                           + nested("<w:p>", "<w:r><w:t>deep</w:t></w:r>", "</w:p>", depth)
                           + "</w:body></w:document>";
    return officePackage(QStringLiteral("word/document.xml"), xml);
}

QByteArray nestedXlsx(int depth)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray strings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst " + ns + ">"
                               + nested("<si>", "<t>deep</t>", "</si>", depth) + "</sst>";
    // Cell A1 is a shared-string cell with index 0, so reading the sheet reaches the first, nested
    // <si>.
    const QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns
                             + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>";
    return officePackage(QStringLiteral("xl/sharedStrings.xml"), strings,
                         QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
}

} // namespace fixtures
