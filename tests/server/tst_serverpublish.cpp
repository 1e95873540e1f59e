// Publishing module builds with the real 7za: good packages, the packages it refuses and why, and that
// a reader (the library, and the real server running beside) never sees half a build.

#include "archives.h"
#include "publish.h"
#include "repository.h"
#include "serverfixture.h"
#include "statusreply.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace updateserver;
using serverfixture::makeModulePackage;

namespace {
// Drives the publish function, and the program's publish command, against a fresh repository per
// test. Packages come from makeModulePackage or the archives helpers, and the stored results are
// checked by reading the modules folder directly. Replies are read back through statusReply, and
// through a server started on the same root. The PublishRequest hook beforeCommit runs while the
// finished build still lies in a hidden work folder. readersNeverSeeHalfABuild and
// loserOfARaceLeavesNothing use that hook to inspect or compete before the final rename. init
// resets dir_ and root_ before every test function, so no test sees files left by another.
const QString kSevenZa = QStringLiteral(SEVEN_ZA);

// Everything below the modules folder, hidden entries included, relative to it.
QStringList repositoryContent(const QString &root)
{
    QStringList entries;
    const QDir modules(modulesFolder(root));
    // QDir::Hidden is what makes a leftover dot-prefixed work folder show up here, so an empty
    // result really means publish left nothing. AllEntries lists folders as well as files, which
    // is why expected lists contain "KR8_dm" and "KR8_dm/144".
    QDirIterator it(modules.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(modules.relativeFilePath(it.next()));
    // Iteration order is not defined, so the list is sorted before tests compare it with literal
    // lists written in sorted order.
    entries.sort();
    return entries;
}

QString statusOf(const QString &root, const QString &list)
{
    // A new Repository is built on every call, so each status is read from the disk as it is at
    // that moment rather than from anything cached by an earlier call.
    return statusReply(Repository(root), requestedModules(list));
}

// The SHA-256 of a file's bytes in lower-case hex, worked out here rather than by the code under test.
QString sha256Of(const QString &file)
{
    // The hash is taken from the source package outside the repository, so it is an independent
    // value to compare the stored .sha256 file against.
    return QString::fromLatin1(
        QCryptographicHash::hash(testsupport::readFile(file), QCryptographicHash::Sha256).toHex());
}
} // namespace

// Each slot is one QtTest test function; a slot ending in _data supplies the rows that its
// namesake runs once per row.
class TestServerPublish : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before every test function, and before every data row.
    void init();

    void publishesAGoodPackage();
    void newerBuildBecomesTheNewest();
    void refusesBadPackages_data();
    void refusesBadPackages();
    void refusesAPublishedBuild();
    void refusesAModuleUnderAnotherLetterCase();
    void readersNeverSeeHalfABuild();
    void loserOfARaceLeavesNothing();
    void announcesTheHashStoredAtPublish();
    void handCopiedBuildGetsItsHashWithSha256sum();
    void commandLinePublishes();
    void commandLineRefuses_data();
    void commandLineRefuses();

private:
    // Publishes with the last request field left empty, the field the hook tests later fill in
    // through request.beforeCommit.
    Result<PublishedBuild> publishPackage(const QString &package)
    {
        return publish(PublishRequest{root_, package, kSevenZa, {}});
    }

    // Held by pointer so init can replace it; replacing it destroys the previous QTemporaryDir,
    // which removes the folder and everything in it.
    std::unique_ptr<QTemporaryDir> dir_;
    QString root_;
};

void TestServerPublish::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // The repository is a subfolder, so packages made elsewhere in dir_ lie outside it and
    // repositoryContent sees only what publish wrote.
    root_ = dir_->filePath(QStringLiteral("repo"));
    QVERIFY(QDir().mkpath(root_));
}

