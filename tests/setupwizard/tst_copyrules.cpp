// Copy rules of the wizard on small trees made at test time, and the hand-off to the installer.
#include "copyrules.h"
#include "folderstates.h"
#include "handoff.h"
#include "platform.h"
#include "progressbar.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <memory>

using namespace wizard;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// data: the common content of a small distribution, with a variant inside it.
void makeData(const QString &data)
{
    // The script is made owner-executable here so that copiedProgramStaysExecutable can check that
    // the permission survives the copy.
    writeFile(data + "/7za", "#!/bin/sh\n");
    QFile::setPermissions(data + "/7za", QFile::permissions(data + "/7za") | QFileDevice::ExeOwner);
    writeFile(data + "/KR8_dm.7z", "package");
    writeFile(data + "/common.txt", "from data");
    // A kr_ name at the top level that is a file, not a folder, is expected in the destination
    // after the common copy (see commonContentThenVariant).
    writeFile(data + "/kr_notes.txt", "top-level kr_ file");
    writeFile(data + "/main_inf/IconSC/title.txt", "Lumaro\n");
    // A kr_ folder below the top level, and the kr_ file on the next line, are both expected to be
    // left out of the copy, so the kr_ rule reaches into nested folders.
    writeFile(data + "/main_inf/kr_old/stale.txt", "nested variant folder");
    writeFile(data + "/main_inf/deep/kr_file.txt", "nested kr_ file");
    writeFile(data + "/main_inf/deep/kept.txt", "kept");
    // This shares its name with data/common.txt, so copying the variant after the common content
    // must replace "from data" with "from variant".
    writeFile(data + "/kr_Alpha/common.txt", "from variant");
    writeFile(data + "/kr_Alpha/logo.png", "logo");
    // A kr_ folder inside a variant is skipped as well, while its parent folder inner is still
    // created.
    writeFile(data + "/kr_Alpha/inner/kr_skip/x.txt", "skipped");
    writeFile(data + "/kr_Beta/beta.txt", "from the other variant");
    // Left by a copy through another file system; no part of the product.
    writeFile(data + "/._KR8_dm.7z", "resource fork");
    writeFile(data + "/.DS_Store", "folder view");
    writeFile(data + "/main_inf/._title.txt", "resource fork");
    writeFile(data + "/main_inf/IconSC/.DS_Store", "folder view");
    // A hidden name that is not a copy leftover: it must be copied. The "cannot be written" row of
    // copyFailure also expects the first failure at this file's destination path.
    writeFile(data + "/.hidden_setting", "a hidden file of the product");
}

// Copies every top-level entry of source into target, which is made first with its parents. It
// returns at the first failure, so later entries are not copied. An empty CopyResult means
// success, and the tests read a failure's path, reason and stopped.
CopyResult copyContent(const QString &source, const QString &target)
{
    QDir().mkpath(target);
    for (const QString &entry : topLevelEntries(source)) {
        if (CopyResult failed = copyTopLevelEntry(entry, target))
            return failed;
    }
    return std::nullopt;
}

// A stand-in for install_zr in `destination`: a shell script.
void putInstaller(const QString &destination, const QByteArray &script, bool executable = true)
{
    // The script gets a shebang line and is written where installerExecutable says the installer
    // of destination lives.
    const QString program = installerExecutable(destination);
    writeFile(program, "#!/bin/sh\n" + script);
    // With executable false the file keeps only the permissions writeFile gave it, and the handOff
    // "not executable" row expects the start to fail with "Permission denied".
    if (executable)
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
}

// Builds a Remover that logs the file name of each path it is asked to remove. For name it returns
// code in the generic category and removes nothing; every other path goes to systemRemover.
// attempts is captured as a pointer, so the list must outlive every call of the remover.
Remover failingFor(const QString &name, int code, QStringList *attempts)
{
    return [=](const QString &path) {
        attempts->append(QFileInfo(path).fileName());
        if (QFileInfo(path).fileName() == name)
            return std::error_code(code, std::generic_category());
        return systemRemover()(path);
    };
}

} // namespace

// Each private slot is one QtTest case. A slot ending in _data fills the rows that the slot of the
// same name runs once per row.
class TestCopyRules : public QObject {
    Q_OBJECT
private slots:
    void commonContentThenVariant();
    void copyLeftoversAreNotCopied();
    void copiedProgramStaysExecutable();
    void destinationInsideTheDistributionIsNotCopiedIntoItself();
    void linkBackUpTheTreeEnds();
    void fileCopiedOntoItselfStays();
    void fileNeverReplacesAFolder();
    void largeFileTakesItsNameOnlyWhenWhole();
    void stoppedCopyLeavesNothingBehind();
    void stoppingBetweenFilesEndsTheCopy();
    void replacedNameGetsTheNewFile_data();
    void replacedNameGetsTheNewFile();
    void destinationIsSyncedOnce();
    void destinationInsideData_data();
    void destinationInsideData();

    void copyFailure_data();
    void copyFailure();

