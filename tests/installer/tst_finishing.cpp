// The finishing steps: the branding folder into the main application's bundle, and the desktop
// link named by "title.txt".

#include "finishing.h"
#include "pathext.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace installer;
using testsupport::readFile;
using testsupport::writeFile;

class TestFinishing : public QObject {
    Q_OBJECT

    QTemporaryDir root_;
    QString inst_;
    QString desktop_;

    QString at(const QString &relative) const { return QDir(inst_).filePath(relative); }
    QString bundle() const { return at(QStringLiteral("main_inf/kr_interface.app")); }

    void layOutBundle()
    {
        QVERIFY(writeFile(bundle() + QStringLiteral("/Contents/PkgInfo"), "APPL????"));
        QVERIFY(writeFile(bundle() + QStringLiteral("/Contents/Resources/App.icns"), "old icon"));
        QVERIFY(writeFile(bundle() + QStringLiteral("/Contents/MacOS/kr_interface"), "program"));
    }
    void setTitle(const QByteArray &content)
    {
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/title.txt")), content));
    }

private slots:
    void init()
    {
        QVERIFY(root_.isValid());
        inst_ = root_.filePath(QStringLiteral("Inst"));
        desktop_ = root_.filePath(QStringLiteral("home/Desktop"));
        QDir(inst_).removeRecursively();
        QDir(desktop_).removeRecursively();
        QVERIFY(QDir().mkpath(inst_));
        QVERIFY(QDir().mkpath(desktop_));
    }

    void withoutBrandingFolderNothingChanges()
    {
        layOutBundle();
        QVERIFY(!brandMainApplication(inst_));
        QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/PkgInfo")), QByteArray("APPL????"));
        QVERIFY(!QFileInfo::exists(bundle() + QStringLiteral("/App.icns")));
        const DesktopLinkPlan plan = desktopLinkPlan(inst_, desktop_);
        QVERIFY(!plan.make);
        QVERIFY(QDir(desktop_).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }

    void withoutBundleNothingChanges()
    {
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/App.icns")), "new icon"));
        setTitle("Print Suite\n");
        QVERIFY(!brandMainApplication(inst_));
        QVERIFY(!QFileInfo::exists(bundle()));
        QVERIFY(!desktopLinkPlan(inst_, desktop_).make);
    }

    void brandingGoesIntoTheBundle()
    {
        layOutBundle();
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/App.icns")), "new icon"));
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/PkgInfo")), "APPLKRIF"));
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/en.lproj/InfoPlist.strings")), "name"));
        setTitle("Print Suite\r\nsecond line\r\n");
        // An earlier branding left a folder where a file now goes.
        QVERIFY(QDir().mkpath(bundle() + QStringLiteral("/Contents/Resources/title.txt/stale")));

        QVERIFY(brandMainApplication(inst_));
        QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/PkgInfo")), QByteArray("APPLKRIF"));
        QVERIFY(!QFileInfo::exists(bundle() + QStringLiteral("/Contents/Resources/PkgInfo")));
        QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/Resources/App.icns")), QByteArray("new icon"));
        QCOMPARE(readFile(bundle() + QStringLiteral("/App.icns")), QByteArray("new icon"));
        QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/Resources/title.txt")),
                 QByteArray("Print Suite\r\nsecond line\r\n"));
        QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/Resources/en.lproj/InfoPlist.strings")),
                 QByteArray("name"));
        QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/MacOS/kr_interface")), QByteArray("program"));
        // The branding folder is only read.
        QCOMPARE(readFile(at(QStringLiteral("main_inf/IconSC/PkgInfo"))), QByteArray("APPLKRIF"));

