// Rules of the selection page and of the destination, without a window.
#include "destination.h"
#include "selection.h"
#include "testsupport.h"
#include "variants.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace wizard;

// Each slot with a _data twin runs once per QTest::newRow, and QFETCH reads the columns by the
// names and types they were added with. The other slots run once. Every test works on temporary
// folders or on plain functions, with no window.
class TestWizardRules : public QObject {
    Q_OBJECT
private slots:
    void variantList_data();
    void variantList();
    void variantListHasNoFixedLimit();
    void variantListOfMissingFolder();

    void languageCodes_data();
    void languageCodes();
    void licenceNamesTheVariant_data();
    void licenceNamesTheVariant();
    void privacyTextIsShownAsItStands();
    void acceptanceRule_data();
    void acceptanceRule();

    void getnamecustomReadsFirstLine();
    void productFolderName_data();
    void productFolderName();
    void defaultDestination_data();
    void defaultDestination();
    void chosenDestination_data();
    void chosenDestination();
    void resolveDestination_data();
    void resolveDestination();
    void resolveKeepsAnExistingBackslashName();
    void resolveFollowsALinkToAFolder();
};

// Each row gives the folders and plain files to create in a temporary data folder and the display
// names variantsIn must return. Only folders whose name starts with kr_, in any letter case,
// count. The three-character prefix is cut off, and files with such names are ignored.
void TestWizardRules::variantList_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two variants, other folders skipped") << QStringList{"kr_Alpha", "kr_beta", "main_inf", "krx_no"}
                                                         << QStringList{"7za"} << QStringList{"Alpha", "beta"};
    QTest::newRow("capital prefix keeps the rest's letter case")
        << QStringList{"KR_MixedCase", "Kr_Other"} << QStringList{} << QStringList{"MixedCase", "Other"};
    QTest::newRow("a file named kr_x is no variant")
        << QStringList{"kr_Real"} << QStringList{"kr_x", "kr_y.txt"} << QStringList{"Real"};
    // A folder named just kr_ still yields a variant, whose display name is the empty string.
    QTest::newRow("a folder named exactly kr_ is an empty row")
        << QStringList{"kr_"} << QStringList{} << QStringList{""};
    QTest::newRow("no variants") << QStringList{"main_inf"} << QStringList{"KR8_dm.7z"} << QStringList{};
}

// Besides the list of names, each Variant is checked on its own. Its folder must sit directly in
// the data folder and be a directory. Its file name minus the first three characters must equal
// displayName, so "KR_MixedCase" gives "MixedCase".
void TestWizardRules::variantList()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    // QTemporaryDir deletes itself with its contents when it goes out of scope, so one row never
    // sees another row's folders.
    QTemporaryDir data;
    for (const QString &folder : folders)
        QVERIFY(QDir(data.path()).mkdir(folder));
    for (const QString &file : files)
        QVERIFY(testsupport::writeFile(data.filePath(file), "x"));

    const QList<Variant> variants = variantsIn(data.path());
    QStringList names;
    for (const Variant &variant : variants) {
        names << variant.displayName;
        // absolutePath of the variant folder is its parent folder, so this also fails for a nested
        // or relative folder.
        QCOMPARE(QFileInfo(variant.folder).absolutePath(), QFileInfo(data.path()).absoluteFilePath());
        QVERIFY(QFileInfo(variant.folder).isDir());
        QCOMPARE(QFileInfo(variant.folder).fileName().mid(3), variant.displayName);
    }
    // The list comparison is order-sensitive, so variantsIn must return the rows in the order
    // given in the expected column.
    QCOMPARE(names, expected);
}

// The sixty folders kr_V00 to kr_V59 are zero-padded to two digits, so name order and number order
// agree. All sixty must come back with V59 last, so none are dropped past a cap.
void TestWizardRules::variantListHasNoFixedLimit()
{
    QTemporaryDir data;
    for (int i = 0; i < 60; ++i)
        QVERIFY(QDir(data.path()).mkdir(QStringLiteral("kr_V%1").arg(i, 2, 10, QLatin1Char('0'))));
    const QList<Variant> variants = variantsIn(data.path());
    QCOMPARE(variants.size(), 60);
    QCOMPARE(variants.constLast().displayName, QStringLiteral("V59"));
}

