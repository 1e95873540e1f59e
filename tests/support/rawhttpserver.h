#pragma once
// A small HTTP server on 127.0.0.1 for the client's tests. Each test answers requests with a
// handler that writes the response bytes itself, so it can also send what no well-behaved server
// sends: a body cut off before its announced length, a body that stops arriving, no length at all.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace testsupport {

struct HttpRequest {
    QByteArray method;
    QByteArray target; // as sent: a path, or a whole address when the client talks to a proxy
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray header(const QByteArray &name) const;
};

// The connection a handler answers on; it stays open until the handler closes it.
class HttpExchange : public QObject {
    Q_OBJECT
public:
    HttpExchange(QTcpSocket *socket, HttpRequest request, QObject *parent);
    const HttpRequest &request() const { return request_; }
    void write(const QByteArray &bytes);
    // A complete response with Content-Length; the connection is closed after it.
    void respond(int status, const QByteArray &body, const QList<QPair<QByteArray, QByteArray>> &headers = {});
    // Writes the body in pieces, one every `intervalMs`, after a header that announces the full
    // length; stops after `cutAfter` bytes (closing the connection, or leaving it silent when
    // `stall`).
    void respondSlowly(const QByteArray &body, int pieces, int intervalMs, qint64 cutAfter = -1, bool stall = false);
    void close();

private:
    QPointer<QTcpSocket> socket_;
    HttpRequest request_;
};

class RawHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(HttpExchange &exchange)>;

    RawHttpServer();
    quint16 port() const { return server_.serverPort(); }
    QByteArray hostAndPort() const;
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    QList<HttpRequest> requests; // every request received, in order

private:
    void accept();
    QTcpServer server_;
    Handler handler_;
};

} // namespace testsupport
