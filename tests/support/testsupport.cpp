/*
 * Shared test helpers. ScriptedDialogs installs itself as the dialogs handler for its lifetime and
 * restores the previous one when destroyed, answering from queues while recording every question.
 * The file and SQLite helpers create the parent folders first, so a test can name any path.
 */
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace testsupport {

ScriptedDialogs::ScriptedDialogs()
    : previous_(dialogs::handler())
{
    // Each object restores the handler it replaced, so nested ones must be destroyed in reverse
    // order of creation.
    dialogs::setHandler(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    dialogs::setHandler(previous_);
}

void ScriptedDialogs::message(const QString &text)
{
    messages << text;
}

bool ScriptedDialogs::yesNo(const QString &text, const QString &title)
{
    questions << title + QLatin1Char('|') + text;
    return yesNoAnswers.isEmpty() ? false : yesNoAnswers.takeFirst();
}

std::optional<QString> ScriptedDialogs::chooseFolder(const dialogs::FolderRequest &request)
{
    folderRequests << request;
    return folderAnswers.isEmpty() ? std::nullopt : folderAnswers.takeFirst();
}

bool makeDatabase(const QString &path, const QString &sql)
{
    // Removes any earlier file so the SQL runs on an empty database.
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        // sqlite3_close runs even when opening fails, because SQLite may still hand back a handle.
        sqlite3_close(db);
        return false;
    }
    char *error = nullptr;
    const bool ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok)
        qWarning("SQL failed: %s", error);
    // sqlite3_free accepts null, so this runs whether or not an error text was set.
    sqlite3_free(error);
    sqlite3_close(db);
    return ok;
}

QString productLanguageSql()
{
    return QString::fromUtf8(readFile(QStringLiteral(LANGUAGE_SQL)));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write counts as failure.
    return file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace testsupport