// Both an empty path and a missing folder give an empty list rather than an error.
void TestWizardRules::variantListOfMissingFolder()
{
    QVERIFY(variantsIn(QString()).isEmpty());
    QVERIFY(variantsIn(QStringLiteral("/nonexistent/data")).isEmpty());
}

// Each row maps a language combo index to the two-letter code, whether the instruction is in
// English, and the licence and privacy document names. Index 0 is Italian and 1 is English.
void TestWizardRules::languageCodes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("sigla");
    QTest::addColumn<bool>("englishInstruction");
    QTest::addColumn<QString>("licenceDocument");
    QTest::addColumn<QString>("privacyDocument");
    QTest::newRow("Italiano") << 0 << "It" << false << "EULALumaro_it.rtf"
                              << "GDPR_ORN_it.rtf";
    QTest::newRow("English") << 1 << "En" << true << "EULALumaro_en.rtf"
                             << "GDPR_ORN_en.rtf";
    // No row selected: the code and the documents fall back to Italian, the instruction does not.
    QTest::newRow("no row") << -1 << "It" << true << "EULALumaro_it.rtf"
                            << "GDPR_ORN_it.rtf";
}

// Only the start of the instruction is checked, since English instructions begin with "Read and
// accept".
void TestWizardRules::languageCodes()
{
    QFETCH(int, index);
    QFETCH(QString, sigla);
    QFETCH(bool, englishInstruction);
    QFETCH(QString, licenceDocument);
    QFETCH(QString, privacyDocument);
    QCOMPARE(siglaLinguaFor(index), sigla);
    QCOMPARE(instructionFor(index).startsWith(QLatin1String("Read and accept")), englishInstruction);
    QCOMPARE(licenceDocumentFor(index), licenceDocument);
    QCOMPARE(privacyDocumentFor(index), privacyDocument);
}

// The licence text depends on the language index and the variant name. The row with no variant
// checks only the language heading.
void TestWizardRules::licenceNamesTheVariant_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("languageMark");
    QTest::newRow("Italian") << 0 << "Lumaro Alpha"
                             << "CONTRATTO DI LICENZA";
    QTest::newRow("English") << 1 << "Lumaro Alpha"
                             << "END USER LICENCE AGREEMENT";
    QTest::newRow("no variant") << 1 << ""
                                << "END USER LICENCE AGREEMENT";
}

// The text must open with the language's heading and must never contain the generic product name,
// in any case. When a variant is given, it must appear at least three times, so "Lumaro Alpha"
// must occur three or more times.
void TestWizardRules::licenceNamesTheVariant()
{
    QFETCH(int, index);
    QFETCH(QString, variant);
    QFETCH(QString, languageMark);
    const QString text = licenceTextFor(index, variant);
    QVERIFY(text.startsWith(languageMark));
    QVERIFY(!text.contains(QLatin1String("lumaro wps management"), Qt::CaseInsensitive));
    if (!variant.isEmpty())
        QVERIFY(text.count(variant) >= 3);
}

// The privacy notice depends only on the language, and index -1 yields the same text as index 0.
void TestWizardRules::privacyTextIsShownAsItStands()
{
    QVERIFY(privacyTextFor(0).startsWith(QLatin1String("INFORMATIVA SULLA PRIVACY")));
    QVERIFY(privacyTextFor(1).startsWith(QLatin1String("PRIVACY NOTICE")));
    QCOMPARE(privacyTextFor(-1), privacyTextFor(0));
}

// Next is allowed only when the licence and the privacy notice are both accepted and there is a
// variant to install. Every other listed combination refuses.
void TestWizardRules::acceptanceRule_data()
{
    QTest::addColumn<bool>("licence");
    QTest::addColumn<bool>("privacy");
    QTest::addColumn<bool>("variant");
    QTest::addColumn<bool>("next");
    QTest::newRow("both accepted") << true << true << true << true;
    QTest::newRow("licence refused") << false << true << true << false;
    QTest::newRow("privacy refused") << true << false << true << false;
    QTest::newRow("both refused") << false << false << true << false;
    QTest::newRow("no variant to install") << true << true << false << false;
}

