/*
 * Serves canned HTTP or HTTPS answers on a loopback port for tests. accept() wraps each new socket
 * in a shared Connection whose readyRead handler feeds read(). read() buffers bytes until the head
 * and its Content-Length body are in, records the request and picks the path's FakeAnswer, or a
 * 404. The answer goes out through respond() at once, after a single-shot timer, or when release()
 * drains m_held; each connection is answered once and then closed.
 */
#include "support/fakehttpserver.h"

#include "support/testcertificates.h"
#include "support/testing.h"

#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

namespace zuvo::test {

QByteArray RecordedRequest::header(QByteArrayView name) const
{
    // A case-insensitive linear search: the first matching header wins, and a missing one gives an
    // empty array.
    for (const auto &[key, value] : headers)
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// answered stops read() after the one request; socket turns null once the socket is deleted after
// disconnecting.
struct FakeHttpServer::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    bool answered = false;
};

FakeHttpServer::FakeHttpServer(Scheme scheme, QObject *parent)
    : FakeHttpServer(scheme, QHostAddress(QHostAddress::LocalHost), parent)
{
}

FakeHttpServer::FakeHttpServer(Scheme scheme, const QHostAddress &address, QObject *parent)
    : QObject(parent), m_scheme(scheme), m_address(address)
{
    if (scheme == Https) {
        auto *server = new QSslServer;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(testCertificates().server);
        config.setPrivateKey(testCertificates().serverKey);
        // VerifyNone keeps the server from asking clients for a certificate.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(config);
        m_server.reset(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &FakeHttpServer::accept);
    // Port 0 lets the system choose the port; a failure to listen ends the test run through
    // qFatal.
    if (!m_server->listen(m_address, 0))
        qFatal("fake server: cannot listen on %s", qPrintable(m_address.toString()));
}

FakeHttpServer::~FakeHttpServer()
{
    // abort() drops each live connection at once, without flushing, before the child sockets are
    // destroyed along with this object.
    for (const auto &connection : m_connections)
        if (connection->socket)
            connection->socket->abort();
}

quint16 FakeHttpServer::port() const { return m_server->serverPort(); }

QUrl FakeHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("%1://%2:%3").arg(m_scheme == Https ? "https" : "http", m_address.toString()).arg(port()));
}

QUrl FakeHttpServer::url(const QByteArray &path) const
{
    return baseUrl().resolved(QUrl::fromEncoded(path));
}

void FakeHttpServer::answer(const QByteArray &path, FakeAnswer answer) { m_answers.insert(path, std::move(answer)); }

void FakeHttpServer::release()
{
    // Taking the list first leaves m_held empty. Held sockets that closed meanwhile are skipped,
    // and the others get their answer with hold cleared.
    const auto held = std::exchange(m_held, {});
    for (auto [socket, answer] : held) {
        answer.hold = false;
        if (socket)
            respond(socket, answer);
    }
}

bool FakeHttpServer::waitForRequests(qsizetype count) const
{
    // The count is cumulative over every request since construction.
    return waitFor([&] { return m_requests.size() >= count; });
}

void FakeHttpServer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        // Parented to the server object, the socket dies with it at the latest; a disconnect
        // deletes it sooner, which nulls the Connection's QPointer.
        socket->setParent(this);
        m_connections << connection;
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { read(*connection); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Reads at once in case bytes arrived before readyRead was connected.
        read(*connection);
    }
}

void FakeHttpServer::read(Connection &connection)
{
    if (!connection.socket || connection.answered)
        return;
    connection.buffer += connection.socket->readAll();
    const qsizetype headEnd = connection.buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    RecordedRequest request;
    const QList<QByteArray> lines = connection.buffer.left(headEnd).split('\n');
    // Lines are split on '\n' and trimmed, which drops the '\r': "GET /a?x=1 HTTP/1.1" gives
    // method GET and target /a?x=1.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = lines[i].left(colon).trimmed();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        request.headers.append({key, value});
        if (key.compare("content-length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    // Without Content-Length the body is empty. A head ending at offset 100 with a length of 10
    // waits for 114 bytes.
    if (connection.buffer.size() < headEnd + 4 + length)
        return; // the body is still coming
    request.body = connection.buffer.mid(headEnd + 4, length);
    connection.answered = true;
    m_requests << request;

    // path() drops the query, so /a?x=1 finds the answer set for /a.
    const FakeAnswer answer = m_answers.value(request.path(), FakeAnswer{.status = 404, .body = "not found"});
    // A guarded copy, so a delayed or held answer is skipped if the socket is gone by then.
    QPointer<QTcpSocket> socket = connection.socket;
    if (answer.hold)
        m_held.append({socket, answer});
    else if (answer.delayMs > 0)
        QTimer::singleShot(answer.delayMs, this, [this, socket, answer] {
            if (socket)
                respond(socket, answer);
        });
    else
        respond(socket, answer);
}

void FakeHttpServer::respond(QTcpSocket *socket, const FakeAnswer &answer)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Fake\r\n";
    // With close framing neither header is sent, and the client reads the body until the
    // connection closes.
    if (answer.framing == FakeAnswer::Framing::length)
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    else if (answer.framing == FakeAnswer::Framing::chunked)
        head += "Transfer-Encoding: chunked\r\n";
    head += "Connection: close\r\n";
    if (!answer.location.isEmpty())
        head += "Location: " + answer.location + "\r\n";
    for (const auto &[key, value] : answer.headers)
        head += key + ": " + value + "\r\n";
    head += "\r\n";
    if (answer.stallBody) {
        socket->write(head + answer.body.left(answer.body.size() / 2));
        return; // the rest never comes; the socket stays open
    }
    if (answer.framing == FakeAnswer::Framing::chunked) {
        socket->write(head);
        constexpr qsizetype chunk = 64 * 1024;
        // 64 KiB chunks with hex sizes: a 100000-byte body goes out as "10000" and "86a0" chunks,
        // and then the zero chunk ends it.
        for (qsizetype at = 0; at < answer.body.size(); at += chunk) {
            const QByteArray part = answer.body.mid(at, chunk);
            socket->write(QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n");
        }
        socket->write("0\r\n\r\n");
    } else {
        socket->write(head + answer.body);
    }
    socket->disconnectFromHost(); // after the bytes are out
}

} // namespace zuvo::test
