// What the installation and the setup spend outside 7za and the fixed pauses: scanning the
// installation folder, the success test on a long run log, the command-line form of paths, and the
// silent nested copy of the wizard.
// Run: build/bench/bench_installation

#include "copyrules.h"
#include "extractor.h"
#include "packagescan.h"
#include "pathext.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class BenchInstallation : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        // An installation folder as an update leaves it: many version files, some packages.
        for (int i = 0; i < 2000; ++i)
            QVERIFY(testsupport::writeFile(dir_.filePath(QStringLiteral("inst/KR8_mod%1.ver").arg(i)), "v"));
        for (int i = 0; i < 200; ++i)
            QVERIFY(testsupport::writeFile(dir_.filePath(QStringLiteral("inst/KR8_mod%1.7z").arg(i)), "p"));
        // A tree for the nested copy: 50 folders of 40 small files.
        for (int f = 0; f < 50; ++f)
            for (int i = 0; i < 40; ++i)
                QVERIFY(testsupport::writeFile(
                    dir_.filePath(QStringLiteral("tree/main_inf/f%1/file%2.txt").arg(f).arg(i)), QByteArray(512, 'x')));
    }

    void scanPackages()
    {
        const QString folder = dir_.filePath(QStringLiteral("inst"));
        QBENCHMARK
        {
            QCOMPARE(installer::scanPackages(folder).size(), 200);
        }
    }

    void successTestOnLongLog()
    {
        installer::RunLog log;
        for (int i = 0; i < 5000; ++i)
            log.appendOutput(QStringLiteral("- main_inf/resources/file%1.bin\n").arg(i));
        log.beginCommand(QStringLiteral("\"/x/7za\" x \"/x/KR8_dm.7z\" -o\"/x\" -aoa"));
        for (int i = 0; i < 5000; ++i)
            log.appendOutput(QStringLiteral("- main_inf/resources/file%1.bin\n").arg(i));
        log.appendOutput(QStringLiteral("\nEverything is Ok\n"));
        const installer::ExtractorEnd end{true, 0};
        QBENCHMARK
        {
            QVERIFY(installer::extractionSucceeded(log.currentRunOutput(), end));
        }
    }

    void pathOfAPackage()
    {
        const QString package = dir_.filePath(QStringLiteral("inst/KR8_mod7.7z"));
        QBENCHMARK
        {
            QVERIFY(!pathEXT(package).isEmpty());
        }
    }

    void nestedCopyOfTwoThousandFiles()
    {
        const QString source = dir_.filePath(QStringLiteral("tree/main_inf"));
        QBENCHMARK
        {
            wizard::CopyFileorFolderR(source, dir_.filePath(QStringLiteral("dest")));
        }
    }
};

QTEST_GUILESS_MAIN(BenchInstallation)
#include "bench_installation.moc"
