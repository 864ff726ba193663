#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace zuvo {

// The one notice at the bottom of the window. A new notice replaces the one
// on show; a notice with an action stays until dismissed or replaced, one
// without leaves after kShowMs. Interface thread.
class Notices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
public:
    static constexpr int kShowMs = 4000;

    static Notices &instance();
    static Notices *create(QQmlEngine *, QJSEngine *);
    // Not default-constructible, so QML takes instance().
    explicit Notices(QObject *parent);

    bool shown() const { return m_shown; }
    QString text() const { return m_text; }
    QString actionLabel() const { return m_actionLabel; }

    void show(const QString &text, const QString &actionLabel = {}, std::function<void()> action = {});
    Q_INVOKABLE void dismiss();
    // Dismisses the notice, then runs its action.
    Q_INVOKABLE void runAction();

signals:
    void changed();

private:
    bool m_shown = false;
    QString m_text;
    QString m_actionLabel;
    std::function<void()> m_action;
    QTimer m_timer;
};

} // namespace zuvo
