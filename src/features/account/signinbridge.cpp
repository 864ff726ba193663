/*
 * Runs one browser sign-in through a loopback HTTP server. start() binds the server, draws a fresh
 * state and builds the page once; the server passes every request to handle(), which serves the
 * page at most once with a per-attempt cookie and accepts posts to /done only when they carry that
 * cookie and, if they name an origin, name this port's. A valid result, a repeated /login and the
 * timer's timeout all go through take(), which keeps only the first and finishes the promise
 * behind result(). close() stops the timer and the server and leaves the result alone; the
 * destructor cancels a result that was never taken.
 */
#include "signinbridge.h"

#include "loopbackserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTimer>

#include <stdexcept>

namespace zuvo {
namespace {

// JSON that is safe inside a <script> element.
QByteArray scriptJson(const QJsonValue &value)
{
    // An object serializes directly. Any other value is wrapped in a one-element array and the
    // brackets are cut off, so "abc" becomes ["abc"] and then "abc", quotes included.
    QByteArray json = value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                                       : QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    json.replace('<', "\\u003c").replace('>', "\\u003e").replace('&', "\\u0026");
    return json;
}

QByteArray attribute(const QString &text)
{
    // toHtmlEscaped turns <, >, & and " into entities, so the text cannot leave a double-quoted
    // attribute or element content.
    return text.toHtmlEscaped().toUtf8();
}

QByteArray scriptTag(const QUrl &base, const QString &file, const QString &integrity)
{
    // Trailing slashes are cut before one is added: a base path of "/sdk/" or "/sdk" both give
    // "/sdk/firebase-app-compat.js".
    QUrl address = base;
    QString path = address.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    address.setPath(path + QLatin1Char('/') + file);
    QByteArray tag = "<script src=\"" + attribute(address.toString()) + '"';
    // The crossorigin attribute goes with integrity because browsers check subresource integrity
    // on cross-origin scripts only for CORS requests.
    if (!integrity.isEmpty())
        tag += " integrity=\"" + attribute(integrity) + "\" crossorigin=\"anonymous\"";
    return tag + "></script>\n";
}

} // namespace

SignInBridge::SignInBridge(QObject *parent)
    : QObject(parent),
      m_server(new LoopbackServer([this](const LoopbackRequest &request) { return handle(request); }, this)),
      m_wait(new QTimer(this)), m_future(m_promise.future())
{
    // Started here so that a cancel in the destructor or a result from take() reaches a running
    // promise.
    m_promise.start();
    m_wait->setSingleShot(true);
    // A timeout is just another result through take(), so it loses to any result already taken and
    // stops nothing else.
    connect(m_wait, &QTimer::timeout, this, [this] { take({{QStringLiteral("error"), QStringLiteral("timeout")}}); });
}

SignInBridge::~SignInBridge()
{
    // Stopping the timer first keeps a timeout from arriving while the object is being torn down.
    close();
    if (!m_taken) {
        // No result: continuations must see a cancelled future, not an empty one.
        m_promise.future().cancel();
        m_promise.finish();
    }
}

void SignInBridge::start(const Page &page, std::chrono::milliseconds wait)
{
    // Listening throws when the port cannot be bound; state, page and timer are then left as they
    // were.
    m_server->listen();
    // Each start draws a new state, and the page is built once with it so every /login serves the
    // same bytes.
    m_state = makeState();
    m_page = SignInBridge::page(page, m_state);
    m_wait->start(wait);
}

QUrl SignInBridge::pageAddress() const
{
    // The identity project allows this origin for the pop-up; keep its form.
    return QUrl(QStringLiteral("http://localhost:%1/login?state=%2")
                    .arg(port())
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(m_state))));
}

quint16 SignInBridge::port() const
{
    return m_server->port();
}

void SignInBridge::close()
{
    m_wait->stop();
    m_server->close();
}

