/*
 * Helpers for starting the Linux application: strict UTF-8 decoding of the arguments, a check that
 * a display is chosen at all, an xcb probe of the default X display, and the window's desktop
 * identity. A successful probe keeps its connection in heldCheck until releaseDisplayCheck(),
 * which the caller runs once Qt has its own connection.
 */
#include "hostentry.h"

#include <QGuiApplication>
#include <QIcon>
#include <QStringDecoder>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace zuvo {

namespace {
// Null unless a successful probe's connection is being held.
xcb_connection_t *heldCheck = nullptr; // see releaseDisplayCheck()
} // namespace

QStringList commandLineArgsUtf8(int argc, const char *const *argv)
{
    QStringList arguments;
    // Starts at 1 to skip the program name, with a new decoder for each argument so no state
    // carries over.
    for (int i = 1; i < argc; ++i) {
        // Stateless and keeping a leading U+FEFF: each argument on its own,
        // character for character.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless
                                                           | QStringConverter::Flag::ConvertInitialBom);
        QString text = decoder.decode(QByteArrayView(argv[i], qsizetype(std::strlen(argv[i]))));
        // Invalid bytes anywhere give an empty string in that argument's place, so positions still
        // match argv.
        arguments.append(decoder.hasError() ? QString() : text);
    }
    return arguments;
}

bool hasDisplayChoice(int argc, const char *const *argv)
{
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    // A platform option counts only when a value follows it, hence i + 1 < argc.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
}

const char *unreachableX11Display(int argc, const char *const *argv)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return nullptr;
    // A null name connects to DISPLAY; a connection in error must still be disconnected to free
    // it, and the name is then taken from the environment.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return std::getenv("DISPLAY");
    }
    // Any connection held from an earlier call is released before the new one is kept.
    releaseDisplayCheck();
    heldCheck = connection;
    return nullptr;
}

void releaseDisplayCheck()
{
    if (heldCheck)
        xcb_disconnect(heldCheck);
    heldCheck = nullptr;
}

void applyWindowIdentity()
{
    QGuiApplication::setDesktopFileName(QStringLiteral("app.zuvopdf.ZuvoPDFDesk"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/images/logo.png")));
}

} // namespace zuvo
