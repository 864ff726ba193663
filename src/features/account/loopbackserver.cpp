/*
 * Serves one HTTP request per connection. accept takes sockets from both listeners into Connection
 * records up to the cap, and take arms each one with a deadline and signal handlers. read collects
 * bytes until the head and body are complete and checked, then calls the handler, and answer
 * writes the reply and closes the socket. drop is the one path that removes a connection, whether
 * by deadline, peer disconnect or the close after the answer, and it reopens accepting.
 * m_connections owns the records through shared_ptr, while the handlers hold only weak pointers.
 */
#include "loopbackserver.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <stdexcept>

namespace zuvo {

struct LoopbackServer::Connection {
    QTcpSocket *socket = nullptr;
    QTimer *deadline = nullptr;
    QByteArray buffer;
    // headEnd stays -1 until the head's blank line is found; bodyLength stays 0 when there is no
    // Content-Length.
    qsizetype headEnd = -1; // index after the blank line, once read
    qsizetype bodyLength = 0;
    LoopbackRequest request;
    // Set once a reply is written; any bytes read after that are ignored.
    bool answered = false;
};

namespace {

// The status line's reason text; any other code still goes out with "Error".
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Content Too Large";
    default: return "Error";
    }
}

} // namespace

QByteArray LoopbackRequest::header(QByteArrayView name) const
{
    // A linear search with names compared regardless of case; the first match wins.
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

LoopbackServer::LoopbackServer(Handler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)), m_server(new QTcpServer(this)), m_server6(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackServer::accept);
    connect(m_server6, &QTcpServer::newConnection, this, &LoopbackServer::accept);
    // Keeps each listener's own queue small; accept also pauses both at the connection cap.
    for (QTcpServer *server : {m_server, m_server6})
        server->setMaxPendingConnections(1);
}

LoopbackServer::~LoopbackServer()
{
    close();
}

void LoopbackServer::listen()
{
    for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("cannot listen on the loopback interface: " + m_server->errorString().toStdString());
        const quint16 port = m_server->serverPort();
        // Without an IPv6 loopback nobody can bind [::1], and browsers do not try it.
        if (m_server6->listen(QHostAddress::LocalHostIPv6, port) ||
            m_server6->serverError() == QAbstractSocket::SocketAddressNotAvailableError) {
            m_port = port;
            return;
        }
        // Closing releases the IPv4 port so the next attempt can get another from the system;
        // after kBindAttempts failures listen throws.
        m_server->close(); // [::1] is taken on this port: try another
    }
    throw std::runtime_error("no port is free on both loopback addresses");
}

quint16 LoopbackServer::port() const
{
    return m_port;
}

void LoopbackServer::close()
{
    m_server->close();
    m_server6->close();
    // The list is emptied first and each socket's signals to this object are cut before abort, so
    // no handler reaches drop during teardown; a second call finds nothing to do.
    const auto connections = std::exchange(m_connections, {});
    for (const auto &connection : connections) {
        connection->socket->disconnect(this);
        connection->deadline->stop();
        connection->socket->abort();
        connection->socket->deleteLater();
        connection->deadline->deleteLater();
    }
}

void LoopbackServer::accept()
{
    // Drains the pending sockets of both listeners until kMaxConnections are open.
    for (QTcpServer *server : {m_server, m_server6}) {
        while (m_connections.size() < kMaxConnections) {
            QTcpSocket *socket = server->nextPendingConnection();
            if (!socket)
                break;
            take(socket);
        }
    }
    // At the cap the rest wait in the system's queue, not in our descriptors.
    const bool full = m_connections.size() >= kMaxConnections;
    for (QTcpServer *server : {m_server, m_server6}) {
        if (!server->isListening())
            continue;
        if (full)
            server->pauseAccepting();
        else
            server->resumeAccepting();
    }
}

void LoopbackServer::take(QTcpSocket *socket)
{
    auto connection = std::make_shared<Connection>();
    connection->socket = socket;
    connection->deadline = new QTimer(this);
    connection->deadline->setSingleShot(true);
    m_connections.append(connection);
    // With only weak pointers in the lambdas, drop can free the record even while signals for it
    // are still queued.
    std::weak_ptr<Connection> weak = connection;
    connect(connection->deadline, &QTimer::timeout, this, [this, weak] {
        if (auto c = weak.lock())
            drop(c);
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, weak] {
        if (auto c = weak.lock())
            read(c);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, weak] {
        if (auto c = weak.lock())
            drop(c);
    });
    // One deadline for the whole exchange, counted from acceptance; reads do not restart it.
    connection->deadline->start(kConnectionMs);
    // Bytes that arrived before the readyRead connection was made would otherwise never trigger a
    // read.
    if (socket->bytesAvailable())
        read(connection);
}

