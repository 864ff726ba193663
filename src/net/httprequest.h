#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QTimer;

namespace zuvo {

// Why an exchange gave no usable answer. An HTTP status, even 500, is an
// answer (`none`): callers judge statuses themselves.
enum class HttpFailure {
    none,
    timeout,   // a phase went past its limit (errorText names the phase)
    tls,       // handshake failed: untrusted or mismatched certificate, no common protocol
    transport, // refused, unreachable, reset, closed mid-answer, unknown host,
               // a body that cannot be decoded (even after a status)
    tooLarge,  // the body went past HttpOptions::maxBodyBytes
    cancelled, // abort() or the body sink said stop
};

// Limits of one exchange; zero means no limit. Each ends the exchange with
// HttpFailure::timeout.
struct HttpTimeouts {
    // From the start until the request is on the wire (connection and TLS).
    std::chrono::milliseconds connect{0};
    // From the request being sent until the response head has arrived.
    std::chrono::milliseconds head{0};
    // The whole exchange, body included.
    std::chrono::milliseconds whole{0};
    // From the response head until the body's end.
    std::chrono::milliseconds body{0};
    // No byte moved in either direction for this long.
    std::chrono::milliseconds inactivity{0};
};

struct HttpOptions {
    HttpTimeouts timeouts;
    // false: a 3xx comes back as the answer, its target in `location`, so
    // the caller decides (host allow-lists, hop counts). true: Qt follows
    // redirects that do not downgrade from HTTPS, at most `maxRedirects`.
    bool followRedirects = false;
    int maxRedirects = 3;
    // Larger bodies end as HttpFailure::tooLarge, at the head when their
    // Content-Length says so, else within one read buffer past it (bytes
    // are read as they arrive); negative: no cap.
    qint64 maxBodyBytes = -1;
    // Streamed body: each chunk goes here instead of into HttpResponse::body;
    // returning false stops the exchange (HttpFailure::cancelled). Called on
    // the interface thread, only for answers with a status.
    std::function<bool(const QByteArray &chunk)> onBody;
    // Bytes of the body so far and the expected total (-1 when unknown).
    std::function<void(qint64 received, qint64 total)> onProgress;
};

struct HttpResponse {
    HttpFailure failure = HttpFailure::none;
    QString errorText;  // empty when failure is none
    int status = 0;     // 0 without a response head
    QUrl url;           // the address that answered (after followed redirects)
    QUrl location;      // a redirect's target, resolved against `url`
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 contentLength = -1; // as announced, -1 when not
    qint64 received = 0;       // body bytes received (streamed or kept)
    QByteArray body;           // empty when HttpOptions::onBody took the chunks

    // An answer with a 2xx status.
    bool ok() const { return failure == HttpFailure::none && status >= 200 && status < 300; }
    // The first header of that name, regardless of case; empty when absent.
    QByteArray header(QByteArrayView name) const;
};

// One HTTP exchange over the process's one QNetworkAccessManager, bounded by
// per-phase time-outs (timer + abort). TLS is always verified against the
// default QSslConfiguration: product code never relaxes it (tests add their
// own authority to that configuration). The reply is deleted on every path;
// destroying the request aborts a running exchange. Interface thread only.
//
//   auto *request = new HttpRequest(this);
//   connect(request, &HttpRequest::finished, this, [request](const HttpResponse &r) {
//       request->deleteLater(); ... });
//   request->start("POST", QNetworkRequest(url), body, {.timeouts = {.whole = 10s}});
//
// or, when nothing needs to stop it early: HttpRequest::send(...) -> QFuture.
class HttpRequest : public QObject {
    Q_OBJECT
public:
    // What Qt may hold of a body before we read it.
    static constexpr qint64 kReadBufferBytes = 64 * 1024;

    explicit HttpRequest(QObject *parent = nullptr);
    ~HttpRequest() override;

    // Starts the exchange; `method` is "GET", "POST", "PUT", "PATCH",
    // "DELETE", "HEAD". finished() follows exactly once, never from inside
    // start(). One start per object; a second call is a logic_error.
    void start(const QByteArray &method, QNetworkRequest request, const QByteArray &body = {},
               HttpOptions options = {});
    // Ends a running exchange as HttpFailure::cancelled (finished() is emitted).
    void abort();

    bool isRunning() const { return m_reply != nullptr; }
    // The answer's status once its head is in (0 before), e.g. for a body
    // sink that keeps only a 200's body.
    int status() const { return m_response.status; }
    // Finishes with the same answer as finished().
    QFuture<HttpResponse> future() const { return m_future; }

    // Starts an exchange that owns itself; the future always gets a result.
    static QFuture<HttpResponse> send(const QByteArray &method, QNetworkRequest request,
                                      const QByteArray &body = {}, HttpOptions options = {});

    // The one manager of the process (made on first use on the interface
    // thread; its connection cache is shared by all requests).
    static QNetworkAccessManager &network();

signals:
    void finished(const zuvo::HttpResponse &response);

private:
    void fail(HttpFailure failure, const QString &text);
    void onReadyRead();
    void onFinished();
    void touch();
    void finish();

    QPointer<QNetworkReply> m_reply;
    HttpOptions m_options;
    HttpResponse m_response;
    QTimer *m_connectTimer;
    QTimer *m_headTimer;
    QTimer *m_wholeTimer;
    QTimer *m_bodyTimer;
    QTimer *m_idleTimer;
    QPromise<HttpResponse> m_promise;
    QFuture<HttpResponse> m_future;
    bool m_started = false;
    bool m_done = false;
};

// "timeout", "tls", ... for logs.
QString toString(HttpFailure failure);

} // namespace zuvo

Q_DECLARE_METATYPE(zuvo::HttpResponse)
