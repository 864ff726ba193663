#include "app/startup.h"
#include "concurrency/freememory.h"
#include "ui/uikit.h"
#include "host/hostentry.h"
#include "app/zuvoapplication.h"
#include "core/privatefolder.h"

#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(ZuvoPlugin)
Q_IMPORT_QML_PLUGIN(Zuvo_CorePlugin)
Q_IMPORT_QML_PLUGIN(Zuvo_UiPlugin)
Q_IMPORT_QML_PLUGIN(Zuvo_PdfViewPlugin)

int main(int argc, char *argv[])
{
    zuvo::configureAllocator();
    // Without a display Qt aborts in its platform plug-in (a core dump);
    // the window cannot be made, so say so and end plainly.
    if (!zuvo::hasDisplayChoice(argc, argv)) {
        std::fputs("ZuvoPDFDesk: no display found (DISPLAY and WAYLAND_DISPLAY are not set)\n", stderr);
        return 1;
    }
    if (const char *display = zuvo::unreachableX11Display(argc, argv)) {
        std::fprintf(stderr, "ZuvoPDFDesk: cannot open display %s\n", display);
        return 1;
    }
    zuvo::ZuvoApplication app(argc, argv); // widgets: the print dialog needs them; takes Qt's options out of argv
    zuvo::releaseDisplayCheck();
    // The maker and product name the data folders.
    QApplication::setOrganizationName(QString::fromLatin1(zuvo::kOrganisationName));
    QApplication::setApplicationName(QString::fromLatin1(zuvo::kApplicationName));
    QApplication::setApplicationVersion(zuvo::UiKit::version());
    zuvo::applyWindowIdentity();

    int code = 1;
    {
        QQmlApplicationEngine engine;
        if (zuvo::startApplication(engine, zuvo::commandLineArgsUtf8(argc, argv)))
            code = app.exec();
    }
    zuvo::stopApplication();
    return code;
}
