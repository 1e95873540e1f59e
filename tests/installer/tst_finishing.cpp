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

// Checks brandMainApplication, desktopLinkPlan and makeDesktopLink against a scratch installation
// folder and desktop folder inside one temporary folder.
class TestFinishing : public QObject {
    Q_OBJECT

    QTemporaryDir root_;
    // Installation folder; init empties and recreates it before every test function, because root_
    // lives as long as the test object.
    QString inst_;
    // Desktop folder handed to desktopLinkPlan; emptied and recreated by init like inst_.
    QString desktop_;

    QString at(const QString &relative) const { return QDir(inst_).filePath(relative); }
    // The main application's bundle: the target of the branding and of the desktop link.
    QString bundle() const { return at(QStringLiteral("main_inf/kr_interface.app")); }

    // A minimal bundle with three files whose contents the tests check afterwards, to see what
    // branding replaced and what it left.
    void layOutBundle()
    {
        QVERIFY(writeFile(bundle() + QStringLiteral("/Contents/PkgInfo"), "APPL????"));
        QVERIFY(writeFile(bundle() + QStringLiteral("/Contents/Resources/App.icns"), "old icon"));
        QVERIFY(writeFile(bundle() + QStringLiteral("/Contents/MacOS/kr_interface"), "program"));
    }
    // Writes the branding folder's title.txt, from whose first line desktopLinkPlan takes the link
    // name.
    void setTitle(const QByteArray &content)
    {
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/title.txt")), content));
    }

private slots:
    // Both folders are removed before being made again, so nothing from the previous test function
    // or data row survives.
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

