#pragma once

#include "accountdialogcontroller.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;
class QQuickItem;
template <typename T> class QPromise;

namespace zuvo {

class AccountBackend;
class PreferenceStore;

// Opens the sign-in dialog above every page. The dialog view attaches itself
// when the window is built; without it, or in a build without the account
// settings, a prompt answers false at once. While a dialog is open, another
// prompt shares its answer. Interface thread.
class SignInPrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(zuvo::AccountDialogController *controller READ controller NOTIFY controllerChanged)
public:
    static SignInPrompt &instance();
    static SignInPrompt *create(QQmlEngine *, QJSEngine *);
    ~SignInPrompt() override;

    // True when the dialog closed after a successful sign-in.
    QFuture<bool> prompt(AccountBackend &backend, PreferenceStore &prefs);
    // The dialog of this opening, null while none is open.
    AccountDialogController *controller() const { return m_controller; }
    Q_INVOKABLE void attachView(QQuickItem *view);
    // The view has closed this dialog: it may go.
    Q_INVOKABLE void release(zuvo::AccountDialogController *controller);

signals:
    void controllerChanged();

private:
    // Not default-constructible, so QML takes instance() through create().
    explicit SignInPrompt(QObject *parent);
    void settle(bool signedIn);

    QPointer<QQuickItem> m_view;
    QPointer<AccountDialogController> m_controller;
    std::unique_ptr<QPromise<bool>> m_promise;
    QFuture<bool> m_answer;
};

// The sign-in dialog on the process's backend and preferences.
QFuture<bool> promptSignIn();

} // namespace zuvo
