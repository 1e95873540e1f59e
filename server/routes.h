#pragma once
// The addresses the update manager asks the update server for.

#include <QByteArray>
#include <QString>

namespace updateserver {

// Everything of the module update lives below this path.
inline const QString kDownloadPrefix = QStringLiteral("/UtilityASP/download/tundraQ7i/");
// The status request, below the download prefix, with the module list as "moduli" and a date as
// "data" (which the server does not need to answer, but signs with the reply).
inline const QString kStatusPage = QStringLiteral("status.asp");
inline const QString kModuleListParameter = QStringLiteral("moduli");
inline const QString kDateParameter = QStringLiteral("data");

// The driver list of the printer-driver catalogue (asked with "?versione=66", which is not needed),
// and the folder its driver files are fetched from.
inline const QString kDriverListPage = QStringLiteral("/utilityweb/driver.asp");
inline const QString kDriverPrefix = QStringLiteral("/Aggiornamenti/Drivers/");

// The module list a request target ("/...status.asp?moduli=kr8_dm-_&data=2026-03-12") carries,
// decoded ("%20" is a blank; "+" stays a plus, as the update manager writes it unescaped).
QString moduleListOfTarget(const QByteArray &target);

// The date value a request target carries, decoded the same way; empty when there is none.
QString dateOfTarget(const QByteArray &target);

} // namespace updateserver
