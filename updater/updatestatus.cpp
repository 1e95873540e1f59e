/*
 * Builds the update server's addresses and reads its status reply. The reply is a run of items,
 * each ending in "__", and each item's fields are separated by "-_". Fields 1 to 3 give the
 * available build, and field 4, when it is SHA-256 hex, gives the package hash. verdictFor
 * compares the installed build with the available one and gives the text, colour and tick that
 * both the update manager and the unattended mode use.
 */
#include "updatestatus.h"

#include "number.h"
#include "packagehash.h"

namespace updater {

namespace {
const QString kItemEnd = QStringLiteral("__");
const QString kFieldSeparator = QStringLiteral("-_");
} // namespace

QString packageFolderPath()
{
    return QStringLiteral("/UtilityASP/download/tundraQ7i/");
}

QString dateValue(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString statusAddress(const QString &host, const QString &moduleList, const QString &date)
{
    return QStringLiteral("http://") + host + packageFolderPath() + QStringLiteral("status.asp?moduli=") + moduleList +
           QStringLiteral("&data=") + date;
}

bool isStatusAnswer(const QString &reply)
{
    return reply.contains(kItemEnd);
}

QStringList statusItems(const QString &reply)
{
    // Text after the last "__" is no item and is dropped. "a__b__" gives a and b, and a reply with
    // no "__" gives no items.
    QStringList items = reply.split(kItemEnd);
    items.removeLast();
    return items;
}

std::optional<AvailableBuild> parseStatusItem(const QString &item)
{
    const QStringList fields = item.split(kFieldSeparator);
    // Field 0 is not used. A field 4 that is missing or not SHA-256 hex gives an empty hash.
    if (fields.size() < 4)
        return std::nullopt;
    const QString hash = fields.value(4);
    return AvailableBuild{fields.at(1), fields.at(2), fields.at(3),
                          isSha256Hex(hash) ? hash.toLower().toLatin1() : QByteArray()};
}

QString packageAddress(const QString &host, const QString &packagePath)
{
    return QStringLiteral("http://") + host + packageFolderPath() + packagePath;
}

QColor undecidedColour()
{
    return QColor(128, 255, 128);
}

Verdict verdictFor(const QString &installedBuildText, const QString &availableBuildText,
                   const QString &installedDateText, bool installingFromInternet)
{
    // The optional mark is checked before the builds are compared, so an optional module is never
    // ticked, whatever its build.
    if (installedDateText.contains(QLatin1Char('[')))
        return Verdict{QStringLiteral("Optional!"), QColor(255, 255, 50), Tick::Cleared};
    if (leadingNumber(availableBuildText) != leadingNumber(installedBuildText))
        return Verdict{installingFromInternet ? QStringLiteral("to download...") : QStringLiteral("Need update!"),
                       QColor(255, 50, 50), Tick::Set};
    return Verdict{QStringLiteral("Updated!"), QColor(50, 255, 50), Tick::Unchanged};
}

} // namespace updater