void TestServerPublish::publishesAGoodPackage()
{
    const QString package = dir_->filePath(QStringLiteral("KR8 dm new.7z"));
    // The build line need not be the first line, and CRLF endings are accepted. The version file
    // is later compared byte for byte, so the CR characters must be stored unchanged.
    const QByteArray versionText = "line before\r\n03/12/26 - Build: 144\r\n";
    QVERIFY(makeModulePackage(package, QStringLiteral("KR8_dm.ver"), versionText));

    const Result<PublishedBuild> published = publishPackage(package);
    QVERIFY2(published.ok(), qPrintable(published.message()));
    QCOMPARE(published.value().module, QStringLiteral("KR8_dm"));
    QCOMPARE(published.value().build, 144.0);
    QCOMPARE(published.value().dateText, QStringLiteral("03/12/26"));
    // The package keeps its original file name, spaces included, under module/build. The path is
    // relative to the modules folder.
    QCOMPARE(published.value().packagePath(), QStringLiteral("KR8_dm/144/KR8 dm new.7z"));

    // The package byte for byte, its SHA-256 as one line of lower-case hex, the version file as it is
    // in the package, nothing else left behind.
    const QString hash = sha256Of(package);
    // Exactly two folders and three files: the package, its hash file and the version file. No
    // work folder appears in the list.
    QCOMPARE(repositoryContent(root_), (QStringList{"KR8_dm", "KR8_dm/144", "KR8_dm/144/KR8 dm new.7z",
                                                    "KR8_dm/144/KR8 dm new.7z.sha256", "KR8_dm/144/KR8_dm.ver"}));
    QCOMPARE(testsupport::readFile(modulesFolder(root_) + QStringLiteral("/KR8_dm/144/KR8 dm new.7z")),
             testsupport::readFile(package));
    QCOMPARE(testsupport::readFile(modulesFolder(root_) + QStringLiteral("/KR8_dm/144/KR8 dm new.7z.sha256")),
             hash.toLatin1() + '\n');
    QCOMPARE(testsupport::readFile(modulesFolder(root_) + QStringLiteral("/KR8_dm/144/KR8_dm.ver")), versionText);
    QCOMPARE(published.value().packageHash, hash);
    // A status item is the requested name as sent (lower case here), then path, date, build and
    // hash, each separated by "-_" and the item ending with "__". The lower-case request finding
    // KR8_dm shows the lookup ignores letter case.
    QCOMPARE(statusOf(root_, QStringLiteral("kr8_dm-_")),
             "kr8_dm-_KR8_dm/144/KR8 dm new.7z-_03/12/26-_144-_" + hash + "__");
    // Readable by a server running as another user.
    QVERIFY(QFileInfo(modulesFolder(root_) + QStringLiteral("/KR8_dm/144")).permissions() & QFile::ExeOther);
    // ExeOther on the folder lets another user pass into it; ReadOther on the files lets that user
    // read them.
    QVERIFY(QFileInfo(modulesFolder(root_) + QStringLiteral("/KR8_dm/144/KR8 dm new.7z")).permissions() &
            QFile::ReadOther);
    QVERIFY(QFileInfo(modulesFolder(root_) + QStringLiteral("/KR8_dm/144/KR8 dm new.7z.sha256")).permissions() &
            QFile::ReadOther);
}

void TestServerPublish::newerBuildBecomesTheNewest()
{
    const QString older = dir_->filePath(QStringLiteral("a/KR8_ta.7z"));
    const QString newer = dir_->filePath(QStringLiteral("b/KR8_ta.7z"));
    const QString between = dir_->filePath(QStringLiteral("c/KR8_ta.7z"));
    // The version file's name may end in ".VER": the module is the same.
    QVERIFY(makeModulePackage(older, QStringLiteral("KR8_ta.VER"), "01/01/26 - Build: 9\n"));
    // Builds are compared as numbers: 12.5 beats 12 and 9. The folder is named "12.5", as the
    // status path shows.
    QVERIFY(makeModulePackage(newer, QStringLiteral("KR8_ta.ver"), "01/03/26 - Build: 12.5\n"));
    QVERIFY(makeModulePackage(between, QStringLiteral("KR8_ta.ver"), "01/02/26 - Build: 12\n"));
    QVERIFY(publishPackage(older).ok());
    QCOMPARE(statusOf(root_, QStringLiteral("kr8_ta-_")),
             "kr8_ta-_KR8_ta/9/KR8_ta.7z-_01/01/26-_9-_" + sha256Of(older) + "__");
    QVERIFY(publishPackage(newer).ok());
    // A build published late with a lower number does not take over.
    QVERIFY(publishPackage(between).ok());
    QCOMPARE(statusOf(root_, QStringLiteral("kr8_ta-_")),
             "kr8_ta-_KR8_ta/12.5/KR8_ta.7z-_01/03/26-_12.5-_" + sha256Of(newer) + "__");
    // Each build keeps the hash of its own package.
    QVERIFY(sha256Of(older) != sha256Of(between));
    QCOMPARE(testsupport::readFile(modulesFolder(root_) + QStringLiteral("/KR8_ta/12/KR8_ta.7z.sha256")),
             sha256Of(between).toLatin1() + '\n');
    // The version file was packed as KR8_ta.VER but is expected under the name KR8_ta.ver.
    QCOMPARE(testsupport::readFile(modulesFolder(root_) + QStringLiteral("/KR8_ta/9/KR8_ta.ver")),
             QByteArray("01/01/26 - Build: 9\n"));
}

