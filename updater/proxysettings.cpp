#include "proxysettings.h"

#include "number.h"
#include "settings.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>

namespace updater {

std::optional<ProxySetting> proxyFromSettings(const QString &address, const QString &port)
{
    if (address.isEmpty())
        return std::nullopt;
    const double value = leadingNumber(port);
    // A port past 65535 would wrap round to some other port; it is no port at all.
    const quint16 number = value >= 0 && value <= 65535 ? static_cast<quint16>(value) : 0;
    return ProxySetting{address, number};
}

void applyStoredProxy(QNetworkAccessManager &client)
{
    const std::optional<ProxySetting> proxy = proxyFromSettings(GetSetting(QStringLiteral("proxy0"), QString()),
                                                                GetSetting(QStringLiteral("proxy1"), QString()));
    if (proxy)
        client.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, proxy->host, proxy->port));
}

} // namespace updater
