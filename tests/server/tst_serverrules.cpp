// The update server's rules called directly: module lists, status replies from a repository made at
// test time, request paths, ranges, names, listings and the command line.

#include "byterange.h"
#include "commandline.h"
#include "names.h"
#include "repository.h"
#include "requestpath.h"
#include "routes.h"
#include "serverfixture.h"
#include "sevenza.h"
#include "statusreply.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>

using namespace updateserver;
using serverfixture::writeBuild;

namespace {
// Files written into a build folder: name and content.
using Files = QMap<QString, QByteArray>;
} // namespace

// Exercises the update server's rule functions directly, without a running server, through Qt Test
// data-driven slots: each _data slot declares columns and named rows, and its partner slot fetches
// one row at a time and compares the function's result. initTestCase runs once before the others
// and writes a shared repository under a temporary folder. The status, newest-build, readBuild and
// request-path tests read that tree through root_, so they depend on it having run first. The hash
// and late-module tests make a temporary repository of their own, and the command-line, range,
// name and listing tests use only their row data.
class TestServerRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void requestedModules_data();
    void requestedModules();
    void moduleListOfTarget_data();
    void moduleListOfTarget();

    void statusReply_data();
    void statusReply();
    void newestBuildsOfEveryModule();
    void moduleAddedAfterAListingIsSeen();
    void readBuildRefusesInconsistentFolders_data();
    void readBuildRefusesInconsistentFolders();
    void packageHash_data();
    void packageHash();

    void resolveRequestPath_data();
    void resolveRequestPath();

    void satisfiableRange_data();
    void satisfiableRange();

    void buildNames_data();
    void buildNames();

    void technicalListing();

    void commandLine_data();
    void commandLine();
    void keysOnTheCommandLine_data();
    void keysOnTheCommandLine();
    void listenAddress_data();
    void listenAddress();

private:
    // Owns the temporary folder for the whole run; QTemporaryDir removes it when the test object
    // is destroyed, and initTestCase checks it was created before writing into it.
    QTemporaryDir dir_;
    // Repository root "repo" inside dir_, so that dir_ itself and outside.txt lie outside the
    // repository and can be reached only through the links made in initTestCase.
    QString root_;
};

// Each writeBuild call takes the root, the module folder, the build folder, the package name, the
// package bytes and the version file text, and writes them below root/modules/<module>/<build>/.
void TestServerRules::initTestCase()
{
    QVERIFY(dir_.isValid());
    root_ = dir_.filePath(QStringLiteral("repo"));
    // Several builds of one module, the newest by number; a hidden build folder with a higher
    // number is work in progress.
    QVERIFY(writeBuild(root_, QStringLiteral("KR8_dm"), QStringLiteral("143"), QStringLiteral("KR8_dm.7z"), "old",
                       "01/10/26 - Build: 143\n"));
    // Build 144 holds "new", which newestBuildsOfEveryModule reads back to tell it from build
    // 143's "old", and its version date 03/12/26 is the date the status reply announces.
    QVERIFY(writeBuild(root_, QStringLiteral("KR8_dm"), QStringLiteral("144"), QStringLiteral("KR8_dm.7z"), "new",
                       "03/12/26 - Build: 144\n"));
    // Hidden files a desktop leaves in a folder are not a second package.
    QVERIFY(testsupport::writeFile(root_ + QStringLiteral("/modules/KR8_dm/144/.DS_Store"), "finder"));
    // Build folder ".145" starts with a dot; the expected replies still name 144 as the newest
    // KR8_dm build.
    QVERIFY(writeBuild(root_, QStringLiteral("KR8_dm"), QStringLiteral(".145"), QStringLiteral("KR8_dm.7z"), "wip",
                       "04/12/26 - Build: 145\n"));
    // A hidden folder directly below modules whose version file names build 150; no expected reply
    // or listing shows it.
    QVERIFY(testsupport::writeFile(root_ + QStringLiteral("/modules/.incoming-x/KR8_dm.7z"), "wip"));
    QVERIFY(testsupport::writeFile(root_ + QStringLiteral("/modules/.incoming-x/KR8_dm.ver"), "04/12/26 - Build: 150"));
    // 12.5 is newer than 12, which is newer than 9 (numbers, not texts).
    QVERIFY(writeBuild(root_, QStringLiteral("KR8_ta"), QStringLiteral("9"), QStringLiteral("ta.7z"), "9",
                       "01/01/25 - Build: 9\n"));
    QVERIFY(writeBuild(root_, QStringLiteral("KR8_ta"), QStringLiteral("12"), QStringLiteral("ta.7z"), "12",
                       "01/06/25 - Build: 12\n"));
    // The version text of 12.5 is wrapped in CRLF and blank lines, yet the reply announces
    // 01/12/26 and 12.5, so the build line is found past those line ends; the package name holds a
    // blank.
    QVERIFY(writeBuild(root_, QStringLiteral("KR8_ta"), QStringLiteral("12.5"), QStringLiteral("ta 12.5.7z"), "12.5",
                       "\r\n01/12/26 - Build: 12.5\r\n\r\n"));
    // Blanks in the module and the package name.
    QVERIFY(writeBuild(root_, QStringLiteral("Mod Blank"), QStringLiteral("3"), QStringLiteral("Mod Blank pkg.7z"), "b",
                       "01/01/26 - Build: 3"));
    // A newest folder edited by hand into nonsense does not hide the build before it.
    QVERIFY(writeBuild(root_, QStringLiteral("KR8_br"), QStringLiteral("3"), QStringLiteral("br.7z"), "3",
                       "02/02/26 - Build: 3\n"));
    // Folder 5's version file names build 4, so folder and version disagree and the build is
    // refused.
    QVERIFY(writeBuild(root_, QStringLiteral("KR8_br"), QStringLiteral("5"), QStringLiteral("br.7z"), "5",
                       "02/02/26 - Build: 4\n"));
    // A version file with no build line at all.
    QVERIFY(writeBuild(root_, QStringLiteral("KR8_br"), QStringLiteral("6"), QStringLiteral("br.7z"), "6",
                       "no build line\n"));
    // Folder 7 holds a package but no version file.
    QVERIFY(testsupport::writeFile(root_ + QStringLiteral("/modules/KR8_br/7/br.7z"), "no version file"));
    QVERIFY(writeBuild(root_, QStringLiteral("KR8_br"), QStringLiteral("8"), QStringLiteral("br.7z"), "8",
                       "02/02/26 - Build: 8\n"));
    // Build 8 is otherwise good but holds a second package beside br.7z.
    QVERIFY(testsupport::writeFile(root_ + QStringLiteral("/modules/KR8_br/8/second.7z"), "a second package"));
    // Folder "09" with a version naming build 9: readBuild refuses the leading zero, so all of 5
    // to 09 are refused and KR8_br's newest is build 3.
    QVERIFY(writeBuild(root_, QStringLiteral("KR8_br"), QStringLiteral("09"), QStringLiteral("br.7z"), "9",
                       "02/02/26 - Build: 9\n"));
    // A module folder without any build, and a hidden module folder.
    QVERIFY(QDir().mkpath(root_ + QStringLiteral("/modules/KR8_empty")));
    // A module folder whose name starts with a dot; both newestBuilds and the status reply treat
    // it as unknown.
    QVERIFY(writeBuild(root_, QStringLiteral(".KR8_hid"), QStringLiteral("1"), QStringLiteral("h.7z"), "h",
                       "01/01/26 - Build: 1\n"));

    // Links and a FIFO for the request paths; none of them is a module build.
    const QString modules = root_ + QStringLiteral("/modules");
    // Lies in dir_, beside repo rather than inside it.
    const QString outside = dir_.filePath(QStringLiteral("outside.txt"));
    QVERIFY(testsupport::writeFile(outside, "SECRET"));
    // Inside the root but outside the modules folder, the only folder requests may reach.
    QVERIFY(testsupport::writeFile(root_ + QStringLiteral("/secret.txt"), "SECRET"));
    // A package-named link in a real module folder pointing out of the whole repository.
    QVERIFY(QFile::link(outside, modules + QStringLiteral("/KR8_dm/out.7z")));
    QVERIFY(QFile::link(root_ + QStringLiteral("/secret.txt"), modules + QStringLiteral("/KR8_dm/up.7z")));
    // The one link that stays inside modules; resolveRequestPath follows it to the canonical
    // KR8_dm path.
    QVERIFY(QFile::link(modules + QStringLiteral("/KR8_dm"), modules + QStringLiteral("/Alias")));
    // A visible name that leads into the hidden build folder .145.
    QVERIFY(
        QFile::link(modules + QStringLiteral("/KR8_dm/.145/KR8_dm.7z"), modules + QStringLiteral("/KR8_dm/wip.7z")));
    // Links the whole temporary folder, so Up/outside.txt reaches outside.txt through a folder
    // link.
    QVERIFY(QFile::link(dir_.path(), modules + QStringLiteral("/Up")));
    // mkfifo returns 0 on success; the result is a package-named special file, not a regular file,
    // which resolveRequestPath must refuse.
    QCOMPARE(::mkfifo(QFile::encodeName(modules + QStringLiteral("/KR8_dm/fifo.7z")).constData(), 0644), 0);
}