    void reinstallKeepsMainInf();
    void reinstallClearsOnlyTheProductsFiles_data();
    void reinstallClearsOnlyTheProductsFiles();
    void onlyEarlierInstallerLeftIsRemovedAndRecreated();
    void userFolderWithoutInstallationKeepsItsFiles();
    void destinationThatCannotBeCreated();
    void refusedDestinations_data();
    void refusedDestinations();

    void deleteEntireFolder_data();
    void deleteEntireFolder();
    void deleteEntireFolderKeepingSubFolders();
    void deleteEntireFolderDeletesLinksNotTargets();
    void deleteMissingFolder();

    void modulePackage_data();
    void modulePackage();
    void progressWidths();
    void languageFile();

    void handOff_data();
    void handOff();
};

void TestCopyRules::commonContentThenVariant()
{
    QTemporaryDir root;
    const QString data = root.filePath("data");
    const QString dest = root.filePath("dest");
    makeData(data);

    // The common content goes in first, then the variant into the same destination, so files of
    // the variant win over files of the same name.
    QVERIFY(!copyContent(data, dest));
    QVERIFY(!copyContent(data + "/kr_Alpha", dest));

    QCOMPARE(readFile(dest + "/kr_notes.txt"), QByteArray("top-level kr_ file"));
    // The variant folder itself is not copied by the common pass; only its content arrives, and
    // that comes from the second call.
    QVERIFY(!QFileInfo::exists(dest + "/kr_Alpha"));
    QVERIFY(!QFileInfo::exists(dest + "/main_inf/kr_old"));
    QVERIFY(!QFileInfo::exists(dest + "/main_inf/deep/kr_file.txt"));
    QCOMPARE(readFile(dest + "/main_inf/deep/kept.txt"), QByteArray("kept"));
    QCOMPARE(readFile(dest + "/main_inf/IconSC/title.txt"), QByteArray("Lumaro\n"));
    QCOMPARE(readFile(dest + "/common.txt"), QByteArray("from variant"));
    QCOMPARE(readFile(dest + "/logo.png"), QByteArray("logo"));
    // inner is created even though its only content, kr_skip, is left out.
    QVERIFY(QFileInfo(dest + "/inner").isDir());
    QVERIFY(!QFileInfo::exists(dest + "/inner/kr_skip"));
    QCOMPARE(readFile(dest + "/KR8_dm.7z"), QByteArray("package"));
}

void TestCopyRules::copyLeftoversAreNotCopied()
{
    QTemporaryDir root;
    const QString data = root.filePath("data");
    const QString dest = root.filePath("dest");
    makeData(data);
    // topLevelEntries returns full paths, so a leftover would show up here as data +
    // "/._KR8_dm.7z". The nested leftovers can only be checked after the copy.
    QVERIFY(!topLevelEntries(data).contains(data + "/._KR8_dm.7z"));
    QVERIFY(!copyContent(data, dest));
    for (const char *name : {"._KR8_dm.7z", ".DS_Store", "main_inf/._title.txt", "main_inf/IconSC/.DS_Store"})
        QVERIFY2(!QFileInfo::exists(dest + "/" + name), name);
    QCOMPARE(readFile(dest + "/.hidden_setting"), QByteArray("a hidden file of the product"));
    QCOMPARE(readFile(dest + "/main_inf/IconSC/title.txt"), QByteArray("Lumaro\n"));
}

void TestCopyRules::copiedProgramStaysExecutable()
{
    QTemporaryDir root;
    makeData(root.filePath("data"));
    QVERIFY(!copyContent(root.filePath("data"), root.filePath("dest")));
    QVERIFY(QFileInfo(root.filePath("dest/7za")).isExecutable());
}

void TestCopyRules::destinationInsideTheDistributionIsNotCopiedIntoItself()
{
    QTemporaryDir root;
    const QString data = root.filePath("data");
    makeData(data);
    // The destination lies inside the tree being copied, so the copy must not walk into the folder
    // it is filling.
    const QString dest = data + "/inside";
    QVERIFY(!copyContent(data, dest));
    QCOMPARE(readFile(dest + "/common.txt"), QByteArray("from data"));
    // A nested inside/inside would mean the destination had been copied into itself.
    QVERIFY(!QFileInfo::exists(dest + "/inside"));
}

void TestCopyRules::linkBackUpTheTreeEnds()
{
    QTemporaryDir root;
    const QString data = root.filePath("data");
    makeData(data);
    // The link points from inside main_inf back up to data, which makes a cycle that a walk
    // following links would never leave.
    QVERIFY(QFile::link(data, data + "/main_inf/loop"));
    QVERIFY(!copyContent(data, root.filePath("dest")));
    QCOMPARE(readFile(root.filePath("dest/main_inf/deep/kept.txt")), QByteArray("kept"));
    // QFileInfo::exists follows links, so this passes only if the link was neither walked nor
    // recreated as a link back to data.
    QVERIFY(!QFileInfo::exists(root.filePath("dest/main_inf/loop/main_inf")));
}

