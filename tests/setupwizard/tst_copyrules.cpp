// Copy rules of the wizard on small trees made at test time.
#include "copyrules.h"
#include "progressbar.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace wizard;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// data: the common content of a small distribution, with a variant inside it.
void makeData(const QString &data)
{
    writeFile(data + "/7za", "#!/bin/sh\n");
    QFile::setPermissions(data + "/7za", QFile::permissions(data + "/7za") | QFileDevice::ExeOwner);
    writeFile(data + "/KR8_dm.7z", "package");
    writeFile(data + "/common.txt", "from data");
    writeFile(data + "/kr_notes.txt", "top-level kr_ file");
    writeFile(data + "/main_inf/IconSC/title.txt", "Lumaro\n");
    writeFile(data + "/main_inf/kr_old/stale.txt", "nested variant folder");
    writeFile(data + "/main_inf/deep/kr_file.txt", "nested kr_ file");
    writeFile(data + "/main_inf/deep/kept.txt", "kept");
    writeFile(data + "/kr_Alpha/common.txt", "from variant");
    writeFile(data + "/kr_Alpha/logo.png", "logo");
    writeFile(data + "/kr_Alpha/inner/kr_skip/x.txt", "skipped");
}

void copyContent(const QString &source, const QString &target)
{
    QDir().mkpath(target);
    for (const QString &entry : topLevelEntries(source))
        copyTopLevelEntry(entry, target);
}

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

class TestCopyRules : public QObject {
    Q_OBJECT
private slots:
    void commonContentThenVariant();
    void copiedProgramStaysExecutable();
    void destinationInsideTheDistributionIsNotCopiedIntoItself();
    void linkBackUpTheTreeEnds();
    void fileCopiedOntoItselfStays();
    void fileNeverReplacesAFolder();
    void destinationInsideData_data();
    void destinationInsideData();

    void reinstallKeepsMainInf();
    void onlyEarlierInstallerLeftIsRemovedAndRecreated();
    void userFolderWithoutInstallationKeepsItsFiles();
    void destinationThatCannotBeCreated();

    void deleteEntireFolder_data();
    void deleteEntireFolder();
    void deleteEntireFolderKeepingSubFolders();
    void deleteEntireFolderDeletesLinksNotTargets();
    void deleteMissingFolder();

    void modulePackage_data();
    void modulePackage();
    void progressWidths();
    void languageFile();
};

void TestCopyRules::commonContentThenVariant()
{
    QTemporaryDir root;
    const QString data = root.filePath("data");
    const QString dest = root.filePath("dest");
    makeData(data);

    copyContent(data, dest);
    copyContent(data + "/kr_Alpha", dest);

    QCOMPARE(readFile(dest + "/kr_notes.txt"), QByteArray("top-level kr_ file"));
    QVERIFY(!QFileInfo::exists(dest + "/kr_Alpha"));
    QVERIFY(!QFileInfo::exists(dest + "/main_inf/kr_old"));
    QVERIFY(!QFileInfo::exists(dest + "/main_inf/deep/kr_file.txt"));
    QCOMPARE(readFile(dest + "/main_inf/deep/kept.txt"), QByteArray("kept"));
    QCOMPARE(readFile(dest + "/main_inf/IconSC/title.txt"), QByteArray("Lumaro\n"));
    QCOMPARE(readFile(dest + "/common.txt"), QByteArray("from variant"));
    QCOMPARE(readFile(dest + "/logo.png"), QByteArray("logo"));
    QVERIFY(QFileInfo(dest + "/inner").isDir());
    QVERIFY(!QFileInfo::exists(dest + "/inner/kr_skip"));
    QCOMPARE(readFile(dest + "/KR8_dm.7z"), QByteArray("package"));
}

void TestCopyRules::copiedProgramStaysExecutable()
{
    QTemporaryDir root;
    makeData(root.filePath("data"));
    copyContent(root.filePath("data"), root.filePath("dest"));
    QVERIFY(QFileInfo(root.filePath("dest/7za")).isExecutable());
}

void TestCopyRules::destinationInsideTheDistributionIsNotCopiedIntoItself()
{
    QTemporaryDir root;
    const QString data = root.filePath("data");
    makeData(data);
    const QString dest = data + "/inside";
    copyContent(data, dest);
    QCOMPARE(readFile(dest + "/common.txt"), QByteArray("from data"));
    QVERIFY(!QFileInfo::exists(dest + "/inside"));
}

void TestCopyRules::linkBackUpTheTreeEnds()
{
    QTemporaryDir root;
    const QString data = root.filePath("data");
    makeData(data);
    QVERIFY(QFile::link(data, data + "/main_inf/loop"));
    copyContent(data, root.filePath("dest"));
    QCOMPARE(readFile(root.filePath("dest/main_inf/deep/kept.txt")), QByteArray("kept"));
    QVERIFY(!QFileInfo::exists(root.filePath("dest/main_inf/loop/main_inf")));
}

