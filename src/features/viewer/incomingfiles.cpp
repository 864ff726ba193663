/*
 * Opens a PDF named on the command line and starts the desktop's default-applications settings.
 * Timing, process start and program lookup are injected as functions, and the short constructor
 * fills them with a timer, QProcess and QStandardPaths. Each constructor call records the object
 * in a file-level pointer, which instance() and the QML factory create() hand out. An
 * IncomingFiles must therefore exist before QML asks for the singleton. start() picks a path
 * through pdfFromArgs, and open() schedules a push of the viewer route after kOpenDelay.
 */
#include "incomingfiles.h"

#include "core/approuter.h"
#include "core/viewerargs.h"

#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <filesystem>
#include <stdexcept>

namespace zuvo {
namespace {

// Set by the most recent constructor and cleared only by the destructor of that same object.
IncomingFiles *g_incoming = nullptr;

// One desktop's settings programs; `desktop` is compared with the upper-cased entries of
// XDG_CURRENT_DESKTOP.
struct SettingsApp {
    const char *desktop; // an entry of XDG_CURRENT_DESKTOP
    QStringList programs; // the first one installed is used
    QStringList arguments;
};

} // namespace

IncomingFiles::IncomingFiles(AppRouter &router, Schedule schedule, Launch launch, FindProgram findProgram,
                             QObject *parent)
    : QObject(parent), m_router(router), m_schedule(std::move(schedule)), m_launch(std::move(launch)),
      m_findProgram(std::move(findProgram))
{
    g_incoming = this;
}

IncomingFiles::IncomingFiles(AppRouter &router, QObject *parent)
    : IncomingFiles(
          router,
          [this](std::chrono::milliseconds delay, std::function<void()> call) {
              // The timer's context is this object, so a pending call is dropped if the object is
              // destroyed first.
              QTimer::singleShot(delay, this, std::move(call));
          },
          [](const QString &program, const QStringList &arguments) {
              return QProcess::startDetached(program, arguments);
          },
          [](const QString &name) { return QStandardPaths::findExecutable(name); }, parent)
{
}

IncomingFiles::~IncomingFiles()
{
    // Clears the pointer only if it still names this object, so destroying an older instance
    // leaves a newer one registered.
    if (g_incoming == this)
        g_incoming = nullptr;
}

IncomingFiles &IncomingFiles::instance()
{
    if (!g_incoming)
        throw std::logic_error("no IncomingFiles made");
    return *g_incoming;
}

IncomingFiles *IncomingFiles::create(QQmlEngine *, QJSEngine *)
{
    IncomingFiles *incoming = &instance();
    // C++ ownership keeps the QML engine from deleting an object it did not create.
    QJSEngine::setObjectOwnership(incoming, QJSEngine::CppOwnership);
    return incoming;
}

void IncomingFiles::start(const QStringList &arguments)
{
    try {
        // pdfFromArgs may throw from its filesystem test; then only a warning is logged and
        // nothing opens.
        if (const std::optional<QString> path = pdfFromArgs(arguments))
            open(*path);
    } catch (const std::filesystem::filesystem_error &error) {
        qWarning("Command line not opened: %s", error.what());
    }
}

std::optional<QString> IncomingFiles::pdfFromArgs(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        // The suffix test ignores case. "Report.PDF" goes on to the disk check, while "notes.txt"
        // is skipped without touching the disk.
        if (!argument.toLower().endsWith(QLatin1String(".pdf")))
            continue;
        // status() answers "not found" without an error for a missing file.
        const std::filesystem::path path(QFile::encodeName(argument).toStdString());
        if (std::filesystem::is_regular_file(std::filesystem::status(path)))
            return argument;
    }
    return std::nullopt;
}

void IncomingFiles::open(const QString &path)
{
    // Captures the router's address and a copy of the path, so the router must still exist when
    // the delayed call runs.
    m_schedule(kOpenDelay, [router = &m_router, path] {
        router->push(QStringLiteral("/viewer"),
                     QVariant::fromValue(ViewerArgs::fromPath(QFileInfo(path).fileName(), path)));
    });
}

void IncomingFiles::openWindowsDefaultApps()
{
    try {
        const auto command = defaultAppsCommand(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), m_findProgram);
        // The first element is the program's full path and the rest are its arguments. When no
        // command is found, nothing starts and nothing is logged.
        if (command && !m_launch(command->first(), command->mid(1)))
            qWarning("Default-applications settings could not be started");
    } catch (...) {
        // Nothing is shown when the page cannot be opened.
    }
}

std::optional<QStringList> IncomingFiles::defaultAppsCommand(const QString &currentDesktop,
                                                             const FindProgram &findProgram)
{
    static const SettingsApp apps[] = {
        {"GNOME", {QStringLiteral("gnome-control-center")}, {QStringLiteral("default-apps")}},
        {"KDE", {QStringLiteral("systemsettings"), QStringLiteral("systemsettings5")},
         {QStringLiteral("kcm_componentchooser")}},
        {"XFCE", {QStringLiteral("xfce4-mime-settings")}, {}},
    };
    // Upper-cased and split on ':', so "ubuntu:GNOME" gives UBUNTU, then GNOME. Entries are tried
    // in order, and the first one with an installed program wins.
    const QStringList desktops = currentDesktop.toUpper().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &desktop : desktops) {
        for (const SettingsApp &app : apps) {
            if (desktop != QLatin1String(app.desktop))
                continue;
            // Programs are tried in table order; the first that findProgram locates gives the
            // command, with the table's arguments after its path.
            for (const QString &program : app.programs) {
                const QString found = findProgram(program);
                if (!found.isEmpty())
                    return QStringList{found} + app.arguments;
            }
        }
    }
    return std::nullopt;
}

} // namespace zuvo
