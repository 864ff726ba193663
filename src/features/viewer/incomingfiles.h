#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace zuvo {

class AppRouter;

// The command-line opener and the default-app card's two calls. Each start
// of the program reads only its own command line. Interface thread.
class IncomingFiles : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr std::chrono::milliseconds kOpenDelay{700};

    // Runs a call after a delay.
    using Schedule = std::function<void(std::chrono::milliseconds, std::function<void()>)>;
    // Starts a program detached; false when it could not be started.
    using Launch = std::function<bool(const QString &program, const QStringList &arguments)>;
    // The full path of an installed program, or "".
    using FindProgram = std::function<QString(const QString &name)>;

    IncomingFiles(AppRouter &router, Schedule schedule, Launch launch, FindProgram findProgram,
                  QObject *parent = nullptr);
    // With a timer, QProcess and the PATH.
    IncomingFiles(AppRouter &router, QObject *parent = nullptr);
    ~IncomingFiles() override;

    static IncomingFiles &instance();
    static IncomingFiles *create(QQmlEngine *, QJSEngine *);

    // Opens the PDF that pdfFromArgs picks, if any; returns at once.
    void start(const QStringList &arguments);
    // The first argument that ends in ".pdf" in any letter case and names an
    // existing regular file. Throws std::filesystem::filesystem_error when
    // an existence test fails; the search ends there.
    static std::optional<QString> pdfFromArgs(const QStringList &arguments);
    // Pushes "/viewer" with the path kOpenDelay from now; the viewer itself
    // reports a file it cannot read. Nothing is recorded or cached.
    void open(const QString &path);

    // Whether the app is the system's PDF handler: never asked, so false.
    Q_INVOKABLE bool isDefault() const { return false; }
    // Opens the desktop's default-applications settings where one is
    // installed; every failure is swallowed.
    Q_INVOKABLE void openWindowsDefaultApps();

    // The program and arguments that show the default-applications settings
    // on `currentDesktop` (XDG_CURRENT_DESKTOP), or none.
    static std::optional<QStringList> defaultAppsCommand(const QString &currentDesktop,
                                                         const FindProgram &findProgram);

private:
    AppRouter &m_router;
    Schedule m_schedule;
    Launch m_launch;
    FindProgram m_findProgram;
};

} // namespace zuvo
