/*
 * Turns the static tool table kToolRows into ToolEntry values with localized titles, and maps tool
 * routes to art names. kRowTexts pairs each row, by index, with the AppLocalizations getters for
 * its title and subtitle, and buildToolCatalog walks both arrays in step. ToolCatalog is the QML
 * singleton: entries rebuilds the full list from the active language on every read, and
 * entriesChanged fires on each L10n change so views rebuild. Taps go through open, which pushes a
 * route or opens the editor, and showComingSoon hands a localized notice to OpenActions.
 */
#include "toolcatalog.h"

#include "l10n/applocalizations.h"
#include "core/approuter.h"
#include "ui/toolcatalogtable.h"
#include "features/shell/openactions.h"

#include <QJSEngine>

#include <array>

namespace zuvo {
namespace {

using Text = QString (AppLocalizations::*)() const;
// The getters are held as member-function pointers rather than strings, so one table can be
// applied to whichever AppLocalizations object buildToolCatalog is given.
struct RowTexts {
    Text title, subtitle;
};

// Beside kToolRows, in the same order.
const std::array<RowTexts, 40> kRowTexts{{
    {&AppLocalizations::toolScanTitle, &AppLocalizations::toolScanSubtitle},
    {&AppLocalizations::toolMergeTitle, &AppLocalizations::toolMergeSubtitle},
    {&AppLocalizations::toolSplitTitle, &AppLocalizations::toolSplitSubtitle},
    {&AppLocalizations::toolOrganizeTitle, &AppLocalizations::toolOrganizeSubtitle},
    {&AppLocalizations::toolImageToPdfTitle, &AppLocalizations::toolImageToPdfSubtitle},
    {&AppLocalizations::toolPdfToImageTitle, &AppLocalizations::toolPdfToImageSubtitle},
    {&AppLocalizations::toolUnlockTitle, &AppLocalizations::toolUnlockSubtitle},
    {&AppLocalizations::toolEditPdfTitle, &AppLocalizations::toolEditPdfSubtitle},
    {&AppLocalizations::toolSignTitle, &AppLocalizations::toolSignSubtitle},
    {&AppLocalizations::toolCoverTitle, &AppLocalizations::toolCoverSubtitle},
    {&AppLocalizations::toolConvertPdfTitle, &AppLocalizations::toolConvertPdfSubtitle},
    {&AppLocalizations::toolCompressTitle, &AppLocalizations::toolCompressSubtitle},
    {&AppLocalizations::toolProtectTitle, &AppLocalizations::toolProtectSubtitle},
    {&AppLocalizations::toolDeletePagesTitle, &AppLocalizations::toolDeletePagesSubtitle},
    {&AppLocalizations::toolRotateTitle, &AppLocalizations::toolRotateSubtitle},
    {&AppLocalizations::toolRepairTitle, &AppLocalizations::toolRepairSubtitle},
    {&AppLocalizations::toolPageNumbersTitle, &AppLocalizations::toolPageNumbersSubtitle},
    {&AppLocalizations::toolWatermarkTitle, &AppLocalizations::toolWatermarkSubtitle},
    {&AppLocalizations::toolCropTitle, &AppLocalizations::toolCropSubtitle},
    {&AppLocalizations::toolCompareTitle, &AppLocalizations::toolCompareSubtitle},
    {&AppLocalizations::toolOfficeToPdfTitle, &AppLocalizations::toolOfficeToPdfSubtitle},
    {&AppLocalizations::toolWebToPdfTitle, &AppLocalizations::toolWebToPdfSubtitle},
    {&AppLocalizations::toolReverseTitle, &AppLocalizations::toolReverseSubtitle},
    {&AppLocalizations::toolDuplicateTitle, &AppLocalizations::toolDuplicateSubtitle},
    {&AppLocalizations::toolCleanMetadataTitle, &AppLocalizations::toolCleanMetadataSubtitle},
    {&AppLocalizations::toolHeaderFooterTitle, &AppLocalizations::toolHeaderFooterSubtitle},
    {&AppLocalizations::toolGrayscaleTitle, &AppLocalizations::toolGrayscaleSubtitle},
    {&AppLocalizations::toolFlattenTitle, &AppLocalizations::toolFlattenSubtitle},
    {&AppLocalizations::toolBlankPagesTitle, &AppLocalizations::toolBlankPagesSubtitle},
    {&AppLocalizations::toolExtractTextTitle, &AppLocalizations::toolExtractTextSubtitle},
    {&AppLocalizations::toolFindRedactTitle, &AppLocalizations::toolFindRedactSubtitle},
    {&AppLocalizations::toolOcrTitle, &AppLocalizations::toolOcrSubtitle},
    {&AppLocalizations::toolImgCompressTitle, &AppLocalizations::toolImgCompressSubtitle},
    {&AppLocalizations::toolImgResizeTitle, &AppLocalizations::toolImgResizeSubtitle},
    {&AppLocalizations::toolImgCropTitle, &AppLocalizations::toolImgCropSubtitle},
    {&AppLocalizations::toolImgRotateTitle, &AppLocalizations::toolImgRotateSubtitle},
    {&AppLocalizations::toolImgWatermarkTitle, &AppLocalizations::toolImgWatermarkSubtitle},
    {&AppLocalizations::toolImgMemeTitle, &AppLocalizations::toolImgMemeSubtitle},
    {&AppLocalizations::toolImgPixelateTitle, &AppLocalizations::toolImgPixelateSubtitle},
    {&AppLocalizations::toolPhotoEditorTitle, &AppLocalizations::toolPhotoEditorSubtitle},
}};
// Only the lengths are checked. Rows added to both arrays at different positions still compile but
// give tools the wrong titles.
static_assert(kRowTexts.size() == kToolRows.size());

} // namespace

QList<ToolEntry> buildToolCatalog(const AppLocalizations &texts)
{
    QList<ToolEntry> entries;
    // Exactly one entry per table row, so the reserve is exact.
    entries.reserve(int(kToolRows.size()));
    for (size_t i = 0; i < kToolRows.size(); ++i) {
        const ToolRow &row = kToolRows[i];
        ToolEntry e;
        e.icon = QString::fromLatin1(row.icon);
        e.color = QColor::fromRgb(row.rgb);
        // Calls the getter on `texts`, so the same index selects this row's title in any language.
        e.title = (texts.*kRowTexts[i].title)();
        e.subtitle = (texts.*kRowTexts[i].subtitle)();
        e.isNew = row.isNew;
        // The row's integer is cast unchecked. filterTools groups only categories 0 to 3, so a
        // value outside the enum would put the tool in no section.
        e.category = ToolCategory(row.category);
        // Rows without art leave the optional empty, which artText reports as an empty string.
        if (row.art)
            e.art = QString::fromLatin1(row.art);
        // A null route leaves the route empty, which is the sign of an editor entry that open
        // dispatches on.
        e.route = row.route ? QString::fromLatin1(row.route) : QString();
        e.editorTool = row.editorTool ? QString::fromLatin1(row.editorTool) : QString();
        entries << e;
    }
    return entries;
}

// Only the listed routes have art. "/image-" routes become "img-" names and the rest lose the
// leading slash: "/image-crop" gives "img-crop", "/merge" gives "merge", and "/files" gives
// nothing.
std::optional<QString> artForRoute(const QString &route)
{
    static const QStringList routes{
        "/merge", "/split", "/delete-pages", "/organize", "/rotate", "/repair", "/compress", "/ocr",
        "/convert-pdf", "/office-to-pdf", "/convert", "/pdf-to-images", "/scan", "/html-to-pdf",
        "/page-numbers", "/watermark", "/crop", "/compare", "/flatten", "/blank-pages", "/extract-text",
        "/image-compress", "/image-resize", "/image-crop", "/image-rotate", "/image-watermark",
        "/image-meme", "/image-pixelate", "/photo-editor"};
    if (!routes.contains(route))
        return std::nullopt;
    static const QString image = QStringLiteral("/image-");
    // The prefix is tested only after the membership check, so an unlisted "/image-x" still gets
    // no art.
    if (route.startsWith(image))
        return QStringLiteral("img-") + route.mid(image.size());
    return route.mid(1);
}

ToolCatalog::ToolCatalog()
{
    connect(&L10n::instance(), &L10n::changed, this, &ToolCatalog::entriesChanged);
}

ToolCatalog &ToolCatalog::instance()
{
    // Allocated once and never deleted, so the pointer that create gives QML stays valid for the
    // whole run.
    static ToolCatalog *catalog = new ToolCatalog; // lives for the process
    return *catalog;
}

ToolCatalog *ToolCatalog::create(QQmlEngine *, QJSEngine *)
{
    ToolCatalog *catalog = &instance();
    QJSEngine::setObjectOwnership(catalog, QJSEngine::CppOwnership);
    return catalog;
}

QVariantList ToolCatalog::entries() const
{
    QVariantList list;
    // The catalog is rebuilt on each read rather than cached, which is why a language change needs
    // only the signal. QVariant::fromValue works through the Q_DECLARE_METATYPE in the header.
    for (const ToolEntry &e : buildToolCatalog(L10n::instance().current()))
        list << QVariant::fromValue(e);
    return list;
}

void ToolCatalog::open(const ToolEntry &entry, QQuickItem *view)
{
    // Route entries are pushed onto the router. All others open the editor picker with their
    // editorTool name.
    if (!entry.route.isEmpty())
        AppRouter::instance().push(entry.route);
    else
        OpenActions::instance().pickAndOpenEditor(view, entry.editorTool);
}

void ToolCatalog::showComingSoon(const QString &name)
{
    // The notice text comes from the active language, with `name` inserted by L10n.
    OpenActions::instance().showNotice(L10n::instance().comingSoon(name));
}

} // namespace zuvo