        // A second installation brands again over the first.
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/App.icns")), "newer icon"));
        QVERIFY(brandMainApplication(inst_));
        QCOMPARE(readFile(bundle() + QStringLiteral("/App.icns")), QByteArray("newer icon"));
        QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/Resources/App.icns")), QByteArray("newer icon"));
    }

    void pkgInfoInAnyLetterCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("lower") << "pkginfo";
        QTest::newRow("upper") << "PKGINFO";
        QTest::newRow("mixed") << "PkGiNfO";
    }
    void pkgInfoInAnyLetterCase()
    {
        QFETCH(QString, name);
        layOutBundle();
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/") + name), "APPLKRIF"));
        QVERIFY(brandMainApplication(inst_));
        QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/") + name), QByteArray("APPLKRIF"));
        QVERIFY(!QFileInfo::exists(bundle() + QStringLiteral("/Contents/Resources/") + name));
    }

    void noIconNoTopLevelIcon()
    {
        layOutBundle();
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/PkgInfo")), "APPLKRIF"));
        QVERIFY(brandMainApplication(inst_));
        QVERIFY(!QFileInfo::exists(bundle() + QStringLiteral("/App.icns")));
        QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/Resources/App.icns")), QByteArray("old icon"));
    }

    void linkByTitle_data()
    {
        QTest::addColumn<QByteArray>("titleFile");
        QTest::addColumn<bool>("made");
        QTest::addColumn<QString>("linkName");
        QTest::newRow("four characters") << QByteArray("Demo\n") << true << "Demo";
        QTest::newRow("three characters") << QByteArray("Abc\n") << false << "";
        QTest::newRow("empty") << QByteArray("") << false << "";
        QTest::newRow("first line only, CR LF") << QByteArray("Print Suite 8\r\nother\r\n") << true << "Print Suite 8";
        QTest::newRow("shell characters") << QByteArray("KR \"$(touch x)\" `y` & z") << true
                                          << "KR \"$(touch x)\" `y` & z";
        QTest::newRow("no path into another folder") << QByteArray("../../evil") << false << "";
        QTest::newRow("no sub-folder") << QByteArray("Apps/Suite") << false << "";
    }
    void linkByTitle()
    {
        QFETCH(QByteArray, titleFile);
        QFETCH(bool, made);
        QFETCH(QString, linkName);
        layOutBundle();
        setTitle(titleFile);
        const DesktopLinkPlan plan = desktopLinkPlan(inst_, desktop_);
        QCOMPARE(plan.make, made);
        QCOMPARE(makeDesktopLink(plan), made);
        const QStringList onDesktop =
            QDir(desktop_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (!made) {
            QVERIFY(onDesktop.isEmpty());
            QVERIFY(!QFileInfo::exists(root_.filePath(QStringLiteral("evil"))));
            return;
        }
        QCOMPARE(onDesktop, QStringList{linkName});
        const QFileInfo link(QDir(desktop_).filePath(linkName));
        QVERIFY(link.isSymLink());
        QCOMPARE(link.symLinkTarget(), pathEXT(bundle()));
        QCOMPARE(plan.target, pathEXT(bundle()));
        QVERIFY(!QFileInfo::exists(QStringLiteral("x")));
    }

    void noTitleFileNoLink()
    {
        layOutBundle();
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/App.icns")), "icon"));
        QVERIFY(!desktopLinkPlan(inst_, desktop_).make);
    }

    void missingDesktopNoLink()
    {
        layOutBundle();
        setTitle("Print Suite\n");
        QVERIFY(QDir(desktop_).removeRecursively());
        const DesktopLinkPlan plan = desktopLinkPlan(inst_, desktop_);
        QVERIFY(!plan.make);
        QVERIFY(!makeDesktopLink(plan));
        QVERIFY(!QFileInfo::exists(desktop_));
    }

    void existingLinkIsReplaced()
    {
        layOutBundle();
        setTitle("Print Suite\n");
        // A link from an earlier installation, here to a folder: the new link must not land inside it.
        const QString old = root_.filePath(QStringLiteral("old install"));
        QVERIFY(QDir().mkpath(old));
        const QString link = QDir(desktop_).filePath(QStringLiteral("Print Suite"));
        QVERIFY(QFile::link(old, link));

        const DesktopLinkPlan plan = desktopLinkPlan(inst_, desktop_);
        QVERIFY(plan.make);
        QVERIFY(plan.replacesLink);
        QVERIFY(makeDesktopLink(plan));
        QCOMPARE(QFileInfo(link).symLinkTarget(), pathEXT(bundle()));
        QVERIFY(QDir(old).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));

        // A dangling link is replaced too.
        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(root_.filePath(QStringLiteral("gone")), link));
        QVERIFY(makeDesktopLink(desktopLinkPlan(inst_, desktop_)));
        QCOMPARE(QFileInfo(link).symLinkTarget(), pathEXT(bundle()));
    }

    void existingItemIsLeftAlone_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("file") << false;
        QTest::newRow("folder") << true;
    }
    void existingItemIsLeftAlone()
    {
        QFETCH(bool, folder);
        layOutBundle();
        setTitle("Print Suite\n");
        const QString item = QDir(desktop_).filePath(QStringLiteral("Print Suite"));
        if (folder)
            QVERIFY(writeFile(item + QStringLiteral("/notes.txt"), "mine"));
        else
            QVERIFY(writeFile(item, "mine"));

        const DesktopLinkPlan plan = desktopLinkPlan(inst_, desktop_);
        QVERIFY(!plan.make);
        QVERIFY(!makeDesktopLink(plan));
        const QFileInfo after(item);
        QVERIFY(!after.isSymLink());
        QCOMPARE(after.isDir(), folder);
        QCOMPARE(readFile(folder ? item + QStringLiteral("/notes.txt") : item), QByteArray("mine"));
        if (folder)
            QCOMPARE(QDir(item).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"notes.txt"});
    }
};

QTEST_GUILESS_MAIN(TestFinishing)
#include "tst_finishing.moc"
