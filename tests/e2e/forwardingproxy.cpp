/*
 * Relays HTTP requests from local clients to mapped servers and passes the replies back. accept
 * creates one Transfer for each client connection. readRequest buffers the request until its
 * header ends, then rewrites the absolute target into a plain path request and opens the upstream
 * socket. Each upstream read or close calls forward, which writes the newly arrived part of the
 * reply to the client. While packages are held, forward stops a finished package at half its body
 * until release calls it again.
 */
#include "forwardingproxy.h"

#include <QHostAddress>

namespace e2e {

struct ForwardingProxy::Transfer {
    QPointer<QTcpSocket> client;
    QPointer<QTcpSocket> upstream;
    QByteArray request; // what the client sent so far
    QByteArray reply;   // what the server sent so far
    qint64 passed = 0;  // bytes of `reply` passed on to the client
    int exchange = -1;  // index in `exchanges`
    // Set when the request path ends in ".7z"; only such replies are ever held.
    bool package = false;
    bool held = false; // half of a package passed on, the rest waits for release()
    bool done = false; // the server has ended its reply
};

ForwardingProxy::ForwardingProxy()
{
    connect(&server_, &QTcpServer::newConnection, this, &ForwardingProxy::accept);
}

ForwardingProxy::~ForwardingProxy()
{
    // QPointer reads null for a socket already destroyed, and deleting null does nothing.
    for (Transfer *transfer : std::as_const(transfers_)) {
        delete transfer->client;
        delete transfer->upstream;
        delete transfer;
    }
}

bool ForwardingProxy::listen()
{
    // Port 0 lets the system pick a free port, which port() then reports.
    return server_.listen(QHostAddress::LocalHost, 0);
}

bool ForwardingProxy::holding() const
{
    for (const Transfer *transfer : transfers_) {
        if (transfer->held)
            return true;
    }
    return false;
}

void ForwardingProxy::release()
{
    // hold_ is cleared first so that forward passes the rest of each held reply instead of halving
    // it again.
    hold_ = false;
    for (Transfer *transfer : std::as_const(transfers_)) {
        if (transfer->held) {
            transfer->held = false;
            forward(transfer);
        }
    }
}

void ForwardingProxy::accept()
{
    // One newConnection signal can stand for several pending connections, so all of them are
    // taken.
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        auto *transfer = new Transfer;
        transfer->client = socket;
        transfers_ << transfer;
        connect(socket, &QTcpSocket::readyRead, this, [this, transfer] { readRequest(transfer); });
    }
}

void ForwardingProxy::readRequest(Transfer *transfer)
{
    // Once the upstream exists the request counts as complete; later client bytes stay unread.
    if (transfer->upstream || !transfer->client)
        return;
    transfer->request += transfer->client->readAll();
    // Only the header is parsed; the proxy reads no request body.
    const int headEnd = transfer->request.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;

    // "GET http://host:port/path?query HTTP/1.1", then the header lines.
    const QList<QByteArray> lines = transfer->request.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    const QByteArray target = requestLine.value(1);
    // The exchange is recorded before any check, so refused requests also appear, with status 502.
    exchanges << Exchange{target, 0};
    transfer->exchange = int(exchanges.size()) - 1;
    const QByteArray scheme = "http://";
    const int pathStart = target.indexOf('/', scheme.size());
    const QByteArray authority = target.mid(scheme.size(), pathStart < 0 ? -1 : pathStart - scheme.size());
    const QByteArray route = routes_.value(authority);
    if (requestLine.size() != 3 || !target.startsWith(scheme) || route.isEmpty()) {
        exchanges[transfer->exchange].status = 502;
        transfer->client->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        transfer->client->disconnectFromHost();
        return;
    }
    const QByteArray path = pathStart < 0 ? QByteArray("/") : target.mid(pathStart);
    transfer->package = path.endsWith(".7z");

    QByteArray upstreamRequest = requestLine.at(0) + ' ' + path + ' ' + requestLine.at(2) + "\r\n";
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
        // Hop-by-hop and proxy headers are dropped. "Connection: close" is appended so that the
        // server's close marks the end of the reply.
        if (line.isEmpty() || name == "proxy-connection" || name == "connection" || name == "keep-alive" ||
            name == "proxy-authorization")
            continue;
        upstreamRequest += line + "\r\n";
    }
    upstreamRequest += "Connection: close\r\n\r\n";

    auto *upstream = new QTcpSocket(this);
    transfer->upstream = upstream;
    // The request can only be written once the connection stands.
    connect(upstream, &QTcpSocket::connected, this, [upstream, upstreamRequest] { upstream->write(upstreamRequest); });
    connect(upstream, &QTcpSocket::readyRead, this, [this, transfer] {
        transfer->reply += transfer->upstream->readAll();
        // The status is parsed once from the first reply line: "HTTP/1.1 200 OK" gives 200, and a
        // malformed line gives 0.
        if (exchanges.at(transfer->exchange).status == 0 && transfer->reply.contains("\r\n")) {
            const QList<QByteArray> status = transfer->reply.left(transfer->reply.indexOf("\r\n")).split(' ');
            exchanges[transfer->exchange].status = status.value(1).toInt();
        }
        forward(transfer);
    });
    connect(upstream, &QTcpSocket::disconnected, this, [this, transfer] {
        transfer->reply += transfer->upstream->readAll();
        transfer->done = true;
        forward(transfer);
    });
    connect(upstream, &QTcpSocket::errorOccurred, this, [this, transfer](QAbstractSocket::SocketError error) {
        // A remote close is left to the disconnected handler, which also reads the last bytes.
        if (error == QAbstractSocket::RemoteHostClosedError)
            return;
        transfer->done = true;
        forward(transfer);
    });
    const int colon = route.lastIndexOf(':');
    upstream->connectToHost(QString::fromLatin1(route.left(colon)), quint16(route.mid(colon + 1).toUInt()));
}

void ForwardingProxy::forward(Transfer *transfer)
{
    if (!transfer->client || transfer->held)
        return;
    qint64 until = transfer->reply.size();
    if (transfer->package && hold_) {
        // A package is passed on half-way once the whole of it is here, then held.
        if (!transfer->done)
            return;
        const int headEnd = transfer->reply.indexOf("\r\n\r\n");
        const qint64 bodyStart = headEnd < 0 ? 0 : headEnd + 4;
        // With a 100-byte reply whose header ends at 20, bodyStart is 24 and until is 24 + 76/2 =
        // 62.
        until = bodyStart + (transfer->reply.size() - bodyStart) / 2;
        transfer->held = true;
    }
    if (until > transfer->passed) {
        transfer->client->write(transfer->reply.mid(transfer->passed, until - transfer->passed));
        transfer->passed = until;
    }
    // The client is only closed once the server has ended and nothing is held back.
    if (transfer->done && !transfer->held)
        finish(transfer);
}

void ForwardingProxy::finish(Transfer *transfer)
{
    // The connection closes once the client has everything.
    if (transfer->client)
        transfer->client->disconnectFromHost();
}

} // namespace e2e
