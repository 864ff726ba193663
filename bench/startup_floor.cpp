// The floor Qt itself sets for a start-up: an ApplicationWindow with one
// Button in the Basic style, loaded by QQmlApplicationEngine. Reports its
// first frame as the app does under ZUVO_QUIT_AFTER_FIRST_FRAME.
#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv); // as the app: widgets for its print dialog
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "import QtQuick.Controls\n"
                                      "ApplicationWindow {\n"
                                      "    width: 1280; height: 820; visible: true\n"
                                      "    Button { anchors.centerIn: parent; text: \"Open\" }\n"
                                      "}\n"));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            std::fputs("first frame\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        },
        Qt::SingleShotConnection);
    return app.exec();
}
