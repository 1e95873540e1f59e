#pragma once
// The update server's HTTP side: the routes of the module update on a cpp-httplib server, and one
// access-log line per request on standard error.

#include <QByteArray>
#include <QString>

#include <atomic>

namespace httplib {
class Server;
}

namespace updateserver {

// Serves the repository `root` on `server`: the status request, and every package below the
// download prefix, streamed from disk in chunks with Range and HEAD. With a `signingKey` (the secret
// key), every status reply carries its signature in the X-Update-Signature header; without one,
// nothing is signed. Running transfers are cut once `stopping` is set, so that a stop never waits
// for a long download.
void installService(httplib::Server &server, const QString &root, const QByteArray &signingKey,
                    const std::atomic<bool> &stopping);

} // namespace updateserver
