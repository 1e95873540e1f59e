#pragma once
// The 7-Zip console tool as the publish step uses it: test a package, list it, take one file out of
// it. Always started with an argument list, never through a shell.

#include "result.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace updateserver {

struct ArchiveEntry {
    QString path; // as stored, folders separated by "/"
    bool folder = false;
    qint64 size = 0;
};

struct ArchiveListing {
    QString type; // "7z", "zip", ...
    QList<ArchiveEntry> entries;
};

// The entries of a technical listing (`7za l -slt`): the archive's own block before the line of
// dashes gives the type, every block after it one entry.
ArchiveListing parseTechnicalListing(const QString &text);

class SevenZa {
public:
    explicit SevenZa(QString program);

    // "7za" found on PATH, else the standalone binary of p7zip.
    static QString defaultProgram();

    const QString &program() const { return program_; }

    // Whether 7za can test the archive (every file read and checked).
    Outcome test(const QString &archive) const;
    Result<ArchiveListing> list(const QString &archive) const;
    // The bytes of the entry at `path`; refused when it is larger than `largest`.
    Result<QByteArray> extract(const QString &archive, const ArchiveEntry &entry, qint64 largest) const;

private:
    struct Run {
        int exitCode = -1;
        QByteArray output;
        QByteArray errors;
    };
    Result<Run> run(const QStringList &arguments) const;

    QString program_;
};

} // namespace updateserver
