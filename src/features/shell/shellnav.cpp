/*
 * Builds the shell's navigation entries as maps for QML and decides which sidebar or bottom-bar
 * entry a location selects. The item lists are rebuilt from the current L10n texts each time a
 * property is read, and itemsChanged is re-emitted whenever L10n changes, so bound views read the
 * new labels. Selection is pure: sidebarSelected and bottomSelected compare a route with a
 * location using the static route tables. activate turns a tapped map into an OpenActions call or
 * an AppRouter navigation. A single heap instance is shared by C++ callers and QML through
 * instance and create.
 */
#include "shellnav.h"

#include "l10n/applocalizations.h"
#include "core/approuter.h"
#include "openactions.h"

#include <QJSEngine>

namespace zuvo {
namespace {

// A null route or action becomes an empty string, which sidebarSelected and activate read as
// "none". For example, item(icon, label, nullptr, "openPdf") has route "" and action "openPdf".
QVariantMap item(const char *icon, const QString &label, const char *route, const char *action = nullptr)
{
    QVariantMap m{{QStringLiteral("icon"), QString::fromLatin1(icon)}, {QStringLiteral("label"), label},
                  {QStringLiteral("route"), route ? QString::fromLatin1(route) : QString()},
                  {QStringLiteral("action"), action ? QString::fromLatin1(action) : QString()}};
    return m;
}

// The added slash makes "/convert" own "/convert/x" but not "/convert-pdf". Each of those routes
// then belongs to its own entry.
bool owns(const QString &route, const QString &location)
{
    return location == route || location.startsWith(route + QLatin1Char('/'));
}

} // namespace

ShellNav::ShellNav()
{
    // The one signal is the NOTIFY of all four item properties, so a language change rereads every
    // list.
    connect(&L10n::instance(), &L10n::changed, this, &ShellNav::itemsChanged);
}

ShellNav &ShellNav::instance()
{
    static ShellNav *nav = new ShellNav; // lives for the process
    return *nav;
}

ShellNav *ShellNav::create(QQmlEngine *, QJSEngine *)
{
    ShellNav *nav = &instance();
    // CppOwnership keeps the QML engine from destroying the object that instance() also hands to
    // C++ callers.
    QJSEngine::setObjectOwnership(nav, QJSEngine::CppOwnership);
    return nav;
}

const QStringList &ShellNav::routesWithoutSearch()
{
    // Read only by searchShown; these exact locations hide the shared search box.
    static const QStringList routes{"/convert", "/merge", "/split", "/organize", "/pdf-to-images", "/unlock", "/settings"};
    return routes;
}

const QStringList &ShellNav::ownedRoutes()
{
    // Tool routes that a sidebar entry of their own selects, so the Tools entry must stay
    // unselected on them.
    static const QStringList routes{"/files", "/convert", "/organize", "/convert-pdf", "/compress", "/protect", "/ocr", "/settings"};
    return routes;
}

const QStringList &ShellNav::toolRoutes()
{
    // Every location that belongs to the tools screen; both selection rules look up the location
    // here by exact match.
    static const QStringList routes{
        "/merge", "/split", "/organize", "/pdf-to-images", "/unlock", "/compress", "/protect", "/convert-pdf",
        "/ocr", "/scan", "/page-numbers", "/watermark", "/crop", "/rotate", "/delete-pages", "/repair",
        "/compare", "/html-to-pdf", "/office-to-pdf", "/open-editor", "/reverse", "/duplicate-pages",
        "/header-footer", "/grayscale", "/clean-metadata", "/flatten", "/blank-pages", "/extract-text",
        "/find-redact"};
    return routes;
}

bool ShellNav::sidebarSelected(const QString &route, const QString &location)
{
    if (route.isEmpty())
        return false; // entries with an action never are
    if (route == QLatin1String("/"))
        return location == route;
    // Tools is selected on "/tools" itself, or on a tool route that no owned route claims. For
    // example, "/merge" selects Tools, while "/compress" selects the Compress entry instead.
    if (route == QLatin1String("/tools")) {
        if (location == route)
            return true;
        if (!toolRoutes().contains(location))
            return false;
        for (const QString &owner : ownedRoutes())
            if (owns(owner, location))
                return false;
        return true;
    }
    return owns(route, location);
}

bool ShellNav::bottomSelected(const QString &route, const QString &location)
{
    // The bottom bar has no per-tool entries, so every tool route selects Tools here, including
    // "/compress". Any other route needs an exact match.
    return location == route || (route == QLatin1String("/tools") && toolRoutes().contains(location));
}

bool ShellNav::isShellLocation(const QString &path)
{
    // Exact membership only, so a sub-path of a shell path does not count.
    return AppRouter::shellPaths().contains(path);
}

QVariantList ShellNav::mainItems() const
{
    const L10n &t = L10n::instance();
    // The Viewer entry carries an action and no route, so sidebarSelected never marks it.
    return {item("home:rounded", t.navHome(), "/"), item("folder:outlined", t.navFiles(), "/files"),
            item("picture_as_pdf:outlined", t.navViewer(), nullptr, "openPdf"),
            item("image:outlined", t.navImages(), "/convert"), item("grid_view:rounded", t.navTools(), "/tools")};
}

QVariantList ShellNav::toolItems() const
{
    const L10n &t = L10n::instance();
    // The two editor entries open the page editor through an action. The rest navigate and are
    // selected through owns().
    return {item("edit_note:rounded", t.navEditPdf(), nullptr, "editText"),
            item("draw:outlined", t.navSignatures(), nullptr, "editSignature"),
            item("swap_horiz:rounded", t.navConvertPdf(), "/convert-pdf"),
            item("compress:rounded", t.navCompress(), "/compress"),
            item("lock_outline:rounded", t.navProtect(), "/protect"),
            item("document_scanner:outlined", t.navOcr(), "/ocr"),
            item("view_module:outlined", t.navOrganize(), "/organize")};
}

QVariantMap ShellNav::settingsItem() const
{
    return item("settings:outlined", L10n::instance().navSettings(), "/settings");
}

QVariantList ShellNav::bottomItems() const
{
    const L10n &t = L10n::instance();
    // With no action and no route, activate does nothing for this slot.
    return {item("home:rounded", t.navHome(), "/"), item("folder:outlined", t.navFiles(), "/files"),
            QVariantMap{}, // the add button's share
            item("grid_view:rounded", t.navTools(), "/tools"), item("image:outlined", t.navImages(), "/convert")};
}

void ShellNav::activate(const QVariantMap &item, QQuickItem *view)
{
    // An action takes precedence over the route. An unrecognised action falls through to the route
    // check, and for action-only items that route is empty, so nothing happens.
    const QString action = item.value(QStringLiteral("action")).toString();
    if (action == QLatin1String("openPdf"))
        OpenActions::instance().pickAndOpenPdf(view);
    else if (action == QLatin1String("editText"))
        OpenActions::instance().pickAndOpenEditor(view, QStringLiteral("text"));
    else if (action == QLatin1String("editSignature"))
        OpenActions::instance().pickAndOpenEditor(view, QStringLiteral("signature"));
    else if (const QString route = item.value(QStringLiteral("route")).toString(); !route.isEmpty())
        AppRouter::instance().go(route);
}

} // namespace zuvo
