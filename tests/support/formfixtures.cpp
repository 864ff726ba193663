/*
 * Builds a two-page PDF with an interactive form, object by object, through PdfBuilder. The
 * catalog, page tree, AcroForm dictionary and both pages get object numbers first, so widgets can
 * name their page with /P before the page exists. Those objects are filled in with set() only once
 * the widget lists are complete. Widgets are collected per page in annots1 and annots2, in the
 * order the header lists them, and top-level fields in `fields`. A field with several widgets is a
 * parent that appears only in `fields`, while its kids appear only in a page's /Annots. FormWriter
 * holds the Helvetica font object that the form's /DR names, and it writes the on and off
 * appearances for buttons.
 */
#include "formfixtures.h"

#include "pdfbuilder.h"

#include <QList>

namespace fixtures {
namespace {

// Joins the numbers, each passed through ref, into a PDF array. Every entry is followed by a
// space, so there is one before the closing bracket, and an empty list gives "[]".
QByteArray refs(const QList<int> &numbers)
{
    QByteArray out = "[";
    for (int n : numbers)
        out += ref(n) + " ";
    return out + "]";
}

// Writes the form's objects; widgets are added to their page's list in order.
class FormWriter {
public:
    explicit FormWriter(PdfBuilder &pdf) : m_pdf(pdf)
    {
        // The font object is added as soon as the writer exists, so its number comes right after
        // the five reserved ones. form() puts that number into the AcroForm's /DR as /Helv.
        m_font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    }

    int font() const { return m_font; }

    // A button appearance pair: `on` draws a filled dark square, Off nothing.
    QByteArray buttonAppearance(const QByteArray &on, double size)
    {
        // Both streams share one size x size BBox. The on stream fills a square inset 3 pt on
        // every side: for size 14 it draws "3 3 8 8 re f".
        const QByteArray box = "/Type /XObject /Subtype /Form /BBox [0 0 " + QByteArray::number(size) + " "
                               + QByteArray::number(size) + "]";
        const int onStream = m_pdf.addStream(box, "0.1 0.1 0.3 rg 3 3 " + QByteArray::number(size - 6) + " "
                                                     + QByteArray::number(size - 6) + " re f");
        const int offStream = m_pdf.addStream(box, "");
        // The widget's /AS picks one of these /N states by name, so the `on` name passed here must
        // be the same name that /AS and the field's /V use.
        return "/AP << /N << /" + on + " " + ref(onStream) + " /Off " + ref(offStream) + " >> >>";
    }