void TestCopyRules::fileCopiedOntoItselfStays()
{
    QTemporaryDir root;
    const QString data = root.filePath("data");
    makeData(data);
    // Copying a folder onto itself and a file into its own folder must both succeed and keep the
    // content, not empty it.
    QVERIFY(!copyContent(data + "/kr_Alpha", data + "/kr_Alpha"));
    QCOMPARE(readFile(data + "/kr_Alpha/logo.png"), QByteArray("logo"));
    QVERIFY(!copyFileInto(data + "/common.txt", data));
    QCOMPARE(readFile(data + "/common.txt"), QByteArray("from data"));
}

void TestCopyRules::fileNeverReplacesAFolder()
{
    QTemporaryDir root;
    writeFile(root.filePath("src/notes"), "a file");
    writeFile(root.filePath("dest/notes/mine.txt"), "the user's");
    // notes is a file in src, but dest/notes is a user's folder with content; the copy must fail,
    // not remove the folder.
    const CopyResult failed = copyFileInto(root.filePath("src/notes"), root.filePath("dest"));
    QVERIFY(failed);
    // The failure names the path in the way in the destination, not the source file.
    QCOMPARE(failed->path, root.filePath("dest/notes"));
    QCOMPARE(failed->reason, QStringLiteral("A folder of this name is in the way"));
    QCOMPARE(readFile(root.filePath("dest/notes/mine.txt")), QByteArray("the user's"));
}

void TestCopyRules::largeFileTakesItsNameOnlyWhenWhole()
{
    QTemporaryDir root;
    // The file is two and a half copy blocks long, so it is read as two full blocks and one half
    // block.
    QByteArray content(int(platform::kCopyBlockBytes * 5 / 2), '\0');
    for (int i = 0; i < content.size(); i += 4096)
        content[i] = char(i / 4096);
    writeFile(root.filePath("src/module.bin"), content);
    QDir().mkpath(root.filePath("dest"));
    const QString target = root.filePath("dest/module.bin");
    // Asked between the blocks of the file and once more after it: the name comes with the last.
    QList<bool> namedWhenAsked;
    // The callback reports whether the target name exists yet and always lets the copy go on.
    const CopyResult failed = copyFileInto(root.filePath("src/module.bin"), root.filePath("dest"), [&] {
        namedWhenAsked << QFileInfo::exists(target);
        return true;
    });
    QVERIFY(!failed);
    // Three asks for 2.5 blocks: after block 1 and after block 2 the name is still absent; on the
    // ask after the last block it is present. So the file takes its name only once it is whole.
    QCOMPARE(namedWhenAsked, (QList<bool>{false, false, true}));
    QVERIFY(readFile(target) == content);
}

void TestCopyRules::stoppedCopyLeavesNothingBehind()
{
    QTemporaryDir root;
    // Two full blocks make sure the callback is reached before the copy is done.
    writeFile(root.filePath("src/module.bin"), QByteArray(int(platform::kCopyBlockBytes * 2), 'x'));
    writeFile(root.filePath("dest/module.bin"), "the earlier module");
    const CopyResult failed =
        copyFileInto(root.filePath("src/module.bin"), root.filePath("dest"), [] { return false; });
    QVERIFY(failed);
    QVERIFY(failed->stopped);
    // The earlier file stays whole, and no part of the new one is left in the folder.
    QCOMPARE(readFile(root.filePath("dest/module.bin")), QByteArray("the earlier module"));
    // Only module.bin is listed, hidden names included, so no temporary file of the stopped copy
    // is left.
    QCOMPARE(QDir(root.filePath("dest")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"module.bin"});
}

