#include "variants.h"

#include <QDir>
#include <QFileInfo>

namespace wizard {

QList<Variant> variantsIn(const QString &dataPath)
{
    QList<Variant> variants;
    if (dataPath.isEmpty())
        return variants;
    const QDir data(dataPath);
    // Aliases are resolved: a link to a variant folder counts as that folder.
    const QFileInfoList entries =
        data.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().left(3).toLower() != QLatin1String("kr_") || !entry.isDir())
            continue;
        variants.append({entry.fileName().mid(3), entry.absoluteFilePath()});
    }
    return variants;
}

} // namespace wizard
