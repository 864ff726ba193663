#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

class QTcpServer;
class QTcpSocket;

namespace zuvo::test {

// How the fake answers one path.
struct FakeAnswer {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // besides the framing's and Connection
    int delayMs = 0;       // wait this long after the request, then answer
    bool hold = false;     // keep the request unanswered until release()
    QByteArray location;   // a Location header (give a 3xx status with it)
    bool stallBody = false; // send the head and half the body, then nothing more
    // How the body's end is told: its Content-Length, chunks, or the close.
    enum class Framing { length, chunked, close };
    Framing framing = Framing::length;
};

// One request as the fake received it.
struct RecordedRequest {
    QByteArray method;
    QByteArray target; // path and query, as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(QByteArrayView name) const;
    QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
};

// An HTTP/1.1 server on 127.0.0.1 (or another loopback address; port chosen by the system) answering from
// a per-test table of paths; HTTPS with the test authority's certificate
// (call trustTestAuthority() before requests), or plain HTTP for clients that
// cannot trust it. Unknown paths answer 404. Each answer closes its
// connection. Interface thread; answers need the event loop to run.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    enum Scheme { Http, Https };
    explicit FakeHttpServer(Scheme scheme = Https, QObject *parent = nullptr);
    // On another loopback address, e.g. 127.0.0.2 to stand for a host that a
    // test's own address rule does not count as local.
    FakeHttpServer(Scheme scheme, const QHostAddress &address, QObject *parent = nullptr);
    ~FakeHttpServer() override;

    // "https://127.0.0.1:<port>" (or http).
    QUrl baseUrl() const;
    QUrl url(const QByteArray &path) const;
    quint16 port() const;

    // Answers requests to `path` (query ignored) with `answer`, any method.
    void answer(const QByteArray &path, FakeAnswer answer);
    // Answers the requests being held (hold = true) now, with their answer
    // as it stands without hold.
    void release();

    const QList<RecordedRequest> &requests() const { return m_requests; }
    // Spins the event loop until `count` requests have arrived.
    bool waitForRequests(qsizetype count) const;

private:
    struct Connection;
    void accept();
    void read(Connection &connection);
    void respond(QTcpSocket *socket, const FakeAnswer &answer);

    Scheme m_scheme;
    QHostAddress m_address;
    std::unique_ptr<QTcpServer> m_server;
    QHash<QByteArray, FakeAnswer> m_answers;
    QList<RecordedRequest> m_requests;
    QList<std::shared_ptr<Connection>> m_connections;
    QList<QPair<QPointer<QTcpSocket>, FakeAnswer>> m_held;
};

} // namespace zuvo::test
