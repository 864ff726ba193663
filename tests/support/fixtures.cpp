/*
 * Builds PDF, JPEG, plain-text and picture fixtures for tests. The PDF builders work on a
 * PdfBuilder: objects referenced before they can be written (catalog, page tree, form, some pages)
 * get a reserved number first. The rest are added as they are written, reserved ones are filled in
 * with set(), and build() is given the catalog's number. JPEGs come from painting two halves with
 * QPainter and encoding with QImageWriter, or from the external convert program for CMYK.
 */
#include "fixtures.h"

#include "pagefixtures.h"
#include "pdfbuilder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <stdexcept>

namespace fixtures {
namespace {

// Always two decimals: 595.28 stays "595.28" and 612 becomes "612.00".
QByteArray num(double v) { return QByteArray::number(v, 'f', 2); }

QByteArray mediaBox(double w, double h) { return "[0 0 " + num(w) + " " + num(h) + "]"; }

// A black 100 x 100 fill at the page origin, the lower-left corner in PDF space, used as each
// page's content.
QByteArray cornerSquare() { return "0 0 0 rg 0 0 100 100 re f\n"; }

// A PDF rectangle array in x0 y0 x1 y1 order.
QByteArray rect(const Box &b)
{
    return "[" + num(b.x0) + " " + num(b.y0) + " " + num(b.x1) + " " + num(b.y1) + "]";
}

// A form XObject that fills its whole box with one colour: an appearance.
int addFilledAppearance(PdfBuilder &pdf, const Box &b, const QByteArray &rgb)
{
    // The BBox starts at the origin with the box's own width and height, so the appearance covers
    // the whole annotation rectangle it is drawn into.
    const double w = b.x1 - b.x0;
    const double h = b.y1 - b.y0;
    return pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 " + num(w) + " " + num(h) + "]",
                         rgb + " rg 0 0 " + num(w) + " " + num(h) + " re f");
}

} // namespace

QByteArray pages(const std::vector<PageSpec> &specs)
{
    PdfBuilder pdf;
    // Reserved first because each page's /Parent names the tree before the tree, which lists the
    // kids, can be written.
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    QByteArray kids;
    QByteArray inherited;
    for (const PageSpec &shape : specs) {
        const int content = pdf.addStream("", cornerSquare());
        QByteArray page = "<< /Type /Page /Parent " + QByteArray::number(tree) + " 0 R /Contents "
                          + QByteArray::number(content) + " 0 R";
        // Pages that inherit leave out their own MediaBox and hand their size to the tree; if
        // several do, only the last one's size is kept.
        if (shape.inheritMediaBox)
            inherited = mediaBox(shape.width, shape.height);
        else
            page += " /MediaBox " + mediaBox(shape.width, shape.height);
        if (shape.rotate)
            page += " /Rotate " + QByteArray::number(shape.rotate);
        kids += QByteArray::number(pdf.add(page + " >>")) + " 0 R ";
    }
    pdf.set(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(tree) + " 0 R >>");
    // Count is the number of specs; an empty list gives a tree with no kids and a count of 0.
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(specs.size())
                      + (inherited.isEmpty() ? QByteArray() : " /MediaBox " + inherited) + " >>");
    return pdf.build(catalog);
}

// pageCount default-constructed specs.
QByteArray simple(int pageCount) { return pages(std::vector<PageSpec>(size_t(pageCount))); }

