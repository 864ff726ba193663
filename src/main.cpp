#include "core/startup.h"
#include "core/zuvoapplication.h"

#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(ZuvoPlugin)

int main(int argc, char *argv[])
{
    zuvo::ZuvoApplication app(argc, argv); // widgets: the print dialog needs them
    // The maker and product name the data folders.
    QApplication::setOrganizationName(QStringLiteral("Brontell Labs"));
    QApplication::setApplicationName(QStringLiteral("Zuvo PDF Desk"));
    QApplication::setApplicationVersion(QStringLiteral("1.7.0"));

    int code = 1;
    {
        QQmlApplicationEngine engine;
        if (zuvo::startApplication(engine, QApplication::arguments().mid(1)))
            code = app.exec();
    }
    zuvo::stopApplication();
    return code;
}