// Keys are split at each "-_"; a closing separator ends the last key instead of adding an empty
// one, while an empty key between two separators keeps its place. In "kr8--_kr8_-_" the first "-_"
// starts at the second dash, giving "kr8-" and then "kr8_".
void TestServerRules::requestedModules_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("two modules") << "kr8_dm-_kr8_ta-_" << QStringList{"kr8_dm", "kr8_ta"};
    QTest::newRow("empty list") << "" << QStringList{};
    QTest::newRow("no closing separator") << "kr8_dm-_kr8_ta" << QStringList{"kr8_dm", "kr8_ta"};
    QTest::newRow("empty key keeps its place") << "a-_-_b-_" << QStringList{"a", "", "b"};
    // Unlike the empty list, which gives no keys, a lone separator gives one empty key.
    QTest::newRow("only a separator") << "-_" << QStringList{""};
    QTest::newRow("blank, dash and underscore in keys")
        << "mod blank-_kr8--_kr8_-_" << QStringList{"mod blank", "kr8-", "kr8_"};
}

void TestServerRules::requestedModules()
{
    QFETCH(QString, list);
    QFETCH(QStringList, keys);
    QCOMPARE(updateserver::requestedModules(list), keys);
}

// The list is the value of the first "moduli" query parameter: percent escapes are decoded, a plus
// stays a plus, its place among parameters does not matter, and a missing query or parameter
// yields an empty list.
void TestServerRules::moduleListOfTarget_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("list");
    QTest::newRow("as the update manager asks")
        << QByteArray("/UtilityASP/download/tundraQ7i/status.asp?moduli=kr8_dm-_kr8_ta-_&data=2026-03-12")
        << "kr8_dm-_kr8_ta-_";
    QTest::newRow("blank sent as %20") << QByteArray("/s.asp?moduli=mod%20blank-_&data=2026-03-12") << "mod blank-_";
    QTest::newRow("plus stays a plus") << QByteArray("/s.asp?moduli=a+b-_") << "a+b-_";
    QTest::newRow("date first") << QByteArray("/s.asp?data=2026-03-12&moduli=kr8_dm-_") << "kr8_dm-_";
    QTest::newRow("first of two lists") << QByteArray("/s.asp?moduli=a-_&moduli=b-_") << "a-_";
    QTest::newRow("empty list") << QByteArray("/s.asp?moduli=&data=2026-03-12") << "";
    QTest::newRow("no list") << QByteArray("/s.asp?data=2026-03-12") << "";
    QTest::newRow("no query") << QByteArray("/s.asp") << "";
}

