#include "localisation.h"

#include "dialogs.h"
#include "globals.h"
#include "platform.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <sqlite3.h>

#include <memory>

namespace localisation {

namespace {

constexpr int kTranslateTimeoutMs = 10000;

bool databaseProblemReported = false;

struct CloseDb {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
struct FinalizeStmt {
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
using Stmt = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

void reportOnce(const QString &text)
{
    if (databaseProblemReported)
        return;
    databaseProblemReported = true;
    dialogs::message(text);
}

// Opens "language.sqlite" of AppPath. A missing file is reported and never created; a file that
// cannot be opened, is no regular file or is no database is reported with the reason. Both only
// once per run.
Db openDatabase(bool forWriting)
{
    const QFileInfo file(QDir(globals::resolve(AppPath)).filePath(QStringLiteral("language.sqlite")));
    if (!file.exists()) {
        reportOnce(QStringLiteral("Intenal Error: ") + file.fileName() + QStringLiteral(" not found!"));
        return nullptr;
    }
    // SQLite's own open would wait for ever on a FIFO of that name.
    if (!file.isFile()) {
        reportOnce(QStringLiteral("The database couldn't be opened. Error: not a regular file"));
        return nullptr;
    }
    // Read as a product file that nothing changes while the program runs: SQLite then looks for no
    // journal beside it and takes no lock.
    QByteArray name = QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded();
    if (!forWriting)
        name += "?immutable=1";
    sqlite3 *raw = nullptr;
    const int flags = (forWriting ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_URI;
    const int rc = sqlite3_open_v2(name.constData(), &raw, flags, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        reportOnce(QStringLiteral("The database couldn't be opened. Error: ") +
                   QString::fromUtf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
        return nullptr;
    }
    return db;
}

Stmt prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        // A file that is not a database opens fine and fails here.
        reportOnce(QStringLiteral("The database couldn't be opened. Error: ") + QString::fromUtf8(sqlite3_errmsg(db)));
        return nullptr;
    }
    return Stmt(raw);
}

void bindText(sqlite3_stmt *stmt, int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

const char *const kLookUp = "select Traduzione from Traduzioni where Lingua=? and sorgente=?";

// The stored translation of an encoded source text, first matching row, by a prepared look-up.
std::optional<QString> lookUp(sqlite3_stmt *stmt, const QString &code, const QString &encoded)
{
    sqlite3_reset(stmt);
    bindText(stmt, 1, code);
    bindText(stmt, 2, encoded);
    std::optional<QString> found;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        found = QString::fromUtf8(value ? value : "");
    }
    sqlite3_reset(stmt);
    return found;
}

std::optional<QString> lookUp(sqlite3 *db, const QString &code, const QString &encoded)
{
    Stmt stmt = prepare(db, kLookUp);
    if (!stmt)
        return std::nullopt;
    return lookUp(stmt.get(), code, encoded);
}

// The database the translations are read from, kept open with its look-up prepared: a window
// translates dozens of captions as it opens, and opening the file reads its whole schema. Opened
// again when AppPath names another file or the file is no longer the one that was opened.
struct ReadingDatabase {
    QString path;
    platform::FileIdentity identity;
    Db db;
    Stmt lookUp; // after db: finalized before the database is closed

