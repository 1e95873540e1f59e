#pragma once
// The status request to the update server, its reply, and the verdict of each module row.

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace updater {

// Folder of the update server under which the status page and the packages lie.
QString packageFolderPath();

// The date value sent with the status request: yyyy-MM-dd.
QString dateValue(const QDate &date);

// "http://" + host + the status page + "?moduli=" + module list + "&data=" + date. Nothing in it
// is escaped.
QString statusAddress(const QString &host, const QString &moduleList, const QString &date);

// A reply counts as an answer only when it holds at least one "__".
bool isStatusAnswer(const QString &reply);

// The reply's items in order; the text after the last "__" is not an item.
QStringList statusItems(const QString &reply);

// What an item says of its module's available build.
struct AvailableBuild {
    QString packagePath; // relative to the server's package folder
    QString dateText;
    QString buildText;
    QByteArray packageSha256; // lower-case hex, when the server announced it (a fifth field)
};

// Fields are separated by "-_"; field 0 is not read. An item with fewer than four fields says
// nothing usable. A fifth field, when it is a SHA-256 in hex, is the package's; anything after it
// is ignored.
std::optional<AvailableBuild> parseStatusItem(const QString &item);

// Where the package of a path from the status reply is downloaded from.
QString packageAddress(const QString &host, const QString &packagePath);

enum class Tick { Unchanged, Set, Cleared };

struct Verdict {
    QString text;  // English source text, shown through Scrivi
    QColor colour; // of the verdict label
    Tick tick;
};

// The colour a row's verdict shows before the server has answered for it ("-").
QColor undecidedColour();

// The verdict of a row: any difference between the available and the installed build needs an
// update ("to download..." while a module is installed from the Internet); equal builds are up
// to date; a row whose installed date text holds "[" is optional whatever the builds.
Verdict verdictFor(const QString &installedBuildText, const QString &availableBuildText,
                   const QString &installedDateText, bool installingFromInternet);

} // namespace updater