void TestServerRules::moduleListOfTarget()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, list);
    QCOMPARE(updateserver::moduleListOfTarget(target), list);
}

// Each asked key is echoed as sent; a known module adds "-_" package path below modules, "-_" date
// from the version file and "-_" build, and every item ends with "__". For dm that is
// "KR8_dm/144/KR8_dm.7z-_03/12/26-_144__".
void TestServerRules::statusReply_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("reply");
    const QString dm = QStringLiteral("KR8_dm/144/KR8_dm.7z-_03/12/26-_144__");
    const QString ta = QStringLiteral("KR8_ta/12.5/ta 12.5.7z-_01/12/26-_12.5__");
    QTest::newRow("newest of several builds; hidden work folders ignored") << "kr8_dm-_"
                                                                           << "kr8_dm-_" + dm;
    QTest::newRow("12.5 beats 12 and 9") << "kr8_ta-_"
                                         << "kr8_ta-_" + ta;
    // An unknown key is answered as just "kr8_xx__", with no fields, so the items after it keep
    // their positions.
    QTest::newRow("unknown module in the middle keeps the positions") << "kr8_dm-_kr8_xx-_kr8_ta-_"
                                                                      << "kr8_dm-_" + dm + "kr8_xx__kr8_ta-_" + ta;
    QTest::newRow("in the order asked") << "kr8_ta-_kr8_dm-_"
                                        << "kr8_ta-_" + ta + "kr8_dm-_" + dm;
    // The lookup ignores letter case, but the echoed key keeps the case it was sent in.
    QTest::newRow("letter case of the key ignored, echoed as asked") << "KR8_DM-_"
                                                                     << "KR8_DM-_" + dm;
    QTest::newRow("blank in key and package path") << "mod blank-_"
                                                   << "mod blank-_Mod Blank/3/Mod Blank pkg.7z-_01/01/26-_3__";
    QTest::newRow("broken newer folders fall back to the last good build") << "kr8_br-_"
                                                                           << "kr8_br-_KR8_br/3/br.7z-_02/02/26-_3__";
    QTest::newRow("module folder without builds") << "kr8_empty-_"
                                                  << "kr8_empty__";
    QTest::newRow("hidden module folder unknown") << ".kr8_hid-_"
                                                  << ".kr8_hid__";
    // Even with no keys the reply holds one item, "__".
    QTest::newRow("empty list answered with one empty item") << ""
                                                             << "__";
    QTest::newRow("empty key keeps its position") << "kr8_dm-_-_kr8_ta-_"
                                                  << "kr8_dm-_" + dm + "__kr8_ta-_" + ta;
    // The echoed "kr8__x" has its second underscore written as %5F, so "__" in the reply only ever
    // marks an item end.
    QTest::newRow("doubled underscore in a key never ends an item") << "kr8__x-_kr8_dm-_"
                                                                    << "kr8_%5Fx__kr8_dm-_" + dm;
    // A duplicate key is answered in full each time it is asked.
    QTest::newRow("same module twice") << "kr8_dm-_kr8_dm-_"
                                       << "kr8_dm-_" + dm + "kr8_dm-_" + dm;
}

// Builds a fresh Repository on the shared root for each row and checks both the exact text and the
// item count the client relies on.
void TestServerRules::statusReply()
{
    QFETCH(QString, list);
    QFETCH(QString, reply);
    const QStringList keys = updateserver::requestedModules(list);
    const QString answered = updateserver::statusReply(Repository(root_), keys);
    QCOMPARE(answered, reply);
    // As the update manager reads it: items at "__", the text after the last one not read.
    const QStringList items = answered.split(QStringLiteral("__"));
    // Splitting at "__" gives one piece per item plus an empty tail: two keys give three pieces,
    // and the empty list's "__" gives two empty pieces, hence qMax(1, keys).
    QCOMPARE(items.size() - 1, qMax(1, int(keys.size())));
    QVERIFY(items.last().isEmpty());
}

// Only modules with a readable build appear: KR8_empty and .KR8_hid are absent and KR8_br shows
// its fallback build 3, in the order the expected list gives.
void TestServerRules::newestBuildsOfEveryModule()
{
    QStringList paths;
    for (const PublishedBuild &build : Repository(root_).newestBuilds())
        paths.append(build.packagePath());
    QCOMPARE(paths, (QStringList{"KR8_br/3/br.7z", "KR8_dm/144/KR8_dm.7z", "KR8_ta/12.5/ta 12.5.7z",
                                 "Mod Blank/3/Mod Blank pkg.7z"}));
    const std::optional<PublishedBuild> dm = Repository(root_).newestBuild(QStringLiteral("kr8_dm"));
    QVERIFY(dm);
    // Reading the file behind packageFilePath confirms it is build 144's package ("new"), not
    // 143's.
    QCOMPARE(testsupport::readFile(dm->packageFilePath()), QByteArray("new"));
}

// Uses its own temporary repository so the module added later does not change the shared tree the
// other tests read.
void TestServerRules::moduleAddedAfterAListingIsSeen()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    QVERIFY(writeBuild(root, QStringLiteral("KR8_one"), QStringLiteral("1"), QStringLiteral("one.7z"), "1",
                       "01/01/26 - Build: 1\n"));
    // The modules folder as one that has not changed for a while: its listing is kept.
    QTest::qSleep(1200);
    // Each check builds a new Repository on the same root; after the pause KR8_one is found and
    // KR8_two not yet.
    QVERIFY(Repository(root).newestBuild(QStringLiteral("kr8_one")));
    QVERIFY(!Repository(root).newestBuild(QStringLiteral("kr8_two")));
    // A module published since is in the next reply.
    QVERIFY(writeBuild(root, QStringLiteral("KR8_two"), QStringLiteral("1"), QStringLiteral("two.7z"), "1",
                       "01/01/26 - Build: 1\n"));
    // KR8_two, written after a listing was seen, must be found at once, and KR8_one must still be
    // found.
    QVERIFY(Repository(root).newestBuild(QStringLiteral("kr8_two")));
    QVERIFY(Repository(root).newestBuild(QStringLiteral("kr8_one")));
}