void TestCopyRules::stoppingBetweenFilesEndsTheCopy()
{
    QTemporaryDir root;
    const QString data = root.filePath("data");
    makeData(data);
    int asked = 0;
    // The first ask gets true (asked becomes 1) and the second gets false (asked becomes 2), so
    // the copy of main_inf is allowed one step on and then stopped.
    const CopyResult failed = CopyFileorFolderR(data + "/main_inf", root.filePath("dest"), [&] { return ++asked < 2; });
    QVERIFY(failed);
    QVERIFY(failed->stopped);
    QCOMPARE(asked, 2);
    // Two files went in, then the copy ended.
    QStringList copied;
    // Files are listed with hidden ones and every sub-folder, so a leftover or a half file would
    // also be counted.
    for (QDirIterator it(root.filePath("dest"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        copied << it.next();
    QCOMPARE(copied.size(), 2);
}

void TestCopyRules::replacedNameGetsTheNewFile_data()
{
    // With true, dest/common.txt is a symbolic link to elsewhere.txt rather than a file of its
    // own.
    QTest::addColumn<bool>("link"); // the name is a link to a file elsewhere, not a file
    QTest::newRow("a file") << false;
    QTest::newRow("a link") << true;
}

void TestCopyRules::replacedNameGetsTheNewFile()
{
    QFETCH(bool, link);
    QTemporaryDir root;
    writeFile(root.filePath("src/common.txt"), "new");
    writeFile(root.filePath("elsewhere.txt"), "the user's");
    QDir().mkpath(root.filePath("dest"));
    if (link)
        QVERIFY(QFile::link(root.filePath("elsewhere.txt"), root.filePath("dest/common.txt")));
    else
        writeFile(root.filePath("dest/common.txt"), "old");
    QVERIFY(!copyFileInto(root.filePath("src/common.txt"), root.filePath("dest")));
    // The link is replaced by a regular file; writing through it would have overwritten
    // elsewhere.txt.
    QVERIFY(!QFileInfo(root.filePath("dest/common.txt")).isSymLink());
    QCOMPARE(readFile(root.filePath("dest/common.txt")), QByteArray("new"));
    // The file the link pointed at keeps the user's content in both rows.
    QCOMPARE(readFile(root.filePath("elsewhere.txt")), QByteArray("the user's"));
}

void TestCopyRules::destinationIsSyncedOnce()
{
    QTemporaryDir root;
    makeData(root.filePath("data"));
    QVERIFY(!copyContent(root.filePath("data"), root.filePath("dest")));
    // An empty result means success; one sync of the whole destination after the copy is enough.
    QVERIFY(!syncDestination(root.filePath("dest")));
    // A destination that is gone is reported with its path.
    const CopyResult failed = syncDestination(root.filePath("gone"));
    QVERIFY(failed);
    QCOMPARE(failed->path, root.filePath("gone"));
    // The reason carries the system's error text for the missing folder.
    QVERIFY(failed->reason.contains("No such file or directory"));
}

void TestCopyRules::destinationInsideData_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("inside");
    // Each row gives a destination relative to the test's folder and whether liesInside should
    // find it within data.
    QTest::newRow("data itself") << "data" << true;
    QTest::newRow("data with a trailing slash") << "data/" << true;
    QTest::newRow("a variant") << "data/kr_Alpha" << true;
    // A folder that does not exist yet still counts as inside when its path leads into data.
    QTest::newRow("new folder inside a variant") << "data/kr_Alpha/new/product" << true;
    QTest::newRow("through a link to data") << "link-to-data/x" << true;
    // Only resolves into data once the ".." is taken out, which needs elsewhere to exist (it is
    // made in the test).
    QTest::newRow("through dots") << "elsewhere/../data/x" << true;
    // data2 starts with the same letters as data, so the check must compare whole path parts, not
    // a string prefix.
    QTest::newRow("sibling with a longer name") << "data2/product" << false;
    // The folder that holds data is not inside data.
    QTest::newRow("the distribution beside data") << "." << false;
    QTest::newRow("elsewhere") << "elsewhere/product" << false;
}

void TestCopyRules::destinationInsideData()
{
    QFETCH(QString, destination);
    QFETCH(bool, inside);
    QTemporaryDir root;
    makeData(root.filePath("data"));
    // Made so that "elsewhere/../data/x" and "elsewhere/product" pass through a real folder.
    QDir(root.path()).mkpath("elsewhere");
    // Needed by the "through a link to data" row; the link is resolved, not taken as a name of its
    // own.
    QVERIFY(QFile::link(root.filePath("data"), root.filePath("link-to-data")));
    QCOMPARE(liesInside(root.filePath(destination), root.filePath("data")), inside);
}

void TestCopyRules::copyFailure_data()
{
    // Each row tells which path the failure must name and the texts its reason may contain.
    QTest::addColumn<QString>("failedPath");  // relative to the test's folder
    QTest::addColumn<QStringList>("reasons"); // the reason holds one of them
    QTest::newRow("a file of the distribution that cannot be read")
        << "data/broken" << QStringList{"No such file or directory"};
    QTest::newRow("a nested file of the distribution that cannot be read")
        << "data/main_inf/deep/broken" << QStringList{"No such file or directory"};
    QTest::newRow("a destination that cannot be written")
        << "dest/.hidden_setting" << QStringList{"Operation not permitted", "Permission denied"};
    QTest::newRow("a full disk") << "dest/big.bin" << QStringList{"No space left on device"};
    QTest::newRow("a file of the user's where a folder goes")
        << "dest/main_inf" << QStringList{"A file of this name is in the way"};
}

void TestCopyRules::copyFailure()
{
    QFETCH(QString, failedPath);
    QFETCH(QStringList, reasons);
    QTemporaryDir root;
    const QString data = root.filePath("data");
    const QString dest = root.filePath("dest");
    makeData(data);
    QVERIFY(QDir().mkpath(dest));
    std::unique_ptr<testsupport::UnwritableFolder> unwritable;
    std::unique_ptr<testsupport::SmallVolume> volume;
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // A "broken" row puts a symbolic link to a path that does not exist in place of a distribution
    // file, so opening it fails with "No such file or directory".
    if (failedPath.endsWith("broken")) {
        QVERIFY(QFile::link(root.filePath("nowhere"), root.filePath(failedPath)));
    } else if (tag.contains("cannot be written")) {
        // Held in a unique_ptr so it stays alive through the copy below; the row is skipped when
        // ok() reports that it could not be set up.
        unwritable = std::make_unique<testsupport::UnwritableFolder>(dest);
        if (!unwritable->ok())
            QSKIP("this system cannot make a folder unwritable");
    } else if (tag.contains("full disk")) {
        // Kept alive like the folder above, and the row is skipped when ok() is false. Only then
        // is big.bin added to data as the file expected to fail.
        volume = std::make_unique<testsupport::SmallVolume>(dest, 64);
        if (!volume->ok())
            QSKIP("mounting a small volume needs root");
        writeFile(data + "/big.bin", QByteArray(300 * 1024, 'x'));
    } else {
        // The only row left, "where a folder goes": a user's file takes the name of the main_inf
        // folder.
        writeFile(dest + "/main_inf", "the user's file");
    }

    const CopyResult failed = copyContent(data, dest);
    QVERIFY(failed);
    // Because copyContent stops at the first failure, this checks that the failing entry is the
    // one the row names.
    QCOMPARE(failed->path, root.filePath(failedPath));
    QVERIFY2(
        std::any_of(reasons.cbegin(), reasons.cend(), [&](const QString &r) { return failed->reason.contains(r); }),
        qPrintable(failed->reason));
    // The message is the fixed text, the failing path, a newline, then the reason as it is.
    QCOMPARE(copyFailureMessage(*failed), "Copy failed! - " + root.filePath(failedPath) + "\n" + failed->reason);
    // On a full disk the partly written big.bin must not be left in the destination.
    if (volume) // no half file is left
        QVERIFY(!QFileInfo::exists(dest + "/big.bin"));
    if (tag.contains("where a folder goes"))
        QCOMPARE(readFile(dest + "/main_inf"), QByteArray("the user's file"));
}

void TestCopyRules::reinstallKeepsMainInf()
{
    QTemporaryDir root;
    const QString dest = root.filePath("dest");
    // An installer bundle in dest marks it as an earlier installation, which lets
    // prepareDestination clear the product's files.
    writeFile(dest + "/install_zr.app/Contents/MacOS/install_zr", "old installer");
    writeFile(dest + "/install_zr.app/Contents/Resources/old.png", "old");
    writeFile(dest + "/KR8_dm.ver", "old version");
    writeFile(dest + "/setlingas", "It\n");
    writeFile(dest + "/main_inf/settingslocal/data_set/proxy", "10.0.0.1\n");
    const QString data = root.filePath("data");
    makeData(data);

    // The earlier installer, the version file and the language file go, but main_inf with the
    // user's settings stays.
    QCOMPARE(prepareDestination(dest, data), DestinationState::Ready);
    QVERIFY(!QFileInfo::exists(dest + "/install_zr.app"));
    QVERIFY(!QFileInfo::exists(dest + "/KR8_dm.ver"));
    QVERIFY(!QFileInfo::exists(dest + "/setlingas"));
    QCOMPARE(readFile(dest + "/main_inf/settingslocal/data_set/proxy"), QByteArray("10.0.0.1\n"));

    QVERIFY(!copyContent(data, dest));
    // The copy merges into the kept main_inf: the proxy setting is not in data, so it survives,
    // and title.txt from data is added.
    QCOMPARE(readFile(dest + "/main_inf/settingslocal/data_set/proxy"), QByteArray("10.0.0.1\n"));
    QCOMPARE(readFile(dest + "/main_inf/IconSC/title.txt"), QByteArray("Lumaro\n"));
}

void TestCopyRules::reinstallClearsOnlyTheProductsFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cleared");
    // Each row puts one name in an earlier installation and tells whether prepareDestination
    // should remove it.
    QTest::newRow("a file of the common content") << "common.txt" << true;
    QTest::newRow("a file of the chosen variant") << "logo.png" << true;
    // Files of any variant count as the product's, not only those of the chosen one.
    QTest::newRow("a file of another variant") << "beta.txt" << true;
    QTest::newRow("module version file") << "KR8_old.ver" << true;
    QTest::newRow("module package left by a failed run") << "KR8_old.7z" << true;
    QTest::newRow("language file") << "setlingas" << true;
    QTest::newRow("the user's document") << "thesis.docx" << false;
    QTest::newRow("the user's hidden file") << ".bashrc" << false;
    // A hidden name, even one ending like a version file, belongs to the user and stays.
    QTest::newRow("a hidden name like a version file") << ".cover" << false;
    // A ._ companion is kept, though the name it follows is one the product's files would be
    // cleared for.
    QTest::newRow("a resource-fork companion") << "._KR8_old.7z" << false;
}

void TestCopyRules::reinstallClearsOnlyTheProductsFiles()
{
    QFETCH(QString, name);
    QFETCH(bool, cleared);
    QTemporaryDir root;
    const QString data = root.filePath("data");
    makeData(data);
    const QString dest = root.filePath("dest");
    // Marks dest as an earlier installation, so clearing applies.
    writeFile(dest + "/install_zr.app/Contents/MacOS/install_zr", "old installer");
    writeFile(dest + "/" + name, "there before");
    // A user's sub-folder must come through untouched in every row.
    writeFile(dest + "/photos/cat.jpg", "cat");

    QCOMPARE(prepareDestination(dest, data), DestinationState::Ready);
    QCOMPARE(QFileInfo::exists(dest + "/" + name), !cleared);
    QCOMPARE(readFile(dest + "/photos/cat.jpg"), QByteArray("cat"));
}

void TestCopyRules::onlyEarlierInstallerLeftIsRemovedAndRecreated()
{
    QTemporaryDir root;
    const QString dest = root.filePath("dest");
    writeFile(dest + "/install_zr.app/Contents/MacOS/install_zr", "old installer");
    writeFile(dest + "/7za", "old");
    const QString data = root.filePath("data");
    makeData(data);

    // With only the installer and the product's files left, the whole destination is removed, yet
    // the state is still Ready.
    QCOMPARE(prepareDestination(dest, data), DestinationState::Ready);
    QVERIFY(!QFileInfo::exists(dest));

    // copyContent recreates the removed destination with mkpath before copying.
    QVERIFY(!copyContent(data, dest));
    QCOMPARE(readFile(dest + "/common.txt"), QByteArray("from data"));
}

void TestCopyRules::userFolderWithoutInstallationKeepsItsFiles()
{
    QTemporaryDir root;
    const QString dest = root.filePath("My Documents");
    writeFile(dest + "/thesis.odt", "years of work");
    writeFile(dest + "/photos/cat.jpg", "cat");
    // Without an installer bundle no clearing happens, so even a KR8_ .ver name is kept.
    writeFile(dest + "/KR8_mine.ver", "a name like the product's");

    QCOMPARE(prepareDestination(dest, root.filePath("data")), DestinationState::Ready);
    QCOMPARE(readFile(dest + "/thesis.odt"), QByteArray("years of work"));
    QCOMPARE(readFile(dest + "/KR8_mine.ver"), QByteArray("a name like the product's"));
    QCOMPARE(readFile(dest + "/photos/cat.jpg"), QByteArray("cat"));

    QTemporaryDir fresh;
    const QString created = fresh.filePath("new/deeper");
    // A destination that does not exist is created with all missing parents.
    QCOMPARE(prepareDestination(created, root.filePath("data")), DestinationState::Ready);
    QVERIFY(QFileInfo(created).isDir());
}

void TestCopyRules::destinationThatCannotBeCreated()
{
    QTemporaryDir root;
    writeFile(root.filePath("afile"), "x");
    // A path that is a file, and a path below a file, both give CannotCreate, and the file itself
    // is left as it was.
    QCOMPARE(prepareDestination(root.filePath("afile"), root.filePath("data")), DestinationState::CannotCreate);
    QCOMPARE(prepareDestination(root.filePath("afile/below"), root.filePath("data")), DestinationState::CannotCreate);
    QCOMPARE(readFile(root.filePath("afile")), QByteArray("x"));
}

void TestCopyRules::refusedDestinations_data()
{
    // $ROOT and $HOME in a destination are replaced before the check.
    QTest::addColumn<QString>("destination"); // $ROOT: the test's folder, $HOME: the home folder
    // Names which message is expected; an empty text means no refusal.
    QTest::addColumn<QString>("refusal");     // "distribution", "system" or "" (allowed)
    QTest::newRow("the distribution folder") << "$ROOT/dist"
                                             << "distribution";
    // A folder that contains the distribution is refused just like the distribution itself.
    QTest::newRow("a folder that holds the distribution") << "$ROOT"
                                                          << "distribution";
    QTest::newRow("a new folder inside a variant") << "$ROOT/dist/data/kr_Alpha/x"
                                                   << "distribution";
    QTest::newRow("beside the distribution") << "$ROOT/product"
                                             << "";
    QTest::newRow("the home folder") << "$HOME"
                                     << "system";
    QTest::newRow("the home folder with a trailing slash") << "$HOME/"
                                                           << "system";
    QTest::newRow("a link to the home folder") << "$ROOT/link-to-home"
                                               << "system";
    // A folder of its own inside the home folder is allowed; only the home folder itself is
    // refused.
    QTest::newRow("a folder in the home folder") << "$HOME/Lumaro WPs"
                                                 << "";
    QTest::newRow("the root folder") << "/"
                                     << "system";
    QTest::newRow("a system folder") << "/usr"
                                     << "system";
    // A new folder directly in the root is allowed, though the root itself is refused.
    QTest::newRow("a new folder directly in /") << "/lumaro-product-that-is-not-there"
                                                << "";
}

void TestCopyRules::refusedDestinations()
{
    QFETCH(QString, destination);
    QFETCH(QString, refusal);
    QTemporaryDir root;
    const QString home = root.filePath("home");
    QVERIFY(QDir().mkpath(home));
    const QByteArray oldHome = qgetenv("HOME");
    // HOME points at a folder inside the test's folder, so the home check compares against that
    // folder.
    qputenv("HOME", QFile::encodeName(home));
    makeData(root.filePath("dist/data"));
    QVERIFY(QFile::link(home, root.filePath("link-to-home")));
    // The home folder is reached here both directly and through the link made above.
    destination.replace("$ROOT", root.path()).replace("$HOME", home);

    const std::optional<QString> refused = destinationRefusal(destination, root.filePath("dist"));
    // HOME is restored right after the check, before the comparisons that may end the test.
    qputenv("HOME", oldHome);
    if (refusal == QLatin1String("distribution"))
        QCOMPARE(refused, "The destination must lie outside the distribution! - " + destination);
    else if (refusal == QLatin1String("system"))
        QCOMPARE(refused, "The destination must be a folder of its own, not the home folder or a system folder! - " +
                              destination);
    else
        QCOMPARE(refused, std::nullopt);
}

void TestCopyRules::deleteEntireFolder_data()
{
    // With false the removal returns at the first error; with true it goes on and returns the
    // first error at the end.
    QTest::addColumn<bool>("continueOnErrors");
    QTest::addColumn<QStringList>("expectedAttempts");
    QTest::addColumn<QStringList>("remaining");
    // Files first, by name, then the sub-folders; the first failure stops the run or is remembered.
    QTest::newRow("stop at the first error")
        << false << QStringList{"a.txt"} << QStringList{"a.txt", "b.txt", "sub", "sub/c.txt"};
    // After the a.txt failure the run still removes b.txt, then c.txt inside sub, then sub itself;
    // only a.txt is left.
    QTest::newRow("go on, keep the folder")
        << true << QStringList{"a.txt", "b.txt", "c.txt", "sub"} << QStringList{"a.txt"};
}

void TestCopyRules::deleteEntireFolder()
{
    QFETCH(bool, continueOnErrors);
    QFETCH(QStringList, expectedAttempts);
    QFETCH(QStringList, remaining);
    QTemporaryDir root;
    const QString folder = root.filePath("tree");
    writeFile(folder + "/a.txt", "a");
    writeFile(folder + "/b.txt", "b");
    writeFile(folder + "/sub/c.txt", "c");

    QStringList attempts;
    // The remover fails only for a.txt, with EACCES. The second false leaves sub-folders to be
    // removed along with everything else.
    const int result = DeleteEntireFolder(folder, continueOnErrors, false, failingFor("a.txt", EACCES, &attempts));
    // Both rows return EACCES: the first row because it stops there, the second because the first
    // error is remembered.
    QCOMPARE(result, EACCES);
    QCOMPARE(attempts, expectedAttempts);
    QStringList left;
    for (const QString &name : QStringList{"a.txt", "b.txt", "sub", "sub/c.txt"})
        if (QFileInfo::exists(folder + "/" + name))
            left << name;
    QCOMPARE(left, remaining);
    // The folder itself survives in both rows, because a.txt is still in it.
    QVERIFY(QFileInfo(folder).isDir());
}

void TestCopyRules::deleteEntireFolderKeepingSubFolders()
{
    QTemporaryDir root;
    const QString folder = root.filePath("tree");
    writeFile(folder + "/a.txt", "a");
    writeFile(folder + "/.hidden", "h");
    writeFile(folder + "/sub/c.txt", "c");
    // With the third argument true, the files go (the hidden one too) but sub and its content
    // stay, and the result is ENOTEMPTY because the folder cannot be removed.
    QCOMPARE(DeleteEntireFolder(folder, true, true), ENOTEMPTY);
    QVERIFY(!QFileInfo::exists(folder + "/a.txt"));
    QVERIFY(!QFileInfo::exists(folder + "/.hidden"));
    QCOMPARE(readFile(folder + "/sub/c.txt"), QByteArray("c"));

    QVERIFY(QDir(folder + "/sub").removeRecursively());
    writeFile(folder + "/d.txt", "d");
    // Once no sub-folder is left the same call removes the files and the folder, and returns 0.
    QCOMPARE(DeleteEntireFolder(folder, true, true), 0);
    QVERIFY(!QFileInfo::exists(folder));
}

void TestCopyRules::deleteEntireFolderDeletesLinksNotTargets()
{
    QTemporaryDir root;
    const QString outside = root.filePath("outside");
    writeFile(outside + "/precious.txt", "keep me");
    const QString folder = root.filePath("tree");
    writeFile(folder + "/a.txt", "a");
    // Links to a folder and to a file outside the tree; removing them must not reach what they
    // point at.
    QVERIFY(QFile::link(outside, folder + "/link-to-folder"));
    QVERIFY(QFile::link(outside + "/precious.txt", folder + "/link-to-file"));

    // Returns 0, so removing the links counts as success.
    QCOMPARE(DeleteEntireFolder(folder, true, false), 0);
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(readFile(outside + "/precious.txt"), QByteArray("keep me"));
}

void TestCopyRules::deleteMissingFolder()
{
    // An empty path and a path that does not exist both give 0, whatever the flags are.
    QCOMPARE(DeleteEntireFolder(QString(), true, false), 0);
    QCOMPARE(DeleteEntireFolder(QStringLiteral("/nonexistent/folder"), false, false), 0);
}

void TestCopyRules::modulePackage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isModule");
    QTest::newRow("package") << "KR8_dm.7z" << true;
    // Matching ignores case.
    QTest::newRow("capital Z") << "Suite.7Z" << true;
    QTest::newRow("7zip") << "x.7zip" << false;
    QTest::newRow("version file") << "KR8_dm.ver" << false;
    // Only the ending counts, with no dot needed: "tools7z" is a module, while "x.7zip" is not
    // because it does not end in 7z.
    QTest::newRow("name ending in 7z") << "tools7z" << true;
}

