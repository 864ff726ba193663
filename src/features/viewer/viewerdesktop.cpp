/*
 * Keeps the viewer's desktop chrome state on ViewerController: the left panel and its tab, the
 * docked tools panel and its overlay, the ribbon and its tab, and the file menu. Each setter goes
 * through assign, so chromeChanged fires only when a value really changes, and the toggle methods
 * are built on those setters. Opening tab 1 of the left panel calls loadOutline, which turns the
 * PDF outline into panel rows once, and only for the document being shown. The tab helpers merge
 * the open-documents list with the current document by viewerKey, and closing the current tab
 * moves to the last tab left or closes the viewer. Zoom is set relative to the cover scale, and
 * the modified time and file size are formatted as text for display.
 */
#include "viewercontroller.h"

#include "fileactionrules.h"
#include "viewerbookmarks.h"

#include "core/formatting.h"

#include <algorithm>
#include <functional>

// The desktop frame on the viewer controller: panel, ribbon and menu flags,
// tabs, zoom percent, layout choice and the outline the left panel shows.

namespace zuvo {

namespace {

// Chooses bytes-based or path-based args the same way a ViewerArgs is made, so the key can be
// compared with viewerKey(m_args).
QString sourceKey(const pdf::ViewerSource &source)
{
    return viewerKey(source.path.isEmpty() ? ViewerArgs::fromBytes(source.name, source.bytes)
                                           : ViewerArgs::fromPath(source.name, source.path));
}

// Returns true only when the value differed, so a repeated call with the same value emits nothing.
template <typename T> bool assign(T &member, T value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

void ViewerController::setLeftPanelOpen(bool on)
{
    if (assign(m_leftPanelOpen, on))
        emit chromeChanged();
}

void ViewerController::setLeftTab(int tab)
{
    if (assign(m_leftTab, tab))
        emit chromeChanged();
}

void ViewerController::setToolsPanelOpen(bool on)
{
    if (assign(m_toolsPanelOpen, on))
        emit chromeChanged();
}

void ViewerController::setToolsOverlayOpen(bool on)
{
    if (assign(m_toolsOverlayOpen, on))
        emit chromeChanged();
}

void ViewerController::setRibbonOpen(bool on)
{
    if (assign(m_ribbonOpen, on))
        emit chromeChanged();
}

void ViewerController::setRibbonTab(int tab)
{
    if (assign(m_ribbonTab, tab))
        emit chromeChanged();
}

void ViewerController::setFileMenuOpen(bool on)
{
    if (assign(m_fileMenuOpen, on))
        emit chromeChanged();
}

void ViewerController::loadOutline()
{
    // The view may still hold the previous document right after a switch:
    // only an outline of the document shown counts.
    if (m_outlineLoaded || m_pageCount == 0 || !m_pdf.isReady() || sourceKey(m_pdf.source()) != viewerKey(m_args))
        return;
    // A long document's outline comes after its first page: asked again then.
    m_outlineWanted = !m_pdf.isOutlineLoaded();
    if (m_outlineWanted)
        return;
    // Set only once the outline is present, so later calls for this document stop at the first
    // test.
    m_outlineLoaded = true;
    m_outline = panelOutline(m_pdf.outline());
    emit outlineChanged();
}

QVariantList ViewerController::panelOutline(const QList<pdf::OutlineNode> &nodes)
{
    QVariantList rows;
    // Each flattened entry becomes a row, and indent grows by 14 per level: depth 0 gives 8 and
    // depth 2 gives 36.
    for (const BookmarkEntry &e : zuvo::flattenOutline(nodes))
        rows.append(QVariantMap{{QStringLiteral("title"), e.title},
                                {QStringLiteral("page"), e.page},
                                {QStringLiteral("depth"), e.depth},
                                {QStringLiteral("indent"), e.depth * 14 + 8}});
    return rows;
}

// Takes open by value and appends current at the end only when no entry shares its key, so an
// unregistered current document still gets the last tab. Duplicates already inside open are kept.
QList<ViewerArgs> ViewerController::tabDocuments(QList<ViewerArgs> open, const ViewerArgs &current)
{
    const QString key = viewerKey(current);
    if (std::none_of(open.cbegin(), open.cend(), [&key](const ViewerArgs &d) { return viewerKey(d) == key; }))
        open.append(current);
    return open;
}

QVariantList ViewerController::tabsFor(const QVariantList &openDocuments, const ViewerArgs &current) const
{
    QList<ViewerArgs> open;
    for (const QVariant &d : openDocuments)
        open.append(d.value<ViewerArgs>());
    QVariantList tabs;
    for (const ViewerArgs &d : tabDocuments(open, current))
        tabs.append(QVariant::fromValue(d));
    return tabs;
}

void ViewerController::closeTab(const ViewerArgs &document, bool isCurrent)
{
    // The tab order comes from the open list plus the current document, read before the service
    // drops the closed one.
    const QList<ViewerArgs> tabs = tabDocuments(m_services->openDocuments(), m_args);
    m_services->removeOpenDocument(document);
    // A background tab is only dropped from the open list, and the shown document stays as it is.
    if (!isCurrent)
        return;
    const QString key = viewerKey(document);
    QList<ViewerArgs> rest = tabs;
    // Removes every entry with the closed key, duplicates included.
    rest.removeIf([&key](const ViewerArgs &d) { return viewerKey(d) == key; });
    // The last tab in the bar, not a neighbour of the closed one.
    if (rest.isEmpty())
        close();
    else
        switchTo(rest.constLast());
}

void ViewerController::closeDocument()
{
    m_services->removeOpenDocument(m_args);
    close();
}

int ViewerController::zoomSliderValue(int zoomPercent)
{
    return std::clamp(zoomPercent, kMinZoomPercent, kMaxZoomPercent);
}

void ViewerController::goToPageText(const QString &text)
{
    if (const std::optional<int> page = parsePageNumber(text))
        goToPage(*page);
}

void ViewerController::setZoomPercent(double percent)
{
    const double cover = m_pdf.coverScale();
    // Also returns with no change when the cover scale is NaN, because !(cover > 0) is true for
    // NaN.
    if (!m_pdf.isReady() || !(cover > 0) || !m_pdf.view())
        return;
    const double p = std::clamp(percent, double(kMinZoomPercent), double(kMaxZoomPercent));
    const PdfView *view = m_pdf.view();
    // Percent is relative to the cover scale: with a cover of 1.5, 200% gives a zoom of 3.0,
    // anchored at the view's centre.
    m_pdf.setZoom(cover * p / 100, QPointF(view->width() / 2, view->height() / 2), false);
}

void ViewerController::chooseLayoutMode(int mode)
{
    if (m_layoutMode != mode) {
        setLayoutMode(mode);
        return;
    }
    // The same mode: the view takes its layout again and lays the pages out anew.
    if (m_pdf.isReady())
        emit layoutChanged();
}

void ViewerController::toggleLeftTab(int tab)
{
    // Clicking the tab that is already open closes the panel; any other click opens the panel on
    // that tab.
    if (m_leftPanelOpen && m_leftTab == tab)
        setLeftPanelOpen(false);
    else
        showLeftTab(tab);
}

void ViewerController::showLeftTab(int tab)
{
    setLeftPanelOpen(true);
    setLeftTab(tab);
    // loadOutline guards itself, so opening this tab again does not rebuild the rows.
    if (tab == 1)
        loadOutline();
}

void ViewerController::toggleToolsPanel(bool docked)
{
    if (docked)
        setToolsPanelOpen(!m_toolsPanelOpen);
    else
        setToolsOverlayOpen(!m_toolsOverlayOpen);
}

void ViewerController::hideToolsPanel()
{
    setToolsPanelOpen(false);
    setToolsOverlayOpen(false);
}

void ViewerController::tapRibbonTab(int tab)
{
    // The stored tab is clamped before the comparison, so an out-of-range m_ribbonTab matches the
    // nearest valid tab. With 5 tabs, a stored 9 matches tab 4. Tapping the matching tab toggles
    // the ribbon, and any other tab selects it and opens the ribbon.
    if (tab == std::clamp(m_ribbonTab, 0, kRibbonTabCount - 1)) {
        setRibbonOpen(!m_ribbonOpen);
        return;
    }
    setRibbonTab(tab);
    setRibbonOpen(true);
}

void ViewerController::openMore()
{
    // Always the last ribbon tab.
    setRibbonTab(kRibbonTabCount - 1);
    setRibbonOpen(true);
}

QString ViewerController::formatModified(const QDateTime &time, const QString &language)
{
    if (!time.isValid())
        return QStringLiteral("–");
    // The yMMMd and Hm forms of each language, written out: Qt 6.4 has no
    // skeletons, and the system's locale data must not change the text.
    static const char *const en[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char *const es[] = {"ene", "feb", "mar", "abr", "may", "jun",
                                     "jul", "ago", "sept", "oct", "nov", "dic"};
    const QDate d = time.date();
    const QTime t = time.time();
    // Index 0–11 into the month tables.
    const int month = d.month() - 1;
    // Spanish gives day, month, year and an unpadded hour, so the 5th of March at 9:07 reads "5
    // mar <year> 9:07". English pads the hour instead: "Mar 5, <year> 09:07".
    if (language == QLatin1String("es"))
        return QStringLiteral("%1 %2 %3 %4:%5")
            .arg(d.day())
            .arg(QLatin1String(es[month]))
            .arg(d.year())
            .arg(t.hour())
            .arg(t.minute(), 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 %2, %3 %4:%5")
        .arg(QLatin1String(en[month]))
        .arg(d.day())
        .arg(d.year())
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString ViewerController::formatFileSize(qint64 bytes)
{
    // A negative size means the size is unknown and shows a dash.
    return bytes < 0 ? QStringLiteral("–") : formatBytes(bytes);
}

} // namespace zuvo
