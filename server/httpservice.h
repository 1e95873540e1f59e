#pragma once
// The update server's HTTP side: the routes of the module update on a cpp-httplib server, and one
// access-log line per request on standard error.

#include <QString>

#include <atomic>

namespace httplib {
class Server;
}

namespace updateserver {

// Serves the repository `root` on `server`: the status request, and every package below the
// download prefix, streamed from disk in chunks with Range and HEAD. Running transfers are cut once
// `stopping` is set, so that a stop never waits for a long download.
void installService(httplib::Server &server, const QString &root, const std::atomic<bool> &stopping);

} // namespace updateserver
