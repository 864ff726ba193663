#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrlQuery>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace zuvo {

// One request as the loopback server read it.
struct LoopbackRequest {
    QByteArray method;
    QByteArray path; // without the query, still percent-encoded
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The first header of that name, regardless of case; empty when absent.
    QByteArray header(QByteArrayView name) const;
};

struct LoopbackAnswer {
    int status = 200;
    QByteArray contentType; // none written when empty
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// A small HTTP/1.1 server on 127.0.0.1 and [::1], one port chosen by the
// system, for pages a local browser opens. Browsers try [::1] first for
// "localhost": left free, another local user could bind it on our port and
// take the page's requests. Each connection carries one request, read
// within limits (head 16 KiB, body 64 KiB: 413; chunked or malformed: 400;
// 10 s per connection), and its answer closes it. At most 16 connections
// are open at once; further ones wait until one closes. A Host other than
// "localhost:<port>", "127.0.0.1:<port>" or "[::1]:<port>" gets 403, so a web page behind a
// rebound DNS name cannot talk to it. A handler that throws gives 400.
// Interface thread.
class LoopbackServer : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxHead = 16 * 1024;
    static constexpr qsizetype kMaxBody = 64 * 1024;
    static constexpr int kConnectionMs = 10'000;
    static constexpr qsizetype kMaxConnections = 16;

    using Handler = std::function<LoopbackAnswer(const LoopbackRequest &)>;
    explicit LoopbackServer(Handler handler, QObject *parent = nullptr);
    ~LoopbackServer() override;

    // Tries this many ports for one free on both addresses.
    static constexpr int kBindAttempts = 20;

    // Starts listening on both loopback addresses (on 127.0.0.1 alone where
    // the system has no IPv6 loopback); std::runtime_error when the system
    // refuses.
    void listen();
    quint16 port() const;
    qsizetype openConnections() const { return m_connections.size(); }
    // Stops listening and drops every open connection. Idempotent.
    void close();

private:
    struct Connection;
    void accept();
    void take(QTcpSocket *socket);
    void read(const std::shared_ptr<Connection> &connection);
    void answer(const std::shared_ptr<Connection> &connection, const LoopbackAnswer &answer);
    void drop(const std::shared_ptr<Connection> &connection);

    Handler m_handler;
    QTcpServer *m_server;
    QTcpServer *m_server6;
    quint16 m_port = 0;
    QList<std::shared_ptr<Connection>> m_connections;
};

} // namespace zuvo
