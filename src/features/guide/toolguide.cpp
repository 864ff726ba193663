/*
 * Maps tool routes to three-step "How it works" guides and drives the guide box on a tool page. A
 * fixed table ties each route to a guide key and to English and Spanish steps. guideKeyForRoute
 * and guideSteps search that table, and ToolGuideController chains them from its stored path to
 * produce steps, hasGuide and spoken. A language change re-emits guideChanged, and both
 * guideChanged and openChanged re-emit spokenChanged, so the spoken text follows either one. The
 * open state comes from a preference in the constructor and is written back on toggle.
 */
#include "toolguide.h"

#include "l10n/applocalizations.h"
#include "core/approuter.h"
#include "core/appstate.h"
#include "features/tools/toolcatalog.h"

#include <QUrl>

namespace zuvo {
namespace {

// Each language holds exactly three steps, and the array size makes a fourth a compile error.
struct Guide {
    const char *route;
    const char *key;
    const char *en[3];
    const char *es[3];
};

// Routes and keys each appear once, and matching is exact. So "/convert" does not match
// "/convert-pdf", and neither does "/merge/" match "/merge".
const Guide kGuides[] = {
    {"/merge", "Merge", {"Add the PDFs you want to merge", "Drag them to put them in order", "Tap Merge and save the result"}, {"Añade los PDF que quieres unir", "Arrástralos para ordenarlos", "Pulsa Unir y guarda el resultado"}},
    {"/split", "Split", {"Open the PDF you want to split", "Enter the pages or ranges", "Split and save the resulting files"}, {"Abre el PDF que quieres dividir", "Indica las páginas o los rangos", "Divide y guarda los archivos resultantes"}},
    {"/compress", "Compress", {"Open the PDF", "Choose the compression level", "Compress and save the lighter file"}, {"Abre el PDF", "Elige el nivel de compresión", "Comprime y guarda el archivo más liviano"}},
    {"/convert-pdf", "ConvertPdf", {"Open the PDF", "Choose the output format", "Convert and save the file"}, {"Abre el PDF", "Elige el formato de salida", "Convierte y guarda el archivo"}},
    {"/office-to-pdf", "OfficeToPdf", {"Choose the document", "Tap Convert", "Save the PDF"}, {"Elige el documento", "Pulsa Convertir", "Guarda el PDF"}},
    {"/convert", "Convert", {"Choose the images", "Select the output format", "Convert and save"}, {"Elige las imágenes", "Selecciona el formato de salida", "Convierte y guarda"}},
    {"/pdf-to-images", "PdfToImages", {"Open the PDF", "Choose JPG or PNG and the quality", "Export all pages"}, {"Abre el PDF", "Elige JPG o PNG y la calidad", "Exporta todas las páginas"}},
    {"/scan", "Scan", {"Take or choose the photos", "Apply a filter", "Save the PDF"}, {"Toma o elige las fotos", "Aplica un filtro", "Guarda el PDF"}},
    {"/html-to-pdf", "HtmlToPdf", {"Type the address", "Convert the page", "Save the PDF"}, {"Escribe la dirección", "Convierte la página", "Guarda el PDF"}},
    {"/page-numbers", "PageNumbers", {"Open the PDF", "Choose position and format", "Apply and save"}, {"Abre el PDF", "Elige posición y formato", "Aplica y guarda"}},
    {"/watermark", "Watermark", {"Open the PDF", "Type the text and adjust", "Apply and save"}, {"Abre el PDF", "Escribe el texto y ajusta", "Aplica y guarda"}},
    {"/crop", "Crop", {"Open the PDF", "Set the margins", "Crop and save"}, {"Abre el PDF", "Indica los márgenes", "Recorta y guarda"}},
    {"/compare", "Compare", {"Open the two PDFs", "Tap Compare", "Review the differences"}, {"Abre los dos PDF", "Pulsa Comparar", "Revisa las diferencias"}},
    {"/unlock", "Unlock", {"Open the protected PDF", "Enter the password", "Save the unprotected copy"}, {"Abre el PDF protegido", "Escribe la contraseña", "Guarda la copia sin protección"}},
    {"/protect", "Protect", {"Open the PDF", "Type a password", "Encrypt and save"}, {"Abre el PDF", "Escribe una contraseña", "Cifra y guarda"}},
    {"/rotate", "Rotate", {"Open the PDF", "Choose pages and angle", "Rotate and save"}, {"Abre el PDF", "Elige páginas y ángulo", "Gira y guarda"}},
    {"/delete-pages", "DeletePages", {"Open the PDF", "Enter the pages", "Delete and save"}, {"Abre el PDF", "Indica las páginas", "Elimina y guarda"}},
    {"/repair", "Repair", {"Open the damaged PDF", "Tap Repair", "Save the recovered file"}, {"Abre el PDF dañado", "Pulsa Reparar", "Guarda el archivo recuperado"}},
    {"/organize", "Organize", {"Open the PDF", "Reorder, rotate, or delete pages", "Save the result"}, {"Abre el PDF", "Reordena, gira o elimina páginas", "Guarda el resultado"}},
    {"/ocr", "Ocr", {"Open the scanned PDF", "Tap Recognize text", "Save the searchable PDF"}, {"Abre el PDF escaneado", "Pulsa Reconocer texto", "Guarda el PDF buscable"}},
    {"/image-compress", "ImageCompress", {"Choose the image", "Adjust format and quality", "Save the compressed image"}, {"Elige la imagen", "Ajusta formato y calidad", "Guarda la imagen comprimida"}},
    {"/image-resize", "ImageResize", {"Choose the image", "Enter the percentage or width", "Save the image"}, {"Elige la imagen", "Indica el porcentaje o el ancho", "Guarda la imagen"}},
    {"/image-crop", "ImageCrop", {"Choose the image", "Select the ratio or adjust the margins", "Save the crop"}, {"Elige la imagen", "Selecciona la proporción o ajusta los márgenes", "Guarda el recorte"}},
    {"/image-rotate", "ImageRotate", {"Choose the image", "Rotate, flip, or adjust the angle", "Save the result"}, {"Elige la imagen", "Gira, voltea o ajusta el ángulo", "Guarda el resultado"}},
    {"/image-watermark", "ImageWatermark", {"Choose the image", "Type the text and adjust size and opacity", "Save the image"}, {"Elige la imagen", "Escribe el texto y ajusta tamaño y opacidad", "Guarda la imagen"}},
    {"/image-meme", "ImageMeme", {"Choose the image", "Type the top and bottom text", "Save your meme"}, {"Elige la imagen", "Escribe el texto superior e inferior", "Guarda tu meme"}},
    {"/image-pixelate", "ImagePixelate", {"Choose the image", "Drag to mark the areas", "Adjust the pixelation and save"}, {"Elige la imagen", "Arrastra para marcar las zonas", "Ajusta el pixelado y guarda"}},
    {"/photo-editor", "PhotoEditor", {"Choose the image", "Adjust the controls and the filter", "Save the photo"}, {"Elige la imagen", "Ajusta los controles y el filtro", "Guarda la foto"}},
    {"/flatten", "Flatten", {"Open the PDF you want to flatten", "Read the note and tap Flatten PDF", "Save the flattened copy"}, {"Abre el PDF que quieres aplanar", "Revisa la explicación y pulsa Aplanar PDF", "Guarda la copia aplanada"}},
    {"/blank-pages", "BlankPages", {"Open the PDF", "Choose where the pages go and how many to add", "Tap Insert pages and save"}, {"Abre el PDF", "Elige dónde van las páginas y cuántas añadir", "Pulsa Insertar páginas y guarda"}},
    {"/extract-text", "ExtractText", {"Open a PDF with selectable text", "Tap Extract text", "Save the .txt file"}, {"Abre el PDF con texto seleccionable", "Pulsa Extraer texto", "Guarda el archivo .txt"}},
    {"/reverse", "Reverse", {"Open the PDF", "Check the number of pages", "Tap Reverse order and save"}, {"Abre el PDF", "Comprueba el número de páginas", "Pulsa Invertir orden y guarda"}},
    {"/duplicate-pages", "DuplicatePages", {"Open the PDF and choose the pages", "Set how many copies of each", "Tap Duplicate pages and save"}, {"Abre el PDF y elige las páginas", "Indica cuántas copias quieres de cada una", "Pulsa Duplicar páginas y guarda"}},
    {"/grayscale", "Grayscale", {"Open the PDF", "Check the preview", "Tap Convert to grayscale and save"}, {"Abre el PDF", "Revisa la vista previa", "Pulsa Convertir a grises y guarda"}},
};

} // namespace

// A linear, case-sensitive scan: the first route equal to the path gives its key, and a path with
// no entry gives an empty string.
QString guideKeyForRoute(const QString &path)
{
    for (const Guide &g : kGuides)
        if (path == QLatin1String(g.route))
            return QString::fromLatin1(g.key);
    return {};
}

QStringList guideSteps(const AppLocalizations &messages, const QString &key)
{
    // Only a language code of exactly "es" picks the Spanish steps; every other code gets English.
    const bool spanish = messages.languageCode() == QLatin1String("es");
    for (const Guide &g : kGuides) {
        // No entry has an empty key, so an empty key, as guideKeyForRoute gives for a page without
        // a guide, returns an empty list.
        if (key != QLatin1String(g.key))
            continue;
        QStringList steps;
        // Both arrays have the same type, so the conditional yields one array that the loop can
        // range over.
        for (const char *text : spanish ? g.es : g.en)
            steps << QString::fromUtf8(text);
        return steps;
    }
    return {};
}

// The router's path is read only once here. Later route changes reach the controller only through
// setPath.
ToolGuideController::ToolGuideController(QObject *parent)
    : ToolGuideController(AppState::instance().sharedPrefs(), AppRouter::instance().path(), parent)
{
}

ToolGuideController::ToolGuideController(PreferenceStore &store, const QString &path, QObject *parent)
    : QObject(parent), m_store(store), m_path(QUrl(path).path()), m_open(!store.getBool(kCollapsedKey, false))
{
    // Steps follow the active language, so a language change is treated as a guide change.
    connect(&L10n::instance(), &L10n::changed, this, &ToolGuideController::guideChanged);
    connect(this, &ToolGuideController::guideChanged, this, &ToolGuideController::spokenChanged);
    connect(this, &ToolGuideController::openChanged, this, &ToolGuideController::spokenChanged);
}

void ToolGuideController::setPath(const QString &path)
{
    const QString bare = QUrl(path).path(); // a query never changes the guide
    // Only a change of the bare path signals. Moving from "/split?x=1" to "/split?x=2" emits
    // nothing.
    if (bare == m_path)
        return;
    m_path = bare;
    emit guideChanged();
}

QStringList ToolGuideController::steps() const
{
    const QStringList steps = guideSteps(L10n::instance().current(), guideKeyForRoute(m_path));
    // guideSteps gives either three steps or none. This check keeps steps() and hasGuide()
    // agreeing on that rule.
    return steps.size() == 3 ? steps : QStringList();
}

QString ToolGuideController::art() const
{
    // When artForRoute has no value, one leading slash is stripped, so "/image-crop" gives
    // "image-crop". A path without a slash is used as it is.
    return artForRoute(m_path).value_or(m_path.startsWith(QLatin1Char('/')) ? m_path.mid(1) : m_path);
}

QString ToolGuideController::spoken() const
{
    // A closed box reads as empty even when the route has a guide.
    const QStringList shown = m_open ? steps() : QStringList();
    if (shown.isEmpty())
        return {};
    QString text = L10n::instance().current().guideTitle() + QLatin1Char('.');
    // Each step is numbered from 1 and ends with a period. For "/compress" this gives the title
    // and ".", then " 1. Open the PDF.", " 2. Choose the compression level." and " 3. Compress and
    // save the lighter file.".
    for (qsizetype i = 0; i < shown.size(); ++i)
        text += QStringLiteral(" %1. %2.").arg(i + 1).arg(shown[i]);
    return text;
}

void ToolGuideController::toggle()
{
    // The box flips and signals at once, before the write. The value stored is the collapsed
    // state, the inverse of m_open. Controllers already built keep their own m_open until they are
    // made again.
    m_open = !m_open;
    emit openChanged();
    m_store.setBool(kCollapsedKey, !m_open);
}

} // namespace zuvo