void LoopbackServer::read(const std::shared_ptr<Connection> &c)
{
    if (c->answered)
        return;
    c->buffer += c->socket->readAll();
    if (c->headEnd < 0) {
        const qsizetype blank = c->buffer.indexOf("\r\n\r\n");
        if (blank < 0) {
            // A head still without its blank line past kMaxHead gets 413; a shorter one waits for
            // more bytes.
            if (c->buffer.size() > kMaxHead)
                answer(c, {.status = 413});
            return;
        }
        // blank + 4 counts the blank line itself: a blank line at index 16381 gives 16385, past
        // the 16384 limit.
        if (blank + 4 > kMaxHead)
            return answer(c, {.status = 413});
        c->headEnd = blank + 4;
        // Lines are split on '\n'; trimmed then drops the '\r'.
        const QList<QByteArray> lines = c->buffer.left(blank).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        // The request line must be exactly three space-separated parts, with a target starting
        // with '/' and an HTTP/1.x version.
        if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.") || !requestLine[1].startsWith('/'))
            return answer(c, {.status = 400});
        c->request.method = requestLine[0];
        const QByteArray target = requestLine[1];
        const qsizetype question = target.indexOf('?');
        c->request.path = question < 0 ? target : target.left(question);
        if (question >= 0)
            c->request.query.setQuery(QString::fromLatin1(target.mid(question + 1)));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // A header line without a colon, or one that starts with it, is malformed.
            if (colon <= 0)
                return answer(c, {.status = 400});
            c->request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        const QByteArray host = c->request.header("host");
        const QByteArray port = ':' + QByteArray::number(m_port);
        if (host != "localhost" + port && host != "127.0.0.1" + port && host != "[::1]" + port)
            return answer(c, {.status = 403});
        // Any Transfer-Encoding, not only chunked, is refused, because bodies are read only by
        // Content-Length.
        if (!c->request.header("transfer-encoding").isEmpty())
            return answer(c, {.status = 400});
        const QByteArray length = c->request.header("content-length");
        if (!length.isEmpty()) {
            bool ok = false;
            c->bodyLength = length.toLongLong(&ok);
            if (!ok || c->bodyLength < 0)
                return answer(c, {.status = 400});
            if (c->bodyLength > kMaxBody)
                return answer(c, {.status = 413});
        }
    }
    // Waits for the whole body; with no Content-Length, bodyLength 0 means the request is complete
    // at the end of the head.
    if (c->buffer.size() - c->headEnd < c->bodyLength)
        return;
    // Bytes beyond the declared length are not passed on.
    c->request.body = c->buffer.mid(c->headEnd, c->bodyLength);
    LoopbackAnswer reply;
    try {
        reply = m_handler(c->request);
    } catch (const std::exception &) {
        reply = {.status = 400};
    }
    answer(c, reply);
}

void LoopbackServer::answer(const std::shared_ptr<Connection> &c, const LoopbackAnswer &reply)
{
    // Prevents a second answer, and prevents answering a connection that was already dropped, for
    // instance by its deadline.
    if (c->answered || !m_connections.contains(c))
        return;
    c->answered = true;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        head += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // Content-Length always comes from the body, and Connection: close matches one request per
    // connection.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    c->socket->write(head + reply.body);
    // Out now, so closing the server right after cannot lose the answer.
    c->socket->flush();
    // The peer's disconnect then reaches drop, which frees the record.
    c->socket->disconnectFromHost();
}

void LoopbackServer::drop(const std::shared_ptr<Connection> &c)
{
    // Both the deadline and the disconnect can fire for one connection; only the first removal
    // goes on.
    if (!m_connections.removeOne(c))
        return;
    // Disconnecting the signals first keeps abort's own disconnected signal from re-entering drop.
    c->socket->disconnect(this);
    c->deadline->stop();
    c->socket->abort();
    c->socket->deleteLater();
    c->deadline->deleteLater();
    // A place is free: take whoever waits (later, not inside this socket's signal).
    QMetaObject::invokeMethod(this, &LoopbackServer::accept, Qt::QueuedConnection);
}

} // namespace zuvo
