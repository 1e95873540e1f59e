// A whole setup in an offscreen window: from a small distribution through the copy run to the real
// install_zr, which installs the module packages in the destination.
#include "app.h"
#include "globals.h"
#include "listlabel.h"
#include "platform.h"
#include "testsupport.h"
#include "window1.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

// Packs the files of `staging` (paths relative to it) into `archive` with the real 7za.
bool pack(const QString &staging, const QString &archive)
{
    QStringList files;
    QDirIterator it(staging, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(staging).relativeFilePath(it.next());
    QProcess sevenZip;
    sevenZip.setWorkingDirectory(staging);
    sevenZip.start(QStringLiteral(SEVEN_ZA), QStringList{"a", "-t7z", "-bd", archive} + files);
    return sevenZip.waitForFinished(60000) && sevenZip.exitCode() == 0;
}

} // namespace

class TestWizardRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void setupEndsWithTheProductInstalled();
    void reinstallKeepsTheUsersFiles();
    void productNameWithWildcards();

private:
    // A distribution in `dist`: install_zr, 7za, the databases, branding, a module package in
    // "data" and one in the variant "kr_Test".
    void makeDistribution(const QString &dist);
    // Runs the wizard on the distribution into `destination` (the one it proposes when empty) until
    // it quits; the window is left for the test to look at.
    void runSetup(Window1 &window, const QString &destination);

    QTemporaryDir root_;
    QString destination_;
};

void TestWizardRun::runSetup(Window1 &window, const QString &destination)
{
    QSignalSpy quit(&window, &Window1::quitRequested);
    window.show();
    window.ComboBox1->setCurrentIndex(1);
    window.Timer2_Action();
    window.RadioButton1[0]->click();
    window.RadioButton1[2]->click();
    if (!destination.isEmpty())
        window.TextField1->setText(destination);
    window.Tasti_MouseUp(0);
    QCOMPARE(window.Stepn, 1);

    // The next Timer1 tick runs the copy and waits for the installer.
    QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 240000);
}

void TestWizardRun::initTestCase()
{
    // The installer puts its link on the desktop of this home, not the user's.
    QVERIFY(QDir().mkpath(root_.filePath("home/Desktop")));
    qputenv("HOME", QFile::encodeName(root_.filePath("home")));
}

void TestWizardRun::makeDistribution(const QString &dist)
{
    const QString data = dist + "/data";
    QVERIFY(copyTree(QStringLiteral(PROJECT_BINARY_DIR "/bin/install_zr.app"), data + "/install_zr.app"));
    QVERIFY(QFile::copy(QStringLiteral(SEVEN_ZA), data + "/7za"));
    QVERIFY(testsupport::makeDatabase(data + "/language.sqlite", testsupport::productLanguageSql()));
    QVERIFY(testsupport::makeDatabase(dist + "/bin/language.sqlite", testsupport::productLanguageSql()));
    writeFile(data + "/main_inf/IconSC/PkgInfo", "APPLTEST");
    writeFile(data + "/main_inf/IconSC/title.txt", "Test Product\n");

    const QString staging = dist + "-staging";
    writeFile(staging + "/dm/KR8_dm.ver", "Driver manager\n12/05/17 - Build: 143\n");
    writeFile(staging + "/dm/main_inf/kr_interface.app/Contents/PkgInfo", "APPL????");
    writeFile(staging + "/dm/main_inf/kr_interface.app/Contents/MacOS/kr_interface", "#!/bin/sh\n");
    writeFile(staging + "/test/KR8_test.ver", "Test engine\n01/01/19 - Build: 7\n");
    QVERIFY(pack(staging + "/dm", data + "/KR8_dm.7z"));
    QVERIFY(pack(staging + "/test", data + "/kr_Test/KR8_test.7z"));
    writeFile(data + "/kr_Test/logo.png", QByteArray());
    QVERIFY(QDir(staging).removeRecursively());
}

