/*
 * Runs one HTTP exchange on a shared QNetworkAccessManager and delivers an HttpResponse both
 * through a QPromise-backed future and the finished signal. start sends the request once and arms
 * up to five single-shot phase timers; any timer, a body cap or the receiver can call fail, which
 * records the first failure and aborts the reply. The abort brings Qt's finished signal to
 * onFinished, which gathers status, headers and location, maps transport errors, and completes the
 * promise exactly once. The body is either kept in the response or streamed chunk by chunk to
 * onBody. send builds an exchange that deletes itself after finishing.
 */
#include "httprequest.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <stdexcept>

namespace zuvo {

// Case-insensitive; the first matching header wins, and an absent header reads as an empty array.
QByteArray HttpResponse::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers)
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

namespace {

// Whether Qt gave `error` for the HTTP status alone: its HTTP backend maps
// 4xx and 5xx statuses onto the content (2xx) and server (4xx) error codes,
// 400 and 418 onto ProtocolInvalidOperationError, 407 onto the proxy's.
bool isStatusError(QNetworkReply::NetworkError error, int status)
{
    // Below 400 the error cannot come from the status. For example, a 404 with
    // ContentNotFoundError lies in the 201–299 band, so it counts as an answer and not as a broken
    // connection.
    if (status < 400)
        return false;
    const int code = int(error);
    return (code > 200 && code < 300) || (code > 400 && code < 500) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           error == QNetworkReply::ProxyAuthenticationRequiredError;
}

} // namespace

// The names match the enumerators; a value outside the enum falls through to an empty string.
QString toString(HttpFailure failure)
{
    switch (failure) {
    case HttpFailure::none: return QStringLiteral("none");
    case HttpFailure::timeout: return QStringLiteral("timeout");
    case HttpFailure::tls: return QStringLiteral("tls");
    case HttpFailure::transport: return QStringLiteral("transport");
    case HttpFailure::tooLarge: return QStringLiteral("tooLarge");
    case HttpFailure::cancelled: return QStringLiteral("cancelled");
    }
    return {};
}

// The promise starts here so that future() is valid before start is called. The timers are
// children of this object and die with it.
HttpRequest::HttpRequest(QObject *parent)
    : QObject(parent), m_connectTimer(new QTimer(this)), m_headTimer(new QTimer(this)), m_wholeTimer(new QTimer(this)),
      m_bodyTimer(new QTimer(this)), m_idleTimer(new QTimer(this))
{
    m_promise.start();
    m_future = m_promise.future();
    // The name is a string literal, so keeping its pointer in the lambda is sound. It appears in
    // the error text, for example "body time-out".
    const auto phase = [this](QTimer *timer, const char *name) {
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, name] {
            fail(HttpFailure::timeout, QString::fromLatin1(name) + QStringLiteral(" time-out"));
        });
    };
    phase(m_connectTimer, "connect");
    phase(m_headTimer, "response head");
    phase(m_wholeTimer, "request");
    phase(m_bodyTimer, "body");
    phase(m_idleTimer, "inactivity");
}

// Disconnecting before the abort keeps onFinished from running on an object being destroyed. An
// unfinished promise still gets a cancelled result, so waiters are not left hanging.
HttpRequest::~HttpRequest()
{
    if (m_reply) {
        // Nobody listens any more: end quietly, the reply goes with the loop.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    if (!m_done) {
        m_response.failure = HttpFailure::cancelled;
        m_response.errorText = QStringLiteral("cancelled");
        m_promise.addResult(m_response);
        m_promise.finish();
    }
}

QNetworkAccessManager &HttpRequest::network()
{
    // Made on first use and parented to the application, so it lives until the application object
    // is destroyed.
    static QNetworkAccessManager *manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

void HttpRequest::start(const QByteArray &method, QNetworkRequest request, const QByteArray &body,
                        HttpOptions options)
{
    // A second start would replace m_reply and complete the promise twice.
    if (m_started)
        throw std::logic_error("HttpRequest::start called twice");
    m_started = true;
    m_options = std::move(options);
    m_response.url = request.url();
    // With manual policy a 3xx is returned as the answer, and onFinished fills its location.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         m_options.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                   : QNetworkRequest::ManualRedirectPolicy);
    if (m_options.followRedirects)
        request.setMaximumRedirectsAllowed(m_options.maxRedirects);

    QNetworkAccessManager &manager = network();
    // Only sendCustomRequest carries the body; GET and HEAD send none.
    if (method == "GET")
        m_reply = manager.get(request);
    else if (method == "HEAD")
        m_reply = manager.head(request);
    else
        m_reply = manager.sendCustomRequest(request, method, body);

    QNetworkReply *reply = m_reply;
    // Qt reads no further ahead than this, so a body cap or a sink that says
    // stop takes effect within one buffer, not after megabytes were kept.
    reply->setReadBufferSize(kReadBufferBytes);
    // The connect phase ends once the request is out. The head timer starts only once, and only
    // while no status has been seen.
    connect(reply, &QNetworkReply::requestSent, this, [this] {
        m_connectTimer->stop();
        if (m_options.timeouts.head.count() > 0 && !m_headTimer->isActive() && m_response.status == 0)
            m_headTimer->start(m_options.timeouts.head);
        touch();
    });
    // Headers arrived: head waiting ends and the body timer starts, once.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        m_connectTimer->stop();
        m_headTimer->stop();
        touch();
        if (m_options.timeouts.body.count() > 0 && !m_bodyTimer->isActive())
            m_bodyTimer->start(m_options.timeouts.body);
        // An announced size past the cap fails before its bytes are read.
        const QVariant length = m_reply ? m_reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        // A negative cap means unlimited. With a cap of 1000 and a Content-Length of 5000, the
        // exchange fails before any body is read.
        if (m_options.maxBodyBytes >= 0 && length.isValid() && length.toLongLong() > m_options.maxBodyBytes)
            fail(HttpFailure::tooLarge, QStringLiteral("body larger than %1 bytes").arg(m_options.maxBodyBytes));
    });
    // Each of these events counts as activity and restarts the inactivity timer.
    connect(reply, &QNetworkReply::socketStartedConnecting, this, &HttpRequest::touch);
    connect(reply, &QNetworkReply::encrypted, this, &HttpRequest::touch);
    connect(reply, &QNetworkReply::uploadProgress, this, &HttpRequest::touch);
    connect(reply, &QNetworkReply::readyRead, this, &HttpRequest::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &HttpRequest::onFinished);

    // A zero duration leaves its timer off.
    if (m_options.timeouts.connect.count() > 0)
        m_connectTimer->start(m_options.timeouts.connect);
    if (m_options.timeouts.whole.count() > 0)
        m_wholeTimer->start(m_options.timeouts.whole);
    touch();
}