QByteArray mixed()
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    // Reserved because the catalog refers to the form, and the form lists the field, which is
    // written later.
    const int form = pdf.reserve();
    const QByteArray treeRef = QByteArray::number(tree) + " 0 R";

    // Page 1: A4 with a link and a red square annotation.
    const int page1 = pdf.reserve();
    const int link = pdf.add("<< /Type /Annot /Subtype /Link /Rect [50 750 250 780] /Border [0 0 0]"
                             " /A << /S /URI /URI (https://example.org/) >> >>");
    const int square = pdf.add("<< /Type /Annot /Subtype /Square /Rect " + rect(kRedSquare)
                               + " /F 4 /C [1 0 0] /IC [1 0 0] /AP << /N "
                               + QByteArray::number(addFilledAppearance(pdf, kRedSquare, "1 0 0"))
                               + " 0 R >> >>");
    pdf.set(page1, "<< /Type /Page /Parent " + treeRef + " /MediaBox " + mediaBox(595.28, 841.89)
                       + " /Contents " + QByteArray::number(pdf.addStream("", cornerSquare()))
                       + " 0 R /Annots [" + QByteArray::number(link) + " 0 R "
                       + QByteArray::number(square) + " 0 R] >>");

    // Page 2: Letter, turned a quarter clockwise.
    const int page2 = pdf.add("<< /Type /Page /Parent " + treeRef + " /MediaBox " + mediaBox(612, 792)
                              + " /Rotate 90 /Contents "
                              + QByteArray::number(pdf.addStream("", cornerSquare())) + " 0 R >>");

    // Page 3: MediaBox inherited from the tree; one text field.
    const int page3 = pdf.reserve();
    // The field's DA names /Helv, which the form's resources map to this font.
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // /P names page 3, reserved just above, since the page's /Annots in turn names this field.
    const int field = pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ada) /F 4"
                              " /Rect " + rect(kBlueField) + " /P " + QByteArray::number(page3)
                              + " 0 R /DA (/Helv 12 Tf 0 g) /AP << /N "
                              + QByteArray::number(addFilledAppearance(pdf, kBlueField, "0 0 1"))
                              + " 0 R >> >>");
    // Page 3 has no MediaBox, so it takes the tree's 300 x 200.
    pdf.set(page3, "<< /Type /Page /Parent " + treeRef + " /Contents "
                       + QByteArray::number(pdf.addStream("", cornerSquare())) + " 0 R /Annots ["
                       + QByteArray::number(field) + " 0 R] >>");

    pdf.set(form, "<< /Fields [" + QByteArray::number(field) + " 0 R] /DA (/Helv 0 Tf 0 g)"
                      " /DR << /Font << /Helv " + QByteArray::number(font) + " 0 R >> >> >>");
    pdf.set(tree, "<< /Type /Pages /Count 3 /MediaBox " + mediaBox(300, 200) + " /Kids ["
                      + QByteArray::number(page1) + " 0 R " + QByteArray::number(page2) + " 0 R "
                      + QByteArray::number(page3) + " 0 R] >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + treeRef + " /AcroForm "
                         + QByteArray::number(form) + " 0 R >>");
    return pdf.build(catalog);
}

QByteArray withoutPageTree()
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    // The catalog's /Pages points at a font dictionary rather than a page tree.
    const int notATree = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(notATree) + " 0 R >>");
    return pdf.build(catalog);
}

QByteArray encrypted(const QByteArray &plain, const QString &userPassword,
                     const QString &ownerPassword, int keyBits)
{
    // The bytes qpdf itself would take: UTF-8 for AES-256, else Latin-1 where it fits.
    auto bytes = [keyBits](const QString &password) {
        // With 128-bit keys, a password whose characters all fit in Latin-1 is passed as Latin-1;
        // otherwise, and at any other key size, it is passed as UTF-8. For example, "café" is four
        // bytes at 128 bits and five at 256.
        const bool latin1 = std::all_of(password.begin(), password.end(),
                                        [](QChar c) { return c.unicode() < 0x100; });
        return keyBits == 128 && latin1 ? password.toLatin1() : password.toUtf8();
    };
    return encryptedWithBytes(plain, bytes(userPassword), bytes(ownerPassword), keyBits);
}

QByteArray jpeg(QSize size, QColor left, QColor right, bool grey, bool progressive)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    // The left half takes width / 2 and the right half the rest: a width of 5 paints 2 and 3
    // columns.
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), left);
    painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), right);
    painter.end();
    // Grey conversion comes after painting, so each half becomes its grey level.
    if (grey)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    // An encoding failure is thrown, not returned as empty bytes.
    if (!writer.write(image))
        throw std::runtime_error("cannot encode the JPEG fixture");
    return out;
}

QByteArray cmykJpeg(QSize size, QColor left, QColor right)
{
    // Each canvas is width / 2 wide and +append puts them side by side, so an odd width loses a
    // column: a width of 5 gives a 4-pixel-wide picture.
    const QString half = QStringLiteral("%1x%2").arg(size.width() / 2).arg(size.height());
    QProcess convert;
    convert.start(QStringLiteral("convert"),
                  {QStringLiteral("-size"), half, QStringLiteral("xc:") + left.name(),
                   QStringLiteral("xc:") + right.name(), QStringLiteral("+append"),
                   QStringLiteral("-colorspace"), QStringLiteral("CMYK"), QStringLiteral("jpg:-")});
    // A start failure, a run over 30 seconds or a nonzero exit throws, carrying the program's
    // error output.
    if (!convert.waitForFinished(30000) || convert.exitCode() != 0)
        throw std::runtime_error("convert failed: " + convert.readAllStandardError().toStdString());
    return convert.readAllStandardOutput();
}

QByteArray textFile()
{
    // Plain text rather than PDF bytes.
    return "Meeting notes\nThis is plain text saved with a .pdf name by mistake.\n";
}

QImage textPicture(const QStringList &lines, QSize size, int pixelSize)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Baselines start at twice the pixel size and step by it, at x = 60: a pixel size of 20 puts
    // lines at 40, 80, 120, and lines past the bottom fall outside the picture.
    int y = pixelSize * 2;
    for (const QString &line : lines) {
        painter.drawText(60, y, line);
        y += pixelSize * 2;
    }
    return image;
}

} // namespace fixtures
