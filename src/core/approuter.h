#pragma once

#include "pagestackmodel.h"

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace zuvo {

// The one route table. Shell pages stand inside the shell's frame on the
// shell's own stack; "/viewer" and "/edit" fill the window on the root
// stack and need a typed argument, else they land on "/". Interface thread.
class AppRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(zuvo::PageStackModel *rootStack READ rootStack CONSTANT)
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(QString path READ path NOTIFY locationChanged)
public:
    static AppRouter &instance();
    static AppRouter *create(QQmlEngine *, QJSEngine *);
    // Starts at "/". Not default-constructible, so QML takes instance().
    explicit AppRouter(QObject *parent);

    // What a location resolves to, after redirects. Pure; public for tests.
    static RoutePage match(const QString &location, const QVariant &argument = {});
    static QStringList shellPaths();
    // How long after a move the allocator's free memory is given back.
    static constexpr std::chrono::milliseconds kReleaseMemoryDelay{1500};
    // The view file of a screen; screens still to come show a placeholder.
    Q_INVOKABLE static QUrl screenSource(const QString &screen);

    PageStackModel *rootStack() { return &m_root; }
    QString location() const;
    QString path() const;
    QVariantMap query() const;
    QVariant argument() const;

    // Replaces the whole stack with the location's page.
    Q_INVOKABLE void go(const QString &location, const QVariant &argument = {});
    // Puts the location's page on top; back returns. A full-window page
    // pushed onto one of the same route takes its place instead.
    Q_INVOKABLE void push(const QString &location, const QVariant &argument = {});
    // Swaps the top page, keeping the stack below.
    Q_INVOKABLE void replace(const QString &location, const QVariant &argument = {});
    Q_INVOKABLE bool canPop() const;
    // Drops a covered full-window page (by its key) so going back never
    // shows it; the top page and shell frames stay.
    Q_INVOKABLE void dropCovered(int key);
    Q_INVOKABLE void pop();

signals:
    void locationChanged();
    // A while after a move, once for a burst of moves: the screen that went
    // has freed what it held, and caches of what it showed may go too.
    void settled();

private:
    RoutePage page(const QString &location, const QVariant &argument, bool animate = true);
    RoutePage shellFrame();
    const RoutePage &topPage() const;

    PageStackModel m_root;
    int m_nextKey = 1;
    QTimer m_releaseMemory;
};

} // namespace zuvo