void TestCopyRules::modulePackage()
{
    QFETCH(QString, name);
    QFETCH(bool, isModule);
    QCOMPARE(isModulePackage(name), isModule);
    // The module line has the same form for every name, module or not, and ends in CR LF.
    QCOMPARE(moduleLine(name), QStringLiteral(" - Module......") + name + QStringLiteral("\r\n"));
}

void TestCopyRules::progressWidths()
{
    // The filled width is total × done ÷ count: 421 × 1 ÷ 4 = 105.25, up to 421 × 4 ÷ 4 = 421.
    const QList<double> expected = {105.25, 210.5, 315.75, 421.0};
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(progressFilledWidth(421, i, 4), expected.at(i - 1));
    // A count of zero gives 0 and no division by zero.
    QCOMPARE(progressFilledWidth(421, 1, 0), 0.0);
}

void TestCopyRules::languageFile()
{
    QTemporaryDir root;
    const QString file = root.filePath("setlingas");
    writeFile(file, "It\r\nold second line\r\n");
    // The language file is rewritten with only the new code, and the old second line is gone.
    QVERIFY(!Scrivi_lingua(file, QStringLiteral("En")));
    QCOMPARE(QString::fromUtf8(readFile(file)).trimmed(), QStringLiteral("En"));
    // The parent folder is not created, so writing into a folder that does not exist fails with
    // that path and a reason.
    const CopyResult failed = Scrivi_lingua(root.filePath("missing/setlingas"), QStringLiteral("It"));
    QVERIFY(failed);
    QCOMPARE(failed->path, root.filePath("missing/setlingas"));
    QVERIFY(!failed->reason.isEmpty());
}

