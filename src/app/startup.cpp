#include "startup.h"
#include "concurrency/futurecontext.h"

#include "ui/appfonts.h"
#include "appframe.h"
#include "core/approuter.h"
#include "core/appstate.h"
#include "desktopsettings.h"
#include "core/deviceprofile.h"
#include "features/diagnostics/errorreporter.h"
#include "features/shell/openactions.h"
#include "features/update/updateservice.h"
#include "features/viewer/desktopshare.h"
#include "features/viewer/documentopener.h"
#include "features/viewer/incomingfiles.h"
#include "features/viewer/recentcache.h"
#include "core/opendocumentsnotifier.h"
#include "host/chromiumpdfconverter.h"
#include "host/zuvoocr.h"
#include "core/notices.h"
#include "pdf/enginethreadguard.h"
#include "pdf/pdfworker.h"
#include "core/keptfile.h"
#include "core/preferencestore.h"
#include "core/privatefolder.h"
#include "widgetfiledialogs.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include "concurrency/workerpool.h"

#include <cstdio>

namespace zuvo {

void removeUnfinishedKeptWrites(const QString &dataFolder, const QString &cacheFolder)
{
    if (!dataFolder.isEmpty()) {
        removeUnfinishedWrites(dataFolder, [](const QString &name) { return name == PreferenceStore::kFileName; });
        removeUnfinishedWrites(QDir(dataFolder).filePath(QLatin1String(RecentCache::kFolderName)),
                               RecentCache::isCacheFileName);
    }
    if (!cacheFolder.isEmpty())
        removeUnfinishedWrites(QDir(cacheFolder).filePath(QLatin1String(UpdateService::kFolderName)),
                               UpdateService::isPackageName);
}

void configureEngine(QQmlEngine &engine)
{
    QQuickStyle::setStyle(QStringLiteral("Basic")); // restyled by our theme
    engine.addImportPath(QStringLiteral("qrc:/"));
}

void connectOpenActions(AppState &state, IncomingFiles &incoming)
{
    OpenActions &actions = OpenActions::instance();
    actions.setHandlers({
        .pickAndOpenPdf = [](QQuickItem *view) { DocumentOpener::instance().pickAndOpenPdf(view); },
        .pickAndOpenEditor = [](QQuickItem *view, const QString &tool) {
            DocumentOpener::instance().pickAndOpenEditor(view, tool);
        },
        .openDefaultApps = [&incoming] { incoming.openWindowsDefaultApps(); },
        .clearRecents = [&state](std::function<void()> stored) {
            onContext(&state, state.recentFiles()->clear()).then(&state, [stored = std::move(stored)](bool) {
                if (stored)
                    stored();
            });
        },
        .setSearchQuery = [&state](const QString &text) { state.searchQuery()->set(text); },
        .releaseSearchQuery = [&state](const QString &text) { state.searchQuery()->release(text); },
        .showNotice = [](const QString &text) { Notices::instance().show(text); },
        .removeDocument = [&state](const ViewerArgs &document) { state.openDocuments()->remove(document); },
        .openPdfPath = [](QQuickItem *view, const QString &path) { DocumentOpener::instance().openPdfPath(view, path); },
    });
    OpenDocumentsNotifier *documents = state.openDocuments();
    QObject::connect(documents, &OpenDocumentsNotifier::changed, &actions,
                     [documents, &actions] { actions.setOpenDocuments(documents->documents()); });
    actions.setOpenDocuments(documents->documents());
}

namespace {

// What earlier runs left in the temporary folder: share copies (an hour's
// grace spares those another running instance may still be handing over)
// and browser profiles (a conversion never lasts a quarter of an hour). In
// the app's own folders, what killed writes of its kept files left.
void removeLeftovers()
{
    (void)runInBackground(WorkerPool::jobs(), [] {
        const QDateTime now = QDateTime::currentDateTime();
        desktopshare::removeStaleShareCopies(QDir::tempPath(), now.addSecs(-3600));
        ChromiumPdfConverter::removeStaleProfiles(QDir::tempPath(), now.addSecs(-15 * 60));
        removeUnfinishedKeptWrites(appDataFolder().value_or(QString()),
                                   QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    });
}

// The start-up bench times the process to this line: with
// ZUVO_QUIT_AFTER_FIRST_FRAME set, the first frame is reported and the run ends.
void quitAfterFirstFrameIfAsked(QQmlApplicationEngine &engine)
{
    if (!qEnvironmentVariableIsSet("ZUVO_QUIT_AFTER_FIRST_FRAME"))
        return;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            std::fputs("first frame\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        },
        Qt::SingleShotConnection);
}

} // namespace

bool startApplication(QQmlApplicationEngine &engine, const QStringList &arguments)
{
    loadAppFonts();

    // The PDF engine first: its worker and context are up before any view.
    pdf::PdfWorker::instance().submit([](pdf::EngineContext &) {}).waitForFinished();
    pdf::setInterfaceThreadGuard(true); // from here on the interface thread never calls the engine

    const DeviceProfile &device = DeviceProfile::current(); // the frame applies its image limits

    AppState &state = AppState::install(PreferenceStore::openDefault());
    // Before any view: errors of the whole run are reported.
    ErrorReporter::install(state.sharedPrefs(), &engine);
    auto *desktop = new PortalDesktopSettings(&state);
    new AppFrame(state, *desktop, device, [] { return QLocale::system().uiLanguages(); }, &state);

    FileDialogService::install(std::make_unique<WidgetFileDialogs>(state.sharedPrefs(), [&engine] {
        return engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QWindow *>(engine.rootObjects().first());
    }));
    new DocumentOpener(FileDialogService::current(), *state.recentFiles(), RecentCache(), AppRouter::instance(),
                       Notices::instance(), &state);
    auto *incoming = new IncomingFiles(AppRouter::instance(), &state);
    connectOpenActions(state, *incoming);
    registerZuvoOcr();

    configureEngine(engine);
    if (!loadMainWindow(engine))
        return false;
    quitAfterFirstFrameIfAsked(engine);
    incoming->start(arguments);
    removeLeftovers();
    return true;
}

bool loadMainWindow(QQmlApplicationEngine &engine)
{
    engine.setInitialProperties({{QStringLiteral("pagesAfterFirstFrame"), true}});
    engine.load(QUrl(QStringLiteral("qrc:/Zuvo/app/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return false;
    QObject *root = engine.rootObjects().constFirst();
    auto *window = qobject_cast<QQuickWindow *>(root);
    if (!window) {
        root->setProperty("firstFrameDrawn", true);
        return true;
    }
    // frameSwapped may come from the render thread; the hop also keeps the
    // pages' build out of a frame being drawn.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window] { QTimer::singleShot(0, window, [window] { window->setProperty("firstFrameDrawn", true); }); },
        Qt::SingleShotConnection);
    // The scene graph keeps the vertex buffers, pipelines and glyph caches
    // of screens that went until it is asked to let them go (measured under
    // OpenGL: a few MB more after each converter batch); what the screen on
    // show needs is made again for its next frame.
    QObject::connect(&AppRouter::instance(), &AppRouter::settled, window, &QQuickWindow::releaseResources);
    return true;
}

void stopApplication()
{
    stopZuvoOcr(); // the window is gone: no recognition answers any more
    ErrorReporter::uninstall(); // before the state container and its store go
    pdf::PdfWorker::shutdown();
    // A save still being written must reach the disk: the pools outlive
    // main(), and nothing would wait for them at exit.
    WorkerPool::waitForIdle();
    PreferenceStore::waitForWrites();
}

} // namespace zuvo