// Folder names refer to the KR8_br builds written by initTestCase; folder "10" was never written.
void TestServerRules::readBuildRefusesInconsistentFolders_data()
{
    QTest::addColumn<QString>("build");
    QTest::addColumn<bool>("counts");
    QTest::newRow("good") << "3" << true;
    QTest::newRow("version file names another build") << "5" << false;
    QTest::newRow("version file without build line") << "6" << false;
    QTest::newRow("no version file") << "7" << false;
    QTest::newRow("two packages") << "8" << false;
    QTest::newRow("folder name not written the usual way") << "09" << false;
    QTest::newRow("no such folder") << "10" << false;
}

// readBuild is called on one folder directly, so each refusal is tested alone rather than hidden
// behind the fallback.
void TestServerRules::readBuildRefusesInconsistentFolders()
{
    QFETCH(QString, build);
    QFETCH(bool, counts);
    const Result<PublishedBuild> read = readBuild(root_, QStringLiteral("KR8_br"), build);
    QCOMPARE(read.ok(), counts);
    // A refused folder always carries a reason, and an accepted one carries none.
    QCOMPARE(read.message().isEmpty(), counts);
}

// A hash file named after the package with ".sha256" adds a fifth field, "-_" and the hash in
// lower case. It is taken when it holds exactly 64 hex digits, alone or followed by blanks and a
// name; anything else leaves the item without a hash and notes it. Any other extra file makes
// build 2 no build, so the reply falls back to build 1.
void TestServerRules::packageHash_data()
{
    QTest::addColumn<Files>("files"); // beside the package and version file of build 2
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("noted"); // the administrator hears of a hash file that holds no hash

    // The SHA-256 of "abc".
    const QByteArray hash = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // Build 2's item plus the hash field: "...-_02/01/26-_2-_ba78...15ad__".
    const QString withHash = "kr8_hs-_KR8_hs/2/hs 2.7z-_02/01/26-_2-_" + QString::fromLatin1(hash) + "__";
    const QString withoutHash = QStringLiteral("kr8_hs-_KR8_hs/2/hs 2.7z-_02/01/26-_2__");
    // The item for build 1, which the reply falls back to once build 2's folder is refused.
    const QString buildBefore = QStringLiteral("kr8_hs-_KR8_hs/1/hs.7z-_01/01/26-_1__");
    const QString hashFile = QStringLiteral("hs 2.7z.sha256");

    QTest::newRow("no hash file: published before hashes were kept") << Files{} << withoutHash << false;
    QTest::newRow("as publish writes it") << Files{{hashFile, hash + '\n'}} << withHash << false;
    QTest::newRow("without a line end") << Files{{hashFile, hash}} << withHash << false;
    QTest::newRow("upper case, announced in lower case")
        << Files{{hashFile, hash.toUpper() + '\n'}} << withHash << false;
    // Two blanks and the file name after the digits, the form sha256sum prints, are still
    // accepted.
    QTest::newRow("the line sha256sum prints") << Files{{hashFile, hash + "  hs 2.7z\n"}} << withHash << false;
    QTest::newRow("blanks and CRLF around it") << Files{{hashFile, "  " + hash + "\r\n"}} << withHash << false;
    QTest::newRow("a hidden file beside it")
        << Files{{hashFile, hash + '\n'}, {".DS_Store", "finder"}} << withHash << false;
    // 63 and 65 digits are both refused; only exactly 64 hex digits count.
    QTest::newRow("one digit short") << Files{{hashFile, hash.left(63) + '\n'}} << withoutHash << true;
    QTest::newRow("one digit long") << Files{{hashFile, hash + "0\n"}} << withoutHash << true;
    QTest::newRow("not hex") << Files{{hashFile, "g" + hash.mid(1) + '\n'}} << withoutHash << true;
    QTest::newRow("empty") << Files{{hashFile, QByteArray()}} << withoutHash << true;
    // A name before the digits, as in other hash tools' output, is refused.
    QTest::newRow("the file name first") << Files{{hashFile, "hs 2.7z: " + hash + '\n'}} << withoutHash << true;
    QTest::newRow("larger than a hash file can be")
        << Files{{hashFile, hash + QByteArray(int(kLargestHashFile), ' ')}} << withoutHash << true;
    // A folder holding more than the package and its hash file is not a build.
    QTest::newRow("hash file named after another package") << Files{{"other.7z.sha256", hash}} << buildBefore << false;
    QTest::newRow("hash file of the version file") << Files{{"KR8_hs.ver.sha256", hash}} << buildBefore << false;
    QTest::newRow("a third file") << Files{{hashFile, hash}, {"notes.txt", "x"}} << buildBefore << false;
}