QString SignInBridge::makeState()
{
    // Five words give 20 random bytes; only the first 18 are used, and 18 bytes are exactly 24
    // base64 characters with no padding to omit.
    quint32 words[5];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(reinterpret_cast<const char *>(words), 18);
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray SignInBridge::page(const Page &page, const QString &state)
{
    // Any language other than "en" gets the Spanish texts.
    const bool en = page.lang == QLatin1String("en");
    const QJsonObject config{
        {QStringLiteral("apiKey"), page.config.apiKey},
        {QStringLiteral("authDomain"), page.config.authDomain},
        {QStringLiteral("projectId"), page.config.projectId},
        {QStringLiteral("storageBucket"), page.config.storageBucket},
        {QStringLiteral("messagingSenderId"), page.config.messagingSenderId},
        {QStringLiteral("appId"), page.config.appId},
    };
    const QJsonObject texts{
        {QStringLiteral("done"), en ? QStringLiteral("Done. You can go back to the app and close this tab.")
                                    : QStringLiteral("Listo. Ya puedes volver a la app y cerrar esta pestaña.")},
        {QStringLiteral("failed"), en ? QStringLiteral("Sign-in failed. Go back to the app and try again.")
                                      : QStringLiteral("No se pudo iniciar sesión. Vuelve a la app e inténtalo de nuevo.")},
    };
    const QString heading = en ? QStringLiteral("Sign in to Zuvo PDF Desk") : QStringLiteral("Inicia sesión en Zuvo PDF Desk");
    const QString button = en ? QStringLiteral("Continue with Google") : QStringLiteral("Continuar con Google");

    QByteArray html;
    html += "<!doctype html>\n<html lang=\"" + attribute(en ? QStringLiteral("en") : QStringLiteral("es")) + "\">\n<head>\n"
            "<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>Zuvo PDF Desk</title>\n"
            "<style>\n"
            "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
            "background:#F5F5F7;font-family:Roboto,system-ui,sans-serif;color:#171719}\n"
            ".card{background:#FFFFFF;border:1px solid #E5E5EA;border-radius:16px;padding:40px 36px;"
            "max-width:360px;text-align:center;box-shadow:0 8px 30px rgba(0,0,0,.08)}\n"
            "h1{font-size:22px;margin:0 0 28px}\n"
            "button{background:#E62129;color:#FFFFFF;border:0;border-radius:10px;padding:14px 28px;"
            "font-size:16px;font-weight:600;cursor:pointer}\n"
            "button:hover{background:#C91B23}\n"
            "#message{min-height:1.4em;margin:20px 0 0;color:#686870;font-size:14px}\n"
            "</style>\n";
    // The two SDK scripts go in the head, app before auth, so both are loaded before the inline
    // script below runs.
    html += scriptTag(page.sdkBase, QStringLiteral("firebase-app-compat.js"), page.appIntegrity);
    html += scriptTag(page.sdkBase, QStringLiteral("firebase-auth-compat.js"), page.authIntegrity);
    html += "</head>\n<body>\n<div class=\"card\">\n<h1>" + attribute(heading) + "</h1>\n"
            "<button id=\"go\" type=\"button\">" + attribute(button) + "</button>\n"
            "<p id=\"message\"></p>\n</div>\n<script>\n";
    // Every value from outside (config, provider, state, texts) enters the script only through
    // scriptJson.
    html += "const config = " + scriptJson(config) + ";\n";
    html += "const provider = " + scriptJson(page.provider) + ";\n";
    html += "const state = " + scriptJson(state) + ";\n";
    html += "const texts = " + scriptJson(texts) + ";\n";
    html += R"js(const button = document.getElementById("go");
const message = document.getElementById("message");
function post(body) {
  return fetch("/done", {method: "POST", headers: {"Content-Type": "application/json"},
                         body: JSON.stringify(body), cache: "no-store"});
}
async function fail(error) {
  const code = (error && error.code) ? String(error.code) : String(error);
  try { await post({state: state, error: code}); } catch (ignored) {}
  message.textContent = texts.failed;
}
let auth = null;
let ready = Promise.resolve();
try {
  firebase.initializeApp(config);
  auth = firebase.auth();
  // Nothing of the sign-in stays in this origin's storage: another local
  // program may serve this address later.
  ready = auth.setPersistence(firebase.auth.Auth.Persistence.NONE);
} catch (error) {
  ready = Promise.reject(error);
}
button.addEventListener("click", async () => {
  try {
    if (!auth) throw new Error("sdk-unavailable");
    const chosen = provider === "google" ? new firebase.auth.GoogleAuthProvider() : null;
    if (!chosen) throw new Error("unknown-provider");
    // Opened straight from the click, or the browser blocks the pop-up.
    const signIn = auth.signInWithPopup(chosen);
    await ready;
    const result = await signIn;
    const idToken = await result.user.getIdToken();
    const answer = await post({state: state, idToken: idToken, refreshToken: result.user.refreshToken});
    if (!answer.ok) throw new Error("post-" + answer.status);
    button.style.display = "none";
    message.textContent = texts.done;
    try { await auth.signOut(); } catch (ignored) {}
  } catch (error) {
    await fail(error);
  }
});
</script>
</body>
</html>
)js";
    return html;
}

