#include "statusreply.h"

#include <QStringBuilder>

namespace updateserver {

QStringList requestedModules(const QString &moduleList)
{
    QStringList keys = moduleList.split(kFieldSeparator);
    if (keys.last().isEmpty())
        keys.removeLast();
    return keys;
}

QString keyField(const QString &key)
{
    QString field = key;
    return field.replace(kItemEnd, QStringLiteral("_%5F"));
}

QString statusItem(const QString &key, const std::optional<PublishedBuild> &build)
{
    if (!build)
        return keyField(key) % kItemEnd;
    return keyField(key) % kFieldSeparator % build->packagePath() % kFieldSeparator % build->dateText %
           kFieldSeparator % buildFolderName(build->build) % kItemEnd;
}

QString statusReply(const Repository &repository, const QStringList &keys)
{
    if (keys.isEmpty())
        return kItemEnd;
    QString reply;
    for (const QString &key : keys)
        reply += statusItem(key, repository.newestBuild(key));
    return reply;
}

} // namespace updateserver
