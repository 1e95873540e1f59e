// The vendor's tool that makes a distribution: good content becomes a distribution the wizard can
// run from (and an archive of it); bad content is refused with a message that names what to fix.

#include "distribution.h"
#include "testsupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using testsupport::readFile;
using testsupport::writeFile;

// Builds a complete vendor tree for each test inside one QTemporaryDir, checks that
// vendor::problemsOf finds nothing in it, and checks that vendor::makeDistribution lays out the
// output folder and the tar.gz archive. The module package is inspected through the 7za listing
// and the archive through tar. The refusal test builds the same tree under a new name, damages one
// thing per row, and runs the command-line tool as a separate process. It requires exit code 1,
// the row's message on standard error and no data folder in the output. SEVEN_ZA and
// MAKE_DISTRIBUTION are macros naming the 7za program and the tool.
class TestMakeDistribution : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // A vendor's content with one common module, two variants (one with a module of its own), and
    // the programs as a build leaves them.
    vendor::DistributionRequest goodRequest(const QString &name)
    {
        // Each call works under its own subfolder of dir_, named after the row's damage, so rows
        // never share files.
        const QDir root(dir_.filePath(name));
        const QDir content(root.filePath("content"));
        writeFile(content.filePath("product.ini"), "Lumaro WPs\n");
        // One RTF file is written for every name documentNames returns, which gives the
        // missing-document row something to remove.
        for (const QString &document : vendor::documentNames())
            writeFile(content.filePath("documents/" + document), "{\\rtf1 " + document.toUtf8() + "}");
        writeFile(content.filePath("common/main_inf/IconSC/title.txt"), "Lumaro\n");
        writeFile(content.filePath("modules/KR8_dm/KR8_dm.ver"), "Driver manager\n12/05/17 - Build: 143\n");
        writeFile(content.filePath("modules/KR8_dm/main_inf/modules/dm.txt"), "dm");
        writeFile(content.filePath("variants/kr_Lumaro Pro/logo.png"), "png");
        writeFile(content.filePath("variants/kr_Lumaro Pro/modules/KR8_pro/KR8_pro.ver"), "14/11/18 - Build: 61\n");
        writeFile(content.filePath("variants/kr_Lumaro Studio/main_inf/IconSC/title.txt"), "Studio\n");
        // The programs are laid out as app bundles, each with its executable under Contents/MacOS.
        writeFile(root.filePath("programs/setupwizard.app/Contents/MacOS/setupwizard"), "wizard");
        writeFile(root.filePath("programs/install_zr.app/Contents/MacOS/install_zr"), "installer");
        writeFile(root.filePath("language.sqlite"), "db");
        // The archive path is the one field that refusesBadContent does not pass to the tool.
        return vendor::DistributionRequest{content.path(), root.filePath("programs"), root.filePath("language.sqlite"),
                                           QStringLiteral(SEVEN_ZA), root.filePath("dist"), root.filePath("dist.tar.gz")};
    }

