/*
 * Loads the app's main QML file from resources, with the statically linked plugin imported, and
 * checks that it gives exactly one visible window with the expected title and geometry.
 */
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(ZuvoPlugin)

TEST(RootView, OpensTheMainWindowWhereTheHostPutsIt)
{
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Zuvo/core/qml/Main.qml")));
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), QStringLiteral("Zuvo PDF Desk"));
    EXPECT_EQ(window->geometry(), QRect(10, 10, 1280, 820));
    EXPECT_TRUE(window->isVisible());
}