void TestServerPublish::refusesBadPackages_data()
{
    QTest::addColumn<QString>("kind");
    // Each row is matched by containment, so only a distinctive part of the refusal message is
    // given.
    QTest::addColumn<QString>("reason"); // a part of the refusal

    // Garbage headers, a flipped data byte and plain text all fail 7za's own test. A zip file is
    // also readable by 7za, yet is refused with a separate message.
    QTest::newRow("7za cannot test it") << "corrupt"
                                        << "7za cannot test";
    QTest::newRow("damaged inside") << "damaged"
                                    << "7za cannot test";
    QTest::newRow("not an archive") << "text"
                                    << "7za cannot test";
    QTest::newRow("zip, not 7z") << "zip"
                                 << "not a 7z archive";
    QTest::newRow("no version file") << "none"
                                     << "no version file";
    QTest::newRow("version file only in a folder") << "nested"
                                                   << "no version file";
    QTest::newRow("two version files") << "two"
                                       << "2 version files";
    QTest::newRow("version file without build line") << "nobuild"
                                                     << "names no build";
    // "1.2" is a whole version file with no build line at all.
    QTest::newRow("version file read as default") << "bare"
                                                  << "names no build";
    // The build line exists, but only after kLargestVersionFile spaces plus a newline. The file is
    // therefore kLargestVersionFile + 23 bytes, 22 of them for "03/12/26 - Build: 144\n", and is
    // refused for its size.
    QTest::newRow("version file too long") << "huge"
                                           << "at most";
    QTest::newRow("percent in the package name") << "percent"
                                                 << "download address";
    // "03__12" contains "__", the sequence that ends an item in a status reply, so the date would
    // break the reply apart.
    QTest::newRow("item end in the date") << "date"
                                          << "status reply";
    QTest::newRow("package named like its version file") << "samename"
                                                         << "named like its version file";
    // No branch below creates a file for this row, so publish is handed a path that does not
    // exist.
    QTest::newRow("missing package") << "missing"
                                     << "not a file";
}

