#include "drivercatalogue.h"

#include "number.h"

namespace updater {

void OrderedDictionary::insert(const QString &key, const QString &value)
{
    const auto found = index_.constFind(key);
    if (found != index_.constEnd()) {
        entries_[found.value()].second = value;
        return;
    }
    index_.insert(key, entries_.size());
    entries_.append({key, value});
}

QString OrderedDictionary::value(const QString &key) const
{
    const auto found = index_.constFind(key);
    return found == index_.constEnd() ? QString() : entries_.at(found.value()).second;
}

void OrderedDictionary::clear()
{
    index_.clear();
    entries_.clear();
}

QString driverListAddress(const QString &host)
{
    return QStringLiteral("http://") + host + QStringLiteral("/utilityweb/driver.asp?versione=66");
}

QString driverAddress(const QString &host, const QString &path)
{
    return QStringLiteral("http://") + host + QStringLiteral("/Aggiornamenti/Drivers/") + path;
}

QStringList driverListRecords(const QString &text)
{
    return text.toUpper().split(QStringLiteral("##"));
}

std::optional<DriverRecord> parseDriverRecord(const QString &record)
{
    const QStringList fields = record.split(QLatin1Char(';'));
    if (fields.size() < 6)
        return std::nullopt;
    return DriverRecord{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
}

bool letsEventsRunAt(int recordIndex)
{
    return recordIndex % 100 == 0;
}

QString mediaKey(const DriverRecord &record)
{
    return record.brand + QStringLiteral("##") + record.model + QStringLiteral("##") + record.media;
}

QString attributeKey(const QString &mediaKey, int attribute)
{
    return mediaKey + QStringLiteral("__ATTRX") + QString::number(attribute);
}

QString mediaSearch(const QString &brand, const QString &model)
{
    return brand.toLower() + QStringLiteral("##") + model.toLower() + QStringLiteral("##");
}

bool isSafeDriverPath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) ||
        path.contains(QChar(0)))
        return false;
    const QStringList names = path.split(QLatin1Char('/'));
    for (const QString &name : names) {
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            return false;
    }
    return true;
}

void DriverCatalogue::clear()
{
    brands_.clear();
    media_.clear();
    mediaKeys_.clear();
}

void DriverCatalogue::add(const DriverRecord &record)
{
    brands_.insert(record.brand, record.brand);
    const QString key = mediaKey(record);
    if (!media_.contains(key))
        mediaKeys_.append({key, key.toLower()});
    media_.insert(key, record.media);
    media_.insert(attributeKey(key, 3), record.path);
    media_.insert(attributeKey(key, 4), record.date);
    media_.insert(attributeKey(key, 5), record.size);
}

QList<DriverCatalogue::Listed> DriverCatalogue::mediaOf(const QString &brand, const QString &model) const
{
    const QString search = mediaSearch(brand, model);
    QList<Listed> listed;
    for (const auto &[key, lowered] : mediaKeys_) {
        // A key that holds "attrx" in its own names is no media row.
        if (!lowered.contains(search) || lowered.contains(QLatin1String("attrx")))
            continue;
        listed.append(Listed{key, media_.value(key), media_.value(attributeKey(key, 3)),
                             media_.value(attributeKey(key, 4)), leadingNumber(media_.value(attributeKey(key, 5)))});
    }
    return listed;
}

} // namespace updater
