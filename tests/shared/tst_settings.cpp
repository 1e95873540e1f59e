// The settings store: file names of keys, folders, one-line values, line ends.

#include "folderstates.h"
#include "globals.h"
#include "settings.h"
#include "testsupport.h"
#include "textfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every item under `folder` with its content, links not followed.
QStringList itemsUnder(const QString &folder)
{
    QStringList items;
    // Hidden and system entries are listed too, so a dot-file or temporary file left behind by a
    // refused key still shows up. NoDotAndDotDot keeps "." and ".." out of the list.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Each entry becomes its relative path followed by one of three things: the link target
        // for a link (never read through), "folder" for a directory, or the file's bytes.
        // Comparing two snapshots therefore catches any item that was added, removed, rewritten or
        // re-pointed.
        items << QDir(folder).relativeFilePath(path) + QLatin1Char(' ') +
                     (info.isSymLink() ? QStringLiteral("-> ") + info.symLinkTarget()
                      : info.isDir()   ? QStringLiteral("folder")
                                       : QString::fromUtf8(testsupport::readFile(path)));
    }
    // Sorted so that the order the iterator happens to use cannot make two equal trees compare as
    // different.
    items.sort();
    return items;
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The folder that holds one file per key. It lies under AppPath, which init points at the
    // temporary folder.
    QString dataSet() const { return dir_.filePath(QStringLiteral("main_inf/settingslocal/data_set")); }

