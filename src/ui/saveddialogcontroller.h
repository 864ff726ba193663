#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;
class QQuickItem;

namespace zuvo {

class AppRouter;

// The success dialog after a save ("Done"): its message and whether it
// offers to start the current tool again. The view SavedDialog opens on
// openRequested and forwards its two buttons. Interface thread.
class SavedDialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString message READ message NOTIFY openRequested)
    Q_PROPERTY(bool offerStartAgain READ offerStartAgain NOTIFY openRequested)
public:
    static SavedDialogController &instance();
    static SavedDialogController *create(QQmlEngine *, QJSEngine *);
    explicit SavedDialogController(AppRouter &router, QObject *parent = nullptr);

    QString message() const { return m_message; }
    bool offerStartAgain() const { return m_offerStartAgain; }

    // Does nothing when `view` is gone or hidden. Returns at once.
    void show(QQuickItem *view, const QString &message);
    // "Start a new one": a new page of the remembered location replaces the current one.
    Q_INVOKABLE void startAgain();

signals:
    void openRequested();

private:
    AppRouter &m_router;
    QString m_message;
    QString m_location;
    bool m_offerStartAgain = false;
};

// Shows the success dialog over `view` (see SavedDialogController::show).
void showSaved(QQuickItem *view, const QString &message);

} // namespace zuvo
