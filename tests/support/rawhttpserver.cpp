/*
 * Serves HTTP on a local TCP server. Each connection's bytes are gathered until a blank line ends
 * the head. The request line and headers are parsed into an HttpRequest, appended to requests, and
 * wrapped in an HttpExchange parented to the socket; the handler answers on that exchange.
 * Exchanges write through a guarded socket pointer, so writes after the socket is gone do nothing.
 * Closing disconnects the socket, and its disconnected signal deletes it, and with it the
 * exchange.
 */
#include "rawhttpserver.h"

#include <QTimer>

namespace testsupport {

QByteArray HttpRequest::header(const QByteArray &name) const
{
    // Names match without regard to case and the first match wins; an absent header gives an empty
    // array, which callers test with isEmpty().
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return QByteArray();
}

HttpExchange::HttpExchange(QTcpSocket *socket, HttpRequest request, QObject *parent)
    : QObject(parent), socket_(socket), request_(std::move(request))
{
}

void HttpExchange::write(const QByteArray &bytes)
{
    if (socket_)
        socket_->write(bytes);
}

void HttpExchange::respond(int status, const QByteArray &body, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) +
                      " Status\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n";
    for (const auto &header : headers)
        head += header.first + ": " + header.second + "\r\n";
    // A HEAD request gets the head with the body's length but no body bytes.
    write(head + "\r\n" + (request_.method == "HEAD" ? QByteArray() : body));
    close();
}

void HttpExchange::respondSlowly(const QByteArray &body, int pieces, int intervalMs, qint64 cutAfter, bool stall)
{
    write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
    const qint64 end = cutAfter < 0 ? body.size() : cutAfter;
    // Rounds up so the pieces cover the body. A 21-byte body in 4 pieces gives 6 per piece, sent
    // as 6, 6, 6, 3; with cutAfter 8 it sends 6, then 2, and stops.
    const qint64 piece = qMax<qint64>(1, (body.size() + pieces - 1) / pieces);
    auto *timer = new QTimer(this);
    // The count sits behind a shared pointer because the lambda captures by value but must advance
    // it from one timeout to the next.
    auto sent = std::make_shared<qint64>(0);
    connect(timer, &QTimer::timeout, this, [=] {
        const qint64 next = qMin(end, *sent + piece);
        write(body.mid(*sent, next - *sent));
        *sent = next;
        // The timer stops when the end is reached; with stall the socket stays open and silent.
        if (*sent >= end) {
            timer->stop();
            if (!stall)
                close();
        }
    });
    timer->start(intervalMs);
}

void HttpExchange::close()
{
    if (socket_)
        socket_->disconnectFromHost();
}

RawHttpServer::RawHttpServer()
{
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, &RawHttpServer::accept);
}

QByteArray RawHttpServer::hostAndPort() const
{
    return "127.0.0.1:" + QByteArray::number(port());
}

void RawHttpServer::accept()
{
    // Drains every pending connection. Each one gets its own buffer, kept alive by the lambda that
    // appends to it.
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            // Drops the head and its four-byte blank line; any later bytes wait for the next
            // readyRead.
            buffer->remove(0, end + 4);
            HttpRequest request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = lines[i].indexOf(':');
                // colon > 0 skips lines without a name before the colon; the loop starts at 1 to
                // pass over the request line.
                if (colon > 0)
                    request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
            }
            requests.append(request);
            // Parented to the socket, so the exchange lives exactly as long as its connection.
            auto *exchange = new HttpExchange(socket, request, socket);
            if (handler_)
                handler_(*exchange);
            else
                exchange->respond(404, "no handler");
        });
    }
}

} // namespace testsupport