private slots:
    // Runs before each test function and each data row. Removing only "main_inf" starts every case
    // with no store while dir_ itself stays valid. AppPath is reset here because
    // keysThatLeaveTheStore moves it.
    void init()
    {
        QVERIFY(dir_.isValid());
        QDir(dir_.filePath(QStringLiteral("main_inf"))).removeRecursively();
        AppPath = dir_.path();
    }

    // Backslash and colon each become a dash. Everything else is kept, letter case and existing
    // dashes included. For example, "Pr\o:XY" gives "Pr-o-XY".
    void fileNameOfKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "proxy0"
                               << "proxy0";
        QTest::newRow("backslash") << "a\\b"
                                   << "a-b";
        QTest::newRow("colon") << "a:b"
                               << "a-b";
        QTest::newRow("both, case kept") << "Pr\\o:XY"
                                         << "Pr-o-XY";
        QTest::newRow("dash stays") << "a-b"
                                    << "a-b";
    }
    void fileNameOfKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, fileName);
        QCOMPARE(settings::fileNameForKey(key), fileName);
        // Saving and then finding the file under data_set shows that the name computed by
        // fileNameForKey is the one the store really writes.
        SaveSetting(key, QStringLiteral("v"));
        QVERIFY(QFileInfo::exists(QDir(dataSet()).filePath(fileName)));
    }

    // Keys shorter than two characters.
    void shortKeysTouchNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << "";
        QTest::newRow("one character") << "p";
    }
    void shortKeysTouchNothing()
    {
        QFETCH(QString, key);
        QCOMPARE(GetSetting(key, QStringLiteral("dflt")), QStringLiteral("dflt"));
        SaveSetting(key, QStringLiteral("value"));
        // Neither the read nor the save leaves anything on disk, not even "main_inf", unlike an
        // ordinary key, whose read creates the folders.
        QVERIFY(!QFileInfo::exists(dir_.filePath(QStringLiteral("main_inf"))));
    }

    // Reading a key that has no file returns the default, yet the data_set folder is created along
    // the way.
    void readingCreatesFoldersAndGivesDefault()
    {
        QCOMPARE(GetSetting(QStringLiteral("proxy1"), QStringLiteral("8080")), QStringLiteral("8080"));
        QVERIFY(QFileInfo(dataSet()).isDir());
    }

    void savedValueReadBackAndReplaced()
    {
        SaveSetting(QStringLiteral("proxy0"), QStringLiteral("proxy.example"));
        QCOMPARE(GetSetting(QStringLiteral("proxy0"), QString()), QStringLiteral("proxy.example"));
        // A second save replaces the first value. The non-ASCII text checks that the value comes
        // back unchanged.
        SaveSetting(QStringLiteral("proxy0"), QStringLiteral("città ✓"));
        QCOMPARE(GetSetting(QStringLiteral("proxy0"), QString()), QStringLiteral("città ✓"));
        // The stored form is the value in UTF-8 followed by a single LF.
        QCOMPARE(testsupport::readFile(QDir(dataSet()).filePath(QStringLiteral("proxy0"))),
                 QStringLiteral("città ✓\n").toUtf8());
    }

    // "a\b" and "a:b" both map to the file "a-b", so the second save overwrites the first. Reading
    // through any key that maps there, "a-b" itself included, gives "second".
    void keysThatMapAlikeShareOneFile()
    {
        SaveSetting(QStringLiteral("a\\b"), QStringLiteral("first"));
        SaveSetting(QStringLiteral("a:b"), QStringLiteral("second"));
        QCOMPARE(GetSetting(QStringLiteral("a-b"), QString()), QStringLiteral("second"));
        QCOMPARE(GetSetting(QStringLiteral("a\\b"), QString()), QStringLiteral("second"));
    }

    void storedFileContent_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("value");
        // The default is returned only when there is no usable file. A file that exists but is
        // empty yields an empty string.
        QTest::newRow("empty file gives empty, not the default") << QByteArray() << "";
        // Only the first line counts, and LF, CR and CR LF each end it.
        QTest::newRow("LF") << QByteArray("one\ntwo\n") << "one";
        QTest::newRow("CR") << QByteArray("one\rtwo\r") << "one";
        QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n") << "one";
        QTest::newRow("no line end") << QByteArray("only") << "only";
        QTest::newRow("empty first line") << QByteArray("\nsecond") << "";
        QTest::newRow("UTF-8") << QByteArray("pr\xc3\xb2xy\n") << QStringLiteral("pròxy");
    }
    void storedFileContent()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, value);
        // The file is written directly rather than through SaveSetting, so this checks the reader
        // on its own with exact bytes. "dflt" would show if the file were wrongly treated as
        // missing.
        QVERIFY(testsupport::writeFile(QDir(dataSet()).filePath(QStringLiteral("proxy3")), content));
        QCOMPARE(GetSetting(QStringLiteral("proxy3"), QStringLiteral("dflt")), value);
    }

    void multiLineValueReadToFirstLineEnd()
    {
        // Whatever the save stored, reading returns only the text before the first line end, here
        // "user".
        SaveSetting(QStringLiteral("proxy2"), QStringLiteral("user\r\nother"));
        QCOMPARE(GetSetting(QStringLiteral("proxy2"), QString()), QStringLiteral("user"));
    }

    // Keys whose file would lie outside "data_set": refused, whatever lies where they lead.
    void keysThatLeaveTheStore_data()
    {
        QTest::addColumn<QString>("key"); // "<outer>" stands for the absolute path of the folder above
        QTest::newRow("one folder up") << "../x";
        QTest::newRow("four folders up") << "../../../../x";
        // A key holding a slash is refused even though "sub/x" would stay inside data_set.
        QTest::newRow("into a sub-folder") << "sub/x";
        QTest::newRow("the parent itself") << "..";
        QTest::newRow("an absolute path") << "<outer>/x";
    }
    void keysThatLeaveTheStore()
    {
        QFETCH(QString, key);
        // The installation two folders down, so that each way out still lands in this test's folder.
        const QString outer = dir_.filePath(QStringLiteral("outer"));
        // The store becomes outer/inst/main_inf/settingslocal/data_set. From there "../x" leads to
        // settingslocal/x, and "../../../../x" climbs settingslocal, main_inf and inst to reach
        // outer/x. Every way out therefore stays inside dir_.
        AppPath = outer + QStringLiteral("/inst");
        key.replace(QLatin1String("<outer>"), outer);
        // Decoy files sit wherever a key could lead. A read through one of them would return "the
        // system's" instead of "dflt", and a write would change its bytes.
        QVERIFY(testsupport::writeFile(outer + QStringLiteral("/x"), "the system's"));
        QVERIFY(testsupport::writeFile(outer + QStringLiteral("/inst/main_inf/settingslocal/x"), "the system's"));
        QVERIFY(testsupport::writeFile(outer + QStringLiteral("/inst/main_inf/settingslocal/data_set/sub/x"),
                                       "the system's"));
        // A snapshot of the whole temporary folder, file contents included, taken before the read
        // and the save.
        const QStringList before = itemsUnder(dir_.path());

        QCOMPARE(GetSetting(key, QStringLiteral("dflt")), QStringLiteral("dflt"));
        SaveSetting(key, QStringLiteral("written"));
        // The read gave the default, and the save created, changed and removed nothing anywhere
        // under dir_.
        QCOMPARE(itemsUnder(dir_.path()), before);
        // init only clears "main_inf" under dir_, so the "outer" tree is removed here before the
        // next row plants its decoys again.
        QDir(outer).removeRecursively();
    }

    void linkedSettingIsReplacedNotWrittenThrough()
    {
        const QString system = dir_.filePath(QStringLiteral("system.conf"));
        QVERIFY(testsupport::writeFile(system, "the system's content\n"));
        QVERIFY(QDir().mkpath(dataSet()));
        const QString setting = QDir(dataSet()).filePath(QStringLiteral("proxy0"));
        // The setting file is a symbolic link to a file outside the store.
        QVERIFY(QFile::link(system, setting));
        // A link to a regular file is read like the file.
        QCOMPARE(GetSetting(QStringLiteral("proxy0"), QString()), QStringLiteral("the system's content"));

        SaveSetting(QStringLiteral("proxy0"), QStringLiteral("proxy.example"));
        // Saving leaves the link's target untouched and puts a plain file where the link was.
        QCOMPARE(testsupport::readFile(system), QByteArray("the system's content\n"));
        QVERIFY(!QFileInfo(setting).isSymLink());
        QCOMPARE(testsupport::readFile(setting), QByteArray("proxy.example\n"));
        QCOMPARE(GetSetting(QStringLiteral("proxy0"), QString()), QStringLiteral("proxy.example"));
        // The target lies outside "main_inf", so init would not remove it.
        QFile::remove(system);
    }

    void savingLeavesOnlyTheSetting()
    {
        for (int i = 0; i < 5; ++i)
            SaveSetting(QStringLiteral("proxy0"), QStringLiteral("value %1").arg(i));
        // Five saves leave exactly one entry, counting hidden and system entries too, so no
        // temporary or backup file may remain.
        QCOMPARE(QDir(dataSet()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"proxy0"});
        QCOMPARE(GetSetting(QStringLiteral("proxy0"), QString()), QStringLiteral("value 4"));
    }

    void folderUnderTheKeysNameStays()
    {
        // A folder named like the key, with a file of its own inside.
        QVERIFY(testsupport::writeFile(QDir(dataSet()).filePath(QStringLiteral("proxy0/notes.txt")), "mine"));
        SaveSetting(QStringLiteral("proxy0"), QStringLiteral("value"));
        QCOMPARE(testsupport::readFile(QDir(dataSet()).filePath(QStringLiteral("proxy0/notes.txt"))),
                 QByteArray("mine"));
        // The save leaves the folder and its content as they were, and a read of a folder returns
        // the default.
        QCOMPARE(GetSetting(QStringLiteral("proxy0"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    }

    void failedSaveKeepsTheEarlierValue()
    {
        QVERIFY(QDir().mkpath(dataSet()));
        // A small volume is mounted over data_set so that a large write runs out of space.
        testsupport::SmallVolume volume(dataSet(), 64);
        if (!volume.ok())
            QSKIP("mounting a small volume needs root");
        SaveSetting(QStringLiteral("proxy0"), QStringLiteral("earlier"));
        // A value larger than the volume: nothing of it may replace the earlier one.
        SaveSetting(QStringLiteral("proxy0"), QString(200 * 1024, QLatin1Char('x')));
        QCOMPARE(GetSetting(QStringLiteral("proxy0"), QString()), QStringLiteral("earlier"));
        // Files, hidden and system entries included, are listed to show that no partial or
        // temporary file is left beside proxy0.
        QCOMPARE(QDir(dataSet()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"proxy0"});
    }

    // Only a bounded prefix of a file is read for its first line.
    void longFirstLineIsCut_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("value");
        // 8 MiB with no line end gives exactly kLongestFirstLine characters.
        QTest::newRow("8 MiB without a line end")
            << QByteArray(8 * 1024 * 1024, 'a') << QString(textfile::kLongestFirstLine, QLatin1Char('a'));
        // The prefix ends inside a two-byte character: it is left out, not shown as a wrong one.
        QTest::newRow("cut inside a character")
            << QByteArray("a") + QString(100000, QChar(0xe8)).toUtf8()
            << QStringLiteral("a") + QString((textfile::kLongestFirstLine - 1) / 2, QChar(0xe8));
        // The LF is the last byte of the prefix, so the line is kLongestFirstLine - 1 'b'
        // characters and the 'c' bytes after it are never reached.
        QTest::newRow("line end just inside")
            << QByteArray(textfile::kLongestFirstLine - 1, 'b') + "\n" + QByteArray(1024 * 1024, 'c')
            << QString(textfile::kLongestFirstLine - 1, QLatin1Char('b'));
    }
    void longFirstLineIsCut()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, value);
        const QString path = QDir(dataSet()).filePath(QStringLiteral("proxy0"));
        QVERIFY(testsupport::writeFile(path, content));
        const QString read = GetSetting(QStringLiteral("proxy0"), QString());
        // Comparing sizes first makes a failure report two lengths instead of two strings that may
        // be megabytes long.
        QCOMPARE(read.size(), value.size());
        QCOMPARE(read, value);
        // textfile::readFirstLine gives the same value for the same file.
        QCOMPARE(textfile::readFirstLine(path), std::optional<QString>(value));
    }

    void unwritableStoreReturnsNormally()
    {
        // "main_inf" taken by a file: nothing can be stored, and nothing fails loudly.
        QVERIFY(testsupport::writeFile(dir_.filePath(QStringLiteral("main_inf")), "x"));
        SaveSetting(QStringLiteral("proxy0"), QStringLiteral("value"));
        QCOMPARE(GetSetting(QStringLiteral("proxy0"), QStringLiteral("dflt")), QStringLiteral("dflt"));
        // Removed so the store can be created again by the tests that follow.
        QFile::remove(dir_.filePath(QStringLiteral("main_inf")));
    }
};

// Only a core application is created, since no window is needed.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