    static QByteArray widget(int page, const QByteArray &rect, const QByteArray &extra)
    {
        // /F 4 is the annotation's print flag and /P points back at the page. `extra` is pasted in
        // as it is, so it must already be valid dictionary entries.
        return "<< /Type /Annot /Subtype /Widget /F 4 /P " + ref(page) + " /Rect " + rect + " " + extra + " >>";
    }

private:
    PdfBuilder &m_pdf;
    int m_font = 0;
};

// Appended to every text and choice field that should have one. /Helv is looked up in the
// AcroForm's /DR, which maps it to the writer's font.
const QByteArray kDa = "/DA (/Helv 12 Tf 0 g)";

} // namespace

QByteArray form()
{
    PdfBuilder pdf;
    // These five objects point at one another or at widgets made later, so their numbers are
    // reserved here and their contents are written at the end.
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    const int acroForm = pdf.reserve();
    const int page1 = pdf.reserve();
    const int page2 = pdf.reserve();
    FormWriter w(pdf);
    QList<int> annots1, annots2, fields;

    // The link leads /Annots as index 0 but is never added to `fields`, because it is not a form
    // field.
    annots1 << pdf.add("<< /Type /Annot /Subtype /Link /Rect [50 800 250 820] /Border [0 0 0]"
                       " /A << /S /URI /URI (https://example.org/) >> >>");
    // A field with a single widget is one merged dictionary, so the same object number goes into
    // both the page's /Annots and the form's /Fields.
    const int name = pdf.add(w.widget(page1, "[50 760 250 780]", "/FT /Tx /T (name) /V (Ada) " + kDa));
    const int notes = pdf.add(w.widget(page1, "[50 640 250 700]", "/FT /Tx /T (notes) /Ff 4096 " + kDa));
    annots1 << name << notes;
    fields << name << notes;

    // Check box "agree": one field, a widget on each page.
    const int agree = pdf.reserve();
    // The kids carry no /FT or /T of their own and take them from the parent through /Parent. Only
    // agreeA joins page 1's list here; agreeB joins annots2 near the end.
    const int agreeA = pdf.add(w.widget(page1, "[50 600 64 614]", "/Parent " + ref(agree) + " /AS /Off "
                                                                      + w.buttonAppearance("Yes", 14)));
    const int agreeB = pdf.add(w.widget(page2, "[100 200 114 214]", "/Parent " + ref(agree) + " /AS /Off "
                                                                        + w.buttonAppearance("Yes", 14)));
    // The parent is written only after both kids have numbers, since its /Kids must list them. It
    // is in `fields`, but not in any /Annots.
    pdf.set(agree, "<< /FT /Btn /T (agree) /V /Off /Kids " + refs({agreeA, agreeB}) + " >>");
    annots1 << agreeA;
    fields << agree;

    // Radio group "size": S and M on page 1, L on page 2; M is on.
    const int size = pdf.reserve();
    // Every radio gets an on state named after it. /AS shows that state only when isOn is set, and
    // shows Off otherwise.
    auto radio = [&](int page, const QByteArray &rect, const QByteArray &on, bool isOn) {
        return pdf.add(w.widget(page, rect, "/Parent " + ref(size) + " /AS /" + (isOn ? on : "Off") + " "
                                                + w.buttonAppearance(on, 14)));
    };
    const int sizeS = radio(page1, "[50 560 64 574]", "S", false);
    const int sizeM = radio(page1, "[80 560 94 574]", "M", true);
    const int sizeL = radio(page2, "[100 300 114 314]", "L", false);
    // /Ff 49152 sets the radio flags, and /V /M matches the /AS of sizeM, the one kid made with
    // isOn true.
    pdf.set(size, "<< /FT /Btn /T (size) /Ff 49152 /V /M /Kids " + refs({sizeS, sizeM, sizeL}) + " >>");
    annots1 << sizeS << sizeM;
    fields << size;

    // /Ff 131072 makes a combo box. /V holds the export value "g", and each /Opt pair lists an
    // export value and its label.
    const int color = pdf.add(w.widget(page1, "[50 520 200 540]",
                                       "/FT /Ch /Ff 131072 /T (color) /V (g) " + kDa
                                           + " /Opt [[(r) (Red)] [(g) (Green)] [(b) (Blue)]]"));
    const int fruit = pdf.add(w.widget(page1, "[50 440 200 500]",
                                       "/FT /Ch /T (fruit) " + kDa + " /Opt [(Apple) (Pear) (Plum)]"));
    // /Ff 1 is the read-only flag.
    const int id = pdf.add(w.widget(page1, "[300 760 450 780]", "/FT /Tx /T (id) /Ff 1 /V (X-1) " + kDa));
    // The rectangle is only 2 pt high, 700 to 702.
    const int tiny = pdf.add(w.widget(page1, "[300 700 450 702]", "/FT /Tx /T (tiny) " + kDa));
    // The push button has no /V and no appearance, only its name and the /Ff 65536 push-button
    // flag.
    const int go = pdf.add(w.widget(page1, "[300 640 360 660]", "/FT /Btn /Ff 65536 /T (go)"));
    annots1 << color << fruit << id << tiny << go;
    fields << color << fruit << id << tiny << go;

    // Text "shared": one field, a widget on each page.
    const int shared = pdf.reserve();
    // These kids have neither /DA nor /AP, so both widgets show the parent's value "old" through
    // its /DA.
    const int sharedA = pdf.add(w.widget(page1, "[300 600 500 620]", "/Parent " + ref(shared)));
    const int sharedB = pdf.add(w.widget(page2, "[100 100 300 120]", "/Parent " + ref(shared)));
    pdf.set(shared, "<< /FT /Tx /T (shared) /V (old) " + kDa + " /Kids " + refs({sharedA, sharedB}) + " >>");
    annots1 << sharedA;
    fields << shared;

    // With no /T, these two fields and the two radio groups below have no name.
    const int u1 = pdf.add(w.widget(page1, "[300 560 500 580]", "/FT /Tx /V (u1) " + kDa));
    const int u2 = pdf.add(w.widget(page1, "[300 520 500 540]", "/FT /Tx /V (u2) " + kDa));
    annots1 << u1 << u2;
    fields << u1 << u2;

    // Two unnamed radio groups side by side, the first button of each on.
    for (int x : {300, 400}) {
        // Each pass reserves a fresh parent, so the two groups are separate fields even though
        // neither has a name.
        const int group = pdf.reserve();
        const QByteArray y = " 480 ";
        // The spaces inside y join the numbers: for x = 300 this gives "[300 480 314 494]", and
        // the second kid gives "[330 480 344 494]".
        const int a = pdf.add(w.widget(page1, "[" + QByteArray::number(x) + y + QByteArray::number(x + 14) + " 494]",
                                       "/Parent " + ref(group) + " /AS /A " + w.buttonAppearance("A", 14)));
        const int b = pdf.add(w.widget(page1, "[" + QByteArray::number(x + 30) + y + QByteArray::number(x + 44) + " 494]",
                                       "/Parent " + ref(group) + " /AS /Off " + w.buttonAppearance("B", 14)));
        // /V /A matches the /AS of the first kid, which is why the header lists the first button
        // of each group as on.
        pdf.set(group, "<< /FT /Btn /Ff 49152 /V /A /Kids " + refs({a, b}) + " >>");
        annots1 << a << b;
        fields << group;
    }

    const int rotated = pdf.add(w.widget(page2, "[400 50 500 80]", "/FT /Tx /T (rotated) " + kDa));
    // This order is the page-2 index order given in the header: shared, agree, size L, then
    // rotated.
    annots2 << sharedB << agreeB << sizeL << rotated;
    fields << rotated;

    // Both pages draw the same 100 x 100 black square at the origin, so a render shows where
    // /Rotate 90 moved page 2's corner.
    const QByteArray square = "0 0 0 rg 0 0 100 100 re f\n";
    pdf.set(page1, "<< /Type /Page /Parent " + ref(tree) + " /MediaBox [0 0 595.28 841.89] /Contents "
                       + ref(pdf.addStream("", square)) + " /Annots " + refs(annots1) + " >>");
    pdf.set(page2, "<< /Type /Page /Parent " + ref(tree) + " /MediaBox [0 0 612 792] /Rotate 90 /Contents "
                       + ref(pdf.addStream("", square)) + " /Annots " + refs(annots2) + " >>");
    // A /DA font size of 0 in the form's default means auto size. Fields with their own kDa use 12
    // pt instead.
    pdf.set(acroForm, "<< /Fields " + refs(fields) + " /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv "
                          + ref(w.font()) + " >> >> >>");
    pdf.set(tree, "<< /Type /Pages /Count 2 /Kids " + refs({page1, page2}) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + ref(tree) + " /AcroForm " + ref(acroForm) + " >>");
    return pdf.build(catalog);
}

} // namespace fixtures
