// Renders the app at a given size, theme, language and route and saves a PNG,
// for looking at views under xvfb-run (real OpenGL).
//   zuvo_screenshot --out shot.png [--size 1280x820] [--theme light|dark]
//                   [--lang en|es] [--route /path] [--wait 600]
//                   [--pdf file [--search text] [--layout 0|1|2] [--set name=value ...]
//                    [--tab other.pdf ...] [--file-menu open|properties]
//                    [--action renameFile|countWords|...]]
//                   [--recent file.pdf ...] [--first-run [--skip-first-run]] [--splash]
//                   [--whats-new] [--tour step] [--tool-input file ...]
//                   [--reports n [--report-state details|sending|failed]]
//                   [--update offered|mandatory|downloading|security|installing|ready|latest|failed]
//                   [--edit file [--edit-tool name] [--marks] [--zoom z] [--scroll fx,fy]
//                    [--edit-call method ...] [--edit-placed] [--edit-tap fx,fy [--edit-type text] [--pad-sample]]]
//                   [--tool-set name=value ...] [--tool-call method[:arg...] ...] [--tool-call-gap ms]
//                   [--account-user name] [--account-dialog view] [--profile] [--intro-ms ms] [--no-account]
//                   [--animations]
//                   [--drag item,item] [--click item]
// Without --first-run the profile has finished the first run and the tour;
// with it the profile starts empty, and --skip-first-run leaves the first-run
// pages and then the tour as Skip does, before the picture;
// --tour n leaves the tour to do and shows its step n (from 1; give --wait
// past the tour's 900 ms start);
// without --splash the picture is taken past the start splash;
// --tool-input puts its first file into the tool slot before the route is
// shown and the others into the seed list (on "/convert" all of them go to
// the converter's start list, on "/scan" all become pages); --tool-set and --tool-call then
// set properties of the tool screen's state and call its methods, in that
// order, half-way through the wait ("name:arg:arg" passes arguments;
// --tool-call-gap spaces the calls);
// --drag presses the mouse on the first named item and moves it onto the
// second without letting go, two thirds through the wait; --click clicks
// the named visible item then (a menu button, say);
// --reports n queues n error reports (the prompt shows), --report-state
// opens its details or starts a send that hangs or fails. Online services
// point at loopback ports: nothing leaves the machine.
// --update seeds the update state (no check runs): the window offered with
// notes, mandatory, downloading at 37 %, failed its security check, handing
// over to the installer; or for the About row (route /settings) "ready" (an
// offer put away), "latest" and "failed" (a failed manual check).
// --account-user signs a fixed user in (a picture account, nothing is sent);
// --account-dialog opens the sign-in dialog in that view, --profile the
// profile dialog; --intro-ms holds the sign-in intro at that moment.
// The picture is of a build with the account settings; --no-account shows
// one without them (no account control).
// --edit opens the page editor with that tool; --marks puts one mark of each
// kind on its first page; --zoom and --scroll (fractions of the scroll range)
// zoom in and scroll the page box; --edit-call then calls the editor's
// methods (save, leaveIfConfirmed, ...) in order, with file dialogs that
// stay open; --edit-placed places a text, a note, a stamp, a picture and a
// signature through the placing tools; --edit-tap taps the page with the
// tool: Edit text taps once the page's blocks are in and --edit-type then
// types into the replacement; other tools open their dialog, sheet or pad,
// and --pad-sample draws in an open pad.
#include "ui/appfonts.h"
#include "app/appframe.h"
#include "core/approuter.h"
#include "core/appstate.h"
#include "app/desktopsettings.h"
#include "files/filedialogservice.h"
#include "features/account/accountbackend.h"
#include "features/account/accountdialogcontroller.h"
#include "features/account/accountnotifier.h"
#include "features/account/signinprompt.h"
#include "core/deviceprofile.h"
#include "net/servicesettings.h"
#include "app/startup.h"
#include "features/shell/openactions.h"
#include "features/diagnostics/errorreporter.h"
#include "features/diagnostics/errorreportnotifier.h"
#include "features/update/updatenotifier.h"
#include "ui/tour/guidedtour.h"
#include "features/pdf_tools/toolinputnotifier.h"
#include "core/viewerargs.h"
#include "features/viewer/filemenustate.h"
#include "features/viewer/viewercontroller.h"
#include "core/editorargs.h"
#include "features/editor/editorcontroller.h"
#include "features/editor/signaturenotifier.h"
#include "features/editor/signaturepad.h"
#include "files/filedialogservice.h"