    void close()
    {
        lookUp.reset();
        db.reset();
    }
};

ReadingDatabase &readingDatabase()
{
    static ReadingDatabase database;
    return database;
}

// The prepared look-up of the current "language.sqlite", or null when it cannot be read (reported
// once, as openDatabase does).
sqlite3_stmt *translationLookUp()
{
    ReadingDatabase &database = readingDatabase();
    const QString path = QDir(globals::resolve(AppPath)).filePath(QStringLiteral("language.sqlite"));
    const platform::FileIdentity identity = platform::fileIdentity(path);
    if (database.lookUp && database.path == path && database.identity == identity && identity.exists)
        return database.lookUp.get();
    database.close();
    Db db = openDatabase(false);
    if (!db)
        return nullptr;
    Stmt stmt = prepare(db.get(), kLookUp);
    if (!stmt)
        return nullptr;
    database.path = path;
    database.identity = identity;
    database.db = std::move(db);
    database.lookUp = std::move(stmt);
    return database.lookUp.get();
}

} // namespace

const QStringList &fillModeLanguages()
{
    static const QStringList codes = {QStringLiteral("Zh"), QStringLiteral("Fr"), QStringLiteral("Ja"),
                                      QStringLiteral("En"), QStringLiteral("It"), QStringLiteral("Pt"),
                                      QStringLiteral("Ru"), QStringLiteral("Es"), QStringLiteral("De")};
    return codes;
}

QString urlComponentEncode(const QString &text)
{
    // Leaves only letters, digits and "-._~" unescaped: the apostrophe becomes %27.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString undoStoredEscapes(const QString &translation)
{
    QString text = translation;
    text.replace(QLatin1String("&#39;"), QLatin1String("'"), Qt::CaseInsensitive);
    text.replace(QLatin1String("&lt;"), QLatin1String("<"), Qt::CaseInsensitive);
    text.replace(QLatin1String("\\u003c"), QLatin1String("<"), Qt::CaseInsensitive);
    return text;
}

std::optional<QString> translatedTextOf(const QString &reply)
{
    const int at = reply.indexOf(QLatin1String("translatedText"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    // From "latedText" on, the pieces between double quotes are: the key's tail, ": ", the value.
    const QStringList pieces = reply.mid(at + 5).split(QLatin1Char('"'));
    if (pieces.size() < 3)
        return std::nullopt;
    return pieces.at(2);
}

void forgetReportedDatabaseProblem()
{
    databaseProblemReported = false;
}

} // namespace localisation

using namespace localisation;

QString Scrivi(const QString &text)
{
    if (TraduciALLDEBUG) {
        ScriviALL(text);
        return text;
    }
    sqlite3_stmt *const stmt = translationLookUp();
    if (!stmt)
        return text;
    const std::optional<QString> stored = lookUp(stmt, SiglaLingua, urlComponentEncode(text));
    return stored ? undoStoredEscapes(*stored) : text;
}

void ScriviALL(const QString &text)
{
    if (text.contains(QChar(0)))
        return;
    for (const QString &code : fillModeLanguages())
        ScriviXALL(text, code);
}

QString ScriviXALL(const QString &text, const QString &languageCode)
{
    const Db db = openDatabase(true);
    if (!db)
        return text;
    const QString encoded = urlComponentEncode(text);
    if (const std::optional<QString> stored = lookUp(db.get(), languageCode, encoded))
        return *stored;

    const QString translation = Traduci(text, languageCode);
    Stmt insert = prepare(db.get(), "insert into Traduzioni (Lingua,sorgente,Traduzione) values (?,?,?)");
    if (!insert)
        return translation;
    bindText(insert.get(), 1, languageCode);
    bindText(insert.get(), 2, encoded);
    bindText(insert.get(), 3, translation);
    sqlite3_step(insert.get());
    return translation;
}

QString Traduci(const QString &text, const QString &languageCode)
{
    QString host = globals::translateServiceHost();
    if (!host.contains(QLatin1String("://")))
        host.prepend(QLatin1String("https://"));
    const QString address = host + QStringLiteral("/language/translate/v2?key=") +
                            urlComponentEncode(globals::translateServiceKey()) + QStringLiteral("&target=") +
                            urlComponentEncode(languageCode) + QStringLiteral("&q=") + urlComponentEncode(text);

    QNetworkAccessManager network;
    QNetworkRequest request(QUrl::fromEncoded(address.toLatin1(), QUrl::StrictMode));
    request.setTransferTimeout(kTranslateTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (reply->error() != QNetworkReply::NoError)
        return text;
    return translatedTextOf(QString::fromUtf8(reply->readAll())).value_or(text);
}
