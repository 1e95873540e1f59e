#pragma once
// The printer-driver catalogue: the driver list the update server sends ("dr.ini"), brands,
// models and media, and where each driver package is fetched from and stored.

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

#include <optional>

namespace updater {

// A dictionary that enumerates its keys in the order they were first added; a value written again
// under a known key keeps the key's place. Brands and media are listed in the order of their first
// appearance in the driver list.
class OrderedDictionary {
public:
    void insert(const QString &key, const QString &value);
    QString value(const QString &key) const;
    bool contains(const QString &key) const { return index_.contains(key); }
    int size() const { return entries_.size(); }
    const QList<QPair<QString, QString>> &entries() const { return entries_; }
    void clear();

private:
    QHash<QString, int> index_;
    QList<QPair<QString, QString>> entries_;
};

// The longest driver list taken: 100,000 records are some 7 MB.
constexpr qint64 kLongestDriverList = 64 * 1024 * 1024;

// One record of the driver list, all in upper case.
struct DriverRecord {
    QString brand, model, media, path, date, size;
};

// The address of the driver list.
QString driverListAddress(const QString &host);

// The address of a driver package from its path in the list (the list's upper case kept).
QString driverAddress(const QString &host, const QString &path);

// A record's six fields (split at ";"); nothing when it has fewer. Fields after the sixth are
// ignored.
std::optional<DriverRecord> parseDriverRecord(QStringView record);

// Goes through a driver list: the whole text upper-cased, split into records at "##" (line ends
// stay inside the fields; there is no escaping); `kept` runs for each record with six fields, with
// the record's index. Returns the number of records, the skipped ones included.
int forEachDriverRecord(const QString &text, const std::function<void(int index, const DriverRecord &)> &kept);

// The fetch lets the window's events run at every hundredth record, the first included.
bool letsEventsRunAt(int recordIndex);

// The catalogue key of a media: brand "##" model "##" media. Its path, date and size are kept
// under the key followed by "__ATTRX3", "__ATTRX4" and "__ATTRX5".
QString mediaKey(const DriverRecord &record);
QString attributeKey(const QString &mediaKey, int attribute);

// What a chosen brand and model look for in the lower-cased keys: lower(brand) "##" lower(model)
// "##". It is found anywhere in a key, so a brand whose name ends with another's is found too.
QString mediaSearch(const QString &brand, const QString &model);

// Whether a driver path from the list names a file inside the download folder: relative, without
// "..", backslashes, NUL or an empty name.
bool isSafeDriverPath(const QString &path);

// The catalogue of one fetch: brands (driverDict1) and media with their attributes (driverDict3).
// Each media is kept once with its path, date and size; `mediaValue` answers driverDict3's keys,
// the media key itself and the same key followed by "__ATTRX3", "__ATTRX4" or "__ATTRX5".
class DriverCatalogue {
public:
    void clear();
    void add(const DriverRecord &record);

    const OrderedDictionary &brands() const { return brands_; }
    int mediaCount() const { return media_.size(); }
    QString mediaValue(const QString &key) const;

    struct Listed {
        QString key;  // the media's catalogue key
        QString name; // the media's name
        QString path, date;
        double size = 0; // the number the size text begins with
    };
    // The media of a brand and model, in the order of the list.
    QList<Listed> mediaOf(const QString &brand, const QString &model) const;

private:
    struct Media {
        QString key, lowered; // lowered once, so a lookup per keystroke stays quick on a long list
        QString name, path, date, size;
    };
    OrderedDictionary brands_;
    QHash<QString, int> mediaIndex_;
    QList<Media> media_;
};

} // namespace updater
