// The update manager's rules without a window: version files, the module list, the status
// address and reply, verdicts, proxy values and download file names.

#include "drivercatalogue.h"
#include "number.h"
#include "packagescan.h"
#include "proxysettings.h"
#include "testsupport.h"
#include "transfer.h"
#include "updatestatus.h"
#include "versionfile.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace updater;

// Each slot ending in _data declares columns and named rows, and QTest runs the slot of the same
// name without that suffix once per row, reading the row's values with QFETCH. Several checks
// follow the path of an update check: moduleListEntry pieces joined together become the moduli
// value that statusAddress puts in the query, and a reply is accepted by isStatusAnswer, split by
// statusItems and read item by item by parseStatusItem. Driver lists take a similar path through
// forEachDriverRecord, whose callback feeds DriverCatalogue::add before lookups by brand and
// model. Checks that touch the disk work inside a QTemporaryDir, so their files go away with it.
class TestUpdaterLogic : public QObject {
    Q_OBJECT

private slots:
    // Only a number at the very start counts, after any blanks. Text after the digits is dropped,
    // and 'v 12' gives 0 although 12 follows. Text with no number gives 0, and so does a value too
    // large for a double, such as 1e999, instead of infinity. Sign, fraction, exponent and a
    // leading dot are all read.
    void leadingNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << "143" << 143.0;
        QTest::newRow("blanks first") << "   12" << 12.0;
        QTest::newRow("fraction and unit") << "12.5 MB" << 12.5;
        QTest::newRow("written with .0") << "12.0" << 12.0;
        QTest::newRow("sign") << "-3x" << -3.0;
        QTest::newRow("exponent") << "1e3" << 1000.0;
        QTest::newRow("leading dot") << ".5" << 0.5;
        QTest::newRow("no number") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("number later in the text") << "v 12" << 0.0;
        QTest::newRow("beyond a double") << "1e999" << 0.0;
    }
    void leadingNumbers()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(leadingNumber(text), value);
    }

    // Whole values must come out without a fraction or exponent, so 20260101 stays eight plain
    // digits, while a real fraction such as 12.5 is kept.
    void buildNumbersAsText()
    {
        QCOMPARE(numberText(143), QStringLiteral("143"));
        QCOMPARE(numberText(12.5), QStringLiteral("12.5"));
        QCOMPARE(numberText(0), QStringLiteral("0"));
        QCOMPARE(numberText(20260101), QStringLiteral("20260101"));
    }

    // The rows imply the rule: at least six characters, an ending of 'ver' in any case, and no
    // leading dot. 'saver' fails on length alone and 'xsaver' passes with no dot, so the ending is
    // three letters, not a '.ver' extension.
    void versionFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("counts");
        QTest::newRow("usual") << "KR8_dm.ver" << true;
        QTest::newRow("upper-case ending") << "KR8_ta.VER" << true;
        QTest::newRow("five characters") << "saver" << false;
        QTest::newRow("six characters, no dot") << "xsaver" << true;
        QTest::newRow("short .ver") << "a.ver" << false;
        QTest::newRow("package of a module") << "KR8_dm.ver.7z" << false;
        QTest::newRow("download in progress") << "KR8_dm.ver.download" << false;
        QTest::newRow("resource fork left by a copy") << "._KR8_dm.ver" << false;
        QTest::newRow("hidden") << ".KR8_dm.ver" << false;
    }
    void versionFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, counts);
        QCOMPARE(isVersionFileName(name), counts);
    }

    // An entry is the lower-cased name with a trailing '.ver' in any case removed, followed by
    // '-_', so entries join directly: KR8_dm.ver and KR8_ta.ver give kr8_dm-_kr8_ta-_. A name
    // without '.ver', such as xsaver, is kept whole.
    void moduleList()
    {
        QCOMPARE(moduleListEntry(QStringLiteral("KR8_dm.ver")) + moduleListEntry(QStringLiteral("KR8_ta.ver")),
                 QStringLiteral("kr8_dm-_kr8_ta-_"));
        QCOMPARE(moduleListEntry(QStringLiteral("KR8_ta.VER")), QStringLiteral("kr8_ta-_"));
        QCOMPARE(moduleListEntry(QStringLiteral("xsaver")), QStringLiteral("xsaver-_"));
        QCOMPARE(moduleKey(QStringLiteral("Hot Folder.ver")), QStringLiteral("hot folder"));
    }

    // Only the last three lines are searched for a dash, nearest the end first. The date is the
    // text before ' - ', and the build is the leading number after the first 'Build:' mark in any
    // case. There is no row when the nearest dash line has no build or those lines hold no dash. A
    // text with neither a line end nor a dash, even an empty one, gives XX/XX/XX and 0.
    void versionTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("useDefault");
        QTest::addColumn<bool>("row");
        QTest::addColumn<QString>("date");
        QTest::addColumn<double>("build");
        QTest::newRow("one line") << "12/05/17 - Build: 143" << false << true << "12/05/17" << 143.0;
        QTest::newRow("line end after it") << "12/05/17 - Build: 143\n" << false << true << "12/05/17" << 143.0;
        QTest::newRow("empty last line") << "first\n03/04/18 - Build: 12\n" << false << true << "03/04/18" << 12.0;
        QTest::newRow("CR LF") << "x\r\n12/05/17 - Build: 143\r\n" << false << true << "12/05/17" << 143.0;
        QTest::newRow("third line from the end") << "03/04/18 - Build: 12\nx\ny" << false << true << "03/04/18" << 12.0;
        QTest::newRow("no dash in the last three")
            << "01/01/10 - Build: 5\nfoo\nbar\nbaz" << false << false << "" << 0.0;
        QTest::newRow("last line with a dash, no build")
            << "03/04/18 - Build: 12\nnote - see below" << false << false << "" << 0.0;
        QTest::newRow("no line end, no dash") << "1.2" << false << true << "XX/XX/XX" << 0.0;
        QTest::newRow("empty file") << "" << false << true << "XX/XX/XX" << 0.0;
        QTest::newRow("dash without line end") << "v-1" << false << false << "" << 0.0;
        QTest::newRow("build with a fraction and a word")
            << "12/05/17 - Build:   7.5 beta" << false << true << "12/05/17" << 7.5;
        QTest::newRow("build that is no number") << "12/05/17 - Build: abc" << false << true << "12/05/17" << 0.0;
        QTest::newRow("second build mark ignored") << "d - Build: 3 - Build: 9" << false << true << "d" << 3.0;
        QTest::newRow("mark in another case") << "12/05/17 - build: 8" << false << true << "12/05/17" << 8.0;
        QTest::newRow("optional module") << "[optional] - Build: 4" << false << true << "[optional]" << 4.0;
        QTest::newRow("installed from the Internet") << "12/05/17 - Build: 143" << true << true << "XX/XX/XX" << 0.0;
    }
    void versionTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, useDefault);
        QFETCH(bool, row);
        QFETCH(QString, date);
        QFETCH(double, build);
        // With useDefault set, as for a module installed from the Internet, the file's own date
        // and build give way to XX/XX/XX and 0.
        const std::optional<InstalledVersion> version = parseVersionText(text, useDefault);
        QCOMPARE(version.has_value(), row);
        if (row) {
            QCOMPARE(version->dateText, date);
            QCOMPARE(version->build, build);
        }
    }

    // readVersionFile gives std::nullopt when the path cannot be read as a file. For a long file
    // it gives only the tail, at most 64 * 1024 characters, and that tail goes straight into
    // parseVersionText called with one argument.
    void versionFilesOnDisk()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("KR8_dm.ver"));
        QVERIFY(testsupport::writeFile(good, "12/05/17 - Build: 143\r\n"));
        QCOMPARE(parseVersionText(*readVersionFile(good))->build, 143.0);

        // Missing, a folder and a FIFO are unreadable; the FIFO must not block.
        QVERIFY(!readVersionFile(dir.filePath(QStringLiteral("missing.ver"))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.ver")));
        QVERIFY(!readVersionFile(dir.filePath(QStringLiteral("folder.ver"))));
        const QString fifo = dir.filePath(QStringLiteral("fifo.ver"));
        // The FIFO has no writer. A plain blocking open for reading would wait for one to appear,
        // so this check finishes only if readVersionFile does not block on it.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(!readVersionFile(fifo));

        // Only the end of a long file is read; the version line is there.
        const QString longFile = dir.filePath(QStringLiteral("long.ver"));
        // The filler has no line end, which places the version line past the first 64 KiB, so it
        // is found only if the end of the file is what gets read.
        QVERIFY(testsupport::writeFile(longFile, QByteArray(300 * 1024, 'x') + "\n01/02/26 - Build: 77\n"));
        const std::optional<QString> tail = readVersionFile(longFile);
        QVERIFY(tail && tail->size() <= 64 * 1024);
        QCOMPARE(parseVersionText(*tail)->build, 77.0);
    }

    // Addresses use plain http on the given host, which may carry a port. The module list and the
    // date become the moduli and data query values, and an empty list leaves moduli empty.
    void statusAddress()
    {
        QCOMPARE(updater::statusAddress(QStringLiteral("updates.example:8080"), QStringLiteral("kr8_dm-_kr8_ta-_"),
                                        QStringLiteral("2026-03-07")),
                 QStringLiteral("http://updates.example:8080/UtilityASP/download/tundraQ7i/status.asp"
                                "?moduli=kr8_dm-_kr8_ta-_&data=2026-03-07"));
        // The date is written as yyyy-MM-dd with a zero-padded month and day, so 2 December 2026
        // becomes 2026-12-02.
        QCOMPARE(dateValue(QDate(2026, 12, 2)), QStringLiteral("2026-12-02"));
        QCOMPARE(updater::statusAddress(QStringLiteral("h"), QString(), QStringLiteral("2026-12-12")),
                 QStringLiteral("http://h/UtilityASP/download/tundraQ7i/status.asp?moduli=&data=2026-12-12"));
        // The blank in the package path is kept here; turning it into %20 is left to
        // requestAddress, as downloadNames shows.
        QCOMPARE(packageAddress(QStringLiteral("h:1"), QStringLiteral("KR8_dm/144/KR8 dm.7z")),
                 QStringLiteral("http://h:1/UtilityASP/download/tundraQ7i/KR8_dm/144/KR8 dm.7z"));
    }

    // Items end with '__', and their fields are split by '-_': module key, package path, date,
    // build and an optional hash. An item with fewer than four fields still takes its place, so
    // later items keep their index, and text after the last '__' is not an item. A 64-character
    // hash comes back lower-cased, while the row with 'ffee' gives an empty hash.
    void replies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("answer");
        // Per item: "-" when it says nothing usable, else "path|date|build".
        QTest::addColumn<QStringList>("items");
        QTest::newRow("two modules") << "kr8_dm-_KR8_dm/144/KR8_dm.7z-_03/12/26-_144__kr8_ta-_p/ta.7z-_01/12/26-_12__"
                                     << true << QStringList{"KR8_dm/144/KR8_dm.7z|03/12/26|144", "p/ta.7z|01/12/26|12"};
        QTest::newRow("text after the last item is not read")
            << "a-_p-_d-_1__trailing-_x-_y-_2" << true << QStringList{"p|d|1"};
        QTest::newRow("short item keeps its place") << "kr8_xx__kr8_ta-_p-_d-_5__" << true << QStringList{"-", "p|d|5"};
        QTest::newRow("three fields") << "a-_p-_d__" << true << QStringList{"-"};
        QTest::newRow("more fields than four") << "a-_p-_d-_7-_ffee-_more__" << true << QStringList{"p|d|7|"};
        QTest::newRow("fifth field, a hash")
            << "a-_p-_d-_7-_" + QString(64, 'A') + "__" << true << QStringList{"p|d|7|" + QString(64, 'a')};
        QTest::newRow("only the end mark") << "__" << true << QStringList{"-"};
        QTest::newRow("empty reply") << "" << false << QStringList{};
        QTest::newRow("no end mark") << "<html>Service unavailable</html>" << false << QStringList{};
    }
    void replies()
    {
        QFETCH(QString, reply);
        QFETCH(bool, answer);
        QFETCH(QStringList, items);
        QCOMPARE(isStatusAnswer(reply), answer);
        if (!answer)
            return;
        const QStringList parsed = statusItems(reply);
        QCOMPARE(parsed.size(), items.size());
        for (int k = 0; k < items.size(); ++k) {
            const std::optional<AvailableBuild> build = parseStatusItem(parsed.at(k));
            QString got = build ? build->packagePath + '|' + build->dateText + '|' + build->buildText : "-";
            // The hash is added when present, or when the expected row has a fourth '|'. Rows
            // written with three fields therefore skip it, and an empty hash is still compared
            // where a row lists it.
            if (build && (!build->packageSha256.isEmpty() || items.at(k).count('|') == 3))
                got += '|' + QString::fromLatin1(build->packageSha256);
            QCOMPARE(got, items.at(k));
        }
    }

    // Builds are compared as numbers, so 12 equals 12.0, and any difference, older included, sets
    // the tick. A date holding '[opt' makes the module optional: yellow, tick cleared, whatever
    // the builds. An available text with no leading number counts as 0 and reads 'Updated!'
    // against an installed 0.
    void verdicts_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("available");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("fromInternet");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("tick");
        const QColor red(255, 50, 50), green(50, 255, 50), yellow(255, 255, 50);
        const int set = int(Tick::Set), cleared = int(Tick::Cleared), unchanged = int(Tick::Unchanged);
        QTest::newRow("12 and 12.0 are equal") << "12"
                                               << "12.0"
                                               << "03/04/18" << false << "Updated!" << green << unchanged;
        QTest::newRow("newer build") << "12"
                                     << "13"
                                     << "03/04/18" << false << "Need update!" << red << set;
        QTest::newRow("older build counts too") << "12"
                                                << "11"
                                                << "03/04/18" << false << "Need update!" << red << set;
        QTest::newRow("optional with a newer build") << "12"
                                                     << "13"
                                                     << "[optional]" << false << "Optional!" << yellow << cleared;
        QTest::newRow("optional and equal") << "12"
                                            << "12"
                                            << "x [opt" << false << "Optional!" << yellow << cleared;
        QTest::newRow("from the Internet") << "0"
                                           << "5"
                                           << "XX/XX/XX" << true << "to download..." << red << set;
        QTest::newRow("from the Internet, nothing there") << "0"
                                                          << "0"
                                                          << "XX/XX/XX" << true << "Updated!" << green << unchanged;
        QTest::newRow("no number from the server") << "0"
                                                   << "n/a"
                                                   << "XX/XX/XX" << false << "Updated!" << green << unchanged;
    }
    void verdicts()
    {
        QFETCH(QString, installed);
        QFETCH(QString, available);
        QFETCH(QString, date);
        QFETCH(bool, fromInternet);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QFETCH(int, tick);
        const Verdict verdict = verdictFor(installed, available, date, fromInternet);
        QCOMPARE(verdict.text, text);
        QCOMPARE(verdict.colour, colour);
        QCOMPARE(int(verdict.tick), tick);
    }

    // An empty address means no proxy at all, whatever the port. Otherwise the port is the leading
    // number of the text, and it becomes 0 when there is none or when it falls outside 0..65535,
    // as -1 and 70000 show.
    void proxyValues_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<int>("number");
        QTest::newRow("no address") << ""
                                    << "8080" << false << 0;
        QTest::newRow("address and port") << "proxy.lan"
                                          << "8080" << true << 8080;
        QTest::newRow("port with blanks and text") << "10.0.0.1"
                                                   << " 3128x" << true << 3128;
        QTest::newRow("port that is no number") << "proxy.lan"
                                                << "abc" << true << 0;
        QTest::newRow("no port") << "proxy.lan"
                                 << "" << true << 0;
        QTest::newRow("port past 65535") << "proxy.lan"
                                         << "70000" << true << 0;
        QTest::newRow("negative port") << "proxy.lan"
                                       << "-1" << true << 0;
    }
    void proxyValues()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(bool, applied);
        QFETCH(int, number);
        const std::optional<ProxySetting> proxy = proxyFromSettings(address, port);
        QCOMPARE(proxy.has_value(), applied);
        if (applied) {
            QCOMPARE(proxy->host, address);
            QCOMPARE(int(proxy->port), number);
        }
    }

    // requestAddress turns each blank into %20. partialPathFor replaces a final '.7z' with
    // '.download' but appends '.download' to other names such as DRV.ZIP.
    void downloadNames()
    {
        QCOMPARE(requestAddress(QStringLiteral("http://h/Hot Folder/3/a b.7z")),
                 QStringLiteral("http://h/Hot%20Folder/3/a%20b.7z"));
        QCOMPARE(partialPathFor(QStringLiteral("/inst/KR8_dm.ver.7z")), QStringLiteral("/inst/KR8_dm.ver.download"));
        QCOMPARE(partialPathFor(QStringLiteral("/inst/temp/DRV.ZIP")), QStringLiteral("/inst/temp/DRV.ZIP.download"));

        // Half a download is neither a package for the installation nor a version file.
        QTemporaryDir dir;
        const QString partial = partialPathFor(dir.filePath(QStringLiteral("KR8_dm.ver.7z")));
        QVERIFY(testsupport::writeFile(partial, "half"));
        QVERIFY(!installer::isPackage(QFileInfo(partial)));
        QVERIFY(!isVersionFileName(QFileInfo(partial).fileName()));
    }

    // Records split at '##' and fields at ';'. A record needs six fields: shorter ones are skipped
    // and fields past the sixth are dropped, so a ';' inside a size leaves only '1'. Fields are
    // upper-cased with full Unicode rules, ß becoming SS, and are not trimmed.
    void driverLists_data()
    {
        QTest::addColumn<QString>("text");
        // Per record kept: "brand|model|media|path|date|size".
        QTest::addColumn<QStringList>("records");
        QTest::newRow("empty reply") << "" << QStringList{};
        QTest::newRow("two records, upper-cased")
            << "Acme;P1;Glossy;acme/p1.zip;01/12/26;12.5 MB##Acme;P1;Matt;acme/p1m.zip;02/12/26;3 MB"
            << QStringList{"ACME|P1|GLOSSY|ACME/P1.ZIP|01/12/26|12.5 MB", "ACME|P1|MATT|ACME/P1M.ZIP|02/12/26|3 MB"};
        QTest::newRow("short record skipped") << "a;b;c;d;e##a;b;c;d;e;f" << QStringList{"A|B|C|D|E|F"};
        QTest::newRow("seventh field ignored") << "a;b;c;d;e;f;g" << QStringList{"A|B|C|D|E|F"};
        QTest::newRow("semicolon inside a value splits it") << "a;b;c;d;e;1;5 MB;x" << QStringList{"A|B|C|D|E|1"};
        QTest::newRow("letters beyond ASCII upper-cased too")
            << QString::fromUtf8("Société;ß1;é;p;d;1") << QStringList{QString::fromUtf8("SOCIÉTÉ|SS1|É|P|D|1")};
        QTest::newRow("line ends stay in the fields")
            << "a;b;c;d;e;f\r\n##\r\nx;y;z;p;q;r" << QStringList{"A|B|C|D|E|F\r\n", "\r\nX|Y|Z|P|Q|R"};
    }
    void driverLists()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, records);
        QStringList kept;
        const int count = forEachDriverRecord(text, [&](int, const DriverRecord &r) {
            kept << QStringList{r.brand, r.model, r.media, r.path, r.date, r.size}.join('|');
        });
        QCOMPARE(kept, records);
        // The return value counts every '##' piece, skipped records included, so even an empty
        // text counts one; the callback runs only for kept records.
        QCOMPARE(count, int(text.count("##")) + 1);
    }

    // Brands, models and media match case-insensitively. A later lower-case record for the same
    // brand, model and media replaces the first one instead of adding another, and lookups take
    // any case, including non-ASCII letters.
    void driverCatalogue()
    {
        DriverCatalogue catalogue;
        const QString list = "HP;T1;ROLL;HP/T1-ROLL.ZIP;01/01/26;12.5 MB##"
                             "XHP;T1;SHEET;XHP/T1-SHEET.ZIP;01/01/26;7 MB##"
                             "Canon;T1;Roll;canon.zip;01/01/26;n/a##"
                             "hp;t1;roll;HP/T1-ROLL-NEW.ZIP;05/01/26;13 MB##"
                             "HP;T2;ROLL;HP/T2.ZIP;01/01/26;1";
        forEachDriverRecord(list, [&](int, const DriverRecord &record) { catalogue.add(record); });

        // Brands in the order of their first appearance.
        QStringList brands;
        for (const auto &entry : catalogue.brands().entries())
            brands << entry.second;
        QCOMPARE(brands, (QStringList{"HP", "XHP", "CANON"}));

        // The later record of the same media wins; the shorter brand also finds the longer one's.
        const QList<DriverCatalogue::Listed> hp = catalogue.mediaOf("hp", "T1");
        QCOMPARE(hp.size(), 2);
        QCOMPARE(hp[0].name, QStringLiteral("ROLL"));
        QCOMPARE(hp[0].path, QStringLiteral("HP/T1-ROLL-NEW.ZIP"));
        QCOMPARE(hp[0].date, QStringLiteral("05/01/26"));
        // size holds the leading number of the size text, 13 for '13 MB'; a text with no number,
        // 'n/a' below, gives 0.
        QCOMPARE(hp[0].size, 13.0);
        QCOMPARE(hp[1].name, QStringLiteral("SHEET"));
        QCOMPARE(catalogue.mediaOf("XHP", "t1").size(), 1);
        QCOMPARE(catalogue.mediaOf("Canon", "T1").value(0).size, 0.0);
        QVERIFY(catalogue.mediaOf("HP", "T3").isEmpty());
        forEachDriverRecord(QString::fromUtf8("Société;X;é;p;d;1"),
                            [&](int, const DriverRecord &r) { catalogue.add(r); });
        QCOMPARE(catalogue.mediaOf(QString::fromUtf8("société"), "x").size(), 1);
        // attributeKey with 3, 4 and 5 reaches the path, date and size text of a media key, and
        // the bare key gives the media name. The size comes back as its original text, and an
        // unknown media gives a null QString.
        QCOMPARE(catalogue.mediaValue(attributeKey("HP##T1##ROLL", 3)), QStringLiteral("HP/T1-ROLL-NEW.ZIP"));
        QCOMPARE(catalogue.mediaValue(attributeKey("HP##T1##ROLL", 4)), QStringLiteral("05/01/26"));
        QCOMPARE(catalogue.mediaValue(attributeKey("HP##T1##ROLL", 5)), QStringLiteral("13 MB"));
        QCOMPARE(catalogue.mediaValue("HP##T1##ROLL"), QStringLiteral("ROLL"));
        QCOMPARE(catalogue.mediaValue("HP##T1##NONE"), QString());
        // Six records went in, but the lower-case repeat replaced its earlier twin, which leaves
        // five media.
        QCOMPARE(catalogue.mediaCount(), 5);
    }

    // Within the 250 indices checked, only multiples of 100, starting with 0, qualify.
    void eventPointsOfTheFetch()
    {
        QList<int> points;
        for (int i = 0; i < 250; ++i) {
            if (letsEventsRunAt(i))
                points << i;
        }
        QCOMPARE(points, (QList<int>{0, 100, 200}));
    }

    // Accepted paths are non-empty and relative, name a file, and use '/' as the only separator,
    // with blanks allowed. Any '..' step, a leading '/', a backslash, a NUL, a trailing '/' or '.'
    // alone is refused.
    void driverPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain name") << "T1-ROLL.ZIP" << true;
        QTest::newRow("in a brand folder") << "HP/T1-ROLL.ZIP" << true;
        QTest::newRow("with a blank") << "HP/T1 ROLL.ZIP" << true;
        QTest::newRow("climbs out") << "../../.bashrc" << false;
        QTest::newRow("climbs out later") << "HP/../../x" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("backslash") << "..\\x" << false;
        QTest::newRow("NUL") << QString("a") + QChar(0) + "b" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("folder only") << "HP/" << false;
        QTest::newRow("dot") << "." << false;
    }
    void driverPaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, safe);
        QCOMPARE(isSafeDriverPath(path), safe);
    }

    // driverAddress appends the relative path as given, leaving the blank unencoded, unlike
    // requestAddress.
    void driverAddresses()
    {
        QCOMPARE(driverListAddress("h:1"), QStringLiteral("http://h:1/utilityweb/driver.asp?versione=66"));
        QCOMPARE(driverAddress("h", "HP/T1 ROLL.ZIP"), QStringLiteral("http://h/Aggiornamenti/Drivers/HP/T1 ROLL.ZIP"));
    }
};

QTEST_MAIN(TestUpdaterLogic)
#include "tst_updaterlogic.moc"
