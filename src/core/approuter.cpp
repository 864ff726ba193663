/*
 * Turns location strings such as "/files?x=1" into pages and keeps them in a two-level stack: a
 * root stack of full-window pages, where a shell frame entry holds its own stack of shell pages.
 * match() resolves path, query and argument to a screen; page() and shellFrame() stamp each page
 * with a fresh key. go, push, replace, pop and dropCovered edit the stacks, and every move
 * restarts a single-shot timer that emits settled and then releases free memory. The location
 * getters read the top page of the top shell frame, or the root's top entry when there is none.
 */
#include "approuter.h"

#include "concurrency/freememory.h"
#include "core/editorargs.h"
#include "core/viewerargs.h"

#include <QJSEngine>
#include <QUrl>

namespace zuvo {
namespace {

// One page shown inside the shell frame: the path it answers to, the screen it opens and the fixed
// arguments that screen receives.
struct ShellRoute {
    const char *path;
    const char *screen;
    QVariantMap args;
};

const std::vector<ShellRoute> &shellRoutes()
{
    // Built once on first use; shellPaths() lists the paths in this table's order.
    static const std::vector<ShellRoute> routes = [] {
        // mode("crop") gives {mode: "crop"}, so the image paths share one screen and differ only
        // in this argument.
        auto mode = [](const char *m) { return QVariantMap{{QStringLiteral("mode"), QString::fromLatin1(m)}}; };
        auto favorites = [](bool f) { return QVariantMap{{QStringLiteral("favoritesOnly"), f}}; };
        return std::vector<ShellRoute>{
            {"/", "HomeScreen", {}},
            {"/files", "FilesScreen", favorites(false)},
            {"/favorites", "FilesScreen", favorites(true)},
            {"/tools", "ToolsScreen", {}},
            {"/convert", "ConverterScreen", {}},
            {"/merge", "MergeScreen", {}},
            {"/split", "SplitScreen", {}},
            {"/organize", "OrganizeScreen", {}},
            {"/pdf-to-images", "PdfToImagesScreen", {}},
            {"/unlock", "UnlockScreen", {}},
            {"/compress", "CompressScreen", {}},
            {"/protect", "ProtectScreen", {}},
            {"/convert-pdf", "ConvertPdfScreen", {}},
            {"/ocr", "OcrScreen", {}},
            {"/scan", "ScanScreen", {}},
            {"/page-numbers", "PageNumbersScreen", {}},
            {"/watermark", "WatermarkScreen", {}},
            {"/crop", "CropPdfScreen", {}},
            {"/rotate", "RotatePdfScreen", {}},
            {"/delete-pages", "DeletePagesScreen", {}},
            {"/repair", "RepairPdfScreen", {}},
            {"/compare", "CompareScreen", {}},
            {"/html-to-pdf", "HtmlToPdfScreen", {}},
            {"/office-to-pdf", "OfficeToPdfScreen", {}},
            {"/reverse", "ReversePagesScreen", {}},
            {"/duplicate-pages", "DuplicatePagesScreen", {}},
            {"/header-footer", "HeaderFooterScreen", {}},
            {"/grayscale", "GrayscalePdfScreen", {}},
            {"/flatten", "FlattenPdfScreen", {}},
            {"/blank-pages", "BlankPagesScreen", {}},
            {"/extract-text", "ExtractTextScreen", {}},
            {"/clean-metadata", "CleanMetadataScreen", {}},
            {"/find-redact", "FindRedactScreen", {}},
            {"/image-compress", "ImageToolScreen", mode("compress")},
            {"/image-resize", "ImageToolScreen", mode("resize")},
            {"/image-crop", "ImageToolScreen", mode("crop")},
            {"/image-rotate", "ImageToolScreen", mode("rotate")},
            {"/image-watermark", "ImageToolScreen", mode("watermark")},
            {"/image-meme", "ImageToolScreen", mode("meme")},
            {"/image-pixelate", "ImageToolScreen", mode("pixelate")},
            {"/photo-editor", "ImageToolScreen", mode("edit")},
            {"/open-editor", "EditorStartScreen", {}},
            {"/settings", "SettingsScreen", {}},
        };
    }();
    return routes;
}

// The most times match() restarts with a new location before giving up with ErrorPage, so a chain
// of redirects cannot loop forever.
constexpr int kMaxRedirects = 5;

// Screens with a view of their own; a feature adds its screen here.
const QHash<QString, QString> &screenFiles()
{
    // Paths are relative to qrc:/Zuvo/, which screenSource() prepends.
    static const QHash<QString, QString> files{
        {QStringLiteral("ErrorPage"), QStringLiteral("app/qml/ErrorPage.qml")},
        {QStringLiteral("AppShell"), QStringLiteral("app/qml/AppShell.qml")},
        {QStringLiteral("EditorScreen"), QStringLiteral("features/editor/qml/EditorScreen.qml")},
        {QStringLiteral("EditorStartScreen"), QStringLiteral("features/editor/qml/EditorStartScreen.qml")},
        {QStringLiteral("CompressScreen"), QStringLiteral("features/pdf_tools/qml/CompressScreen.qml")},
        {QStringLiteral("OrganizeScreen"), QStringLiteral("features/pdf_tools/qml/OrganizeScreen.qml")},
        {QStringLiteral("PdfToImagesScreen"), QStringLiteral("features/pdf_tools/qml/PdfToImagesScreen.qml")},
        {QStringLiteral("ConvertPdfScreen"), QStringLiteral("features/pdf_tools/qml/ConvertPdfScreen.qml")},
        {QStringLiteral("CompareScreen"), QStringLiteral("features/pdf_tools/qml/CompareScreen.qml")},
        {QStringLiteral("OfficeToPdfScreen"), QStringLiteral("features/pdf_tools/qml/OfficeToPdfScreen.qml")},
        {QStringLiteral("BlankPagesScreen"), QStringLiteral("features/pdf_tools/qml/BlankPagesScreen.qml")},
        {QStringLiteral("ExtractTextScreen"), QStringLiteral("features/pdf_tools/qml/ExtractTextScreen.qml")},
        {QStringLiteral("CleanMetadataScreen"), QStringLiteral("features/pdf_tools/qml/CleanMetadataScreen.qml")},
        {QStringLiteral("DeletePagesScreen"), QStringLiteral("features/pdf_tools/qml/DeletePagesScreen.qml")},
        {QStringLiteral("DuplicatePagesScreen"), QStringLiteral("features/pdf_tools/qml/DuplicatePagesScreen.qml")},
        {QStringLiteral("FilesScreen"), QStringLiteral("features/recents/qml/FilesScreen.qml")},
        {QStringLiteral("FindRedactScreen"), QStringLiteral("features/pdf_tools/qml/FindRedactScreen.qml")},
        {QStringLiteral("FlattenPdfScreen"), QStringLiteral("features/pdf_tools/qml/FlattenPdfScreen.qml")},
        {QStringLiteral("HomeScreen"), QStringLiteral("features/home/qml/HomeScreen.qml")},
        {QStringLiteral("HtmlToPdfScreen"), QStringLiteral("features/pdf_tools/qml/HtmlToPdfScreen.qml")},
        {QStringLiteral("OcrScreen"), QStringLiteral("features/ocr/qml/OcrScreen.qml")},
        {QStringLiteral("ScanScreen"), QStringLiteral("features/scan/qml/ScanScreen.qml")},
        {QStringLiteral("ImageToolScreen"), QStringLiteral("features/image_tools/qml/ImageToolScreen.qml")},
        {QStringLiteral("ConverterScreen"), QStringLiteral("features/converter/qml/ConverterScreen.qml")},
        {QStringLiteral("MergeScreen"), QStringLiteral("features/pdf_tools/qml/MergeScreen.qml")},
        {QStringLiteral("ProtectScreen"), QStringLiteral("features/pdf_tools/qml/ProtectScreen.qml")},
        {QStringLiteral("SplitScreen"), QStringLiteral("features/pdf_tools/qml/SplitScreen.qml")},
        {QStringLiteral("RepairPdfScreen"), QStringLiteral("features/pdf_tools/qml/RepairPdfScreen.qml")},
        {QStringLiteral("ReversePagesScreen"), QStringLiteral("features/pdf_tools/qml/ReversePagesScreen.qml")},
        {QStringLiteral("RotatePdfScreen"), QStringLiteral("features/pdf_tools/qml/RotatePdfScreen.qml")},
        {QStringLiteral("CropPdfScreen"), QStringLiteral("features/pdf_tools/qml/CropPdfScreen.qml")},
        {QStringLiteral("GrayscalePdfScreen"), QStringLiteral("features/pdf_tools/qml/GrayscalePdfScreen.qml")},
        {QStringLiteral("HeaderFooterScreen"), QStringLiteral("features/pdf_tools/qml/HeaderFooterScreen.qml")},
        {QStringLiteral("PageNumbersScreen"), QStringLiteral("features/pdf_tools/qml/PageNumbersScreen.qml")},
        {QStringLiteral("WatermarkScreen"), QStringLiteral("features/pdf_tools/qml/WatermarkScreen.qml")},
        {QStringLiteral("SettingsScreen"), QStringLiteral("features/settings/qml/SettingsScreen.qml")},
        {QStringLiteral("ToolsScreen"), QStringLiteral("features/tools/qml/ToolsScreen.qml")},
        {QStringLiteral("UnlockScreen"), QStringLiteral("features/pdf_tools/qml/UnlockScreen.qml")},
        {QStringLiteral("ViewerScreen"), QStringLiteral("features/viewer/qml/ViewerScreen.qml")},
    };
    return files;
}

} // namespace

AppRouter::AppRouter(QObject *parent) : QObject(parent)
{
    // The root always starts with a shell frame whose stack holds the home page, unanimated, so
    // the first view appears without a transition.
    m_root.push(shellFrame());
    m_root.shellPages(0)->push(page(QStringLiteral("/"), {}, false));
    // A change in the root's entry count also counts as a move, for instance when dropCovered()
    // removes a page.
    connect(&m_root, &PageStackModel::countChanged, this, &AppRouter::locationChanged);
    // A screen that goes frees its pictures and documents once its view is
    // deleted and its workers have stopped: then the allocator gives back
    // what they held. Once for a burst of moves.
    m_releaseMemory.setSingleShot(true);
    // Each move restarts the countdown, so moves closer together than kReleaseMemoryDelay give a
    // single settled signal and a single release.
    m_releaseMemory.setInterval(kReleaseMemoryDelay);
    connect(&m_releaseMemory, &QTimer::timeout, this, [this] {
        emit settled();
        releaseFreeMemory();
    });
    // qOverload picks the argument-free start(), which restarts a running timer.
    connect(this, &AppRouter::locationChanged, &m_releaseMemory, qOverload<>(&QTimer::start));
}

AppRouter &AppRouter::instance()
{
    // Allocated on the heap and never deleted, so it is not destroyed at exit while engines or
    // views may still refer to it.
    static AppRouter *router = new AppRouter(nullptr); // lives for the process
    return *router;
}

AppRouter *AppRouter::create(QQmlEngine *, QJSEngine *)
{
    AppRouter *router = &instance();
    // The QML singleton factory hands out the shared instance; C++ ownership keeps a JS engine
    // from deleting it when that engine is destroyed.
    QJSEngine::setObjectOwnership(router, QJSEngine::CppOwnership);
    return router;
}

QUrl AppRouter::screenSource(const QString &screen)
{
    // A screen name with no entry opens the placeholder view; ViewerScreen, for example, gives
    // qrc:/Zuvo/features/viewer/qml/ViewerScreen.qml.
    return QUrl(QStringLiteral("qrc:/Zuvo/")
                + screenFiles().value(screen, QStringLiteral("app/qml/PlaceholderScreen.qml")));
}

QStringList AppRouter::shellPaths()
{
    QStringList paths;
    for (const ShellRoute &r : shellRoutes())
        paths << QString::fromLatin1(r.path);
    return paths;
}

RoutePage AppRouter::match(const QString &location, const QVariant &argument)
{
    QString current = location;
    QVariant arg = argument;
    // Each pass resolves one location; a rejected /viewer or /edit restarts the loop at / with no
    // argument, and if every allowed pass redirects, the error page below is returned.
    for (int redirects = 0; redirects <= kMaxRedirects; ++redirects) {
        const QUrl url(current);
        RoutePage p;
        // An empty path, as from "" or "?a=1", counts as /.
        p.path = url.path().isEmpty() ? QStringLiteral("/") : url.path();
        p.location = current;
        // Query items are fully decoded; when a key repeats, the last value wins, since insert()
        // overwrites.
        for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            p.query.insert(key, value);
        p.argument = arg;

        // Both paths take their document from the typed argument, not the query, and always open
        // full-window, never inside the shell.
        if (p.path == QLatin1String("/viewer") || p.path == QLatin1String("/edit")) {
            const bool viewer = p.path == QLatin1String("/viewer");
            // The argument must hold exactly ViewerArgs or EditorArgs; a value that could merely
            // be converted to one does not count.
            const bool typed = viewer ? arg.canConvert<ViewerArgs>() && arg.metaType() == QMetaType::fromType<ViewerArgs>()
                                      : arg.metaType() == QMetaType::fromType<EditorArgs>();
            if (!typed) {
                current = QStringLiteral("/");
                arg = {};
                continue;
            }
            p.screen = viewer ? QStringLiteral("ViewerScreen") : QStringLiteral("EditorScreen");
            return p;
        }
        // The query plays no part in matching, so /files?x=1 still opens FilesScreen; a shell page
        // drops the caller's argument and gets the table's fixed arguments instead.
        for (const ShellRoute &r : shellRoutes()) {
            if (p.path != QLatin1String(r.path))
                continue;
            p.screen = QString::fromLatin1(r.screen);
            p.screenArgs = r.args;
            p.shell = true;
            p.argument = {};
            // The tool named in ?tool= is parsed and turned back into a name, so the screen
            // receives what editorToolName() gives for it rather than the raw query text.
            if (p.screen == QLatin1String("EditorStartScreen"))
                p.screenArgs.insert(QStringLiteral("tool"),
                                    editorToolName(editorToolFromName(p.query.value(QStringLiteral("tool")).toString())));
            return p;
        }
        // Any other path opens ErrorPage full-window, keeping its path, location and query but not
        // the argument.
        p.screen = QStringLiteral("ErrorPage");
        p.argument = {};
        return p;
    }
    // Reached only when every pass redirected; it reports the location first asked for, not the
    // last redirect.
    RoutePage error;
    error.path = error.location = location;
    error.screen = QStringLiteral("ErrorPage");
    return error;
}

RoutePage AppRouter::page(const QString &location, const QVariant &argument, bool animate)
{
    // Every call takes a new key, even for the same location, so two visits to one path are still
    // told apart.
    RoutePage p = match(location, argument);
    p.key = m_nextKey++;
    p.animate = animate;
    return p;
}

RoutePage AppRouter::shellFrame()
{
    // The frame is a root entry whose own stack holds the shell pages; its path and location are
    // both the literal "shell".
    RoutePage frame;
    frame.key = m_nextKey++;
    frame.path = frame.location = QStringLiteral("shell");
    frame.screen = QString::fromLatin1(kShellScreen);
    frame.animate = false;
    return frame;
}

const RoutePage &AppRouter::topPage() const
{
    // Falls back to the root's top when that entry is a full-window page or a shell frame that is
    // still empty.
    const int top = m_root.count() - 1;
    // A new shell frame has no page yet while go() fills it; views that read
    // the location on the frame's arrival then see the frame.
    if (PageStackModel *shell = m_root.shellPages(top); shell && shell->count() > 0)
        return shell->top();
    return m_root.top();
}

QString AppRouter::location() const { return topPage().location; }
QString AppRouter::path() const { return topPage().path; }
QVariantMap AppRouter::query() const { return topPage().query; }
QVariant AppRouter::argument() const { return topPage().argument; }

void AppRouter::go(const QString &location, const QVariant &argument)
{
    // go() clears history. A shell page keeps the shell frame at the bottom when there is one,
    // copied with its key, and resets that frame's stack to this page alone; a full-window page
    // replaces everything, shell frame included.
    const RoutePage next = page(location, argument);
    if (next.shell) {
        RoutePage frame = m_root.at(0).screen == QLatin1String(kShellScreen) ? m_root.at(0) : shellFrame();
        m_root.resetTo(frame);
        m_root.shellPages(0)->resetTo(next);
    } else {
        m_root.resetTo(next);
    }
    emit locationChanged();
}

void AppRouter::push(const QString &location, const QVariant &argument)
{
    const RoutePage next = page(location, argument);
    const int top = m_root.count() - 1;
    // A shell page goes onto the top frame's stack; over a full-window page, a new frame is pushed
    // first, so pushing /tools from the viewer leaves the viewer beneath it.
    if (next.shell) {
        if (PageStackModel *shell = m_root.shellPages(top)) {
            shell->push(next);
        } else {
            m_root.push(shellFrame());
            m_root.shellPages(top + 1)->push(next);
        }
    } else if (m_root.at(top).path == next.path) {
        // A full-window page never stands on one of its own kind: a document
        // opened from the viewer takes the viewer's place, so leaving it
        // returns to the screen before the first, never to another viewer.
        m_root.replaceTop(next);
    } else {
        m_root.push(next);
    }
    emit locationChanged();
}

void AppRouter::replace(const QString &location, const QVariant &argument)
{
    const RoutePage next = page(location, argument);
    const int top = m_root.count() - 1;
    // A shell page replaces the top shell page; over a full-window top, that page is swapped for a
    // new frame holding the shell page; a full-window page replaces the whole top entry, even a
    // shell frame with all its pages.
    PageStackModel *shell = m_root.shellPages(top);
    if (next.shell && shell) {
        shell->replaceTop(next);
    } else if (next.shell) {
        m_root.replaceTop(shellFrame());
        m_root.shellPages(top)->push(next);
    } else {
        m_root.replaceTop(next);
    }
    emit locationChanged();
}

void AppRouter::dropCovered(int key)
{
    // Removes the first full-window page below the top whose key matches; the top entry and shell
    // frames are never removed, and an unknown key changes nothing.
    for (int i = 0; i + 1 < m_root.count(); ++i) {
        if (m_root.at(i).key == key && !m_root.shellPages(i)) {
            m_root.removeAt(i);
            return;
        }
    }
}

bool AppRouter::canPop() const
{
    const int top = m_root.count() - 1;
    // The last page of a shell frame is never popped alone: it leaves with its frame, which needs
    // another root entry beneath it.
    if (PageStackModel *shell = m_root.shellPages(top); shell && shell->count() > 1)
        return true;
    return m_root.count() > 1;
}

void AppRouter::pop()
{
    const int top = m_root.count() - 1;
    if (PageStackModel *shell = m_root.shellPages(top); shell && shell->count() > 1)
        shell->pop();
    else if (m_root.count() > 1)
        m_root.pop();
    else
        return;
    // Emitted only when something was popped; with a single root entry and no shell history, pop()
    // does nothing.
    emit locationChanged();
}

} // namespace zuvo
