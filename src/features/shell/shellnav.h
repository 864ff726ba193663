#pragma once

#include <QObject>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace zuvo {

// The shell's destinations and which one a location selects. Items are maps
// of icon, label, and either route or action ("openPdf", "editText",
// "editSignature"). Interface thread.
class ShellNav : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList mainItems READ mainItems NOTIFY itemsChanged)
    Q_PROPERTY(QVariantList toolItems READ toolItems NOTIFY itemsChanged)
    Q_PROPERTY(QVariantMap settingsItem READ settingsItem NOTIFY itemsChanged)
    Q_PROPERTY(QVariantList bottomItems READ bottomItems NOTIFY itemsChanged)
public:
    static ShellNav &instance();
    static ShellNav *create(QQmlEngine *, QJSEngine *);

    static const QStringList &routesWithoutSearch();
    static const QStringList &ownedRoutes();
    static const QStringList &toolRoutes();

    // Pure selection rules.
    Q_INVOKABLE static bool sidebarSelected(const QString &route, const QString &location);
    Q_INVOKABLE static bool bottomSelected(const QString &route, const QString &location);
    // The shared box; not on "/tools" either, whose own box filters its list:
    // the shared text there would show a query the list does not apply.
    Q_INVOKABLE static bool searchShown(const QString &location)
    {
        return location != QLatin1String("/tools") && !routesWithoutSearch().contains(location);
    }
    // A shell page is on top (the viewer and the editor are not).
    Q_INVOKABLE static bool isShellLocation(const QString &path);

    QVariantList mainItems() const;
    QVariantList toolItems() const;
    QVariantMap settingsItem() const;
    QVariantList bottomItems() const;

    // A sidebar tap: the item's action, else go to its route.
    Q_INVOKABLE void activate(const QVariantMap &item, QQuickItem *view);

signals:
    void itemsChanged();

private:
    ShellNav();
};

} // namespace zuvo
