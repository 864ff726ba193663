/*
 * Drives the PDF conversion screen: it picks one target, converts the loaded PDF to one output
 * file, and the base saves it. begin runs once: it takes the target from the route when it names
 * one, starts the load, and after the first frame opens the format sheet unless the route chose.
 * chooseFormat closes the sheet, then either sets the target or swaps the route for the images
 * screen. operate reads or renders the pages on a worker with its own engine context, and
 * renderSlides and buildTextTarget run there. A text target whose pages have no text yields no
 * outputs and a snack.
 */
#include "convertpdfcontroller.h"

#include "l10n/applocalizations.h"
#include "ui/framecallback.h"
#include "concurrency/futurecontext.h"
#include "features/pdf_tools/domain/documentaccess.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "features/pdf_tools/domain/pagetext.h"
#include "pdf/owncontextjobs.h"

#include <stdexcept>

namespace zuvo {
namespace {

// The sheet's extra row: it is not in targetOrder, so setTarget rejects it and only chooseFormat
// acts on it.
const QString kImages = QStringLiteral("images");

// The loaded file's name without its last extension; a leading dot starts none.
QString baseName(const QString &fileName)
{
    // "report.final.pdf" gives "report.final"; ".pdf" has its dot at 0 and "notes" has none, so
    // both stay whole.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

// One tile or sheet row as a map the view reads by key.
QVariantMap row(const QString &value, const QString &label, const QString &description, const char *icon)
{
    return {{QStringLiteral("value"), value},
            {QStringLiteral("label"), label},
            {QStringLiteral("description"), description},
            {QStringLiteral("icon"), QString::fromLatin1(icon)}};
}

} // namespace

// setTarget and begin accept only these, so a target added to targets() must be added here too.
const QStringList &ConvertPdfController::targetOrder()
{
    static const QStringList order{QStringLiteral("word"), QStringLiteral("excel"), QStringLiteral("pptx"),
                                   QStringLiteral("txt"), QStringLiteral("markdown")};
    return order;
}

ConvertPdfController::ConvertPdfController(QObject *parent) : ConvertPdfController(makeAppToolServices(), parent) {}

ConvertPdfController::ConvertPdfController(std::shared_ptr<ToolServices> services, QObject *parent)
    : DedicatedToolController(std::move(services), parent)
{
}

void ConvertPdfController::setTarget(const QString &target)
{
    // Refused while busy, when unchanged (no needless changed()) and when not a known target.
    if (busy() || target == m_target || !targetOrder().contains(target))
        return;
    m_target = target;
    emit changed();
}

QVariantList ConvertPdfController::targets() const
{
    // Labels follow the current language each time the property is read.
    const AppLocalizations &t = L10n::instance().current();
    return {row(QStringLiteral("word"), t.convertWord(), t.convertWordInfo(), "description"),
            row(QStringLiteral("excel"), t.convertExcel(), t.convertExcelInfo(), "table_chart"),
            row(QStringLiteral("pptx"), t.convertPptx(), t.convertPptxInfo(), "slideshow"),
            row(QStringLiteral("txt"), t.convertTxt(), t.convertTxtInfo(), "notes"),
            row(QStringLiteral("markdown"), t.convertMarkdown(), t.convertMarkdownInfo(), "code")};
}

QVariantList ConvertPdfController::sheetRows() const
{
    const AppLocalizations &t = L10n::instance().current();
    // The five target rows, then the images row last.
    return targets() << row(kImages, t.convertImages(), t.convertImagesInfo(), "image");
}

void ConvertPdfController::begin(const QString &to)
{
    // One-shot, so a later call can neither reset the target nor reopen the sheet.
    if (m_begun)
        return;
    m_begun = true;
    if (targetOrder().contains(to)) {
        // Set even when `to` equals the current target, e.g. "word" on arrival: setTarget then
        // does nothing, yet the sheet still stays shut.
        m_targetFromRoute = true;
        setTarget(to);
    }
    start(); // the hand-off's load starts first, not awaited
    // The flag is read when the frame has passed, not now.
    afterFirstFrame(view(), this, [this] {
        if (!m_targetFromRoute)
            openFormatSheet();
    });
}

void ConvertPdfController::openFormatSheet()
{
    // Emits changed() only on a real change.
    if (m_sheetOpen)
        return;
    m_sheetOpen = true;
    emit changed();
}

void ConvertPdfController::dismissFormatSheet()
{
    if (!m_sheetOpen)
        return;
    m_sheetOpen = false;
    emit changed();
}

void ConvertPdfController::chooseFormat(const QString &value)
{
    // Closed first, so the sheet shuts even when the value leaves the screen or setTarget refuses
    // it.
    dismissFormatSheet();
    // replace, so the images screen takes this screen's place.
    if (value == kImages)
        services().replace(QStringLiteral("/pdf-to-images"));
    else
        setTarget(value);
}

QFuture<QList<NamedBytes>> ConvertPdfController::operate(const RunInput &input)
{
    const QString base = baseName(input.source.name);
    // Taken here on the interface thread; the worker lambdas capture copies.
    std::function<void(int, int)> progress = progressCallback();
    // PowerPoint renders pages instead of reading text, so it never reaches buildTextTarget.
    if (m_target == QStringLiteral("pptx")) {
        // No context: the save dialog still opens when the user has left.
        return onContext(QCoreApplication::instance(),
                         pdf::runWithOwnContext([source = input.source, base, progress](pdf::EngineContext &context) {
                             const QByteArray pptx = buildPptx(renderSlides(context, source, progress));
                             return QList<NamedBytes>{NamedBytes{base + QStringLiteral(".pptx"), pptx}};
                         }));
    }
    // The builders run on the reading thread, off the interface thread.
    // Tables are read as the page lays its lines out, so their columns show
    // as gaps; the other targets read the text in the engine's order.
    WorkerFuture<std::optional<NamedBytes>> building = pdf::runWithOwnContext(
        [source = input.source, target = m_target, base, progress](pdf::EngineContext &context) {
            // Excel reads the laid-out text so table columns survive as gaps.
            const QStringList texts = target == QStringLiteral("excel")
                                          ? readLaidOutPageTexts(context, source, progress)
                                          : readPageTexts(context, source, progress);
            // Only word, excel, txt or markdown get here: setTarget admits only targetOrder, and
            // pptx returned above.
            return buildTextTarget(target, base, texts);
        });
    // Tied to this, since the continuation shows a snack on the screen.
    return onContext(this, building).then(this, [this](const std::optional<NamedBytes> &output) {
        if (!output) {
            // No outputs: nothing is saved and the user is told the PDF has no text layer.
            snack(L10n::instance().current().convertNoTextLayer());
            return QList<NamedBytes>{};
        }
        return QList<NamedBytes>{*output};
    });
}

QString ConvertPdfController::savedMessage(const AppLocalizations &messages, const QList<NamedBytes> &) const
{
    // The same message for every target.
    return messages.convertSaved();
}

QList<SlideImage> renderSlides(pdf::EngineContext &context, const PdfSource &source,
                               const std::function<void(int, int)> &onProgress)
{
    const std::vector<PageSize> sizes = readPageSizes(context, source);
    // Pages are 1-based: three sizes give pages 1, 2 and 3.
    QList<int> pages;
    for (int page = 1; page <= int(sizes.size()); ++page)
        pages << page;
    RenderPagesOptions options;
    options.jpgQuality = ConvertPdfController::kSlideJpegQuality;
    options.onProgress = onProgress;
    const QList<QByteArray> jpegs =
        renderPdfPages(context, source, pages, PageImageFormat::jpg, ConvertPdfController::kSlideScale, options);
    QList<SlideImage> slides;
    // The i-th JPEG goes with the i-th page's size.
    for (qsizetype i = 0; i < jpegs.size(); ++i)
        slides << SlideImage{jpegs[i], sizes[size_t(i)].width, sizes[size_t(i)].height};
    return slides;
}

std::optional<NamedBytes> buildTextTarget(const QString &target, const QString &base, const QStringList &texts)
{
    // Also true for an empty list, so a PDF with no pages yields no file.
    if (std::all_of(texts.begin(), texts.end(), [](const QString &text) { return text.trimmed().isEmpty(); }))
        return std::nullopt;
    if (target == QStringLiteral("word"))
        return NamedBytes{base + QStringLiteral(".docx"), buildDocx(texts)};
    if (target == QStringLiteral("excel"))
        return NamedBytes{base + QStringLiteral(".xlsx"), buildXlsx(tableRowsFrom(texts))};
    if (target == QStringLiteral("markdown"))
        return NamedBytes{base + QStringLiteral(".md"), buildMarkdown(texts).toUtf8()};
    if (target == QStringLiteral("txt"))
        return NamedBytes{base + QStringLiteral(".txt"), buildPlainText(texts).toUtf8()};
    // Any other target string ends here.
    throw std::invalid_argument("not a text target");
}

} // namespace zuvo
