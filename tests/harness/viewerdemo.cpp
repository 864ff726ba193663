// Shows the viewer component on a document: zuvo_viewer_demo [file.pdf]
// (a real multi-page PDF from the system by default).
#include "core/startup.h"
#include "pdf/enginethreadguard.h"
#include "pdf/pdfworker.h"

#include <QApplication>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(ZuvoPlugin)

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString path = argc > 1 ? QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath()
                                  : QStringLiteral("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf");
    zuvo::pdf::setInterfaceThreadGuard(true);
    int code = 1;
    {
        QQmlEngine engine;
        zuvo::configureEngine(engine);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zuvo/pdfview/qml/ViewerDemo.qml")));
        auto *page = qobject_cast<QQuickItem *>(component.createWithInitialProperties({{"documentPath", path}}));
        if (!page) {
            qCritical("%s", qPrintable(component.errorString()));
            return 1;
        }
        QQuickWindow window;
        window.setTitle(QStringLiteral("Viewer demo"));
        window.resize(1400, 900);
        page->setParentItem(window.contentItem());
        page->setSize(window.size());
        QObject::connect(&window, &QQuickWindow::widthChanged, page, [&] { page->setSize(window.size()); });
        QObject::connect(&window, &QQuickWindow::heightChanged, page, [&] { page->setSize(window.size()); });
        window.show();
        code = app.exec();
        delete page;
    }
    zuvo::pdf::PdfWorker::shutdown();
    return code;
}