void TestCopyRules::fileCopiedOntoItselfStays()
{
    QTemporaryDir root;
    const QString data = root.filePath("data");
    makeData(data);
    copyContent(data + "/kr_Alpha", data + "/kr_Alpha");
    QCOMPARE(readFile(data + "/kr_Alpha/logo.png"), QByteArray("logo"));
    QVERIFY(copyFileInto(data + "/common.txt", data));
    QCOMPARE(readFile(data + "/common.txt"), QByteArray("from data"));
}

void TestCopyRules::fileNeverReplacesAFolder()
{
    QTemporaryDir root;
    writeFile(root.filePath("src/notes"), "a file");
    writeFile(root.filePath("dest/notes/mine.txt"), "the user's");
    QVERIFY(!copyFileInto(root.filePath("src/notes"), root.filePath("dest")));
    QCOMPARE(readFile(root.filePath("dest/notes/mine.txt")), QByteArray("the user's"));
}

void TestCopyRules::destinationInsideData_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("inside");
    QTest::newRow("data itself") << "data" << true;
    QTest::newRow("data with a trailing slash") << "data/" << true;
    QTest::newRow("a variant") << "data/kr_Alpha" << true;
    QTest::newRow("new folder inside a variant") << "data/kr_Alpha/new/product" << true;
    QTest::newRow("through a link to data") << "link-to-data/x" << true;
    QTest::newRow("through dots") << "elsewhere/../data/x" << true;
    QTest::newRow("sibling with a longer name") << "data2/product" << false;
    QTest::newRow("the distribution beside data") << "." << false;
    QTest::newRow("elsewhere") << "elsewhere/product" << false;
}

void TestCopyRules::destinationInsideData()
{
    QFETCH(QString, destination);
    QFETCH(bool, inside);
    QTemporaryDir root;
    makeData(root.filePath("data"));
    QDir(root.path()).mkpath("elsewhere");
    QVERIFY(QFile::link(root.filePath("data"), root.filePath("link-to-data")));
    QCOMPARE(liesInside(root.filePath(destination), root.filePath("data")), inside);
}

void TestCopyRules::reinstallKeepsMainInf()
{
    QTemporaryDir root;
    const QString dest = root.filePath("dest");
    writeFile(dest + "/install_zr.app/Contents/MacOS/install_zr", "old installer");
    writeFile(dest + "/install_zr.app/Contents/Resources/old.png", "old");
    writeFile(dest + "/KR8_dm.ver", "old version");
    writeFile(dest + "/setlingas", "It\n");
    writeFile(dest + "/main_inf/settingslocal/data_set/proxy", "10.0.0.1\n");

    QCOMPARE(prepareDestination(dest), DestinationState::Ready);
    QVERIFY(!QFileInfo::exists(dest + "/install_zr.app"));
    QVERIFY(!QFileInfo::exists(dest + "/KR8_dm.ver"));
    QVERIFY(!QFileInfo::exists(dest + "/setlingas"));
    QCOMPARE(readFile(dest + "/main_inf/settingslocal/data_set/proxy"), QByteArray("10.0.0.1\n"));

    const QString data = root.filePath("data");
    makeData(data);
    copyContent(data, dest);
    QCOMPARE(readFile(dest + "/main_inf/settingslocal/data_set/proxy"), QByteArray("10.0.0.1\n"));
    QCOMPARE(readFile(dest + "/main_inf/IconSC/title.txt"), QByteArray("Lumaro\n"));
}

void TestCopyRules::onlyEarlierInstallerLeftIsRemovedAndRecreated()
{
    QTemporaryDir root;
    const QString dest = root.filePath("dest");
    writeFile(dest + "/install_zr.app/Contents/MacOS/install_zr", "old installer");
    writeFile(dest + "/7za", "old");

    QCOMPARE(prepareDestination(dest), DestinationState::Ready);
    QVERIFY(!QFileInfo::exists(dest));

    const QString data = root.filePath("data");
    makeData(data);
    copyContent(data, dest);
    QCOMPARE(readFile(dest + "/common.txt"), QByteArray("from data"));
}

void TestCopyRules::userFolderWithoutInstallationKeepsItsFiles()
{
    QTemporaryDir root;
    const QString dest = root.filePath("My Documents");
    writeFile(dest + "/thesis.odt", "years of work");
    writeFile(dest + "/photos/cat.jpg", "cat");

    QCOMPARE(prepareDestination(dest), DestinationState::Ready);
    QCOMPARE(readFile(dest + "/thesis.odt"), QByteArray("years of work"));
    QCOMPARE(readFile(dest + "/photos/cat.jpg"), QByteArray("cat"));

    QTemporaryDir fresh;
    const QString created = fresh.filePath("new/deeper");
    QCOMPARE(prepareDestination(created), DestinationState::Ready);
    QVERIFY(QFileInfo(created).isDir());
}

