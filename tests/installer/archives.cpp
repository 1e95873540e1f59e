/*
 * Builds test packages with the real 7za. make7z writes each file into a fresh temporary staging
 * folder and runs 7za there with the relative names, so the archive holds exactly those paths.
 * makeCorrupt keeps only the first 40 bytes of such an archive. put7za copies the extractor into a
 * folder and makes it executable.
 */
#include "archives.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace archives {

bool make7z(const QString &archive, const Files &files)
{
    QTemporaryDir staging;
    if (!staging.isValid())
        return false;
    // The archive path is made absolute because 7za runs with the staging folder as its working
    // directory.
    QStringList arguments{QStringLiteral("a"), QStringLiteral("-bd"), QFileInfo(archive).absoluteFilePath()};
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!testsupport::writeFile(staging.filePath(it.key()), it.value()))
            return false;
        arguments << it.key();
    }
    QDir().mkpath(QFileInfo(archive).absolutePath());
    QProcess sevenZa;
    sevenZa.setWorkingDirectory(staging.path());
    sevenZa.start(QStringLiteral(SEVEN_ZA), arguments);
    // False when 7za is still running after 60 s, crashed, or exited with a non-zero code.
    return sevenZa.waitForFinished(60000) && sevenZa.exitStatus() == QProcess::NormalExit && sevenZa.exitCode() == 0;
}

bool makeCorrupt(const QString &archive)
{
    const QString whole = archive + QStringLiteral(".whole");
    if (!make7z(whole, Files{{QStringLiteral("lost.txt"), QByteArray("never extracted")}}))
        return false;
    const QByteArray bytes = testsupport::readFile(whole);
    QFile::remove(whole);
    return testsupport::writeFile(archive, bytes.left(40));
}

bool put7za(const QString &folder)
{
    const QString target = QDir(folder).filePath(QStringLiteral("7za"));
    // QFile::copy does not overwrite, so an earlier copy is removed first.
    QFile::remove(target);
    return QFile::copy(QStringLiteral(SEVEN_ZA), target)
           && QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

} // namespace archives