// Each row gets its own repository with builds 1 and 2, then writes the row's extra files into
// build 2's folder.
void TestServerRules::packageHash()
{
    QFETCH(Files, files);
    QFETCH(QString, item);
    QFETCH(bool, noted);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    QVERIFY(writeBuild(root, QStringLiteral("KR8_hs"), QStringLiteral("1"), QStringLiteral("hs.7z"), "one",
                       "01/01/26 - Build: 1\n"));
    QVERIFY(writeBuild(root, QStringLiteral("KR8_hs"), QStringLiteral("2"), QStringLiteral("hs 2.7z"), "two",
                       "02/01/26 - Build: 2\n"));
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QVERIFY(testsupport::writeFile(root + QStringLiteral("/modules/KR8_hs/2/") + it.key(), it.value()));

    QStringList notes;
    // The notes list receives messages meant for the administrator; the reply itself never
    // mentions a bad hash file.
    QCOMPARE(updateserver::statusReply(Repository(root), {QStringLiteral("kr8_hs")}, &notes), item);
    QCOMPARE(!notes.isEmpty(), noted);
    if (noted) {
        QCOMPARE(notes.size(), 1);
        // The note must name the hash file's path below modules and say the build goes out without
        // its hash.
        QVERIFY2(notes.first().contains(QStringLiteral("KR8_hs/2/hs 2.7z.sha256")), qPrintable(notes.first()));
        QVERIFY2(notes.first().contains(QStringLiteral("without its hash")), qPrintable(notes.first()));
    }
    // The same module asked twice is noted once.
    QStringList twice;
    // The same module asked in two letter cases yields exactly the notes of a single request, one
    // note or none.
    updateserver::statusReply(Repository(root), {QStringLiteral("kr8_hs"), QStringLiteral("KR8_HS")}, &twice);
    QCOMPARE(twice, notes);
}

// Only a relative path of single-slash separated names that ends at a regular file under modules,
// through no hidden folder and no link leading outside, is accepted. The file column gives the
// expected target below modules; empty means refused.
void TestServerRules::resolveRequestPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file"); // below the modules folder; empty: refused

    QTest::newRow("package") << "KR8_dm/144/KR8_dm.7z"
                             << "KR8_dm/144/KR8_dm.7z";
    QTest::newRow("blanks") << "Mod Blank/3/Mod Blank pkg.7z"
                            << "Mod Blank/3/Mod Blank pkg.7z";
    // The request path goes through the Alias link, and the expected value is the real KR8_dm
    // file.
    QTest::newRow("link that stays inside") << "Alias/144/KR8_dm.7z"
                                            << "KR8_dm/144/KR8_dm.7z";
    QTest::newRow("version file") << "KR8_dm/144/KR8_dm.ver"
                                  << "KR8_dm/144/KR8_dm.ver";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("dot dot") << "../secret.txt"
                             << "";
    // ".." is refused even where it would land back inside the same build folder.
    QTest::newRow("dot dot inside") << "KR8_dm/144/../144/KR8_dm.7z"
                                    << "";
    QTest::newRow("dot dot to the system") << "../../../../../../etc/passwd"
                                           << "";
    QTest::newRow("single dot") << "./KR8_dm/144/KR8_dm.7z"
                                << "";
    QTest::newRow("absolute") << "/etc/passwd"
                              << "";
    // A backslash is not taken as a separator, so the path is refused rather than rewritten.
    QTest::newRow("backslashes") << "KR8_dm\\144\\KR8_dm.7z"
                                 << "";
    QTest::newRow("backslash dot dot") << "..\\secret.txt"
                                       << "";
    // QChar(0) puts a NUL inside the path, after which ".txt" follows.
    QTest::newRow("NUL") << QStringLiteral("KR8_dm/144/KR8_dm.7z") + QChar(0) + QStringLiteral(".txt") << "";
    QTest::newRow("double slash") << "KR8_dm//144/KR8_dm.7z"
                                  << "";
    QTest::newRow("trailing slash") << "KR8_dm/144/KR8_dm.7z/"
                                    << "";
    // A folder is refused even though it exists; only files are served.
    QTest::newRow("folder") << "KR8_dm/144"
                            << "";
    QTest::newRow("hidden build folder") << "KR8_dm/.145/KR8_dm.7z"
                                         << "";
    QTest::newRow("hidden module folder") << ".KR8_hid/1/h.7z"
                                          << "";
    QTest::newRow("link to a file outside") << "KR8_dm/out.7z"
                                            << "";
    QTest::newRow("link to a file of the root outside modules") << "KR8_dm/up.7z"
                                                                << "";
    QTest::newRow("link to a folder outside") << "Up/outside.txt"
                                              << "";
    QTest::newRow("link into a hidden folder") << "KR8_dm/wip.7z"
                                               << "";
    QTest::newRow("FIFO") << "KR8_dm/fifo.7z"
                          << "";
    QTest::newRow("missing") << "KR8_dm/144/none.7z"
                             << "";
}

// Resolves against the shared modules folder for each row.
void TestServerRules::resolveRequestPath()
{
    QFETCH(QString, path);
    QFETCH(QString, file);
    const Result<QString> resolved = updateserver::resolveRequestPath(modulesFolder(root_), path);
    if (file.isEmpty()) {
        // On an unexpected success the message printed is the path that was wrongly accepted.
        QVERIFY2(!resolved.ok(), qPrintable(resolved.ok() ? resolved.value() : QString()));
        QVERIFY(!resolved.message().isEmpty());
    } else {
        QVERIFY2(resolved.ok(), qPrintable(resolved.message()));
        // The expected path is canonical, with links resolved, so the Alias row must return the
        // real KR8_dm/144 file.
        QCOMPARE(resolved.value(), QFileInfo(modulesFolder(root_) + QLatin1Char('/') + file).canonicalFilePath());
    }
}

