#pragma once
// Translation of user-visible texts through the SQLite database "language.sqlite" (table
// Traduzioni) in the folder of AppPath, by the current language code SiglaLingua.

#include <QString>
#include <QStringList>

#include <optional>

// The translation of `text` for SiglaLingua, or the text unchanged when there is none.
QString Scrivi(const QString &text);

// Fill mode (developer only): stores the translation of `text` for every fill-mode language.
void ScriviALL(const QString &text);

// Fill mode: makes sure a row exists for the text and language, fetching it when missing.
QString ScriviXALL(const QString &text, const QString &languageCode);

// Asks the online translation service for the text in that language; the text itself when the
// service cannot be reached or answers without a translation.
QString Traduci(const QString &text, const QString &languageCode);

namespace localisation {

// The languages the fill mode stores, in the order it stores them.
const QStringList &fillModeLanguages();

// Percent-encoding of one URL query component; the apostrophe is always escaped.
QString urlComponentEncode(const QString &text);

// Undoes the escapes a stored translation may carry: "&#39;", then "&lt;", then "\u003c".
QString undoStoredEscapes(const QString &translation);

// The value of "translatedText" in a reply of the translation service, or nothing.
std::optional<QString> translatedTextOf(const QString &reply);

// A missing or unopenable database is reported once per run; tests start a fresh "run" here.
void forgetReportedDatabaseProblem();

} // namespace localisation
