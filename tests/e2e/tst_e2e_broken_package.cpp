// A broken module package met by a user, in a real X server: install_zr installs the packages of
// an installation folder, the extractor fails on one of them, the user answers the error message
// with Yes (try again), it fails again, the user answers No. The program ends with code 1, the
// packages installed before stay installed, the broken one and those after it stay on disk for a
// later run.

#include "e2esession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace e2e;

namespace {
const QSize kInstallationSize(656, 466);
}

class TestEndToEndBrokenPackage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void retryThenGiveUp();

private:
    VirtualScreen screen_;
    QTemporaryDir scratch_{QDir::tempPath() + QStringLiteral("/e2e-broken-XXXXXX")};
};

void TestEndToEndBrokenPackage::initTestCase()
{
    QVERIFY(scratch_.isValid());
    QVERIFY2(QFileInfo::exists(demoDistribution() + QStringLiteral("/data/install_zr.app")),
             "the demo distribution is not built");
    QVERIFY2(screen_.start(), qPrintable(screen_.failure()));
}

void TestEndToEndBrokenPackage::cleanupTestCase()
{
    endProcessesRunningFrom(scratch_.path());
    screen_.stop();
}

void TestEndToEndBrokenPackage::retryThenGiveUp()
{
    // The common content of the demo distribution as the wizard leaves it, with a package that is
    // no archive between the others (packages are installed in the order of their names).
    const QString home = scratch_.filePath(QStringLiteral("home"));
    const QString folder = home + QStringLiteral("/Applications/Lumaro WPs");
    QVERIFY(QDir().mkpath(home + QStringLiteral("/Desktop")));
    const QDir data(demoDistribution() + QStringLiteral("/data"));
    for (const QFileInfo &entry : data.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (!entry.fileName().startsWith(QLatin1String("kr_"), Qt::CaseInsensitive))
            QVERIFY(copyTree(entry.filePath(), QDir(folder).filePath(entry.fileName())));
    }
    {
        QFile broken(folder + QStringLiteral("/KR8_eq.7z"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("this was cut off on the way: no archive");
    }
    QCOMPARE(filesIn(folder, {QStringLiteral("*.7z")}),
             QStringList({"KR8_conv.7z", "KR8_dm.7z", "KR8_eq.7z", "KR8_hf.7z", "KR8_interface.7z", "KR8_samples.7z"}));

    Program installer(QStringLiteral("install_zr"));
    QVERIFY2(installer.start(folder + QStringLiteral("/install_zr.app/Contents/MacOS/install_zr"), {},
                             screen_.environmentFor(home), folder),
             qPrintable(installer.failure()));
    const WindowInfo window =
        screen_.waitForWindow(QStringLiteral("Install"), installer.pid(), kInstallationSize, kRunMs);
    QVERIFY2(window.valid(), installer.output().constData());

    // The error message, a real message box over the installation window.
    const WindowInfo first = screen_.waitForWindow(QStringLiteral("Attention"), installer.pid(), QSize(), kRunMs);
    QVERIFY2(first.valid(), installer.output().constData());
    settle();
    QVERIFY(screen_.screenshot(QStringLiteral("installation-error"), window.geometry.united(first.geometry)));
    // The packages before the broken one are installed by now.
    QCOMPARE(filesIn(folder, {QStringLiteral("*.ver")}), QStringList({"KR8_conv.ver", "KR8_dm.ver"}));

    // Return takes the default answer, Yes: the same package once more, which fails again.
    QVERIFY(screen_.key(QStringLiteral("Return")));
    QVERIFY(screen_.waitForWindowGone(first.id));
    const WindowInfo second =
        screen_.waitForWindow(QStringLiteral("Attention"), installer.pid(), QSize(), kRunMs, {first.id});
    QVERIFY2(second.valid(), installer.output().constData());
    QVERIFY(installer.running());

    // No, with its underlined letter: the program gives up.
    QVERIFY(screen_.key(QStringLiteral("n")));
    QVERIFY2(installer.waitForEnd(), "install_zr did not end");
    QCOMPARE(installer.exitCode(), 1);

    // The broken package and every one after it wait for a later run; nothing of them is installed.
    QCOMPARE(filesIn(folder, {QStringLiteral("*.7z")}),
             QStringList({"KR8_eq.7z", "KR8_hf.7z", "KR8_interface.7z", "KR8_samples.7z"}));
    QCOMPARE(filesIn(folder, {QStringLiteral("*.ver")}), QStringList({"KR8_conv.ver", "KR8_dm.ver"}));
    QCOMPARE(readFile(folder + QStringLiteral("/KR8_eq.7z")), QByteArray("this was cut off on the way: no archive"));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/main_inf/kr_interface.app")));
    // No link on the desktop: the finishing steps did not run.
    QCOMPARE(QDir(home + QStringLiteral("/Desktop")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList());
}

QTEST_GUILESS_MAIN(TestEndToEndBrokenPackage)
#include "tst_e2e_broken_package.moc"