#include <QPainter>

#include <QFileInfo>
#include <QQuickItem>
#include "ui/uikit.h"
#include "host/zuvoocr.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QTest>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTcpServer>
#include <QPromise>
#include <QTemporaryDir>
#include <QPromise>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <list>
#include <optional>

Q_IMPORT_QML_PLUGIN(ZuvoPlugin)
Q_IMPORT_QML_PLUGIN(Zuvo_CorePlugin)
Q_IMPORT_QML_PLUGIN(Zuvo_UiPlugin)
Q_IMPORT_QML_PLUGIN(Zuvo_PdfViewPlugin)

namespace {
class FixedDesktop : public zuvo::DesktopSettings {
public:
    bool animate = false;
    bool prefersDark() const override { return false; }
    bool animationsEnabled() const override { return animate; }
};

// "name" or "name:arg:arg": the arguments are converted to the method's
// parameter types; a list of URLs is the one local file named.
void callToolMethod(QObject *tool, const QString &call)
{
    const QStringList parts = call.split(QLatin1Char(':'));
    const QMetaObject *meta = tool->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() != parts.first().toLatin1() || method.parameterCount() != parts.size() - 1
            || method.parameterCount() > 3)
            continue;
        QVariant args[3];
        QGenericArgument generic[3];
        for (int a = 0; a < method.parameterCount(); ++a) {
            if (method.parameterMetaType(a) == QMetaType::fromType<QList<QUrl>>()) // a drop of one local file
                args[a] = QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(QFileInfo(parts[a + 1]).absoluteFilePath())});
            else
                args[a] = parts[a + 1];
            args[a].convert(method.parameterMetaType(a));
            generic[a] = QGenericArgument(method.parameterMetaType(a).name(), args[a].constData());
        }
        method.invoke(tool, Qt::DirectConnection, generic[0], generic[1], generic[2]);
        return;
    }
}
} // namespace

// One mark of each kind, spread over the page, the last one selected.
// File dialogs that stay open: a save waits in its dialog for the picture.
class OpenFileDialogs : public zuvo::FileDialogService {
public:
    QFuture<std::optional<QUrl>> saveFile(const SaveRequest &) override { return pending<std::optional<QUrl>>(); }
    void savedInto(const QString &) override {}
    QFuture<std::optional<QUrl>> pickFolder(const QString &) override { return pending<std::optional<QUrl>>(); }
    QFuture<QList<QUrl>> openFiles(const OpenRequest &) override { return pending<QList<QUrl>>(); }

private:
    template <typename T> QFuture<T> pending()
    {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        m_open.push_back(promise);
        return promise->future();
    }
    std::vector<std::shared_ptr<void>> m_open;
};