private slots:
    // problemsOf must find nothing before makeDistribution runs. An empty returned string means
    // success, and the callback collects the step names.
    void makesTheDistribution()
    {
        const vendor::DistributionRequest request = goodRequest("good");
        QCOMPARE(vendor::problemsOf(request), QStringList());
        QStringList steps;
        QCOMPARE(vendor::makeDistribution(request, [&](const QString &step) { steps << step; }), QString());
        const QDir dist(request.output);
        // product.ini from the content reappears as defp.ini at the top of the distribution.
        QCOMPARE(readFile(dist.filePath("defp.ini")), QByteArray("Lumaro WPs\n"));
        for (const QString &document : vendor::documentNames())
            QVERIFY(QFileInfo(dist.filePath(document)).isFile());
        // The language database is expected in both bin and data, and each module and each
        // variant's own module becomes a .7z package.
        for (const char *path : {"setupwizard.app/Contents/MacOS/setupwizard", "bin/language.sqlite", "data/language.sqlite",
                                 "data/7za", "data/install_zr.app/Contents/MacOS/install_zr",
                                 "data/main_inf/IconSC/title.txt", "data/KR8_dm.7z", "data/kr_Lumaro Pro/logo.png",
                                 "data/kr_Lumaro Pro/KR8_pro.7z", "data/kr_Lumaro Studio/main_inf/IconSC/title.txt"})
            QVERIFY2(QFileInfo::exists(dist.filePath(path)), path);
        // A variant's own modules are packed, never copied as a folder.
        QVERIFY(!QFileInfo::exists(dist.filePath("data/kr_Lumaro Pro/modules")));

        // The packages are what the installer extracts: the version file and the files at their places.
        QProcess list;
        // -slt prints one 'Path = ' line per entry, so each path is matched together with its line
        // end to rule out prefix matches.
        list.start(SEVEN_ZA, {"l", "-slt", dist.filePath("data/KR8_dm.7z")});
        QVERIFY(list.waitForFinished());
        const QByteArray listing = list.readAllStandardOutput();
        QVERIFY(listing.contains("Path = KR8_dm.ver\n"));
        QVERIFY(listing.contains("Path = main_inf/modules/dm.txt\n"));

        QProcess tar;
        tar.start("tar", {"-tzf", request.archive});
        QVERIFY(tar.waitForFinished());
        // The archive holds the output folder under its own name, dist, at the top.
        QVERIFY(tar.readAllStandardOutput().contains("dist/data/KR8_dm.7z"));
        QVERIFY(steps.contains("module KR8_dm"));
    }

    // Each message is a fragment of the tool's error text. An empty product name and one with a
    // backslash expect the same fragment.
    void refusesBadContent_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("module without a version file") << "no version" << "has no version file";
        QTest::newRow("version file without a build") << "no build" << "names no build";
        QTest::newRow("two version files") << "two versions" << "more than one version file";
        QTest::newRow("variant without kr_") << "variant name" << "must be named kr_";
        QTest::newRow("missing document") << "document" << "GDPR_ORN_en.rtf is missing";
        QTest::newRow("no product name") << "product" << "must name the product";
        QTest::newRow("product name the wizard would not take") << "product backslash" << "must name the product";
        QTest::newRow("extractor that is a script") << "script" << "is a script that starts another program";
        QTest::newRow("no programs") << "programs" << "install_zr.app is missing";
        QTest::newRow("distribution folder not empty") << "output" << "already holds files";
    }
    void refusesBadContent()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        const vendor::DistributionRequest request = goodRequest(damage);
        const QDir content(request.content);
        if (damage == "no version")
            QFile::remove(content.filePath("modules/KR8_dm/KR8_dm.ver"));
        else if (damage == "no build")
            writeFile(content.filePath("modules/KR8_dm/KR8_dm.ver"), "Driver manager, build 143\n");
        else if (damage == "two versions")
            writeFile(content.filePath("modules/KR8_dm/old.ver"), "01/01/10 - Build: 1\n");
        else if (damage == "variant name")
            QDir().rename(content.filePath("variants/kr_Lumaro Studio"), content.filePath("variants/Lumaro Studio"));
        else if (damage == "document")
            QFile::remove(content.filePath("documents/GDPR_ORN_en.rtf"));
        else if (damage == "product")
            writeFile(content.filePath("product.ini"), "\n");
        else if (damage == "product backslash")
            writeFile(content.filePath("product.ini"), "Lumaro\\WPs\n");
        // A copy of the path, so that only the script row points the tool at another program.
        QString sevenZa = request.sevenZa;
        if (damage == "script") {
            // As the 7za on Debian's path: a script that starts the program elsewhere.
            sevenZa = content.filePath("7za");
            // The script passes every argument on to the real 7za through exec.
            writeFile(sevenZa, "#! /bin/sh\nexec " + request.sevenZa.toUtf8() + " \"$@\"\n");
            QFile::setPermissions(sevenZa, QFile::permissions(sevenZa) | QFileDevice::ExeOwner);
        }
        else if (damage == "programs")
            QDir(QDir(request.programs).filePath("install_zr.app")).removeRecursively();
        else if (damage == "output")
            writeFile(QDir(request.output).filePath("user.txt"), "mine");

        // The program itself refuses with exit code 1, names the problem, and makes nothing.
        QProcess tool;
        tool.start(MAKE_DISTRIBUTION, {"--content", request.content, "--programs", request.programs, "--language-db",
                                       request.languageDb, "--7za", sevenZa, "--out", request.output});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 1);
        const QString errors = QString::fromUtf8(tool.readAllStandardError());
        QVERIFY2(errors.contains(message), qPrintable(errors));
        // No data folder shows that the tool stopped before copying anything.
        QVERIFY(!QFileInfo::exists(QDir(request.output).filePath("data")));
        if (damage == "output")
            QCOMPARE(readFile(QDir(request.output).filePath("user.txt")), QByteArray("mine"));
    }
};

QTEST_GUILESS_MAIN(TestMakeDistribution)
#include "tst_make_distribution.moc"