// A first of -1 asks for the last "last" bytes, and a last of -1 runs to the end of the file; ends
// past the file are cut to size - 1. Rows whose range cannot be served expect no result, and their
// from and to are not checked.
void TestServerRules::satisfiableRange_data()
{
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<bool>("satisfiable");
    QTest::addColumn<quint64>("from");
    QTest::addColumn<quint64>("to");
    QTest::newRow("first ten") << qint64(0) << qint64(9) << quint64(100) << true << quint64(0) << quint64(9);
    QTest::newRow("from 90 on") << qint64(90) << qint64(-1) << quint64(100) << true << quint64(90) << quint64(99);
    // Last 5 of 100 bytes: 100 - 5 = 95, so bytes 95 to 99.
    QTest::newRow("last five") << qint64(-1) << qint64(5) << quint64(100) << true << quint64(95) << quint64(99);
    // A suffix longer than the file gives the whole file, 0 to 99, rather than a refusal.
    QTest::newRow("last 500 of 100") << qint64(-1) << qint64(500) << quint64(100) << true << quint64(0) << quint64(99);
    QTest::newRow("end past the end") << qint64(90) << qint64(200) << quint64(100) << true << quint64(90)
                                      << quint64(99);
    QTest::newRow("last byte") << qint64(99) << qint64(99) << quint64(100) << true << quint64(99) << quint64(99);
    // A start equal to the size is already past the last byte, 99.
    QTest::newRow("start at the end") << qint64(100) << qint64(-1) << quint64(100) << false << quint64(0) << quint64(0);
    QTest::newRow("start past the end") << qint64(200) << qint64(300) << quint64(100) << false << quint64(0)
                                        << quint64(0);
    // A suffix of zero bytes selects nothing and is refused.
    QTest::newRow("last zero bytes") << qint64(-1) << qint64(0) << quint64(100) << false << quint64(0) << quint64(0);
    QTest::newRow("backwards") << qint64(10) << qint64(5) << quint64(100) << false << quint64(0) << quint64(0);
    // Nothing in an empty file can be served, even from 0.
    QTest::newRow("empty file") << qint64(0) << qint64(-1) << quint64(0) << false << quint64(0) << quint64(0);
    // Positions above 32 bits must pass through unchanged: 6000000000 - 1 = 5999999999.
    QTest::newRow("beyond 4 GB") << qint64(5000000000) << qint64(-1) << quint64(6000000000) << true
                                 << quint64(5000000000) << quint64(5999999999);
}

// satisfiableRange gets the parsed first and last plus the file size and returns the inclusive
// range to send, or nothing.
void TestServerRules::satisfiableRange()
{
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(quint64, size);
    QFETCH(bool, satisfiable);
    QFETCH(quint64, from);
    QFETCH(quint64, to);
    const std::optional<ByteRange> range = updateserver::satisfiableRange(first, last, size);
    QCOMPARE(range.has_value(), satisfiable);
    if (range) {
        QCOMPARE(quint64(range->first), from);
        QCOMPARE(quint64(range->last), to);
    }
}

// Blanks, non-ASCII letters and a lone "_" or "-" are allowed; "%", "?", "#", backslashes, control
// characters, a leading dot or underscore, and the reply separators "__" and "-_" anywhere are
// refused.
void TestServerRules::buildNames_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("publishable");
    QTest::newRow("usual") << "KR8_dm"
                           << "KR8_dm.7z"
                           << "03/12/26" << true;
    QTest::newRow("blanks and non-ASCII") << "Mod Blank"
                                          << "Modulo più nuovo.7z"
                                          << "[optional] 03/12/26" << true;
    QTest::newRow("underscore and dash alone") << "KR8_dm-x"
                                               << "a_b-c.7z"
                                               << "03-12-26" << true;
    QTest::newRow("percent in package") << "KR8_dm"
                                        << "KR8 100%.7z"
                                        << "03/12/26" << false;
    QTest::newRow("question mark in package") << "KR8_dm"
                                              << "KR8?.7z"
                                              << "03/12/26" << false;
    QTest::newRow("hash in module") << "KR8#dm"
                                    << "KR8_dm.7z"
                                    << "03/12/26" << false;
    QTest::newRow("backslash in package") << "KR8_dm"
                                          << "a\\b.7z"
                                          << "03/12/26" << false;
    QTest::newRow("hidden package") << "KR8_dm"
                                    << ".KR8_dm.7z"
                                    << "03/12/26" << false;
    QTest::newRow("hidden module") << ".KR8_dm"
                                   << "KR8_dm.7z"
                                   << "03/12/26" << false;
    QTest::newRow("item end in package") << "KR8_dm"
                                         << "KR8__dm.7z"
                                         << "03/12/26" << false;
    QTest::newRow("field separator in package") << "KR8_dm"
                                                << "KR8-_dm.7z"
                                                << "03/12/26" << false;
    QTest::newRow("module starting with underscore") << "_KR8"
                                                     << "KR8_dm.7z"
                                                     << "03/12/26" << false;
    QTest::newRow("item end in date") << "KR8_dm"
                                      << "KR8_dm.7z"
                                      << "03__12" << false;
    QTest::newRow("date starting with underscore") << "KR8_dm"
                                                   << "KR8_dm.7z"
                                                   << "_03/12/26" << false;
    QTest::newRow("control character in package") << "KR8_dm"
                                                  << "KR8\tdm.7z"
                                                  << "03/12/26" << false;
}

// checkBuildNames checks module, package and date together, and its message is empty exactly when
// they are accepted.
void TestServerRules::buildNames()
{
    QFETCH(QString, module);
    QFETCH(QString, package);
    QFETCH(QString, date);
    QFETCH(bool, publishable);
    const Outcome checked = checkBuildNames(module, package, date);
    QCOMPARE(checked.ok(), publishable);
    QCOMPARE(checked.message().isEmpty(), publishable);
}