void TestServerPublish::refusesBadPackages()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString ver = QStringLiteral("KR8_dm.ver");
    const QByteArray good = "03/12/26 - Build: 144\n";
    QString package = dir_->filePath(QStringLiteral("pkg/KR8_dm.7z"));
    if (kind == QLatin1String("corrupt")) {
        QVERIFY(archives::makeCorrupt(package));
    } else if (kind == QLatin1String("damaged")) {
        // Whole headers, but the packed data changed: only testing every file finds it.
        QRandomGenerator random(7);
        // The seeded generator makes the data the same on every run. Random bytes hardly compress,
        // so the packed stream stays large and offset 1000 falls inside packed data rather than
        // the 7z headers.
        QByteArray payload(200000, Qt::Uninitialized);
        for (char &byte : payload)
            byte = char(random.bounded(256));
        QVERIFY(archives::make7z(package, {{ver, good}, {QStringLiteral("data.bin"), payload}}));
        QByteArray bytes = testsupport::readFile(package);
        // XOR with 0x55 always changes the byte. Only a full test that decompresses every file
        // notices it.
        bytes[1000] = char(bytes[1000] ^ 0x55);
        QVERIFY(testsupport::writeFile(package, bytes));
    } else if (kind == QLatin1String("text")) {
        QVERIFY(testsupport::writeFile(package, "just text"));
    } else if (kind == QLatin1String("zip")) {
        // The version file is written into z/, and 7za runs there, so the zip stores it under its
        // bare name.
        QVERIFY(testsupport::writeFile(dir_->filePath(QStringLiteral("z/KR8_dm.ver")), good));
        QProcess zip;
        zip.setWorkingDirectory(dir_->filePath(QStringLiteral("z")));
        QDir().mkpath(QFileInfo(package).path());
        // "a" adds files to an archive, -tzip forces the zip format and -bd turns off the progress
        // indicator.
        zip.start(kSevenZa, {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-bd"), package, ver});
        QVERIFY(zip.waitForFinished(60000) && zip.exitCode() == 0);
    } else if (kind == QLatin1String("none")) {
        QVERIFY(archives::make7z(package, {{QStringLiteral("readme.txt"), "x"}}));
    } else if (kind == QLatin1String("nested")) {
        QVERIFY(archives::make7z(package, {{QStringLiteral("sub/KR8_dm.ver"), good}}));
    } else if (kind == QLatin1String("two")) {
        QVERIFY(archives::make7z(package, {{ver, good}, {QStringLiteral("KR8_ta.ver"), good}}));
    } else if (kind == QLatin1String("nobuild")) {
        // The lines have the date-dash shape, but neither contains "Build:", so no build number
        // can be read.
        QVERIFY(makeModulePackage(package, ver, "03/12/26 - Version 144\nsecond - line\n"));
    } else if (kind == QLatin1String("bare")) {
        QVERIFY(makeModulePackage(package, ver, "1.2"));
    } else if (kind == QLatin1String("huge")) {
        // See the "huge" row: the good line sits beyond the size limit.
        QVERIFY(makeModulePackage(package, ver, QByteArray(kLargestVersionFile, ' ') + "\n03/12/26 - Build: 144\n"));
    } else if (kind == QLatin1String("percent")) {
        package = dir_->filePath(QStringLiteral("pkg/KR8 100%.7z"));
        QVERIFY(makeModulePackage(package, ver, good));
    } else if (kind == QLatin1String("date")) {
        QVERIFY(makeModulePackage(package, ver, "03__12 - Build: 144\n"));
    } else if (kind == QLatin1String("samename")) {
        package = dir_->filePath(QStringLiteral("pkg/KR8_dm.ver"));
        // The package file itself is named KR8_dm.ver, the same name as the version file inside
        // it, so both could not share one build folder.
        QVERIFY(makeModulePackage(package, ver, good));
    }

    const Result<PublishedBuild> published = publishPackage(package);
    QVERIFY(!published.ok());
    QVERIFY2(published.message().contains(reason), qPrintable(published.message()));
    // Nothing half done stays behind.
    QVERIFY2(repositoryContent(root_).isEmpty(), qPrintable(repositoryContent(root_).join(QLatin1Char(' '))));
}

void TestServerPublish::refusesAPublishedBuild()
{
    const QString first = dir_->filePath(QStringLiteral("a/KR8_dm.7z"));
    const QString again = dir_->filePath(QStringLiteral("b/KR8_dm other.7z"));
    QVERIFY(makeModulePackage(first, QStringLiteral("KR8_dm.ver"), "03/12/26 - Build: 144\n"));
    // The same build written 144.0 is the same build.
    QVERIFY(makeModulePackage(again, QStringLiteral("KR8_dm.ver"), "04/12/26 - Build: 144.0\n"));
    QVERIFY(publishPackage(first).ok());
    const QStringList before = repositoryContent(root_);

    const Result<PublishedBuild> published = publishPackage(again);
    QVERIFY(!published.ok());
    QVERIFY2(published.message().contains(QStringLiteral("build 144 of KR8_dm is already published")),
             qPrintable(published.message()));
    // The refused attempt changes nothing, and the first package's bytes are still the published
    // ones.
    QCOMPARE(repositoryContent(root_), before);
    QCOMPARE(testsupport::readFile(modulesFolder(root_) + QStringLiteral("/KR8_dm/144/KR8_dm.7z")),
             testsupport::readFile(first));
}

void TestServerPublish::refusesAModuleUnderAnotherLetterCase()
{
    const QString first = dir_->filePath(QStringLiteral("a/dm.7z"));
    const QString other = dir_->filePath(QStringLiteral("b/dm.7z"));
    // The module is first published under upper-case DM. Any later spelling must match it exactly,
    // and the refusal names the spelling already stored.
    QVERIFY(makeModulePackage(first, QStringLiteral("KR8_DM.ver"), "03/12/26 - Build: 144\n"));
    QVERIFY(makeModulePackage(other, QStringLiteral("KR8_dm.ver"), "04/12/26 - Build: 145\n"));
    QVERIFY(publishPackage(first).ok());
    const Result<PublishedBuild> published = publishPackage(other);
    QVERIFY(!published.ok());
    QVERIFY2(published.message().contains(QStringLiteral("already published as KR8_DM")),
             qPrintable(published.message()));
}

void TestServerPublish::readersNeverSeeHalfABuild()
{
    const QString older = dir_->filePath(QStringLiteral("a/KR8_dm.7z"));
    const QString newer = dir_->filePath(QStringLiteral("b/KR8_dm.7z"));
    QVERIFY(makeModulePackage(older, QStringLiteral("KR8_dm.ver"), "03/12/26 - Build: 144\n"));
    QVERIFY(makeModulePackage(newer, QStringLiteral("KR8_dm.ver"), "05/12/26 - Build: 145\n"));
    QVERIFY(publishPackage(older).ok());
    serverfixture::RunningServer server;
    QVERIFY2(server.start(root_), qPrintable(server.failure));
    // The server's reply to this request must equal the library's statusReply output byte for
    // byte.
    const QByteArray statusTarget = "/UtilityASP/download/tundraQ7i/status.asp?moduli=kr8_dm-_&data=2026-12-05";
    const QByteArray olderReply = "kr8_dm-_KR8_dm/144/KR8_dm.7z-_03/12/26-_144-_" + sha256Of(older).toLatin1() + "__";
    QCOMPARE(serverfixture::rawGet(server.port(), statusTarget).body, olderReply);

    // A failed check inside the lambda only returns from the lambda; QtTest still marks the test
    // failed. looked catches the other failure, where the hook is never called at all.
    bool looked = false;
    PublishRequest request{root_, newer, kSevenZa, {}};
    request.beforeCommit = [&](const QString &work) {
        looked = true;
        // The new build lies complete in a hidden folder inside the modules folder...
        QCOMPARE(QFileInfo(work).dir().absolutePath(), QDir(modulesFolder(root_)).absolutePath());
        QVERIFY(QFileInfo(work).fileName().startsWith(QLatin1Char('.')));
        QCOMPARE(testsupport::readFile(work + QStringLiteral("/KR8_dm.7z")), testsupport::readFile(newer));
        QCOMPARE(testsupport::readFile(work + QStringLiteral("/KR8_dm.7z.sha256")), sha256Of(newer).toLatin1() + '\n');
        QCOMPARE(testsupport::readFile(work + QStringLiteral("/KR8_dm.ver")), QByteArray("05/12/26 - Build: 145\n"));
        // ...which neither the rules nor the running server look at, and nothing of it is anywhere else.
        QVERIFY(!QFileInfo::exists(modulesFolder(root_) + QStringLiteral("/KR8_dm/145")));
        QCOMPARE(statusOf(root_, QStringLiteral("kr8_dm-_")), QString::fromUtf8(olderReply));
        QCOMPARE(serverfixture::rawGet(server.port(), statusTarget).body, olderReply);
        const QByteArray hidden =
            "/UtilityASP/download/tundraQ7i/" + QFileInfo(work).fileName().toUtf8() + "/KR8_dm.7z";
        // The server refuses to serve anything from the dot-prefixed folder, even when the exact
        // file name is known.
        QCOMPARE(serverfixture::rawGet(server.port(), hidden).status, 404);
    };
    const Result<PublishedBuild> published = publish(request);
    QVERIFY2(published.ok(), qPrintable(published.message()));
    QVERIFY(looked);

    // One rename later the whole build is there, and the work folder is gone.
    const serverfixture::RawReply status = serverfixture::rawGet(server.port(), statusTarget);
    // The same running server, without a restart, now reports build 145, so it reads the
    // repository per request.
    QCOMPARE(status.body, "kr8_dm-_KR8_dm/145/KR8_dm.7z-_05/12/26-_145-_" + sha256Of(newer).toLatin1() + "__");
    QCOMPARE(serverfixture::rawGet(server.port(), "/UtilityASP/download/tundraQ7i/KR8_dm/145/KR8_dm.7z").body,
             testsupport::readFile(newer));
    // No dot-prefixed entry remains at any depth once publish has returned.
    for (const QString &entry : repositoryContent(root_))
        QVERIFY2(!entry.startsWith(QLatin1Char('.')), qPrintable(entry));
}

void TestServerPublish::loserOfARaceLeavesNothing()
{
    // Two vendors publish build 144 at once; the one whose rename comes second is refused.
    const QString mine = dir_->filePath(QStringLiteral("a/KR8_dm.7z"));
    const QString theirs = dir_->filePath(QStringLiteral("b/KR8_dm theirs.7z"));
    QVERIFY(makeModulePackage(mine, QStringLiteral("KR8_dm.ver"), "03/12/26 - Build: 144\n"));
    QVERIFY(makeModulePackage(theirs, QStringLiteral("KR8_dm.ver"), "03/12/26 - Build: 144\n"));
    PublishRequest request{root_, mine, kSevenZa, {}};
    bool theirsPublished = false;
    // The hook publishes the other package synchronously while this request waits just before its
    // commit, so the other build's rename always lands first.
    request.beforeCommit = [&](const QString &) { theirsPublished = publishPackage(theirs).ok(); };
    const Result<PublishedBuild> published = publish(request);
    QVERIFY(theirsPublished);
    QVERIFY(!published.ok());
    QVERIFY2(published.message().contains(QStringLiteral("published by someone else meanwhile")),
             qPrintable(published.message()));
    // Only the other package is stored, and the losing request's work folder has been removed.
    // Both version files are identical, so KR8_dm.ver matches either way.
    QCOMPARE(repositoryContent(root_), (QStringList{"KR8_dm", "KR8_dm/144", "KR8_dm/144/KR8_dm theirs.7z",
                                                    "KR8_dm/144/KR8_dm theirs.7z.sha256", "KR8_dm/144/KR8_dm.ver"}));
    QCOMPARE(statusOf(root_, QStringLiteral("kr8_dm-_")),
             "kr8_dm-_KR8_dm/144/KR8_dm theirs.7z-_03/12/26-_144-_" + sha256Of(theirs) + "__");
}

void TestServerPublish::announcesTheHashStoredAtPublish()
{
    const QString package = dir_->filePath(QStringLiteral("KR8_dm.7z"));
    QVERIFY(makeModulePackage(package, QStringLiteral("KR8_dm.ver"), "03/12/26 - Build: 144\n"));
    QVERIFY(publishPackage(package).ok());
    const QString published = modulesFolder(root_) + QStringLiteral("/KR8_dm/144/KR8_dm.7z");
    const QString item = "kr8_dm-_KR8_dm/144/KR8_dm.7z-_03/12/26-_144-_" + sha256Of(package) + "__";
    QCOMPARE(statusOf(root_, QStringLiteral("kr8_dm-_")), item);

    // The package changed on the disk after publishing: the reply keeps the hash taken at publish
    // (it is read, never worked out per request), so a client that checks it refuses the package.
    QByteArray bytes = testsupport::readFile(published);
    // Flips the lowest bit of the middle byte, so the stored package's hash now differs from the
    // one recorded at publish.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
    QVERIFY(testsupport::writeFile(published, bytes));
    QVERIFY(sha256Of(published) != sha256Of(package));
    // The item is unchanged: the hash comes from the .sha256 file, never from the package bytes.
    QCOMPARE(statusOf(root_, QStringLiteral("kr8_dm-_")), item);
}

void TestServerPublish::handCopiedBuildGetsItsHashWithSha256sum()
{
    // A build folder copied in by hand, then given its hash as the README says, in the folder:
    //   sha256sum "Hot Folder.7z" > "Hot Folder.7z.sha256"
    const QString package = dir_->filePath(QStringLiteral("Hot Folder.7z"));
    QVERIFY(makeModulePackage(package, QStringLiteral("KR8_hf.ver"), "02/12/26 - Build: 7\n"));
    // writeBuild puts the package and version file in place without a hash file. The item then has
    // four fields and ends "-_7__" with no hash.
    QVERIFY(serverfixture::writeBuild(root_, QStringLiteral("KR8_hf"), QStringLiteral("7"),
                                      QStringLiteral("Hot Folder.7z"), testsupport::readFile(package),
                                      "02/12/26 - Build: 7\n"));
    const QString folder = modulesFolder(root_) + QStringLiteral("/KR8_hf/7");
    QCOMPARE(statusOf(root_, QStringLiteral("kr8_hf-_")),
             QStringLiteral("kr8_hf-_KR8_hf/7/Hot Folder.7z-_02/12/26-_7__"));

    QProcess sha256sum;
    sha256sum.setWorkingDirectory(folder);
    // sha256sum writes "hash, two spaces, name". The status shows only the hex, so the repository
    // reads the leading hash and ignores the rest.
    sha256sum.setStandardOutputFile(folder + QStringLiteral("/Hot Folder.7z.sha256"));
    // The bare file name is passed, with the working directory set to the build folder, so the
    // line names the file as it lies there.
    sha256sum.start(QStringLiteral("sha256sum"), {QStringLiteral("Hot Folder.7z")});
    QVERIFY(sha256sum.waitForFinished(60000));
    QCOMPARE(sha256sum.exitCode(), 0);
    QCOMPARE(statusOf(root_, QStringLiteral("kr8_hf-_")),
             "kr8_hf-_KR8_hf/7/Hot Folder.7z-_02/12/26-_7-_" + sha256Of(package) + "__");
}

void TestServerPublish::commandLinePublishes()
{
    const QString package = dir_->filePath(QStringLiteral("KR8_dm.7z"));
    QVERIFY(makeModulePackage(package, QStringLiteral("KR8_dm.ver"), "03/12/26 - Build: 144\n"));
    const serverfixture::Finished run = serverfixture::runProgram(
        {QStringLiteral("publish"), QStringLiteral("--root"), root_, QStringLiteral("--7za"), kSevenZa, package});
    QCOMPARE(run.exitCode, 0);
    // The whole standard output is this one line, naming module, build, date and the relative
    // path.
    QCOMPARE(run.output, QByteArray("published KR8_dm build 144 (03/12/26) as KR8_dm/144/KR8_dm.7z\n"));
    QCOMPARE(statusOf(root_, QStringLiteral("kr8_dm-_")),
             "kr8_dm-_KR8_dm/144/KR8_dm.7z-_03/12/26-_144-_" + sha256Of(package) + "__");
}

void TestServerPublish::commandLineRefuses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason");
    // Refusals of the given input exit with 1. A call with the wrong arguments, such as no
    // package, exits with 2.
    QTest::newRow("corrupt package") << "corrupt" << 1 << "7za cannot test the package";
    QTest::newRow("no 7za") << "no7za" << 1 << "cannot run 7za";
    QTest::newRow("no repository") << "noroot" << 1 << "is not a folder";
    QTest::newRow("no package given") << "nopackage" << 2 << "exactly one package";
}

