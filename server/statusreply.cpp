/*
 * Builds the status reply: requestedModules splits the module list into keys, and statusReply asks
 * the repository for each key's newest build and joins one statusItem per key in order, collecting
 * hash notes on the way.
 */
#include "statusreply.h"

#include <QStringBuilder>

namespace updateserver {

QStringList requestedModules(const QString &moduleList)
{
    QStringList keys = moduleList.split(kFieldSeparator);
    // split always gives at least one element, so last() is valid; an empty list becomes [""] and
    // then no keys at all.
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
    QString item = keyField(key) % kFieldSeparator % build->packagePath() % kFieldSeparator % build->dateText %
                   kFieldSeparator % buildFolderName(build->build);
    if (!build->packageHash.isEmpty())
        item += kFieldSeparator % build->packageHash;
    return item + kItemEnd;
}

QString statusReply(const Repository &repository, const QStringList &keys, QStringList *notes)
{
    if (keys.isEmpty())
        return kItemEnd;
    QString reply;
    for (const QString &key : keys) {
        const std::optional<PublishedBuild> build = repository.newestBuild(key);
        if (notes && build && !build->hashProblem.isEmpty() && !notes->contains(build->hashProblem))
            notes->append(build->hashProblem);
        reply += statusItem(key, build);
    }
    return reply;
}

} // namespace updateserver