// The block before the "----------" line describes the archive itself, so it gives the type, while
// only the four blocks after it become entries.
void TestServerRules::technicalListing()
{
    // Folders are marked "Folder = +" by some 7za versions and only by a "D" attribute by others.
    const QString text =
        QStringLiteral("7-Zip [64] 16.02\n\nListing archive: p.7z\n\n--\nPath = p.7z\nType = 7z\n"
                       "Physical Size = 246\n\n----------\n"
                       "Path = sub\nFolder = +\nSize = 0\n\n"
                       "Path = other\nSize = 0\nAttributes = D drwxr-xr-x\n\n"
                       "Path = KR8_dm.ver\r\nFolder = -\r\nSize = 22\r\nAttributes = A -rw-r--r--\r\n\r\n"
                       "Path = sub/KR8_dm.ver\nSize = 8\nAttributes = A -rw-r--r--\n");
    // Entry 1 ("other") is a folder only through its "D" attribute, and entry 2 parses its size 22
    // despite CRLF line ends.
    const ArchiveListing listing = parseTechnicalListing(text);
    QCOMPARE(listing.type, QStringLiteral("7z"));
    QCOMPARE(listing.entries.size(), 4);
    QCOMPARE(listing.entries.at(0).path, QStringLiteral("sub"));
    QVERIFY(listing.entries.at(0).folder);
    QVERIFY(listing.entries.at(1).folder);
    QCOMPARE(listing.entries.at(2).path, QStringLiteral("KR8_dm.ver"));
    QVERIFY(!listing.entries.at(2).folder);
    QCOMPARE(listing.entries.at(2).size, qint64(22));
    QCOMPARE(listing.entries.at(3).path, QStringLiteral("sub/KR8_dm.ver"));
    QCOMPARE(listing.entries.at(3).size, qint64(8));
}

// With no command word the program serves; "publish" and "keygen" are the command words, and "-h"
// or "--help" ask for help. Options may be written "--name value" or "--name=value" and come
// before or after the command word.
void TestServerRules::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("command"); // serve, publish, help, or empty for a usage error
    QTest::addColumn<QString>("detail");  // serve: host:port/threads; publish: package|7za; error: a word of it

    QTest::newRow("serve") << QStringList{"--root", "/r", "--listen", "127.0.0.1:0"} << "serve"
                           << "127.0.0.1:0/16";
    QTest::newRow("serve with = and threads")
        << QStringList{"--root=/r", "--listen=0.0.0.0:8765", "--threads", "4"} << "serve"
        << "0.0.0.0:8765/4";
    QTest::newRow("default address") << QStringList{"--root", "/r"} << "serve"
                                     << "127.0.0.1:8765/16";
    QTest::newRow("publish") << QStringList{"publish", "--root", "/r", "--7za", "/bin/7z", "p.7z"} << "publish"
                             << "p.7z|/bin/7z";
    QTest::newRow("publish, options first") << QStringList{"--root", "/r", "publish", "my pkg.7z"} << "publish"
                                            << "my pkg.7z|";
    QTest::newRow("publish a name starting with a dash")
        << QStringList{"publish", "--root", "/r", "--", "-p.7z"} << "publish"
        << "-p.7z|";
    QTest::newRow("help") << QStringList{"--help"} << "help"
                          << "";
    QTest::newRow("short help") << QStringList{"-h"} << "help"
                                << "";
    // With no arguments the message names --root, which serving and publishing both need.
    QTest::newRow("nothing") << QStringList{} << ""
                             << "--root";
    QTest::newRow("root without folder") << QStringList{"--root"} << ""
                                         << "root";
    QTest::newRow("unknown option") << QStringList{"--root", "/r", "--port", "1"} << ""
                                    << "port";
    QTest::newRow("unknown command") << QStringList{"--root", "/r", "serve"} << ""
                                     << "serve";
    QTest::newRow("listen without port") << QStringList{"--root", "/r", "--listen", "127.0.0.1"} << ""
                                         << "HOST:PORT";
    QTest::newRow("port out of range") << QStringList{"--root", "/r", "--listen", "127.0.0.1:65536"} << ""
                                       << "65535";
    // A port that is no number gets the same message as one out of range, naming 65535.
    QTest::newRow("port not a number") << QStringList{"--root", "/r", "--listen", "127.0.0.1:http"} << ""
                                       << "65535";
    QTest::newRow("no threads") << QStringList{"--root", "/r", "--threads", "0"} << ""
                                << "threads";
    QTest::newRow("root twice") << QStringList{"--root", "/a", "--root", "/b"} << ""
                                << "more than once";
    QTest::newRow("publish without package") << QStringList{"publish", "--root", "/r"} << ""
                                             << "one package";
    QTest::newRow("publish two packages") << QStringList{"publish", "--root", "/r", "a.7z", "b.7z"} << ""
                                          << "one package";
    QTest::newRow("publish with listen") << QStringList{"publish", "--root", "/r", "--listen", "h:1", "a.7z"} << ""
                                         << "listen";
    QTest::newRow("serve with 7za") << QStringList{"--root", "/r", "--7za", "/bin/7z"} << ""
                                    << "publish";
}

// Parses each row's arguments and checks either a word of the refusal message or the fields of the
// command variant parseCommandLine returns.
void TestServerRules::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, command);
    QFETCH(QString, detail);
    const Result<Command> parsed = parseCommandLine(arguments);
    if (command.isEmpty()) {
        QVERIFY(!parsed.ok());
        QVERIFY2(parsed.message().contains(detail), qPrintable(parsed.message()));
        return;
    }
    QVERIFY2(parsed.ok(), qPrintable(parsed.message()));
    if (command == QLatin1String("serve")) {
        const auto *serve = std::get_if<ServeCommand>(&parsed.value());
        QVERIFY(serve);
        QCOMPARE(serve->root, QStringLiteral("/r"));
        // listen.text(port) renders the address as host:port, compared together with the thread
        // count.
        QCOMPARE(serve->listen.text(serve->listen.port) + QLatin1Char('/') + QString::number(serve->threads), detail);
    } else if (command == QLatin1String("publish")) {
        const auto *publish = std::get_if<PublishCommand>(&parsed.value());
        QVERIFY(publish);
        QCOMPARE(publish->root, QStringLiteral("/r"));
        const QStringList parts = detail.split(QLatin1Char('|'));
        QCOMPARE(publish->package, parts.at(0));
        // An empty 7za part in the row means the default program.
        QCOMPARE(publish->sevenZa, parts.at(1).isEmpty() ? SevenZa::defaultProgram() : parts.at(1));
    } else {
        QVERIFY(std::holds_alternative<HelpCommand>(parsed.value()));
    }
}