void TestWizardRules::acceptanceRule()
{
    QFETCH(bool, licence);
    QFETCH(bool, privacy);
    QFETCH(bool, variant);
    QFETCH(bool, next);
    QCOMPARE(nextAllowed(licence, privacy, variant), next);
}

// The three calls share one folder and must run in this order: no file, a file with two lines,
// then an empty file. Only the first line comes back, without its CR LF ending. A missing file and
// an empty file both give an empty string.
void TestWizardRules::getnamecustomReadsFirstLine()
{
    QTemporaryDir distribution;
    QCOMPARE(getnamecustom(distribution.path()), QString());
    QVERIFY(testsupport::writeFile(distribution.filePath("defp.ini"), "Lumaro WPs\r\nsecond line\r\n"));
    QCOMPARE(getnamecustom(distribution.path()), QStringLiteral("Lumaro WPs"));
    QVERIFY(testsupport::writeFile(distribution.filePath("defp.ini"), ""));
    QCOMPARE(getnamecustom(distribution.path()), QString());
}

// The default orncraft7i replaces names that are too short, contain a path separator, or are only
// blanks. "abc", with 3 characters, falls back, while "abcd", with 4, is kept. Spaces inside a
// name, as in "Lumaro WPs", are kept.
void TestWizardRules::productFolderName_data()
{
    QTest::addColumn<QString>("custom");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no defp.ini") << ""
                                 << "orncraft7i";
    QTest::newRow("3 characters") << "abc"
                                  << "orncraft7i";
    QTest::newRow("4 characters") << "abcd"
                                  << "abcd";
    QTest::newRow("with a space") << "Lumaro WPs"
                                  << "Lumaro WPs";
    QTest::newRow("a separator would lead elsewhere") << "../../etc"
                                                      << "orncraft7i";
    QTest::newRow("blanks only") << "    "
                                 << "orncraft7i";
}

void TestWizardRules::productFolderName()
{
    QFETCH(QString, custom);
    QFETCH(QString, expected);
    QCOMPARE(wizard::productFolderName(custom), expected);
}

// The product name is appended to the given applications folder. When that folder lies under
// /System, in any letter case, /Applications is used instead. The systemd row shows that this test
// is on a whole path component, not a text prefix.
void TestWizardRules::defaultDestination_data()
{
    QTest::addColumn<QString>("applications");
    QTest::addColumn<QString>("expected");
    QTest::newRow("home Applications") << "/home/ada/Applications"
                                       << "/home/ada/Applications/Lumaro WPs";
    QTest::newRow("under /System") << "/System/Applications"
                                   << "/Applications/Lumaro WPs";
    QTest::newRow("under /system, other case") << "/system/Applications"
                                               << "/Applications/Lumaro WPs";
    QTest::newRow("a name that only starts like System") << "/home/systemd/Applications"
                                                         << "/home/systemd/Applications/Lumaro WPs";
}

void TestWizardRules::defaultDestination()
{
    QFETCH(QString, applications);
    QFETCH(QString, expected);
    QCOMPARE(wizard::defaultDestination(applications, QStringLiteral("Lumaro WPs")), expected);
}

// The product folder name is appended to the chosen folder. On a case-ignoring volume the whole
// result is lower-cased. When the last component already equals the product name, ignoring case,
// it is not appended again and takes the product name's case. orncraft7i_old still gets the
// product folder appended, and the root gives /orncraft7i with a single separator.
void TestWizardRules::chosenDestination_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("ignoresCase");
    QTest::addColumn<QString>("expected");
    QTest::newRow("case-sensitive volume keeps the case")
        << "/home/Ada/Documents" << false << "/home/Ada/Documents/orncraft7i";
    QTest::newRow("case-ignoring volume lower-cases")
        << "/Users/Ada/Documents" << true << "/users/ada/documents/orncraft7i";
    QTest::newRow("chosen folder is the product folder") << "/home/ada/orncraft7i" << false << "/home/ada/orncraft7i";
    QTest::newRow("product folder in other case") << "/home/ada/OrnCraft7i" << false << "/home/ada/orncraft7i";
    QTest::newRow("name inside a longer folder name stays")
        << "/home/ada/orncraft7i_old" << false << "/home/ada/orncraft7i_old/orncraft7i";
    QTest::newRow("root") << "/" << false << "/orncraft7i";
}