void TestCopyRules::handOff_data()
{
    QTest::addColumn<QByteArray>("script"); // empty: no installer at all
    QTest::addColumn<bool>("executable");
    // The time, in milliseconds, before runInstaller asks for the installer to be brought forward.
    QTest::addColumn<int>("startMs");
    // The InstallerRun::End value, stored as an int for the data table.
    QTest::addColumn<int>("end");
    // The installer's own exit code; -1 when it never started.
    QTest::addColumn<int>("installerCode");
    // Whether the bring-forward callback is expected to be called.
    QTest::addColumn<bool>("broughtForward");
    // Text the run's reason must contain; empty matches any reason.
    QTest::addColumn<QString>("reason");
    // What exitCodeAfter must give: the installer's code when it finished, 1 when it could not
    // start.
    QTest::addColumn<int>("wizardCode");
    const int finished = int(InstallerRun::End::Finished);
    const int cannotStart = int(InstallerRun::End::CannotStart);
    // An installer that ended before it was brought forward is never asked for again: opening its
    // bundle would start a second installation. The long start time ends with the installer.
    QTest::newRow("ends at once with success")
        << QByteArray("exit 0\n") << true << 60000 << finished << 0 << false << "" << 0;
    QTest::newRow("ends at once with a failure")
        << QByteArray("exit 1\n") << true << 60000 << finished << 1 << false << "" << 1;
    // Runs until it is brought forward (the recorder leaves the file it waits for).
    QTest::newRow("still running when brought forward")
        << QByteArray("while [ ! -e \"$0.front\" ]; do sleep 0.05; done\nexit 0\n") << true << 100 << finished << 0
        << true << "" << 0;
    QTest::newRow("not executable") << QByteArray("exit 0\n") << false << 60000 << cannotStart << -1 << false
                                    << "Permission denied" << 1;
    // An empty script means putInstaller is not called at all, so there is no installer file.
    QTest::newRow("missing") << QByteArray() << true << 60000 << cannotStart << -1 << false
                             << "No such file or directory" << 1;
}