void HttpRequest::abort()
{
    fail(HttpFailure::cancelled, QStringLiteral("cancelled"));
}

// After onFinished clears m_reply, this does nothing.
void HttpRequest::touch()
{
    if (m_options.timeouts.inactivity.count() > 0 && m_reply)
        m_idleTimer->start(m_options.timeouts.inactivity);
}

void HttpRequest::fail(HttpFailure failure, const QString &text)
{
    // The first failure wins; later ones, and any after completion, are ignored.
    if (m_done || m_response.failure != HttpFailure::none || !m_reply)
        return;
    m_response.failure = failure;
    m_response.errorText = text;
    m_reply->abort(); // finished() follows, from here or from the loop
}

void HttpRequest::onReadyRead()
{
    // Once failed, the remaining bytes are left unread.
    if (!m_reply || m_response.failure != HttpFailure::none)
        return;
    touch();
    if (m_response.status == 0)
        m_response.status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray chunk = m_reply->readAll();
    if (chunk.isEmpty())
        return;
    // received counts every byte, streamed or kept, and the cap is checked before delivery. With a
    // cap of 100, 80 bytes received and a chunk of 30, the total reaches 110 and fails with
    // tooLarge, and the sink never sees that chunk.
    m_response.received += chunk.size();
    if (m_options.maxBodyBytes >= 0 && m_response.received > m_options.maxBodyBytes) {
        fail(HttpFailure::tooLarge, QStringLiteral("body larger than %1 bytes").arg(m_options.maxBodyBytes));
        return;
    }
    if (m_options.onBody) {
        if (!m_options.onBody(chunk)) {
            fail(HttpFailure::cancelled, QStringLiteral("stopped by the receiver"));
            return;
        }
    } else {
        m_response.body += chunk;
    }
    if (m_options.onProgress) {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        // The total is -1 when no Content-Length was announced.
        m_options.onProgress(m_response.received, length.isValid() ? length.toLongLong() : -1);
    }
}

void HttpRequest::onFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply || m_done)
        return;
    // Bytes still buffered when finished arrives are read first, so the tail of the body is not
    // lost.
    if (m_response.failure == HttpFailure::none && reply->bytesAvailable() > 0)
        onReadyRead();
    for (QTimer *timer : {m_connectTimer, m_headTimer, m_wholeTimer, m_bodyTimer, m_idleTimer})
        timer->stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // This replaces the status taken from the first chunk; it is 0 when no HTTP status arrived, as
    // when the connection failed.
    m_response.status = status.isValid() ? status.toInt() : 0;
    m_response.url = reply->url();
    m_response.headers = reply->rawHeaderPairs();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    m_response.contentLength = length.isValid() ? length.toLongLong() : -1;
    const QByteArray location = reply->rawHeader("Location");
    if (!location.isEmpty())
        m_response.location = m_response.url.resolved(QUrl::fromEncoded(location));

    const QNetworkReply::NetworkError error = reply->error();
    // Qt reports HTTP error statuses as errors too; those are answers. Any
    // other error leaves no usable answer even after a status: a connection
    // that broke, a body that could not be decoded (corrupt or a bomb).
    const bool connectionFailed = error != QNetworkReply::NoError && !isStatusError(error, m_response.status);
    // A failure recorded earlier by fail stays, even though its abort makes Qt report
    // OperationCanceledError.
    if (m_response.failure == HttpFailure::none && connectionFailed) {
        switch (error) {
        case QNetworkReply::SslHandshakeFailedError: m_response.failure = HttpFailure::tls; break;
        case QNetworkReply::TimeoutError: m_response.failure = HttpFailure::timeout; break;
        case QNetworkReply::OperationCanceledError: m_response.failure = HttpFailure::cancelled; break;
        default: m_response.failure = HttpFailure::transport; break;
        }
        m_response.errorText = reply->errorString();
    }
    // Cleared before disconnecting so that touch and fail become no-ops from here on.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    finish();
}

void HttpRequest::finish()
{
    m_done = true;
    // The result is set before the signal, because send's connection deletes the object on that
    // signal.
    m_promise.addResult(m_response);
    m_promise.finish();
    emit finished(m_response);
}

QFuture<HttpResponse> HttpRequest::send(const QByteArray &method, QNetworkRequest request, const QByteArray &body,
                                        HttpOptions options)
{
    // Parented to the manager, so an unfinished exchange is destroyed with it and its future ends
    // as cancelled.
    auto *exchange = new HttpRequest(&network());
    connect(exchange, &HttpRequest::finished, exchange, &QObject::deleteLater);
    exchange->start(method, std::move(request), body, std::move(options));
    return exchange->future();
}

} // namespace zuvo