void TestWizardRun::setupEndsWithTheProductInstalled()
{
    testsupport::ScriptedDialogs dialogs;
    const QString dist = root_.filePath("dist");
    makeDistribution(dist);
    if (QTest::currentTestFailed())
        return;

    platform::setBundleFolderForTesting(dist);
    App app;
    Window1 window(app);
    // Quotes, an apostrophe and a dollar sign reach no shell.
    destination_ = root_.filePath("it's \"a\" $HOME dest");
    runSetup(window, destination_);
    platform::setBundleFolderForTesting(QString());
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(window.exitCode(), 0);
    QCOMPARE(window.Stepn, 2);
    QVERIFY(!window.Timer1->isActive());
    QVERIFY(window.Tasti[0]->isHidden() && window.Tasti[1]->isHidden());
    QCOMPARE(window.CopiaXT->text(), QStringLiteral(" - Module......KR8_dm.7z\r\n - Module......KR8_test.7z\r\n"));
    QVERIFY(window.copiaX->text().startsWith(QLatin1String("Copy file: ")));
    QVERIFY(dialogs.messages.isEmpty());

    const QDir installed(destination_);
    QCOMPARE(installed.entryList({"*.7z"}, QDir::Files), QStringList());
    QCOMPARE(readFile(installed.filePath("KR8_dm.ver")), QByteArray("Driver manager\n12/05/17 - Build: 143\n"));
    QCOMPARE(readFile(installed.filePath("KR8_test.ver")), QByteArray("Test engine\n01/01/19 - Build: 7\n"));
    QCOMPARE(QString::fromUtf8(readFile(installed.filePath("setlingas"))).trimmed(), QStringLiteral("En"));
    QVERIFY(QFileInfo(installed.filePath("7za")).isExecutable());
    QVERIFY(!installed.exists(QStringLiteral("kr_Test")));
    QVERIFY(installed.exists(QStringLiteral("logo.png")));
    // Branding: the PkgInfo of IconSC replaced the one the package brought.
    QCOMPARE(readFile(installed.filePath("main_inf/kr_interface.app/Contents/PkgInfo")), QByteArray("APPLTEST"));
}

void TestWizardRun::reinstallKeepsTheUsersFiles()
{
    if (destination_.isEmpty())
        QSKIP("needs the setup before it");
    testsupport::ScriptedDialogs dialogs;
    const QString dist = root_.filePath("dist");
    // The user keeps files of their own in the product's folder.
    writeFile(destination_ + "/thesis.docx", "years of work");
    writeFile(destination_ + "/.bashrc", "alias ll='ls -l'\n");
    writeFile(destination_ + "/KR8_old.ver", "Retired module\n01/01/15 - Build: 1\n");
    // The distribution went through a file system that left resource-fork companions beside it.
    writeFile(dist + "/data/._KR8_dm.7z", "resource fork");
    writeFile(dist + "/data/kr_Test/._KR8_test.7z", "resource fork");

    platform::setBundleFolderForTesting(dist);
    App app;
    Window1 window(app);
    runSetup(window, destination_);
    platform::setBundleFolderForTesting(QString());
    if (QTest::currentTestFailed())
        return;

    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(window.exitCode(), 0);
    const QDir installed(destination_);
    QCOMPARE(readFile(installed.filePath("thesis.docx")), QByteArray("years of work"));
    QCOMPARE(readFile(installed.filePath(".bashrc")), QByteArray("alias ll='ls -l'\n"));
    QVERIFY(!installed.exists(QStringLiteral("KR8_old.ver")));
    QCOMPARE(installed.entryList({"*.7z", "._*"}, QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(readFile(installed.filePath("KR8_dm.ver")), QByteArray("Driver manager\n12/05/17 - Build: 143\n"));
    QCOMPARE(readFile(installed.filePath("main_inf/kr_interface.app/Contents/PkgInfo")), QByteArray("APPLTEST"));
}

// A product name from "defp.ini" with the characters 7za reads as wildcards: the wizard proposes
// that folder, and the modules are installed inside it, not beside it.
void TestWizardRun::productNameWithWildcards()
{
    testsupport::ScriptedDialogs dialogs;
    const QString dist = root_.filePath("wildcard dist");
    makeDistribution(dist);
    if (QTest::currentTestFailed())
        return;
    writeFile(dist + "/defp.ini", "Suite*Pro?\n");
    const QString applications = root_.filePath("home/Applications");

    platform::setBundleFolderForTesting(dist);
    App app;
    Window1 window(app);
    runSetup(window, QString());
    platform::setBundleFolderForTesting(QString());
    if (QTest::currentTestFailed())
        return;

    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(window.exitCode(), 0);
    QCOMPARE(QDir(applications).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Suite*Pro?"});
    const QDir installed(applications + "/Suite*Pro?");
    QCOMPARE(installed.entryList({"*.7z"}, QDir::Files), QStringList());
    QCOMPARE(readFile(installed.filePath("KR8_dm.ver")), QByteArray("Driver manager\n12/05/17 - Build: 143\n"));
    QCOMPARE(readFile(installed.filePath("KR8_test.ver")), QByteArray("Test engine\n01/01/19 - Build: 7\n"));
    QCOMPARE(readFile(installed.filePath("main_inf/kr_interface.app/Contents/PkgInfo")), QByteArray("APPLTEST"));
}

QTEST_MAIN(TestWizardRun)
#include "tst_wizardrun.moc"
