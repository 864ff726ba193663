/*
 * Builds PDF test files in memory through PdfBuilder. linked makes a chain of pages with links, a
 * note with its popup, and one text field shown on two pages. photoAndText and sharedPhoto make
 * full-page photo pages from incompressible images. encryptedWithBytes passes any PDF through the
 * qpdf tool. Objects that are referred to before their bodies exist are reserved first and filled
 * in with set.
 */
#include "pagefixtures.h"

#include "pdfbuilder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

namespace fixtures {
namespace {

// Bytes that no compressor shrinks, the same on every run.
QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The same seed always gives the same bytes, and different seeds start the generator at
    // different states.
    quint32 state = seed * 2654435761u + 1;
    for (char &b : bytes) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of this generator repeat with short periods.
        b = char(state >> 24);
    }
    return bytes;
}

int addNoiseImage(PdfBuilder &pdf, int side, int components, quint32 seed)
{
    // No /Filter, so the stream holds raw samples: side × side × components bytes, e.g. 128 × 128
    // × 1 = 16,384 for a grey image.
    return pdf.addStream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(side)
                             + " /Height " + QByteArray::number(side) + " /ColorSpace "
                             + (components == 3 ? "/DeviceRGB" : "/DeviceGray")
                             + " /BitsPerComponent 8",
                         noise(qsizetype(side) * side * components, seed));
}

int addFont(PdfBuilder &pdf)
{
    return pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
}

// Draws at 24 pt from point (72, 760) in the font named /F1, so every page using this must map /F1
// in its resources.
QByteArray textContent(const QByteArray &text) { return "BT /F1 24 Tf 72 760 Td (" + text + ") Tj ET\n"; }

const QByteArray kA4 = "[0 0 595 842]";

} // namespace

QByteArray linked(int pageCount)
{
    // Fewer than three pages is refused with std::invalid_argument before anything is built.
    if (pageCount < 3)
        throw std::invalid_argument("linked() needs at least 3 pages");
    PdfBuilder pdf;
    // Reserved up front because pages refer to the tree, widgets to the field, and links to pages
    // that come later, all before those bodies are written.
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    const int field = pdf.reserve();
    QList<int> pages;
    for (int i = 0; i < pageCount; ++i)
        pages.append(pdf.reserve());
    const int font = addFont(pdf);
    const int appearance =
        pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 150 30]", "0 0 1 rg 0 0 150 30 re f");

    QList<int> widgets;
    QByteArray kids;
    for (int i = 0; i < pageCount; ++i) {
        const int page = pages[i];
        // Seed i + 1 gives each page its own image bytes, so no two pages share an image.
        const int image = addNoiseImage(pdf, 128, 1, quint32(i + 1));
        const int content = pdf.addStream(
            "", textContent("Page " + QByteArray::number(i + 1)) + "q 128 0 0 128 72 400 cm /Im0 Do Q\n");
        QByteArray annots;
        auto annot = [&](const QByteArray &body) { annots += ref(pdf.add(body)) + " "; };
        // Every page but the last links to the next page, fitted to the view.
        if (i + 1 < pageCount)
            annot("<< /Type /Annot /Subtype /Link /Rect [400 40 500 60] /Border [0 0 0] /P " + ref(page)
                  + " /Dest [" + ref(pages[i + 1]) + " /Fit] >>");
        if (i == 0) {
            // The first page reaches the last page through the name "last", which is resolved via
            // the catalog's /Names /Dests.
            annot("<< /Type /Annot /Subtype /Link /Rect [400 80 500 100] /P " + ref(page)
                  + " /A << /S /GoTo /D (last) >> >>");
            annot("<< /Type /Annot /Subtype /Link /Rect [400 120 500 140] /P " + ref(page)
                  + " /A << /S /URI /URI (https://example.org/) >> >>");
            // The note is reserved because the popup names it as /Parent while the note names the
            // popup; both go into the page's /Annots.
            const int note = pdf.reserve();
            const int popup = pdf.add("<< /Type /Annot /Subtype /Popup /Rect [300 600 500 700] /P "
                                      + ref(page) + " /Parent " + ref(note) + " >>");
            pdf.set(note, "<< /Type /Annot /Subtype /Text /Rect [280 700 300 720] /Contents (Check)"
                          " /P " + ref(page) + " /Popup " + ref(popup) + " >>");
            annots += ref(note) + " " + ref(popup) + " ";
        }
        // The second page links back to the top of the first page (y 842, zoom 0).
        if (i == 1)
            annot("<< /Type /Annot /Subtype /Link /Rect [400 160 500 180] /P " + ref(page)
                  + " /Dest [" + ref(pages[0]) + " /XYZ 0 842 0] >>");
        // Pages 0 and 1 each get a widget, and both are kids of the one field, so one value
        // appears on two pages with one shared appearance.
        if (i < 2) {
            const int widget = pdf.add("<< /Type /Annot /Subtype /Widget /Rect [72 200 222 230] /F 4 /P "
                                       + ref(page) + " /Parent " + ref(field) + " /AP << /N "
                                       + ref(appearance) + " >> >>");
            annots += ref(widget) + " ";
            kids += ref(widget) + " ";
        }
        pdf.set(page, "<< /Type /Page /Parent " + ref(tree) + " /MediaBox " + kA4
                          + " /Resources << /Font << /F1 " + ref(font) + " >> /XObject << /Im0 "
                          + ref(image) + " >> >> /Contents " + ref(content) + " /Annots [" + annots
                          + "] >>");
    }
    // /DA uses /Helv, which the catalog's /AcroForm /DR maps to the same Helvetica font object.
    pdf.set(field, "<< /FT /Tx /T (customer) /V (Ada) /DA (/Helv 12 Tf 0 g) /Kids [" + kids + "] >>");
    QByteArray kidsOfTree;
    for (int page : pages)
        kidsOfTree += ref(page) + " ";
    pdf.set(tree, "<< /Type /Pages /Count " + QByteArray::number(pageCount) + " /Kids [" + kidsOfTree + "] >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + ref(tree) + " /AcroForm << /Fields [" + ref(field)
                         + "] /DR << /Font << /Helv " + ref(font) + " >> >> >> /Names << /Dests << /Names [(last) ["
                         + ref(pages.last()) + " /Fit]] >> >> >>");
    return pdf.build(catalog);
}