// --signing-key belongs to serve only, and --secret and --public to keygen only; keygen takes no
// --root and no extra word.
void TestServerRules::keysOnTheCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("command"); // serve, keygen, or empty for a usage error
    QTest::addColumn<QString>("detail");  // serve: the signing key; keygen: secret|public; error: a word of it

    QTest::newRow("serve, signed") << QStringList{"--root", "/r", "--signing-key", "/k/update.secret"} << "serve"
                                   << "/k/update.secret";
    QTest::newRow("serve, signed, with =") << QStringList{"--root=/r", "--signing-key=/k/a b.secret"} << "serve"
                                           << "/k/a b.secret";
    QTest::newRow("serve, unsigned") << QStringList{"--root", "/r"} << "serve"
                                     << "";
    QTest::newRow("keygen") << QStringList{"keygen", "--secret", "/k/update.secret", "--public", "/k/update.pub"}
                            << "keygen"
                            << "/k/update.secret|/k/update.pub";
    QTest::newRow("keygen, options first") << QStringList{"--public=p", "--secret=s", "keygen"} << "keygen"
                                           << "s|p";
    QTest::newRow("keygen without public") << QStringList{"keygen", "--secret", "s"} << ""
                                           << "--public FILE";
    QTest::newRow("keygen without secret") << QStringList{"keygen", "--public", "p"} << ""
                                           << "--secret FILE";
    QTest::newRow("keygen, empty secret") << QStringList{"keygen", "--secret=", "--public", "p"} << ""
                                          << "--secret FILE";
    // "/k/../k/x" names the same file as "/k/x", so the keys would overwrite each other and the
    // line is refused.
    QTest::newRow("keygen into one file") << QStringList{"keygen", "--secret", "/k/x", "--public", "/k/../k/x"} << ""
                                          << "same file";
    QTest::newRow("keygen with a root") << QStringList{"keygen", "--root", "/r", "--secret", "s", "--public", "p"} << ""
                                        << "not --root";
    QTest::newRow("keygen with a signing key")
        << QStringList{"keygen", "--signing-key", "k", "--secret", "s", "--public", "p"} << ""
        << "not --signing-key";
    QTest::newRow("keygen with a word more") << QStringList{"keygen", "--secret", "s", "--public", "p", "more"} << ""
                                             << "more";
    QTest::newRow("secret without keygen") << QStringList{"--root", "/r", "--secret", "s"} << ""
                                           << "belong to keygen";
    QTest::newRow("publish with a signing key")
        << QStringList{"publish", "--root", "/r", "--signing-key", "k", "p.7z"} << ""
        << "--signing-key";
    QTest::newRow("signing key twice") << QStringList{"--root", "/r", "--signing-key", "a", "--signing-key", "b"} << ""
                                       << "more than once";
    QTest::newRow("signing key without a file") << QStringList{"--root", "/r", "--signing-key="} << ""
                                                << "--signing-key needs";
}

// Checks the key fields of the serve or keygen variant, or a word of the refusal message.
void TestServerRules::keysOnTheCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, command);
    QFETCH(QString, detail);
    const Result<Command> parsed = parseCommandLine(arguments);
    if (command.isEmpty()) {
        QVERIFY(!parsed.ok());
        QVERIFY2(parsed.message().contains(detail), qPrintable(parsed.message()));
        return;
    }
    QVERIFY2(parsed.ok(), qPrintable(parsed.message()));
    if (command == QLatin1String("serve")) {
        const auto *serve = std::get_if<ServeCommand>(&parsed.value());
        QVERIFY(serve);
        QCOMPARE(serve->signingKey, detail);
    } else {
        const auto *keygen = std::get_if<KeygenCommand>(&parsed.value());
        QVERIFY(keygen);
        // Secret and public file are joined with "|" to match the row's detail column.
        QCOMPARE(keygen->secretFile + QLatin1Char('|') + keygen->publicFile, detail);
    }
}

// An IPv6 host must be written in brackets, which are stripped from host and put back by text(); a
// colon-separated form without them, a missing host and a negative port are refused.
void TestServerRules::listenAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host"); // empty: refused
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("shown");
    QTest::newRow("IPv4") << "127.0.0.1:8765"
                          << "127.0.0.1" << 8765 << "127.0.0.1:8765";
    QTest::newRow("name, port 0") << "localhost:0"
                                  << "localhost" << 0 << "localhost:0";
    QTest::newRow("IPv6") << "[::1]:8080"
                          << "::1" << 8080 << "[::1]:8080";
    QTest::newRow("IPv6 without brackets") << "::1:8080"
                                           << "" << 0 << "";
    QTest::newRow("no host") << ":8080"
                             << "" << 0 << "";
    QTest::newRow("negative port") << "127.0.0.1:-1"
                                   << "" << 0 << "";
}

// On success, host and port are checked as parsed and the address text is rebuilt from them.
void TestServerRules::listenAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, shown);
    const Result<ListenAddress> address = parseListenAddress(text);
    QCOMPARE(address.ok(), !host.isEmpty());
    if (address.ok()) {
        QCOMPARE(address.value().host, host);
        QCOMPARE(address.value().port, port);
        QCOMPARE(address.value().text(port), shown);
    }
}

// Provides main with a QCoreApplication; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestServerRules)
#include "tst_serverrules.moc"
