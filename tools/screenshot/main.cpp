// Renders the app at a given size, theme, language and route and saves a PNG,
// for looking at views under xvfb-run (real OpenGL).
//   zuvo_screenshot --out shot.png [--size 1280x820] [--theme light|dark]
//                   [--lang en|es] [--route /path] [--wait 600]
//                   [--pdf file [--search text] [--layout 0|1|2] [--set name=value ...]
//                    [--tab other.pdf ...] [--file-menu open|properties]
//                    [--action renameFile|countWords|...]]
//                   [--recent file.pdf ...] [--first-run] [--splash] [--whats-new]
//                   [--tour step] [--tool-input file ... [--set name=value ...]]
// Without --first-run the profile has finished the first run and the tour;
// --tour n leaves the tour to do and shows its step n (from 1; give --wait
// past the tour's 900 ms start);
// without --splash the picture is taken past the start splash;
// --tool-input puts its first file into the tool slot before the route is
// shown and the others into the seed list; with it, --set sets a property
// of the tool screen's state (its options).
#include "core/appfonts.h"
#include "core/appframe.h"
#include "core/approuter.h"
#include "core/appstate.h"
#include "core/desktopsettings.h"
#include "core/deviceprofile.h"
#include "core/startup.h"
#include "core/tour/guidedtour.h"
#include "features/pdf_tools/toolinputnotifier.h"
#include "features/viewer/viewerargs.h"
#include "features/viewer/filemenustate.h"
#include "features/viewer/viewercontroller.h"

#include <QFileInfo>
#include <QQuickItem>
#include "core/uikit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(ZuvoPlugin)

namespace {
class FixedDesktop : public zuvo::DesktopSettings {
public:
    bool prefersDark() const override { return false; }
    bool animationsEnabled() const override { return false; }
};
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    zuvo::loadAppFonts();
    QCommandLineParser parser;
    const QCommandLineOption out("out", "PNG to write", "file");
    const QCommandLineOption size("size", "window size", "WxH", "1280x820");
    const QCommandLineOption theme("theme", "light or dark", "mode", "light");
    const QCommandLineOption lang("lang", "en or es", "code", "en");
    const QCommandLineOption route("route", "location to show", "path", "/");
    const QCommandLineOption wait("wait", "ms before the grab", "ms", "600");
    const QCommandLineOption pdf("pdf", "document to show in the viewer", "file");
    const QCommandLineOption search("search", "text to search in the viewer", "text");
    const QCommandLineOption layout("layout", "viewer page layout", "mode", "0");
    const QCommandLineOption fileMenu("file-menu", "viewer's File menu open on a pane", "open|properties");
    const QCommandLineOption action("action", "a viewer action to run (its dialog shows)", "name");
    const QCommandLineOption set("set", "a viewer property, name=value (repeatable)", "assignment");
    const QCommandLineOption tab("tab", "another open document (repeatable)", "file");
    
    const QCommandLineOption recent("recent", "a file for the recent list (repeatable)", "path");
    const QCommandLineOption firstRun("first-run", "a fresh profile: first-run pages and tour");
    const QCommandLineOption splash("splash", "keep the start splash");
    const QCommandLineOption whatsNew("whats-new", "the what's-new card not seen yet");
    const QCommandLineOption tour("tour", "show the guided tour at this step", "step");
    const QCommandLineOption toolInput("tool-input", "a file handed to the tool screen (repeatable)", "file");
    parser.addOptions({out, size, theme, lang, route, wait, pdf, search, layout, set, tab, fileMenu, action, recent,
                       firstRun, splash, whatsNew, tour, toolInput});
    parser.process(app);

    QTemporaryDir profile;
    zuvo::AppState &state = zuvo::AppState::install(
        zuvo::PreferenceStore::open(profile.filePath("preferences.json")));
    FixedDesktop desktop;
    zuvo::AppFrame frame(state, desktop, zuvo::DeviceProfile::current(), [] { return QStringList{"en"}; });
    state.themeMode()->set(parser.value(theme) == "dark" ? zuvo::ThemeModeNotifier::Dark
                                                         : zuvo::ThemeModeNotifier::Light);
    state.localeOverride()->set(parser.value(lang));
    if (!parser.isSet(firstRun)) {
        state.onboardingDone()->set();
        state.tourDone()->set(!parser.isSet(tour));
    }
    if (!parser.isSet(whatsNew))
        state.sharedPrefs().setString(QStringLiteral("whatsnew_seen_v1"), zuvo::UiKit::version());
    for (const QString &path : parser.values(recent))
        state.recentFiles()->record(QFileInfo(path).fileName(), path, QFileInfo(path).size()).waitForFinished();