void placeSampleMarks(zuvo::EditorController &editor)
{
    using zuvo::OverlayKind;
    using zuvo::PageOverlay;
    auto box = [](OverlayKind kind, QRectF rect, QRgb color) {
        PageOverlay o(kind);
        o.rect = rect;
        o.color = color;
        return o;
    };
    auto points = [](OverlayKind kind, QList<QPointF> pts, QRgb color) {
        PageOverlay o(kind);
        o.points = pts;
        o.color = color;
        return o;
    };
    auto text = [](OverlayKind kind, QPointF at, QString words) {
        PageOverlay o(kind);
        o.rect = QRectF(at, at);
        o.text = words;
        return o;
    };
    QImage picture(120, 80, QImage::Format_ARGB32);
    picture.fill(QColor(0xFF90CAF9));
    {
        QPainter p(&picture);
        p.setBrush(QColor(0xFF1565C0));
        p.drawEllipse(QRectF(35, 15, 50, 50));
    }
    PageOverlay image = box(OverlayKind::image, QRectF(QPointF(0.62, 0.62), QPointF(0.86, 0.72)), 0xFF000000);
    image.image = picture;
    PageOverlay filled = box(OverlayKind::rect, QRectF(QPointF(0.62, 0.76), QPointF(0.86, 0.8)), 0xFF2E7D32);
    filled.filled = true;
    PageOverlay wrapped = text(OverlayKind::text, QPointF(0.1, 0.84), "Added text that wraps at its box width");
    wrapped.boxWidth = 0.3;
    wrapped.bold = true;
    const QList<PageOverlay> all{
        box(OverlayKind::highlight, QRectF(QPointF(0.08, 0.06), QPointF(0.6, 0.1)), 0xFFFFEB3B),
        box(OverlayKind::rect, QRectF(QPointF(0.1, 0.14), QPointF(0.4, 0.26)), 0xFFD32F2F),
        box(OverlayKind::ellipse, QRectF(QPointF(0.5, 0.14), QPointF(0.85, 0.26)), 0xFF1565C0),
        points(OverlayKind::ink, {{0.1, 0.34}, {0.15, 0.3}, {0.2, 0.36}, {0.27, 0.31}, {0.33, 0.35}}, 0xFF6A1B9A),
        box(OverlayKind::redact, QRectF(QPointF(0.5, 0.3), QPointF(0.85, 0.34)), 0xFF000000),
        points(OverlayKind::line, {{0.1, 0.42}, {0.4, 0.46}}, 0xFF171719),
        points(OverlayKind::arrow, {{0.5, 0.46}, {0.82, 0.41}}, 0xFFD32F2F),
        box(OverlayKind::underline, QRectF(QPointF(0.1, 0.5), QPointF(0.4, 0.53)), 0xFF1565C0),
        box(OverlayKind::strikeout, QRectF(QPointF(0.5, 0.5), QPointF(0.85, 0.53)), 0xFFD32F2F),
        text(OverlayKind::note, QPointF(0.1, 0.6), "Check this figure"),
        box(OverlayKind::stamp, QRectF(QPointF(0.1, 0.72), QPointF(0.1, 0.72)), 0xFF2E7D32),
        filled,
        wrapped,
        text(OverlayKind::text, QPointF(0.4, 0.6), "Plain text"),
        image,
    };
    for (PageOverlay o : all) {
        if (o.kind == OverlayKind::stamp) {
            o.text = "APPROVED";
            o.fontSize = 0.03;
        }
        editor.placeOverlay(o);
    }
}

// A signature-like scribble, in pad pixels of a 480 x 218 pad.
void drawSampleSignature(zuvo::SignaturePad &pad)
{
    const QList<QList<QPointF>> strokes{
        {{60, 140}, {75, 90}, {90, 60}, {100, 80}, {95, 130}, {110, 120}, {130, 95}, {140, 130}, {160, 110}},
        {{160, 110}, {180, 100}, {200, 125}, {215, 95}, {240, 120}, {260, 100}, {290, 118}, {330, 104}},
        {{120, 150}, {200, 146}, {300, 152}, {380, 140}},
    };
    for (const QList<QPointF> &stroke : strokes) {
        pad.press(stroke.first());
        for (qsizetype i = 1; i < stroke.size(); ++i)
            pad.move(stroke[i]);
    }
}

// Answers every open-file dialog with one file.
class OneFileDialogs final : public zuvo::FileDialogService {
public:
    explicit OneFileDialogs(QString path) : m_path(std::move(path)) {}
    QFuture<std::optional<QUrl>> saveFile(const SaveRequest &) override { return QtFuture::makeReadyFuture(std::optional<QUrl>()); }
    void savedInto(const QString &) override {}
    QFuture<std::optional<QUrl>> pickFolder(const QString &) override { return QtFuture::makeReadyFuture(std::optional<QUrl>()); }
    QFuture<QList<QUrl>> openFiles(const OpenRequest &) override
    {
        return QtFuture::makeReadyFuture(QList<QUrl>{QUrl::fromLocalFile(m_path)});
    }

private:
    QString m_path;
};