void TestWizardRules::chosenDestination()
{
    QFETCH(QString, chosen);
    QFETCH(bool, ignoresCase);
    QFETCH(QString, expected);
    QCOMPARE(wizard::chosenDestination(chosen, QStringLiteral("orncraft7i"), ignoresCase), expected);
}

// An empty expected value means resolveDestination must return no value. Shell backslash escapes
// are removed, while quotes and $ stay literal. ~ and relative paths are taken from the home
// folder, and a trailing separator is dropped. Blanks and tabs around the text are trimmed first.
void TestWizardRules::resolveDestination_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString home = QDir::homePath();
    QTest::newRow("plain") << "/opt/Lumaro WPs"
                           << "/opt/Lumaro WPs";
    QTest::newRow("shell-escaped") << "/opt/Lumaro\\ WPs/it\\'s"
                                   << "/opt/Lumaro WPs/it's";
    QTest::newRow("quotes and dollar") << "/opt/a \"b\" $HOME"
                                       << "/opt/a \"b\" $HOME";
    QTest::newRow("home") << "~/Apps/x" << home + "/Apps/x";
    QTest::newRow("relative counts from home") << "Apps/x" << home + "/Apps/x";
    QTest::newRow("trailing separator") << "/opt/x/"
                                        << "/opt/x";
    // A blank typed or pasted around the path would make it a relative path under the home folder.
    QTest::newRow("leading blank") << " /opt/Lumaro WPs"
                                   << "/opt/Lumaro WPs";
    QTest::newRow("trailing blank and tab") << "/opt/Lumaro WPs \t"
                                            << "/opt/Lumaro WPs";
    QTest::newRow("blanks around a home path") << "  ~/Apps/x  " << home + "/Apps/x";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blank") << "   "
                           << "";
}

// The result must be empty exactly for the empty and blank rows and present for every other row.
void TestWizardRules::resolveDestination()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const std::optional<QString> resolved = wizard::resolveDestination(text);
    QCOMPARE(resolved.has_value(), !expected.isEmpty());
    if (resolved)
        QCOMPARE(*resolved, expected);
}

// When a folder literally named a\b exists, the text must come back unchanged, unlike the
// shell-escaped row. value_or turns a missing result into a failed comparison instead of an
// exception.
void TestWizardRules::resolveKeepsAnExistingBackslashName()
{
    QTemporaryDir parent;
    const QString odd = parent.filePath(QStringLiteral("a\\b"));
    QVERIFY(QDir().mkdir(odd));
    QCOMPARE(wizard::resolveDestination(odd).value_or(QString()), odd);
}

// A link to a folder resolves to the canonical path of the real folder. The expected side is
// canonicalised too, so links above the temporary folder cancel out.
void TestWizardRules::resolveFollowsALinkToAFolder()
{
    // The earlier installation behind the link is cleaned up and kept, the link itself stays.
    QTemporaryDir parent;
    const QString real = parent.filePath(QStringLiteral("real"));
    QVERIFY(QDir().mkdir(real));
    QVERIFY(QFile::link(real, parent.filePath(QStringLiteral("link"))));
    QCOMPARE(wizard::resolveDestination(parent.filePath(QStringLiteral("link"))).value_or(QString()),
             QFileInfo(real).canonicalFilePath());
}

// QTEST_GUILESS_MAIN creates only a QCoreApplication, since none of these tests opens a window.
QTEST_GUILESS_MAIN(TestWizardRules)
#include "tst_wizardrules.moc"
