#pragma once

#include "ui/keyboardfocus.h"
#include "support/testing.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace zuvo::test {

// A window made from inline QML whose keys KeyboardFocus keeps, as the
// app's are, shown and waited on until active. `window` is null when the
// QML made none (`error` says why).
struct KeyedWindow {
    explicit KeyedWindow(const QByteArray &qml)
    {
        component.setData(qml, QUrl());
        root.reset(component.create());
        window = qobject_cast<QQuickWindow *>(root.get());
        if (!window)
            return;
        keys.setWindow(window);
        window->show();
        window->requestActivate();
        active = QTest::qWaitForWindowActive(window, kHangGuardMs);
    }
    std::string error() const { return component.errorString().toStdString(); }

    QQmlEngine engine;
    QQmlComponent component{&engine};
    std::unique_ptr<QObject> root;
    QQuickWindow *window = nullptr;
    KeyboardFocus keys;
    bool active = false;
};

} // namespace zuvo::test