LoopbackAnswer SignInBridge::handle(const LoopbackRequest &request)
{
    if (request.method == "GET" && request.path == "/login") {
        // A wrong or missing state answers the same 404 as an unknown path.
        if (request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != m_state)
            return {.status = 404};
        // m_cookie is empty until the page has been served once, so this branch is the second and
        // every later /login.
        if (!m_cookie.isEmpty()) {
            // Someone else may have read the address: a second page could
            // sign this app into another account. Give up instead.
            if (!m_taken)
                QTimer::singleShot(0, this, [this] { take({{QStringLiteral("error"), QStringLiteral("login-repeated")}}); });
            return {.status = 403};
        }
        // The cookie value is a second random state, unrelated to the one in the address, so
        // knowing the address does not give it.
        m_cookie = "zuvo_signin=" + makeState().toLatin1();
        return {.status = 200,
                .contentType = "text/html; charset=utf-8",
                .body = m_page,
                .headers = {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"},
                            {"Referrer-Policy", "no-referrer"},
                            {"Set-Cookie", m_cookie + "; Path=/done; HttpOnly; SameSite=Strict"}}};
    }
    if (request.method == "POST" && request.path == "/done") {
        // Another page in the browser may post here too; only our own page may.
        const QByteArray origin = request.header("origin");
        // A request without an Origin header passes this check and still has to carry the cookie.
        if (!origin.isEmpty() && origin != "http://localhost:" + QByteArray::number(port()))
            return {.status = 403};
        bool carriesCookie = false;
        // Every "name=value" pair of the Cookie header is compared whole after trimming; while
        // m_cookie is empty nothing matches.
        for (const QByteArray &pair : request.header("cookie").split(';'))
            carriesCookie = carriesCookie || (!m_cookie.isEmpty() && pair.trimmed() == m_cookie);
        if (!carriesCookie)
            return {.status = 403};
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(request.body);
        // Bodies that are not UTF-8, or not a JSON object, throw instead of getting an answer.
        if (decoder.hasError())
            throw std::runtime_error("result is not UTF-8");
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !json.isObject())
            throw std::runtime_error("result is not a JSON object");
        const QJsonValue state = json.object().value(QStringLiteral("state"));
        // A post with another state, or after a result was taken, still gets "ok" but changes
        // nothing.
        if (state.isString() && state.toString() == m_state && !m_taken) {
            const QJsonObject result = json.object();
            // After this answer is written: the taker may close the server.
            QTimer::singleShot(0, this, [this, result] { take(result); });
        }
        return {.status = 200, .contentType = "text/plain; charset=utf-8", .body = "ok"};
    }
    return {.status = 404};
}

void SignInBridge::take(const QJsonObject &result)
{
    // Only the first result counts; the timeout, a repeated login and later posts all end here
    // once one was taken.
    if (m_taken)
        return;
    m_taken = true;
    m_wait->stop();
    m_promise.addResult(result);
    m_promise.finish();
}

} // namespace zuvo
