/*
 * Parses the driver list the update server sends and builds a catalogue of brands and media from
 * it. forEachDriverRecord upper-cases the whole text once, cuts it into records at "##" and passes
 * each record that parseDriverRecord finds six fields in to its callback. Callers can feed those
 * records to DriverCatalogue::add, which merges repeated media under one key. mediaValue and
 * mediaOf then answer lookups by exact key or by a brand and model search. OrderedDictionary and
 * DriverCatalogue each keep a hash of positions beside a list, so lookups are quick and iteration
 * follows first appearance.
 */
#include "drivercatalogue.h"

#include "number.h"

#include <QStringBuilder>

namespace updater {

namespace {

// Letter case changed as QString does it, with a quick path for the plain ASCII that driver lists
// are made of: Qt's general rule costs about twenty times more per character.
template <char From, char To> QString shiftedCase(const QString &text, QString (QString::*general)() const &)
{
    // Works on a copy, so that text is still untouched if the general conversion must run instead.
    QString shifted = text;
    QChar *c = shifted.data();
    for (const QChar *end = c + shifted.size(); c != end; ++c) {
        const char16_t u = c->unicode();
        // One non-ASCII character anywhere sends the whole original text through Qt's rule,
        // because the partly shifted copy is thrown away.
        if (u >= 0x80)
            return (text.*general)();
        // From..From+25 are the 26 letters. With From 'a' and To 'A', 'c' (0x63) becomes 0x63 -
        // 0x61 + 0x41 = 0x43, 'C'. Other ASCII characters stay as they are.
        if (u >= From && u <= From + 25)
            *c = QChar(char16_t(u - From + To));
    }
    return shifted;
}

QString upperCased(const QString &text)
{
    return shiftedCase<'a', 'A'>(text, &QString::toUpper);
}

QString lowerCased(const QString &text)
{
    return shiftedCase<'A', 'a'>(text, &QString::toLower);
}

} // namespace

void OrderedDictionary::insert(const QString &key, const QString &value)
{
    // index_ maps each key to its position in entries_, so a repeated key updates the value in
    // place and keeps its order.
    const auto found = index_.constFind(key);
    if (found != index_.constEnd()) {
        entries_[found.value()].second = value;
        return;
    }
    // The new entry's position is the list's size before the append.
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
    // Both are cleared together: a position left in index_ would point past the emptied list.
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

std::optional<DriverRecord> parseDriverRecord(QStringView record)
{
    // The first six fields, found in place: a list of every field would cost more than the record.
    QStringView fields[6];
    int count = 0;
    // Stops after six fields, so "a;b;c;d;e;f;g" gives "f" as the sixth field. A record without a
    // further ';' takes the rest of the text as its last field.
    for (qsizetype from = 0; count < 6;) {
        const qsizetype end = record.indexOf(QLatin1Char(';'), from);
        fields[count++] = end < 0 ? record.mid(from) : record.mid(from, end - from);
        if (end < 0)
            break;
        from = end + 1;
    }
    // Five or fewer fields, such as "a;b;c;d;e", give nothing.
    if (count < 6)
        return std::nullopt;
    return DriverRecord{fields[0].toString(), fields[1].toString(), fields[2].toString(),
                        fields[3].toString(), fields[4].toString(), fields[5].toString()};
}

int forEachDriverRecord(const QString &text, const std::function<void(int, const DriverRecord &)> &kept)
{
    const QString upper = upperCased(text);
    const QStringView all(upper);
    int index = 0;
    qsizetype from = 0;
    // The piece after the last "##" is parsed too. "a;b;c;d;e;f##" gives a kept record at index 0
    // and an empty piece, so the function returns 2.
    for (;; ++index) {
        const qsizetype end = all.indexOf(QLatin1String("##"), from);
        if (const std::optional<DriverRecord> record = parseDriverRecord(all.mid(from, end < 0 ? -1 : end - from)))
            kept(index, *record);
        if (end < 0)
            return index + 1;
        from = end + 2;
    }
}

bool letsEventsRunAt(int recordIndex)
{
    // True at indices 0, 100, 200 and so on.
    return recordIndex % 100 == 0;
}

QString mediaKey(const DriverRecord &record)
{
    return record.brand % QLatin1String("##") % record.model % QLatin1String("##") % record.media;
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
    // A leading '/' would make the path absolute.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) ||
        path.contains(QChar(0)))
        return false;
    const QStringList names = path.split(QLatin1Char('/'));
    for (const QString &name : names) {
        // An empty name covers "a//b" and a trailing '/'. "." and ".." covers paths such as
        // "a/../../b".
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            return false;
    }
    return true;
}

void DriverCatalogue::clear()
{
    brands_.clear();
    mediaIndex_.clear();
    media_.clear();
}

void DriverCatalogue::add(const DriverRecord &record)
{
    // The brand is its own key and value; a brand that appears again keeps its first place.
    brands_.insert(record.brand, record.brand);
    const QString key = mediaKey(record);
    const auto found = mediaIndex_.constFind(key);
    if (found != mediaIndex_.constEnd()) {
        // A later record of the same media keeps its place and replaces what it says.
        Media &media = media_[found.value()];
        media.name = record.media;
        media.path = record.path;
        media.date = record.date;
        media.size = record.size;
        return;
    }
    // As in OrderedDictionary, the new media's position is the list's size before the append; its
    // key and lowered copy never change afterwards.
    mediaIndex_.insert(key, media_.size());
    media_.append(Media{key, lowerCased(key), record.media, record.path, record.date, record.size});
}

QString DriverCatalogue::mediaValue(const QString &key) const
{
    static const QString attribute = QStringLiteral("__ATTRX");
    // The attribute's suffix is "__ATTRX" plus one digit. For "A##B##C__ATTRX3" (15 characters),
    // mark is 15 - 7 - 1 = 7, and left(7) is the media key "A##B##C".
    const qsizetype mark = key.size() - attribute.size() - 1;
    if (mark > 0 && key.mid(mark, attribute.size()) == attribute) {
        const auto found = mediaIndex_.constFind(key.left(mark));
        if (found != mediaIndex_.constEnd()) {
            const Media &media = media_.at(found.value());
            switch (key.back().unicode()) {
            case '3':
                return media.path;
            case '4':
                return media.date;
            case '5':
                return media.size;
            // Any other digit falls through to a lookup of the whole key, which finds nothing
            // unless a media key itself ends that way.
            default:
                break;
            }
        }
    }
    // A plain media key returns the media's name; an unknown key returns an empty string.
    const auto found = mediaIndex_.constFind(key);
    return found == mediaIndex_.constEnd() ? QString() : media_.at(found.value()).name;
}

QList<DriverCatalogue::Listed> DriverCatalogue::mediaOf(const QString &brand, const QString &model) const
{
    const QString search = mediaSearch(brand, model);
    QList<Listed> listed;
    // The search may match anywhere in the lowered key, so this is a linear scan in list order.
    for (const Media &media : media_) {
        // A key that holds "attrx" in its own names is no media row.
        if (!media.lowered.contains(search) || media.lowered.contains(QLatin1String("attrx")))
            continue;
        listed.append(Listed{media.key, media.name, media.path, media.date, leadingNumber(media.size)});
    }
    return listed;
}

} // namespace updater