    QQmlApplicationEngine engine;
    zuvo::configureEngine(engine);
    engine.load(QUrl("qrc:/Zuvo/core/qml/Main.qml"));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!parser.isSet(splash))
        if (QObject *overlays = window->findChild<QObject *>("appOverlays"))
            overlays->setProperty("splashDone", true);
    const QStringList wh = parser.value(size).split('x');
    window->resize(wh.value(0).toInt(), wh.value(1).toInt());
    QList<zuvo::NamedBytes> handed;
    for (const QString &path : parser.values(toolInput)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("Cannot read %s", qPrintable(path));
            return 1;
        }
        handed << zuvo::NamedBytes{QFileInfo(path).fileName(), file.readAll()};
    }
    if (!handed.isEmpty()) {
        zuvo::ToolInputNotifier::instance().set(handed.takeFirst());
        zuvo::ToolInputNotifier::instance().setSeeds(handed);
    }
    zuvo::AppRouter::instance().go(parser.value(route));
    if (parser.isSet(toolInput) && parser.isSet(set)) {
        // Once the tool screen is up, set its state's options (the "toolState"
        // child of the screen's root item; pages have no QObject parent).
        auto *poll = new QTimer(&app);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            QList<QQuickItem *> items{window->contentItem()};
            for (qsizetype i = 0; i < items.size(); ++i) {
                if (QObject *state = items[i]->findChild<QObject *>("toolState", Qt::FindDirectChildrenOnly)) {
                    poll->stop();
                    for (const QString &assignment : parser.values(set))
                        state->setProperty(assignment.section('=', 0, 0).toUtf8(), assignment.section('=', 1));
                    return;
                }
                items += items[i]->childItems();
            }
        });
        poll->start();
    }
    for (const QString &file : parser.values(tab)) {
        const QString path = QFileInfo(file).absoluteFilePath();
        state.openDocuments()->add(zuvo::ViewerArgs::fromPath(QFileInfo(path).fileName(), path));
    }
    if (parser.isSet(pdf)) {
        const QString path = QFileInfo(parser.value(pdf)).absoluteFilePath();
        zuvo::AppRouter::instance().push(
            "/viewer", QVariant::fromValue(zuvo::ViewerArgs::fromPath(QFileInfo(path).fileName(), path)));
        // Once the document is in, set what the options ask of the screen.
        QTimer::singleShot(parser.value(wait).toInt() / 2, [&] {
            QQuickItem *screen = nullptr;
            QList<QQuickItem *> items{window->contentItem()}; // pages have no QObject parent
            for (qsizetype i = 0; i < items.size() && !screen; ++i) {
                if (items[i]->objectName() == "viewerScreen")
                    screen = items[i];
                items += items[i]->childItems();
            }
            auto *viewer = screen ? screen->property("controller").value<zuvo::ViewerController *>() : nullptr;
            if (!viewer)
                return;
            viewer->setLayoutMode(parser.value(layout).toInt());
            if (parser.isSet(search)) {
                if (!viewer->isWide())
                    viewer->toggleSearch();
                viewer->setSearchText(parser.value(search));
            }
            for (const QString &assignment : parser.values(set))
                viewer->setProperty(assignment.section('=', 0, 0).toUtf8(), assignment.section('=', 1));
            if (parser.isSet(fileMenu)) {
                viewer->setFileMenuOpen(true);
                const bool properties = parser.value(fileMenu) == "properties";
                QTimer::singleShot(0, [screen, properties] {
                    if (auto *state = screen->findChild<zuvo::FileMenuState *>())
                        state->setPane(properties ? zuvo::FileMenuState::Properties : zuvo::FileMenuState::Open);
                });
            }
            if (parser.isSet(action))
                QMetaObject::invokeMethod(viewer, parser.value(action).toLatin1().constData());
        });
    }

    if (parser.isSet(tour)) {
        // Once the tour is up, step forward to the one asked for.
        auto *poll = new QTimer(&app);
        poll->setInterval(50);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            zuvo::TourSession *session = zuvo::GuidedTour::instance().session();
            if (!session)
                return;
            poll->stop();
            for (int i = 1; i < parser.value(tour).toInt(); ++i)
                session->next();
        });
        poll->start();
    }

    QTimer::singleShot(parser.value(wait).toInt(), [&] {
        const bool ok = window->grabWindow().save(parser.value(out));
        QCoreApplication::exit(ok ? 0 : 2);
    });
    return app.exec();
}