void TestCopyRules::handOff()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, executable);
    QFETCH(int, startMs);
    QFETCH(int, end);
    QFETCH(int, installerCode);
    QFETCH(bool, broughtForward);
    QFETCH(QString, reason);
    QFETCH(int, wizardCode);
    QTemporaryDir dest;
    if (!script.isEmpty())
        putInstaller(dest.path(), script, executable);

    QStringList asked;
    QProcess process;
    // The fourth argument is a callback that always answers false in this test.
    const InstallerRun run = runInstaller(
        process, dest.path(), startMs,
        [&](const QString &bundle) {
            asked << bundle;
            // Writing the ".front" file is what lets the waiting script of the "still running" row
            // end.
            writeFile(installerExecutable(dest.path()) + ".front", "");
        },
        [] { return false; });
    QCOMPARE(int(run.end), end);
    QCOMPARE(run.exitCode, installerCode);
    // Expected to be called at most once, and only with the bundle path of this destination.
    QCOMPARE(asked, broughtForward ? QStringList{installerBundle(dest.path())} : QStringList());
    QVERIFY2(run.reason.contains(reason), qPrintable(run.reason));
    QCOMPARE(exitCodeAfter(run), wizardCode);
    if (run.end == InstallerRun::End::CannotStart)
        QCOMPARE(installerStartFailureMessage(dest.path(), run.reason),
                 "install_zr could not be started! - " + installerExecutable(dest.path()) + "\n" + run.reason);
}

// Runs the tests without a GUI application object. The .moc include below is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCopyRules)
#include "tst_copyrules.moc"