namespace {

// Pages that draw `images[i]` over the whole page, or text where it is 0.
QByteArray photoPages(PdfBuilder &pdf, const QList<int> &images)
{
    // A zero entry in images gives a text page; any other entry is the object number of an image.
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    const int font = addFont(pdf);
    QByteArray kids;
    for (int image : images) {
        // The image is scaled to 595 × 842 points, so it covers the whole A4 MediaBox.
        const QByteArray content = image ? QByteArray("q 595 0 0 842 0 0 cm /Im0 Do Q\n")
                                         : textContent("Text page");
        const QByteArray resources = image ? "<< /XObject << /Im0 " + ref(image) + " >> >>"
                                           : "<< /Font << /F1 " + ref(font) + " >> >>";
        kids += ref(pdf.add("<< /Type /Page /Parent " + ref(tree) + " /MediaBox " + kA4
                            + " /Resources " + resources + " /Contents "
                            + ref(pdf.addStream("", content)) + " >>"))
                + " ";
    }
    pdf.set(tree, "<< /Type /Pages /Count " + QByteArray::number(images.size()) + " /Kids [" + kids + "] >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + ref(tree) + " >>");
    return pdf.build(catalog);
}

} // namespace

QByteArray photoAndText()
{
    PdfBuilder pdf;
    const int image = addNoiseImage(pdf, 400, 3, 7);
    return photoPages(pdf, {image, 0});
}

QByteArray sharedPhoto(int pageCount)
{
    PdfBuilder pdf;
    const int image = addNoiseImage(pdf, 400, 3, 11);
    // Every page refers to one image object, so its 480,000 noise bytes are stored once however
    // many pages there are.
    return photoPages(pdf, QList<int>(pageCount, image));
}

QByteArray encryptedWithBytes(const QByteArray &plain, const QByteArray &userPassword,
                              const QByteArray &ownerPassword, int keyBits)
{
    // The temporary folder and its files are removed when the function returns, so the output is
    // read into memory first.
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.pdf"));
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    QFile inFile(in);
    if (!inFile.open(QIODevice::WriteOnly) || inFile.write(plain) != plain.size())
        throw std::runtime_error("cannot write fixture");
    inFile.close();
    // Passwords are given as hex, so any bytes, including NUL, reach qpdf unchanged.
    QStringList args{QStringLiteral("--password-mode=hex-bytes"), QStringLiteral("--encrypt"),
                     QString::fromLatin1(userPassword.toHex()),
                     QString::fromLatin1(ownerPassword.toHex()), QString::number(keyBits)};
    if (keyBits == 128)
        args << QStringLiteral("--use-aes=y");
    // The "--" ends the options, so the file paths are never read as options.
    args << QStringLiteral("--") << in << out;
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), args);
    // A run that takes longer than 30 s or exits with a nonzero code throws, with qpdf's stderr in
    // the message.
    if (!qpdf.waitForFinished(30000) || qpdf.exitCode() != 0)
        throw std::runtime_error("qpdf failed: " + qpdf.readAllStandardError().toStdString());
    QFile outFile(out);
    if (!outFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("qpdf wrote nothing");
    return outFile.readAll();
}

} // namespace fixtures