void TestCopyRules::destinationThatCannotBeCreated()
{
    QTemporaryDir root;
    writeFile(root.filePath("afile"), "x");
    QCOMPARE(prepareDestination(root.filePath("afile")), DestinationState::CannotCreate);
    QCOMPARE(prepareDestination(root.filePath("afile/below")), DestinationState::CannotCreate);
    QCOMPARE(readFile(root.filePath("afile")), QByteArray("x"));
}

void TestCopyRules::deleteEntireFolder_data()
{
    QTest::addColumn<bool>("continueOnErrors");
    QTest::addColumn<QStringList>("expectedAttempts");
    QTest::addColumn<QStringList>("remaining");
    // Files first, by name, then the sub-folders; the first failure stops the run or is remembered.
    QTest::newRow("stop at the first error")
        << false << QStringList{"a.txt"} << QStringList{"a.txt", "b.txt", "sub", "sub/c.txt"};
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
    const int result = DeleteEntireFolder(folder, continueOnErrors, false, failingFor("a.txt", EACCES, &attempts));
    QCOMPARE(result, EACCES);
    QCOMPARE(attempts, expectedAttempts);
    QStringList left;
    for (const QString &name : QStringList{"a.txt", "b.txt", "sub", "sub/c.txt"})
        if (QFileInfo::exists(folder + "/" + name))
            left << name;
    QCOMPARE(left, remaining);
    QVERIFY(QFileInfo(folder).isDir());
}

void TestCopyRules::deleteEntireFolderKeepingSubFolders()
{
    QTemporaryDir root;
    const QString folder = root.filePath("tree");
    writeFile(folder + "/a.txt", "a");
    writeFile(folder + "/.hidden", "h");
    writeFile(folder + "/sub/c.txt", "c");
    QCOMPARE(DeleteEntireFolder(folder, true, true), ENOTEMPTY);
    QVERIFY(!QFileInfo::exists(folder + "/a.txt"));
    QVERIFY(!QFileInfo::exists(folder + "/.hidden"));
    QCOMPARE(readFile(folder + "/sub/c.txt"), QByteArray("c"));

    QVERIFY(QDir(folder + "/sub").removeRecursively());
    writeFile(folder + "/d.txt", "d");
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
    QVERIFY(QFile::link(outside, folder + "/link-to-folder"));
    QVERIFY(QFile::link(outside + "/precious.txt", folder + "/link-to-file"));

    QCOMPARE(DeleteEntireFolder(folder, true, false), 0);
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(readFile(outside + "/precious.txt"), QByteArray("keep me"));
}

void TestCopyRules::deleteMissingFolder()
{
    QCOMPARE(DeleteEntireFolder(QString(), true, false), 0);
    QCOMPARE(DeleteEntireFolder(QStringLiteral("/nonexistent/folder"), false, false), 0);
}

void TestCopyRules::modulePackage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isModule");
    QTest::newRow("package") << "KR8_dm.7z" << true;
    QTest::newRow("capital Z") << "Suite.7Z" << true;
    QTest::newRow("7zip") << "x.7zip" << false;
    QTest::newRow("version file") << "KR8_dm.ver" << false;
    QTest::newRow("name ending in 7z") << "tools7z" << true;
}

void TestCopyRules::modulePackage()
{
    QFETCH(QString, name);
    QFETCH(bool, isModule);
    QCOMPARE(isModulePackage(name), isModule);
    QCOMPARE(moduleLine(name), QStringLiteral(" - Module......") + name + QStringLiteral("\r\n"));
}

void TestCopyRules::progressWidths()
{
    const QList<double> expected = {105.25, 210.5, 315.75, 421.0};
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(progressFilledWidth(421, i, 4), expected.at(i - 1));
    QCOMPARE(progressFilledWidth(421, 1, 0), 0.0);
}

void TestCopyRules::languageFile()
{
    QTemporaryDir root;
    const QString file = root.filePath("setlingas");
    writeFile(file, "It\r\nold second line\r\n");
    QVERIFY(Scrivi_lingua(file, QStringLiteral("En")));
    QCOMPARE(QString::fromUtf8(readFile(file)).trimmed(), QStringLiteral("En"));
    QVERIFY(!Scrivi_lingua(root.filePath("missing/setlingas"), QStringLiteral("It")));
}

QTEST_GUILESS_MAIN(TestCopyRules)
#include "tst_copyrules.moc"
