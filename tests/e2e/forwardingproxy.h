#pragma once
// A small forwarding HTTP proxy on 127.0.0.1 for the end-to-end tests: it takes the absolute-address
// GETs a client sends to a proxy, maps the address's host and port to where the server really
// listens, and passes the server's reply back unchanged. It can hold a package transfer half-way
// until the test lets it go on, so that a download can be seen while it runs.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace e2e {

class ForwardingProxy : public QObject {
    Q_OBJECT
public:
    ForwardingProxy();
    ~ForwardingProxy() override;

    bool listen();
    quint16 port() const { return server_.serverPort(); }

    // Requests for "host:port" go to `to` ("127.0.0.1:PORT"); others are refused with 502.
    void map(const QByteArray &from, const QByteArray &to) { routes_.insert(from, to); }

    // From now on a package reply (a target ending in ".7z") stops after half of it until
    // release(); holding() tells when one waits.
    void holdPackages() { hold_ = true; }
    bool holding() const;
    void release();

    struct Exchange {
        QByteArray target; // as the client sent it
        int status = 0;    // of the server's reply, 0 until it came
    };
    QList<Exchange> exchanges;

private:
    struct Transfer;
    void accept();
    void readRequest(Transfer *transfer);
    void forward(Transfer *transfer);
    void finish(Transfer *transfer);

    QTcpServer server_;
    QHash<QByteArray, QByteArray> routes_;
    QList<Transfer *> transfers_;
    bool hold_ = false;
};

} // namespace e2e
