/*
 * Maps each settings key to a one-line file in the "data_set" folder, with separator characters
 * turned into "-". Keys that are too short or would leave that folder are refused before any disk
 * access.
 */
#include "settings.h"

#include "globals.h"
#include "textfile.h"

#include <QDir>
#include <QFileInfo>

namespace settings {

QString fileNameForKey(const QString &key)
{
    QString name = key;
    // For example "a\b:c" becomes "a-b-c".
    name.replace(QLatin1Char('\\'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    return name;
}

bool keyStaysInFolder(const QString &key)
{
    const QString name = fileNameForKey(key);
    // A "/", "." or ".." in the name would reach outside "data_set".
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

QString dataSetFolder()
{
    const QString folder = QDir(globals::resolve(AppPath)).filePath(QStringLiteral("main_inf/settingslocal/data_set"));
    // Called on every read and write, so the folder is recreated if it was removed.
    QDir().mkpath(folder);
    return folder;
}

} // namespace settings

QString GetSetting(const QString &key, const QString &defaultValue)
{
    if (key.size() < 2 || !settings::keyStaysInFolder(key))
        return defaultValue;
    const QString path = QDir(settings::dataSetFolder()).filePath(settings::fileNameForKey(key));
    // A folder or a missing file of that name gives the default.
    if (!QFileInfo(path).isFile())
        return defaultValue;
    return textfile::readFirstLine(path).value_or(defaultValue);
}

void SaveSetting(const QString &key, const QString &value)
{
    if (key.size() < 2 || !settings::keyStaysInFolder(key))
        return;
    textfile::writeLine(QDir(settings::dataSetFolder()).filePath(settings::fileNameForKey(key)), value);
}