    // A bundle but no IconSC folder: branding returns false, PkgInfo keeps its old content and no
    // link is planned.
    void withoutBrandingFolderNothingChanges()
    {
        layOutBundle();
        QVERIFY(!brandMainApplication(inst_));
        QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/PkgInfo")), QByteArray("APPL????"));
        // The top-level App.icns appears only when branding has an icon to copy.
        QVERIFY(!QFileInfo::exists(bundle() + QStringLiteral("/App.icns")));
        const DesktopLinkPlan plan = desktopLinkPlan(inst_, desktop_);
        QVERIFY(!plan.make);
        // The flags include hidden and system entries, so any item at all on the desktop fails the
        // check.
        QVERIFY(QDir(desktop_).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }

    // Branding and a title but no bundle: branding returns false without creating the bundle, and
    // no link is planned.
    void withoutBundleNothingChanges()
    {
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/App.icns")), "new icon"));
        setTitle("Print Suite\n");
        QVERIFY(!brandMainApplication(inst_));
        QVERIFY(!QFileInfo::exists(bundle()));
        QVERIFY(!desktopLinkPlan(inst_, desktop_).make);
    }

    // PkgInfo goes into Contents, every other branding file into Contents/Resources with its
    // sub-folders, and App.icns also to the bundle's top level.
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
        // PkgInfo goes only to Contents, not into Resources as well.
        QVERIFY(!QFileInfo::exists(bundle() + QStringLiteral("/Contents/Resources/PkgInfo")));
        QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/Resources/App.icns")), QByteArray("new icon"));
        QCOMPARE(readFile(bundle() + QStringLiteral("/App.icns")), QByteArray("new icon"));
        // title.txt is copied byte for byte, CR LF line ends and second line included.
        QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/Resources/title.txt")),
                 QByteArray("Print Suite\r\nsecond line\r\n"));
        QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/Resources/en.lproj/InfoPlist.strings")),
                 QByteArray("name"));
        // Bundle files that the branding folder does not hold stay as they were.
        QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/MacOS/kr_interface")), QByteArray("program"));
        // The branding folder is only read.
        QCOMPARE(readFile(at(QStringLiteral("main_inf/IconSC/PkgInfo"))), QByteArray("APPLKRIF"));

        // A second installation brands again over the first.
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/App.icns")), "newer icon"));
        // Branding again overwrites both copies of the icon with the newer one.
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
    // Any letter case of PkgInfo counts as PkgInfo; it lands in Contents under the name it had in
    // the branding folder.
    void pkgInfoInAnyLetterCase()
    {
        QFETCH(QString, name);
        layOutBundle();
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/") + name), "APPLKRIF"));
        QVERIFY(brandMainApplication(inst_));
        QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/") + name), QByteArray("APPLKRIF"));
        QVERIFY(!QFileInfo::exists(bundle() + QStringLiteral("/Contents/Resources/") + name));
    }

    // Without an icon in the branding folder, no top-level icon is made and the old Resources icon
    // is kept.
    void noIconNoTopLevelIcon()
    {
        layOutBundle();
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/PkgInfo")), "APPLKRIF"));
        QVERIFY(brandMainApplication(inst_));
        QVERIFY(!QFileInfo::exists(bundle() + QStringLiteral("/App.icns")));
        QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/Resources/App.icns")), QByteArray("old icon"));
    }

    // Links in the branding folder go into the bundle as links with the same target; none is
    // followed, so a link to a folder elsewhere copies nothing of it. (A link back to a folder above,
    // which made the copy go round without end, is a case of the test that runs install_zr.)
    void linksAreCopiedAsLinks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("target"); // "<root>" stands for the test's folder
        QTest::newRow("to a folder outside the installation") << "docs"
                                                              << "<root>/sentinel";
        QTest::newRow("to a file beside it") << "icon-link.icns"
                                             << "App.icns";
        QTest::newRow("to nothing") << "gone"
                                    << "<root>/nowhere";
    }
    // One run per kind of link: to a folder outside, to a file beside it and to nothing; each must
    // arrive in Resources as a link.
    void linksAreCopiedAsLinks()
    {
        QFETCH(QString, name);
        QFETCH(QString, target);
        // Turns the placeholder into the real temporary path, so the outside targets are absolute.
        target.replace(QLatin1String("<root>"), root_.path());
        layOutBundle();
        const QString sentinel = root_.filePath(QStringLiteral("sentinel"));
        QVERIFY(writeFile(sentinel + QStringLiteral("/secret.txt"), "the user's"));
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/App.icns")), "new icon"));
        // Makes a symbolic link in the branding folder; the relative target "App.icns" resolves
        // beside the link.
        QVERIFY(QFile::link(target, at(QStringLiteral("main_inf/IconSC/") + name)));

        QVERIFY(brandMainApplication(inst_));
        const QString copy = bundle() + QStringLiteral("/Contents/Resources/") + name;
        QVERIFY(QFileInfo(copy).isSymLink());
        // symLinkTarget gives an absolute path, so the expected target is resolved against the
        // Resources folder; QDir::filePath returns an absolute target unchanged, so only the
        // relative row is changed by this.
        QCOMPARE(QFile::symLinkTarget(copy),
                 QFileInfo(QDir(bundle() + QStringLiteral("/Contents/Resources")).filePath(target)).absoluteFilePath());
        QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/Resources/App.icns")), QByteArray("new icon"));
        // The sentinel still holds only its own file: nothing was copied through the link into it.
        QCOMPARE(QDir(sentinel).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"secret.txt"});
        // root_ outlives the rows, so the sentinel is removed for the next row.
        QDir(sentinel).removeRecursively();
    }

    // Links that lead the branding, the bundle or a folder inside it elsewhere: nothing is written
    // outside the installation, and nothing is copied into itself.
    void brandingStaysInsideTheInstallation_data()
    {
        QTest::addColumn<QString>("link");   // made a link, relative to the installation
        QTest::addColumn<QString>("target"); // "<root>" stands for the test's folder
        QTest::addColumn<bool>("branded");
        QTest::newRow("resources folder leads outside") << "main_inf/kr_interface.app/Contents/Resources"
                                                        << "<root>/sentinel" << true;
        QTest::newRow("contents folder leads outside") << "main_inf/kr_interface.app/Contents"
                                                       << "<root>/sentinel" << true;
        QTest::newRow("resources folder leads into the branding folder")
            << "main_inf/kr_interface.app/Contents/Resources"
            << "<inst>/main_inf/IconSC" << true;
        QTest::newRow("branding folder lies outside") << "main_inf/IconSC"
                                                      << "<root>/sentinel" << false;
        QTest::newRow("bundle lies outside") << "main_inf/kr_interface.app"
                                             << "<root>/sentinel" << false;
        QTest::newRow("bundle lies inside the branding folder") << "main_inf/kr_interface.app"
                                                                << "<inst>/main_inf/IconSC/app" << false;
    }
    // Each row turns one folder into a link before branding. When only a folder inside the bundle
    // leads elsewhere, branding still reports success; when the branding folder or the bundle
    // itself leads elsewhere, it must report failure. In every row the sentinel outside the
    // installation keeps its files and contents.
    void brandingStaysInsideTheInstallation()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(bool, branded);
        // Both placeholders become absolute paths: the test's folder and the installation folder.
        target.replace(QLatin1String("<root>"), root_.path()).replace(QLatin1String("<inst>"), inst_);
        const QString sentinel = root_.filePath(QStringLiteral("sentinel"));
        QVERIFY(writeFile(sentinel + QStringLiteral("/App.icns"), "the user's"));
        QVERIFY(writeFile(sentinel + QStringLiteral("/PkgInfo"), "the user's"));
        QVERIFY(writeFile(sentinel + QStringLiteral("/Contents/PkgInfo"), "the user's"));
        QVERIFY(writeFile(sentinel + QStringLiteral("/Contents/Resources/App.icns"), "the user's"));
        // Gives IconSC an app/Contents/PkgInfo, so in the last row the linked bundle, which then
        // lies inside the branding folder, has a PkgInfo that branding would overwrite by copying
        // the branding into itself.
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/app/Contents/PkgInfo")), "APPL????"));
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/App.icns")), "new icon"));
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/PkgInfo")), "APPLKRIF"));
        // The bundle is laid out before the link replaces one of its folders, so the link replaces
        // a real folder with content.
        layOutBundle();
        // The real folder at `link` must go first, since QFile::link does not replace an existing
        // item.
        QVERIFY(QDir(at(link)).removeRecursively());
        QVERIFY(QFile::link(target, at(link)));
        // A listing of the branding folder before branding, compared afterwards to show it was
        // only read.
        const QStringList iconSC =
            QDir(at(QStringLiteral("main_inf/IconSC"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        QCOMPARE(brandMainApplication(inst_), branded);
        // The sentinel as it was.
        QCOMPARE(QDir(sentinel).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"App.icns", "Contents", "PkgInfo"}));
        QCOMPARE(readFile(sentinel + QStringLiteral("/App.icns")), QByteArray("the user's"));
        QCOMPARE(readFile(sentinel + QStringLiteral("/PkgInfo")), QByteArray("the user's"));
        QCOMPARE(readFile(sentinel + QStringLiteral("/Contents/PkgInfo")), QByteArray("the user's"));
        QCOMPARE(readFile(sentinel + QStringLiteral("/Contents/Resources/App.icns")), QByteArray("the user's"));
        QCOMPARE(
            QDir(sentinel + QStringLiteral("/Contents/Resources")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"App.icns"});
        // The branding folder only read, when it is one.
        if (!link.endsWith(QLatin1String("IconSC"))) {
            QCOMPARE(QDir(at(QStringLiteral("main_inf/IconSC"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                     iconSC);
            QCOMPARE(readFile(at(QStringLiteral("main_inf/IconSC/App.icns"))), QByteArray("new icon"));
        }
        QDir(sentinel).removeRecursively();
    }

    // The link name is the title's first line without its line end; fewer than four characters
    // gives no link ("Abc" none, "Demo" one), shell characters stay as typed, and any slash in the
    // name gives no link.
    void linkByTitle_data()
    {
        QTest::addColumn<QByteArray>("titleFile");
        QTest::addColumn<bool>("made");
        QTest::addColumn<QString>("linkName");
        QTest::newRow("four characters") << QByteArray("Demo\n") << true << "Demo";
        QTest::newRow("three characters") << QByteArray("Abc\n") << false << "";
        QTest::newRow("empty") << QByteArray("") << false << "";
        QTest::newRow("first line only, CR LF") << QByteArray("Print Suite 8\r\nother\r\n") << true << "Print Suite 8";
        QTest::newRow("shell characters")
            << QByteArray("KR \"$(touch x)\" `y` & z") << true << "KR \"$(touch x)\" `y` & z";
        // From the desktop root/home/Desktop this would reach root/evil, which the test checks was
        // not made.
        QTest::newRow("no path into another folder") << QByteArray("../../evil") << false << "";
        QTest::newRow("no sub-folder") << QByteArray("Apps/Suite") << false << "";
    }
    // makeDesktopLink must return the same as plan.make: true exactly when a link was made.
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
        // The link and plan.target both name pathEXT of the bundle.
        QCOMPARE(link.symLinkTarget(), pathEXT(bundle()));
        QCOMPARE(plan.target, pathEXT(bundle()));
        // A file "x" in the current folder would mean the title's $(touch x) had run through a
        // shell.
        QVERIFY(!QFileInfo::exists(QStringLiteral("x")));
    }

    // Branding without title.txt gives no link plan.
    void noTitleFileNoLink()
    {
        layOutBundle();
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/App.icns")), "icon"));
        QVERIFY(!desktopLinkPlan(inst_, desktop_).make);
    }

    // A desktop folder that does not exist is not created, and no link is made.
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

    // A link under the title's name from an earlier installation is replaced, and the plan says so
    // through replacesLink.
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
        // The old folder stays empty: the new link was made in place of the old link, not inside
        // the folder it led to.
        QVERIFY(QDir(old).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));

        // A dangling link is replaced too.
        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(root_.filePath(QStringLiteral("gone")), link));
        // A link whose target does not exist counts as a link too and is replaced.
        QVERIFY(makeDesktopLink(desktopLinkPlan(inst_, desktop_)));
        QCOMPARE(QFileInfo(link).symLinkTarget(), pathEXT(bundle()));
    }

    void existingItemIsLeftAlone_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("file") << false;
        QTest::newRow("folder") << true;
    }
    // A real file or folder under the title's name is never replaced: no plan, no link, and its
    // contents remain.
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

// The tests need no windows, only an application object for the event loop.
QTEST_GUILESS_MAIN(TestFinishing)
#include "tst_finishing.moc"
