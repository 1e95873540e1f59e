// The settings store: file names of keys, folders, one-line values, line ends.

#include "globals.h"
#include "settings.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString dataSet() const { return dir_.filePath(QStringLiteral("main_inf/settingslocal/data_set")); }

private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
        QDir(dir_.filePath(QStringLiteral("main_inf"))).removeRecursively();
        AppPath = dir_.path();
    }

    void fileNameOfKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "proxy0" << "proxy0";
        QTest::newRow("backslash") << "a\\b" << "a-b";
        QTest::newRow("colon") << "a:b" << "a-b";
        QTest::newRow("both, case kept") << "Pr\\o:XY" << "Pr-o-XY";
        QTest::newRow("dash stays") << "a-b" << "a-b";
    }
    void fileNameOfKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, fileName);
        QCOMPARE(settings::fileNameForKey(key), fileName);
        SaveSetting(key, QStringLiteral("v"));
        QVERIFY(QFileInfo::exists(QDir(dataSet()).filePath(fileName)));
    }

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
        QVERIFY(!QFileInfo::exists(dir_.filePath(QStringLiteral("main_inf"))));
    }

    void readingCreatesFoldersAndGivesDefault()
    {
        QCOMPARE(GetSetting(QStringLiteral("proxy1"), QStringLiteral("8080")), QStringLiteral("8080"));
        QVERIFY(QFileInfo(dataSet()).isDir());
    }

    void savedValueReadBackAndReplaced()
    {
        SaveSetting(QStringLiteral("proxy0"), QStringLiteral("proxy.example"));
        QCOMPARE(GetSetting(QStringLiteral("proxy0"), QString()), QStringLiteral("proxy.example"));
        SaveSetting(QStringLiteral("proxy0"), QStringLiteral("città ✓"));
        QCOMPARE(GetSetting(QStringLiteral("proxy0"), QString()), QStringLiteral("città ✓"));
        QCOMPARE(testsupport::readFile(QDir(dataSet()).filePath(QStringLiteral("proxy0"))),
                 QStringLiteral("città ✓\n").toUtf8());
    }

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
        QTest::newRow("empty file gives empty, not the default") << QByteArray() << "";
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
        QVERIFY(testsupport::writeFile(QDir(dataSet()).filePath(QStringLiteral("proxy3")), content));
        QCOMPARE(GetSetting(QStringLiteral("proxy3"), QStringLiteral("dflt")), value);
    }

    void multiLineValueReadToFirstLineEnd()
    {
        SaveSetting(QStringLiteral("proxy2"), QStringLiteral("user\r\nother"));
        QCOMPARE(GetSetting(QStringLiteral("proxy2"), QString()), QStringLiteral("user"));
    }

    void unwritableStoreReturnsNormally()
    {
        // "main_inf" taken by a file: nothing can be stored, and nothing fails loudly.
        QVERIFY(testsupport::writeFile(dir_.filePath(QStringLiteral("main_inf")), "x"));
        SaveSetting(QStringLiteral("proxy0"), QStringLiteral("value"));
        QCOMPARE(GetSetting(QStringLiteral("proxy0"), QStringLiteral("dflt")), QStringLiteral("dflt"));
        QFile::remove(dir_.filePath(QStringLiteral("main_inf")));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