// Places one mark of each placing tool through the tools themselves; the
// dialogs are answered here, so none shows.
void placeThroughTools(zuvo::EditorController &editor, const QString &picturePath)
{
    QImage picture(300, 200, QImage::Format_ARGB32);
    picture.fill(QColor(0xFFE3F2FD));
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0xFF66BB6A));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF{{0, 200}, {110, 70}, {190, 150}, {230, 110}, {300, 200}});
        p.setBrush(QColor(0xFFFFB300));
        p.drawEllipse(QPointF(230, 55), 28, 28);
    }
    picture.save(picturePath, "PNG");
    zuvo::FileDialogService::install(std::make_unique<OneFileDialogs>(picturePath));
    zuvo::SignaturePad pad;
    pad.setPadSize(QSizeF(480, 218));
    drawSampleSignature(pad);
    zuvo::EditorPlacer *placer = editor.placing();
    const QSignalBlocker quiet(placer); // no dialog opens
    placer->request("text", QPointF(0.1, 0.1));
    placer->answerText("Added with Add text");
    placer->request("note", QPointF(0.55, 0.12));
    placer->answerText("Please check\nthese figures");
    placer->request("stamp", QPointF(0.1, 0.3));
    placer->answerStamp(0);
    placer->request("stamp", QPointF(0.55, 0.3));
    placer->answerStamp(2);
    placer->request("signature", QPointF(0.3, 0.8));
    placer->answerPad(pad.use());
    (void)QTest::qWaitFor([placer] { return !placer->busy(); }, 3000);
    placer->request("image", QPointF(0.7, 0.6));
    (void)QTest::qWaitFor([placer] { return !placer->busy(); }, 3000);
}

// A picture never shows a system dialog: every file dialog answers "cancelled",
// so a tool run through --tool-call ends quietly after its result is shown.
class CancellingFileDialogs final : public zuvo::FileDialogService {
public:
    QFuture<std::optional<QUrl>> saveFile(const SaveRequest &) override
    {
        return QtFuture::makeReadyFuture(std::optional<QUrl>());
    }
    void savedInto(const QString &) override {}
    QFuture<std::optional<QUrl>> pickFolder(const QString &) override
    {
        return QtFuture::makeReadyFuture(std::optional<QUrl>());
    }
    QFuture<QList<QUrl>> openFiles(const OpenRequest &) override
    {
        return QtFuture::makeReadyFuture(QList<QUrl>());
    }
};

