#pragma once
// The HTTP proxy the user entered in the proxy dialog, as the update manager applies it.

#include <QString>

#include <optional>

class QNetworkAccessManager;

namespace updater {

struct ProxySetting {
    QString host;
    quint16 port = 0;
};

// The proxy to apply from the stored values: nothing when the address is empty. The port is the
// number the stored port text begins with; 0 when it is none or no valid port.
std::optional<ProxySetting> proxyFromSettings(const QString &address, const QString &port);

// Reads "proxy0" and "proxy1" and, when an address is stored, makes the client use that HTTP
// proxy. An empty address leaves the client as it is.
void applyStoredProxy(QNetworkAccessManager &client);

} // namespace updater