void TestServerPublish::commandLineRefuses()
{
    QFETCH(QString, kind);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);
    const QString package = dir_->filePath(QStringLiteral("KR8_dm.7z"));
    // Only the corrupt row gets a bad package, so in the other rows the refusal comes from the one
    // argument that row changes.
    QVERIFY(kind == QLatin1String("corrupt")
                ? archives::makeCorrupt(package)
                : makeModulePackage(package, QStringLiteral("KR8_dm.ver"), "03/12/26 - Build: 144\n"));
    QStringList arguments{QStringLiteral("publish"), QStringLiteral("--root"),
                          kind == QLatin1String("noroot") ? dir_->filePath(QStringLiteral("none")) : root_};
    arguments << QStringLiteral("--7za")
              << (kind == QLatin1String("no7za") ? dir_->filePath(QStringLiteral("no-7za")) : kSevenZa);
    if (kind != QLatin1String("nopackage"))
        arguments << package;
    const serverfixture::Finished run = serverfixture::runProgram(arguments);
    QCOMPARE(run.exitCode, exitCode);
    // Nothing goes to standard output; the reason appears only on the error stream.
    QVERIFY(run.output.isEmpty());
    QVERIFY2(run.errors.contains(reason.toUtf8()), run.errors.constData());
    // For the noroot row this checks root_, which the command was never pointed at.
    QVERIFY(repositoryContent(root_).isEmpty());
}

// Generates a main that runs the test object without a GUI application. The moc include below is
// needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestServerPublish)
#include "tst_serverpublish.moc"
