/*
 * Keeps the single process-wide sign-in dialog state that QML shows. prompt() creates one promise
 * and one AccountDialogController per opening and publishes the controller; settle() clears the
 * controller and finishes the promise with the dialog's answer. The controller stays alive as a
 * child of the prompt until the view calls release() after closing it.
 */
#include "signinprompt.h"

#include "accountbackend.h"
#include "accountdialogcontroller.h"

#include "core/appstate.h"
#include "net/servicesettings.h"

#include <QJSEngine>
#include <QPromise>
#include <QQuickItem>
#include <QQuickWindow>

namespace zuvo {

SignInPrompt::SignInPrompt(QObject *parent) : QObject(parent) {}

SignInPrompt::~SignInPrompt()
{
    // An open dialog's caller gets false rather than a future that never finishes.
    if (m_promise)
        settle(false);
}

SignInPrompt &SignInPrompt::instance()
{
    static auto *prompt = new SignInPrompt(nullptr); // lives for the process
    return *prompt;
}

SignInPrompt *SignInPrompt::create(QQmlEngine *, QJSEngine *)
{
    SignInPrompt *prompt = &instance();
    // The singleton is owned by C++, so the QML engine never deletes the instance that instance()
    // keeps returning.
    QJSEngine::setObjectOwnership(prompt, QJSEngine::CppOwnership);
    return prompt;
}

void SignInPrompt::attachView(QQuickItem *view) { m_view = view; }

void SignInPrompt::release(AccountDialogController *controller)
{
    // Only controllers this prompt made and that are no longer the current one are deleted, so
    // releasing the open dialog's controller does nothing.
    if (controller && controller != m_controller && controller->parent() == this)
        controller->deleteLater();
}

QFuture<bool> SignInPrompt::prompt(AccountBackend &backend, PreferenceStore &prefs)
{
    if (!ServiceSettings::current().accountConfigured())
        return QtFuture::makeReadyFuture(false); // no sign-in in this build
    if (!m_view || !m_view->window()) {
        if (m_promise)
            settle(false); // its view went away with the window
        return QtFuture::makeReadyFuture(false);
    }
    // A prompt while the dialog is open returns the same future, so both callers get one answer.
    if (m_promise)
        return m_answer;
    m_promise = std::make_unique<QPromise<bool>>();
    m_promise->start();
    m_answer = m_promise->future();
    auto *controller = new AccountDialogController(backend, prefs, Clock::system(), this);
    connect(controller, &AccountDialogController::closeRequested, this, &SignInPrompt::settle);
    m_controller = controller;
    emit controllerChanged();
    return m_answer;
}

void SignInPrompt::settle(bool signedIn)
{
    if (m_controller) {
        m_controller = nullptr; // the view keeps it until it has closed (release)
        emit controllerChanged();
    }
    if (!m_promise)
        return;
    // The promise is moved out before finishing, so a continuation that prompts again opens a new
    // dialog instead of getting this finished answer.
    const auto promise = std::move(m_promise);
    promise->addResult(signedIn);
    promise->finish();
}

QFuture<bool> promptSignIn() { return SignInPrompt::instance().prompt(accountBackend(), AppState::instance().sharedPrefs()); }

} // namespace zuvo
