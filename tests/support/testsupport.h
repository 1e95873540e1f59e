#pragma once
// Shared pieces of the tests: scripted dialogs, SQLite files made from SQL, temporary folders.

#include "dialogs.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace testsupport {

// Answers dialogs from scripts and records what was asked.
class ScriptedDialogs : public dialogs::Handler {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    void message(const QString &text) override;
    bool yesNo(const QString &text, const QString &title) override;
    std::optional<QString> chooseFolder(const dialogs::FolderRequest &request) override;

    QStringList messages;
    QStringList questions;      // "title|text" of each Yes/No question
    QList<bool> yesNoAnswers;   // taken from the front; No when empty
    QList<dialogs::FolderRequest> folderRequests;
    QList<std::optional<QString>> folderAnswers; // taken from the front; cancelled when empty

private:
    dialogs::Handler *previous_;
};

// Runs SQL on a new SQLite file at `path`; fails the test on error.
bool makeDatabase(const QString &path, const QString &sql);

// The product's translation script (language.sql) as text.
QString productLanguageSql();

// Writes `bytes` to the file, creating its folders.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

} // namespace testsupport