// The account for pictures: a fixed user or none; sign-ins never answer
// (the busy state), the contact document says "promotions on".
class PictureAccount final : public zuvo::AccountBackend {
public:
    std::optional<zuvo::AccountUser> user;
    std::optional<zuvo::AccountUser> currentUser() const override { return user; }
    QFuture<zuvo::AccountUser> signIn(const QString &, const QString &) override { return pending(); }
    QFuture<zuvo::AccountUser> signUp(const QString &, const QString &, const QString &) override { return pending(); }
    QFuture<void> resetPassword(const QString &) override { return QtFuture::makeReadyFuture(); }
    QFuture<zuvo::AccountUser> signInWithGoogle() override { return pending(); }
    void cancelBrowserSignIn() override {}
    QFuture<void> signOut() override { return QtFuture::makeReadyFuture(); }
    QFuture<void> deleteAccount(const zuvo::AccountUser &) override { return QtFuture::makeReadyFuture(); }
    QFuture<std::optional<QVariantMap>> loadContact(const zuvo::AccountUser &) override
    {
        return QtFuture::makeReadyFuture(std::optional<QVariantMap>(QVariantMap{{"marketingOptIn", true}}));
    }
    QFuture<void> saveContact(const zuvo::AccountUser &, const zuvo::ContactValues &) override
    {
        return QtFuture::makeReadyFuture();
    }

private:
    QFuture<zuvo::AccountUser> pending()
    {
        m_waiting.emplace_back();
        m_waiting.back().start();
        return m_waiting.back().future();
    }
    std::list<QPromise<zuvo::AccountUser>> m_waiting;
};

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
    const QCommandLineOption skipFirstRun("skip-first-run", "skip the first-run pages, then the tour");
    const QCommandLineOption splash("splash", "keep the start splash");
    const QCommandLineOption whatsNew("whats-new", "the what's-new card not seen yet");
    const QCommandLineOption tour("tour", "show the guided tour at this step", "step");
    const QCommandLineOption toolInput("tool-input", "a file handed to the tool screen (repeatable)", "file");
    const QCommandLineOption reports("reports", "error reports to queue", "n", "0");
    const QCommandLineOption reportState("report-state", "the error-report prompt's state",
                                         "details|sending|failed");
    const QCommandLineOption update("update", "the update state to seed",
                                    "offered|mandatory|downloading|security|installing|ready|latest|failed");
    const QCommandLineOption edit("edit", "document to open in the page editor", "file");
    const QCommandLineOption editTool("edit-tool", "the editor's tool", "name", "select");
    const QCommandLineOption marks("marks", "one mark of each kind on page 1 of the editor");
    const QCommandLineOption zoom("zoom", "the editor's zoom", "factor", "1");
    const QCommandLineOption scroll("scroll", "the editor's scroll, fractions of its range", "fx,fy", "0,0");
    const QCommandLineOption editCall("edit-call", "an editor method to call", "method");
    const QCommandLineOption editPlaced("edit-placed", "a mark of each placing tool, placed through the tools");
    const QCommandLineOption editTap("edit-tap", "a tap on the editor's page with its tool, in page fractions", "fx,fy");
    const QCommandLineOption editType("edit-type", "the text typed into a replaced text", "text");
    const QCommandLineOption padSample("pad-sample", "a signature drawn in the open signature pad");
    const QCommandLineOption toolSet("tool-set", "a tool screen state's property, name=value (repeatable)", "assignment");
    const QCommandLineOption toolCall("tool-call", "a tool screen state's method to call, name[:arg...] (repeatable)", "call");
    const QCommandLineOption toolCallGap("tool-call-gap", "time between the tool calls", "ms", "0");
    const QCommandLineOption drag("drag", "press on one named item and hold it over another", "from,to");
    const QCommandLineOption click("click", "click the named visible item", "item");
    const QCommandLineOption accountUser("account-user", "signed in as this display name (\"-\": none)", "name");
    const QCommandLineOption accountDialog("account-dialog", "the sign-in dialog open",
                                           "choice|create|signin|signin-error|busy");
    const QCommandLineOption profileDialog("profile", "the profile dialog open (with --account-user)");
    const QCommandLineOption introMs("intro-ms", "the sign-in intro held at this time", "ms");
    const QCommandLineOption animations("animations", "run the interface's animations (a real desktop's default)");
    const QCommandLineOption noAccount("no-account", "a build without the account settings");
    parser.addOptions({out, size, theme, lang, route, wait, pdf, search, layout, set, tab, fileMenu, action, recent,
                       firstRun, skipFirstRun, splash, whatsNew, tour, toolInput, reports, reportState, update, edit, editTool, editCall,
                       marks, zoom, scroll, toolSet, toolCall, accountUser, accountDialog, profileDialog, introMs, noAccount, animations, drag, toolCallGap, click,
                       editPlaced, editTap, editType, padSample});
    parser.process(app);

    // A listener that never answers (a send stays running) or a port nobody
    // listens on (a send fails at once).
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost, 0);
    const quint16 port = silent.serverPort();
    if (parser.value(reportState) != "sending")
        silent.close();
    zuvo::ServiceSettings services = zuvo::ServiceSettings::defaults();
    const QUrl loopback(QStringLiteral("http://127.0.0.1:%1").arg(port));
    services.webBase = services.identityBase = services.tokenBase = services.documentBase = loopback;
    services.signInSdkBase = loopback;
    if (!parser.isSet(noAccount))
        services.signIn = {.apiKey = "picture-key", .projectId = "picture-project"};
    services.downloadHost = loopback.host();
    services.reportTimeout = std::chrono::minutes(5);
    services.updateLaunchDelay = std::chrono::minutes(10); // no launch check in a picture
    zuvo::ServiceSettings::install(services);

    QTemporaryDir profile;
    zuvo::AppState &state = zuvo::AppState::install(
        zuvo::PreferenceStore::open(profile.filePath("preferences.json")));
    FixedDesktop desktop;
    desktop.animate = parser.isSet(animations);
    zuvo::AppFrame frame(state, desktop, zuvo::DeviceProfile::current(), [] { return QStringList{"en"}; });
    state.themeMode()->set(parser.value(theme) == "dark" ? zuvo::ThemeModeNotifier::Dark
                                                         : zuvo::ThemeModeNotifier::Light);
    state.localeOverride()->set(parser.value(lang));
    if (!parser.isSet(firstRun)) {
        state.onboardingDone()->set();
        state.tourDone()->set(!parser.isSet(tour));
    }
    if (!parser.isSet(whatsNew) && !parser.isSet(firstRun))
        state.sharedPrefs().setString(QStringLiteral("whatsnew_seen_v1"), zuvo::UiKit::version());
    for (const QString &path : parser.values(recent))
        state.recentFiles()->record(QFileInfo(path).fileName(), path, QFileInfo(path).size()).waitForFinished();

    auto pictureAccount = std::make_unique<PictureAccount>();
    if (parser.isSet(accountUser))
        pictureAccount->user = zuvo::AccountUser{
            "u1", QStringLiteral("ana.lopez@example.com"),
            parser.value(accountUser) == "-" ? QString() : parser.value(accountUser), std::nullopt};
    zuvo::installAccountBackend(std::move(pictureAccount));

    QQmlApplicationEngine engine;
    zuvo::FileDialogService::install(std::make_unique<CancellingFileDialogs>());
    zuvo::ErrorReporter::install(state.sharedPrefs(), &engine);
    zuvo::registerZuvoOcr(); // the OCR screen recognises for real
    const QStringList samples{
        "std::runtime_error: The page cache could not take page 12 (out of memory)",
        "TypeError: Cannot read property 'width' of null",
        "PdfToolException(PdfToolFailure.unreadable, <file>)",
    };
    for (int i = 0; i < parser.value(reports).toInt(); ++i)
        zuvo::ErrorReporter::capture(i % 2 ? "qt" : "platform", samples[i % samples.size()] + (i < 3 ? "" : QString(" #%1").arg(i)),
                                     i % 2 ? "qrc:/Zuvo/features/viewer/qml/DesktopViewer.qml:412:9" : "");
    zuvo::configureEngine(engine);
    engine.load(QUrl("qrc:/Zuvo/app/qml/Main.qml"));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (parser.value(reportState) == "sending" || parser.value(reportState) == "failed")
        zuvo::ErrorReportNotifier::of(state).send();
    if (parser.value(reportState) == "details")
        QTimer::singleShot(100, [window] {
            QList<QQuickItem *> items{window->contentItem()}; // loaded items have no QObject parent
            for (qsizetype i = 0; i < items.size(); ++i) {
                if (items[i]->objectName() == "errorReportPrompt")
                    items[i]->setProperty("detailsShown", true);
                items += items[i]->childItems();
            }
        });
    if (parser.isSet(update)) {
        const QString seeded = parser.value(update);
        zuvo::UpdateInfo info{.version = "1.8.0", .url = QUrl("https://127.0.0.1/ZuvoPDFDesk-1.8.0.deb"),
                              .sha256 = QString(64, 'a'), .mandatory = seeded == "mandatory"};
        if (seeded != "mandatory")
            info.notes = parser.value(lang) == "es"
                             ? QStringList{"Abre documentos grandes el doble de rápido", "Nuevas plantillas de sellos",
                                           "Correcciones al imprimir en Linux"}
                             : QStringList{"Opens large documents twice as fast", "New stamp templates",
                                           "Fixes for printing on Linux"};
        zuvo::UpdateState seededState{.phase = zuvo::UpdatePhase::available, .info = info};
        if (seeded == "downloading") {
            seededState.phase = zuvo::UpdatePhase::downloading;
            seededState.progress = 0.374;
        } else if (seeded == "security") {
            seededState.phase = zuvo::UpdatePhase::failed;
            seededState.failure = zuvo::UpdateFailure::badFile;
        } else if (seeded == "installing") {
            seededState.phase = zuvo::UpdatePhase::installing;
        } else if (seeded == "ready") {
            seededState.hidden = true;
        } else if (seeded == "latest") {
            seededState = {.phase = zuvo::UpdatePhase::upToDate};
        } else if (seeded == "failed") {
            seededState = {.phase = zuvo::UpdatePhase::failed, .failure = zuvo::UpdateFailure::network};
        }
        zuvo::UpdateNotifier::of(state).setState(seededState);
    }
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
    const QString shownRoute = parser.value(route);
    if (shownRoute == QLatin1String("/convert") || shownRoute.startsWith(QLatin1String("/convert?"))) {
        zuvo::ToolInputNotifier::instance().setConverterSeeds(handed); // the converter takes a list
    } else if (!handed.isEmpty()) {
        // The scan screen takes no hand-off: there every file is a page of the seed list.
        if (shownRoute != QLatin1String("/scan"))
            zuvo::ToolInputNotifier::instance().set(handed.takeFirst());
        zuvo::ToolInputNotifier::instance().setSeeds(handed);
    }
    zuvo::AppRouter::instance().go(parser.value(route));
    if (parser.isSet(toolSet) || parser.isSet(toolCall)) {
        QTimer::singleShot(parser.value(wait).toInt() / 2, [&] {
            QObject *tool = nullptr;
            QList<QQuickItem *> items{window->contentItem()};
            for (qsizetype i = 0; i < items.size() && !tool; ++i) {
                tool = items[i]->findChild<QObject *>("toolState", Qt::FindDirectChildrenOnly);
                items += items[i]->childItems();
            }
            if (!tool)
                return;
            for (const QString &assignment : parser.values(toolSet))
                tool->setProperty(assignment.section('=', 0, 0).toUtf8(), assignment.section('=', 1));
            const int gap = parser.value(toolCallGap).toInt();
            int at = 0;
            for (const QString &method : parser.values(toolCall)) {
                QTimer::singleShot(at, tool, [tool, method] { callToolMethod(tool, method); });
                at += gap;
            }
        });
    }
    if (parser.isSet(click)) {
        QTimer::singleShot(parser.value(wait).toInt() * 2 / 3, [&] {
            QList<QQuickItem *> items{window->contentItem()};
            for (qsizetype i = 0; i < items.size(); ++i) {
                if (items[i]->objectName() == parser.value(click) && items[i]->isVisible()) {
                    const QPointF centre = items[i]->mapToScene(QPointF(items[i]->width() / 2, items[i]->height() / 2));
                    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
                    return;
                }
                items += items[i]->childItems();
            }
        });
    }
    if (parser.isSet(drag)) {
        QTimer::singleShot(parser.value(wait).toInt() * 2 / 3, [&] {
            const auto centreOf = [&](const QString &name) -> std::optional<QPointF> {
                QList<QQuickItem *> items{window->contentItem()};
                for (qsizetype i = 0; i < items.size(); ++i) {
                    if (items[i]->objectName() == name && items[i]->isVisible())
                        return items[i]->mapToScene(QPointF(items[i]->width() / 2, items[i]->height() / 2));
                    items += items[i]->childItems();
                }
                return std::nullopt;
            };
            const std::optional<QPointF> from = centreOf(parser.value(drag).section(',', 0, 0));
            const std::optional<QPointF> to = centreOf(parser.value(drag).section(',', 1));
            if (!from || !to)
                return;
            // Through the window system's path, as a real pointer: a grab holds.
            QTest::mousePress(window, Qt::LeftButton, {}, from->toPoint());
            for (int i = 1; i <= 10; ++i)
                QTest::mouseMove(window, (*from + (*to - *from) * i / 10.0).toPoint());
        });
    }
    for (const QString &file : parser.values(tab)) {
        const QString path = QFileInfo(file).absoluteFilePath();
        state.openDocuments()->add(zuvo::ViewerArgs::fromPath(QFileInfo(path).fileName(), path));
    }
    // The shell's strip shows them too.
    zuvo::OpenActions::instance().setOpenDocuments(state.openDocuments()->documents());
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

    if (parser.isSet(edit)) {
        const QString path = QFileInfo(parser.value(edit)).absoluteFilePath();
        zuvo::AppRouter::instance().push(
            "/edit", QVariant::fromValue(zuvo::EditorArgs(zuvo::ViewerArgs::fromPath(QFileInfo(path).fileName(), path),
                                                          zuvo::editorToolFromName(parser.value(editTool)))));
        QTimer::singleShot(parser.value(wait).toInt() / 3, [&] {
            QQuickItem *screen = nullptr;
            QList<QQuickItem *> items{window->contentItem()};
            for (qsizetype i = 0; i < items.size() && !screen; ++i) {
                if (items[i]->objectName() == "editorScreen")
                    screen = items[i];
                items += items[i]->childItems();
            }
            auto *editor = screen ? screen->property("controller").value<zuvo::EditorController *>() : nullptr;
            if (!editor)
                return;
            if (parser.isSet(marks))
                placeSampleMarks(*editor);
            editor->setZoom(parser.value(zoom).toDouble());
            if (parser.isSet(editCall))
                zuvo::FileDialogService::install(std::make_unique<OpenFileDialogs>());
            for (const QString &method : parser.values(editCall))
                QMetaObject::invokeMethod(editor, method.toLatin1().constData());
            if (parser.isSet(editPlaced))
                placeThroughTools(*editor, profile.filePath("picture.png"));
            if (parser.isSet(editTap) && editor->toolName() == QLatin1String("editText")) {
                const QStringList f = parser.value(editTap).split(',');
                const QPointF tapAt(f.value(0).toDouble(), f.value(1).toDouble());
                const QString typed = parser.value(editType);
                auto *poll = new QTimer(editor);
                poll->setInterval(20);
                QObject::connect(poll, &QTimer::timeout, editor, [editor, screen, poll, tapAt, typed] {
                    if (!editor->editText()->blocksLoaded(editor->page()) || !editor->editText()->render(editor->page()))
                        return;
                    poll->stop();
                    const QSizeF box = editor->pageBox();
                    editor->tapUp(QPointF(tapAt.x() * box.width(), tapAt.y() * box.height()));
                    if (QObject *field = screen->findChild<QObject *>("editorTextField"); field && !typed.isEmpty())
                        QTimer::singleShot(50, field, [field, typed] { field->setProperty("text", typed); });
                });
                poll->start();
            } else if (parser.isSet(editTap)) {
                const QStringList at = parser.value(editTap).split(',');
                const QPointF p(at.value(0).toDouble() * editor->pageBox().width(),
                                at.value(1).toDouble() * editor->pageBox().height());
                editor->pointerPress(p);
                editor->pointerRelease(p);
                if (parser.isSet(padSample))
                    for (QObject *o : screen->findChildren<QObject *>())
                        if (auto *pad = o->property("pad").value<zuvo::SignaturePad *>(); pad && o->objectName() == "signaturePadDialog")
                            drawSampleSignature(*pad);
            }
            const QStringList at = parser.value(scroll).split(',');
            QTimer::singleShot(100, [screen, at] {
                for (QObject *o : screen->findChildren<QObject *>()) {
                    if (!o->inherits("QQuickFlickable"))
                        continue;
                    const double rangeX = o->property("contentWidth").toDouble() - o->property("width").toDouble();
                    const double rangeY = o->property("contentHeight").toDouble() - o->property("height").toDouble();
                    o->setProperty("contentX", std::max(0.0, rangeX) * at.value(0).toDouble());
                    o->setProperty("contentY", std::max(0.0, rangeY) * at.value(1).toDouble());
                }
            });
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

    if (parser.isSet(skipFirstRun)) {
        // Skip on the first-run pages, then Skip on the tour once it is up.
        QTimer::singleShot(300, [&] { state.onboardingDone()->set(); });
        auto *poll = new QTimer(&app);
        poll->setInterval(50);
        QObject::connect(poll, &QTimer::timeout, [poll] {
            if (zuvo::TourSession *session = zuvo::GuidedTour::instance().session()) {
                poll->stop();
                session->skip();
            }
        });
        poll->start();
    }

    if (parser.isSet(accountDialog)) {
        QTimer::singleShot(parser.value(wait).toInt() / 4, [&] {
            zuvo::promptSignIn();
            zuvo::AccountDialogController *dialog = zuvo::SignInPrompt::instance().controller();
            if (!dialog)
                return;
            const QString view = parser.value(accountDialog);
            if (view == "choice")
                return;
            dialog->showEmailForm();
            dialog->setName(view == "create" ? QStringLiteral("Ana López") : QString());
            dialog->setEmail(view == "signin-error" ? QStringLiteral("ana.lopez@example") : QStringLiteral("ana.lopez@example.com"));
            dialog->setPassword(QStringLiteral("secret-pw"));
            if (view != "create")
                dialog->toggleCreating();
            if (view == "signin-error" || view == "busy")
                dialog->submit();
        });
    }
    if (parser.isSet(profileDialog))
        QTimer::singleShot(parser.value(wait).toInt() / 4,
                           [&] { zuvo::AccountNotifier::of(zuvo::AppState::instance()).openProfile(); });
    if (parser.isSet(introMs)) {
        // Held after the dialog is up; the intro starts when the dialog opens.
        QTimer::singleShot(parser.value(wait).toInt() * 3 / 4, [&] {
            QList<QQuickItem *> items{window->contentItem()};
            for (qsizetype i = 0; i < items.size(); ++i) {
                if (items[i]->objectName() == "blueprintIntro")
                    QMetaObject::invokeMethod(items[i], "pin",
                                              Q_ARG(QVariant, parser.value(introMs).toDouble() / 5200.0));
                items += items[i]->childItems();
            }
        });
    }

    QTimer::singleShot(parser.value(wait).toInt(), [&] {
        const bool ok = window->grabWindow().save(parser.value(out));
        zuvo::ErrorReporter::uninstall();
        zuvo::stopZuvoOcr();
        zuvo::installAccountBackend(nullptr);
        QCoreApplication::exit(ok ? 0 : 2);
    });
    return app.exec();
}
