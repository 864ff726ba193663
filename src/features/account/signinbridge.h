#pragma once

#include "net/servicesettings.h"

#include <QFuture>
#include <QJsonObject>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QUrl>

#include <chrono>

class QTimer;

namespace zuvo {

class LoopbackServer;
struct LoopbackAnswer;
struct LoopbackRequest;

// One browser sign-in attempt: a loopback server serves the sign-in page at
// "/login?state=..." and takes the page's result at "/done". The page signs
// in with the web SDK in a pop-up and posts {"state", "idToken",
// "refreshToken"} or {"state", "error"}. Only requests carrying this
// attempt's state count; the first valid result wins.
//
// The state is no secret from other local users (it is in the browser's
// command line), so the page is served once, with a random HttpOnly,
// SameSite=Strict cookie that "/done" must carry: only the browser that
// loaded the page can post the result. A second "/login" ends the attempt
// with {"error": "login-repeated"}. Interface thread.
class SignInBridge : public QObject {
    Q_OBJECT
public:
    struct Page {
        QString provider;      // "google"
        QString lang;          // "en" or "es"
        SignInConfig config;   // written into the page for the SDK
        QUrl sdkBase;          // folder of firebase-app-compat.js and firebase-auth-compat.js
        QString appIntegrity;  // optional integrity values of the two scripts
        QString authIntegrity;
    };

    explicit SignInBridge(QObject *parent = nullptr);
    ~SignInBridge() override;

    // Binds the server and starts waiting at most `wait` for the result.
    // std::runtime_error when the port cannot be bound.
    void start(const Page &page, std::chrono::milliseconds wait);
    // "http://localhost:<port>/login?state=<state>": what the browser opens.
    QUrl pageAddress() const;
    quint16 port() const;
    const QString &state() const { return m_state; }
    // The first valid result, or {"error": "timeout"} once the wait is over.
    QFuture<QJsonObject> result() const { return m_future; }
    // Closes the server and drops its connections; the result stays as it is.
    void close();

    // 18 random bytes from the system's secure source, base64url without
    // padding: 24 characters.
    static QString makeState();
    // The page, UTF-8. Values go into the script as JSON with "<", ">" and
    // "&" escaped, so nothing in them can end the script element.
    static QByteArray page(const Page &page, const QString &state);

private:
    LoopbackAnswer handle(const LoopbackRequest &request);
    void take(const QJsonObject &result);

    LoopbackServer *m_server;
    QTimer *m_wait;
    QString m_state;
    QByteArray m_page;
    QByteArray m_cookie; // "name=value" of /done's cookie, once the page is served
    QPromise<QJsonObject> m_promise;
    QFuture<QJsonObject> m_future;
    bool m_taken = false;
};

} // namespace zuvo
