// Shows the viewer component on a document:
//   zuvo_viewer_demo [file.pdf] [--two-columns] [--search TEXT] [--zoom-up N]
// (a real multi-page PDF from the system by default). The options press the
// demo's own buttons once the document is shown, for screenshots.
#include "app/startup.h"
#include "features/pdf_tools/domain/pagetext.h"
#include "pdf/enginethreadguard.h"
#include "pdf/pdfworker.h"
#include "pdfview/pdftextsearcher.h"
#include "pdfview/pdfview.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(ZuvoPlugin)
Q_IMPORT_QML_PLUGIN(Zuvo_CorePlugin)
Q_IMPORT_QML_PLUGIN(Zuvo_UiPlugin)
Q_IMPORT_QML_PLUGIN(Zuvo_PdfViewPlugin)

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments().mid(1);
    const auto option = [&](const QString &name) {
        const qsizetype i = args.indexOf(name);
        const QString value = i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
        if (i >= 0)
            args.remove(i, value.isEmpty() || name == QLatin1String("--two-columns") ? 1 : 2);
        return i >= 0 ? (value.isEmpty() ? QStringLiteral("1") : value) : QString();
    };
    const bool twoColumns = !option(QStringLiteral("--two-columns")).isEmpty();
    const QString search = option(QStringLiteral("--search"));
    const int zoomUps = option(QStringLiteral("--zoom-up")).toInt();
    // Without a file: the PDF manual of Debian's shared-mime-info package (comes with Qt).
    const QDir manuals(QStringLiteral("/usr/share/doc/shared-mime-info"));
    const QStringList shipped = manuals.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    const QString path = !args.isEmpty()      ? QFileInfo(args.first()).absoluteFilePath()
                         : shipped.isEmpty() ? QString()
                                             : manuals.filePath(shipped.first());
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
        // The view is handed its search, as the viewer screen hands it.
        if (auto *searcher = page->findChild<zuvo::PdfTextSearcher *>(QStringLiteral("demoSearcher")))
            searcher->setPageSearch(zuvo::findTermByPage);
        QQuickWindow window;
        window.setTitle(QStringLiteral("Viewer demo"));
        window.resize(1400, 900);
        page->setParentItem(window.contentItem());
        page->setSize(window.size());
        QObject::connect(&window, &QQuickWindow::widthChanged, page, [&] { page->setSize(window.size()); });
        QObject::connect(&window, &QQuickWindow::heightChanged, page, [&] { page->setSize(window.size()); });
        window.show();
        auto *view = page->findChild<zuvo::PdfView *>(QStringLiteral("pdfView"));
        QObject::connect(view, &zuvo::PdfView::viewerReady, page, [=] {
            // After the demo's own fit-width move.
            QTimer::singleShot(300, page, [=] {
                QMetaObject::invokeMethod(page, "apply", Q_ARG(QVariant, twoColumns), Q_ARG(QVariant, search),
                                          Q_ARG(QVariant, zoomUps));
            });
        }, Qt::SingleShotConnection);
        code = app.exec();
        delete page;
    }
    zuvo::pdf::PdfWorker::shutdown();
    return code;
}
