#include "pdf/pdfworker.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(ZuvoPlugin)

int main(int argc, char *argv[])
{
    QApplication app(argc, argv); // widgets: the print dialog needs them
    QApplication::setApplicationName(QStringLiteral("Zuvo PDF Desk"));
    QApplication::setApplicationVersion(QStringLiteral("1.7.0"));

    int code = 1;
    {
        QQmlApplicationEngine engine;
        engine.load(QUrl(QStringLiteral("qrc:/Zuvo/core/qml/Main.qml")));
        if (!engine.rootObjects().isEmpty())
            code = app.exec();
    }
    zuvo::pdf::PdfWorker::shutdown();
    return code;
}
