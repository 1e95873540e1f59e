#include "settings.h"

#include "globals.h"
#include "textfile.h"

#include <QDir>
#include <QFileInfo>

namespace settings {

QString fileNameForKey(const QString &key)
{
    QString name = key;
    name.replace(QLatin1Char('\\'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    return name;
}

QString dataSetFolder()
{
    const QString folder = QDir(globals::resolve(AppPath)).filePath(QStringLiteral("main_inf/settingslocal/data_set"));
    QDir().mkpath(folder);
    return folder;
}

} // namespace settings

QString GetSetting(const QString &key, const QString &defaultValue)
{
    if (key.size() < 2)
        return defaultValue;
    const QString path = QDir(settings::dataSetFolder()).filePath(settings::fileNameForKey(key));
    if (!QFileInfo(path).isFile())
        return defaultValue;
    return textfile::readFirstLine(path).value_or(defaultValue);
}

void SaveSetting(const QString &key, const QString &value)
{
    if (key.size() < 2)
        return;
    textfile::writeLine(QDir(settings::dataSetFolder()).filePath(settings::fileNameForKey(key)), value);
}
