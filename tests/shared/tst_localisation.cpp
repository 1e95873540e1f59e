// Scrivi against real SQLite files, the stored escapes, the once-per-run report of a missing or
// broken database, and translating and centring whole windows.

#include "canvas.h"
#include "globals.h"
#include "localisation.h"
#include "testsupport.h"
#include "windowtools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using testsupport::ScriptedDialogs;

namespace {

// Builds one INSERT for Traduzioni. The source is stored URL-encoded, as the lookup encodes its
// input, and single quotes are doubled as SQL literals need. Worked example: En and d'uso give
// 'En', 'd%27uso'.
QString row(const QString &code, const QString &source, const QString &translation)
{
    auto quoted = [](QString s) {
        return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    };
    return QStringLiteral("INSERT INTO Traduzioni VALUES (%1, %2, %3);\n")
        .arg(quoted(code), quoted(localisation::urlComponentEncode(source)), quoted(translation));
}

const QString kTable =
    QStringLiteral("CREATE TABLE Traduzioni (Lingua TEXT, sorgente TEXT, Traduzione TEXT, Note TEXT);\n");

// A QLabel subclass, used to show that IteraControlli also reaches subclasses of the controls it
// handles.
class LabelOfOurOwn : public QLabel {
public:
    using QLabel::QLabel;
};

} // namespace

// Uses one database in dir_, built once. Tests that need another database point AppPath elsewhere,
// and init points it back.
class TestLocalisation : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString dbPath() const { return dir_.filePath(QStringLiteral("language.sqlite")); }

private slots:
    // Each row here serves a case in lookUp_data, including the empty code, the empty source, the
    // duplicated "twice" source and a translation with stored escapes.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        AppPath = dir_.path();
        const QString sql = QStringLiteral("CREATE TABLE Traduzioni (Lingua TEXT, sorgente TEXT, Traduzione TEXT);\n") +
                            row(QStringLiteral("En"), QStringLiteral("Lingua"), QStringLiteral("Language")) +
                            row(QStringLiteral("It"), QStringLiteral("Language"), QStringLiteral("Lingua")) +
                            row(QString(), QStringLiteral("Attention"), QStringLiteral("Achtung (empty code)")) +
                            row(QStringLiteral("En"), QStringLiteral("d'uso"), QStringLiteral("of use")) +
                            row(QStringLiteral("En"), QStringLiteral("say \"ciao\""), QStringLiteral("say \"hello\"")) +
                            row(QStringLiteral("En"), QStringLiteral("twice"), QStringLiteral("first row")) +
                            row(QStringLiteral("En"), QStringLiteral("twice"), QStringLiteral("second row")) +
                            row(QStringLiteral("En"), QString(), QStringLiteral("empty source")) +
                            row(QStringLiteral("En"), QStringLiteral("escapes"),
                                QStringLiteral("l&#39;uso &LT;b> \\u003Cb> &amp; &#X27;"));
        QVERIFY(testsupport::makeDatabase(dbPath(), sql));
    }

    void init()
    {
        AppPath = dir_.path();
        // Forgets any earlier report, so each test sees its own first message.
        localisation::forgetReportedDatabaseProblem();
    }

    // Each row sets SiglaLingua to code, passes source to Scrivi, and expects shown back. When no
    // row matches, the source comes back unchanged and no dialog appears.
    void lookUp_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("shown");
        QTest::newRow("En row") << "En"
                                << "Lingua"
                                << "Language";
        QTest::newRow("It row") << "It"
                                << "Language"
                                << "Lingua";
        // An empty code is matched like any other code, against rows whose Lingua is empty.
        QTest::newRow("empty code, as in install_zr") << ""
                                                      << "Attention"
                                                      << "Achtung (empty code)";
        QTest::newRow("empty code has no En rows") << ""
                                                   << "Lingua"
                                                   << "Lingua";
        QTest::newRow("no row for the language") << "De"
                                                 << "Lingua"
                                                 << "Lingua";
        // "en" does not find the "En" row, so codes are compared with letter case.
        QTest::newRow("code compared exactly") << "en"
                                               << "Lingua"
                                               << "Lingua";
        QTest::newRow("no row for the text") << "En"
                                             << "Nothing like it"
                                             << "Nothing like it";
        QTest::newRow("source with an apostrophe") << "En"
                                                   << "d'uso"
                                                   << "of use";
        QTest::newRow("source with double quotes") << "En"
                                                   << "say \"ciao\""
                                                   << "say \"hello\"";
        QTest::newRow("two rows: the first wins") << "En"
                                                  << "twice"
                                                  << "first row";
        QTest::newRow("empty text is looked up too") << "En"
                                                     << ""
                                                     << "empty source";
        QTest::newRow("stored escapes undone, others kept") << "En"
                                                            << "escapes"
                                                            << "l'uso <b> <b> &amp; &#X27;";
        // Quotes and SQL words in the text are only matched as text, so no row is found and the
        // text comes back unchanged.
        QTest::newRow("text cannot change the query") << "En"
                                                      << "x' or Lingua='En"
                                                      << "x' or Lingua='En";
        // Scrivi encodes its input first, and "%" becomes "%25", so an already encoded text
        // matches no stored source.
        QTest::newRow("encoded form is not matched as source") << "En"
                                                               << "Installazione%20di"
                                                               << "Installazione%20di";
    }
    void lookUp()
    {
        QFETCH(QString, code);
        QFETCH(QString, source);
        QFETCH(QString, shown);
        ScriptedDialogs dialogs;
        SiglaLingua = code;
        QCOMPARE(Scrivi(source), shown);
        QVERIFY(dialogs.messages.isEmpty());
    }

    void undoStoredEscapesInOrder_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("apostrophe") << "l&#39;uso"
                                    << "l'uso";
        QTest::newRow("lt any case") << "&lt;&LT;&Lt;"
                                     << "<<<";
        QTest::newRow("unicode escape any case") << "\\u003c\\U003C"
                                                 << "<<";
        QTest::newRow("other entities stay") << "&gt;&amp;&quot;"
                                             << "&gt;&amp;&quot;";
        // The replacements run in order: "&#39;lt;" becomes "'lt;", never "<".
        QTest::newRow("one pass each, in order") << "&&#39;lt;"
                                                 << "&'lt;";
        // The apostrophe made from &#39; and the following &lt; are both undone, giving "'<".
        QTest::newRow("a replacement that forms the next pattern") << "&#39;&lt;"
                                                                   << "'<";
    }
    void undoStoredEscapesInOrder()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(localisation::undoStoredEscapes(stored), shown);
    }

    // Letters, digits and "-._~" stay, and every other character becomes %XX for each of its UTF-8
    // bytes, in upper-case hex.
    void encodingEscapesTheApostrophe_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("unreserved stay") << "Az09-._~"
                                         << "Az09-._~";
        QTest::newRow("apostrophe and blank") << "d'uso x"
                                              << "d%27uso%20x";
        QTest::newRow("double quote") << "\""
                                      << "%22";
        // "%" itself is escaped, so encoding a text twice does not give the same result.
        QTest::newRow("reserved characters") << ":/?&=+%"
                                             << "%3A%2F%3F%26%3D%2B%25";
        // "à" is the two UTF-8 bytes C3 and A0.
        QTest::newRow("UTF-8") << QStringLiteral("città") << "citt%C3%A0";
    }
    void encodingEscapesTheApostrophe()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(localisation::urlComponentEncode(text), encoded);
    }

    // The database is opened by a file address: characters that mean something in an address
    // still name the folder.
    void databaseUnderAnOddFolderName_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::newRow("query and fragment marks") << "Suite?mode=rw#1";
        QTest::newRow("percent signs") << "100%25 %zz";
        QTest::newRow("wildcards and brackets") << "Suite*[1]";
        QTest::newRow("letters beyond ASCII and blanks") << "Süite Prö 製品";
    }
    // Copies the shared database into a folder with an odd name and expects the En row to be found
    // with no dialog.
    void databaseUnderAnOddFolderName()
    {
        QFETCH(QString, folderName);
        const QString folder = dir_.filePath(folderName);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(dbPath(), QDir(folder).filePath(QStringLiteral("language.sqlite"))));
        AppPath = folder;
        SiglaLingua = QStringLiteral("En");
        ScriptedDialogs dialogs;
        QCOMPARE(Scrivi(QStringLiteral("Lingua")), QStringLiteral("Language"));
        QVERIFY(dialogs.messages.isEmpty());
        // Only read: nothing is written beside it.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"language.sqlite"});
        SiglaLingua.clear();
        // Removes the copy, so dir_ does not collect one folder per data row.
        QVERIFY(QDir(folder).removeRecursively());
    }

    // Two lookups give the same answer. After the file is removed and a new one is written at the
    // same path, the next lookup reads the new file.
    void replacedDatabaseIsReadAnew()
    {
        // Translations come from one open database; one put in its place is the one read next.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("language.sqlite"));
        const QString table =
            QStringLiteral("CREATE TABLE Traduzioni (Lingua TEXT, sorgente TEXT, Traduzione TEXT);\n");
        QVERIFY(testsupport::makeDatabase(
            path, table + row(QStringLiteral("En"), QStringLiteral("Lingua"), QStringLiteral("Language"))));
        AppPath = folder.path();
        SiglaLingua = QStringLiteral("En");
        ScriptedDialogs dialogs;
        QCOMPARE(Scrivi(QStringLiteral("Lingua")), QStringLiteral("Language"));
        QCOMPARE(Scrivi(QStringLiteral("Lingua")), QStringLiteral("Language"));
        // The file is removed before it is rebuilt, so the path names a new file rather than an
        // altered one.
        QVERIFY(QFile::remove(path));
        QVERIFY(testsupport::makeDatabase(
            path, table + row(QStringLiteral("En"), QStringLiteral("Lingua"), QStringLiteral("Tongue"))));
        QCOMPARE(Scrivi(QStringLiteral("Lingua")), QStringLiteral("Tongue"));
        // Another AppPath, another database.
        AppPath = dir_.path();
        QCOMPARE(Scrivi(QStringLiteral("Lingua")), QStringLiteral("Language"));
        QVERIFY(dialogs.messages.isEmpty());
        SiglaLingua.clear();
    }

    void missingDatabaseReportedOnceAndNeverCreated()
    {
        QTemporaryDir empty;
        AppPath = empty.path();
        SiglaLingua = QStringLiteral("En");
        ScriptedDialogs dialogs;
        // Forty lookups all return the text unchanged, and only the first one reports the problem.
        for (int i = 0; i < 40; ++i)
            QCOMPARE(Scrivi(QStringLiteral("Lingua")), QStringLiteral("Lingua"));
        QCOMPARE(dialogs.messages, QStringList{QStringLiteral("Intenal Error: language.sqlite not found!")});
        QVERIFY(!QFileInfo::exists(empty.filePath(QStringLiteral("language.sqlite"))));
    }

    void brokenDatabaseReportedOnce_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("isFolder");
        // The content is 30 bytes repeated 100 times, 3000 bytes that are not an SQLite file.
        QTest::newRow("not a database") << QByteArray("this is not SQLite, just text\n").repeated(100) << false;
        // A folder with the database's name cannot be opened as a file.
        QTest::newRow("a folder of that name") << QByteArray() << true;
    }
    void brokenDatabaseReportedOnce()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, isFolder);
        QTemporaryDir broken;
        const QString path = broken.filePath(QStringLiteral("language.sqlite"));
        // writeFile and mkdir must each succeed, or the test would check the wrong failure.
        QVERIFY(isFolder ? QDir().mkdir(path) : testsupport::writeFile(path, content));
        AppPath = broken.path();
        SiglaLingua = QStringLiteral("En");
        ScriptedDialogs dialogs;
        QCOMPARE(Scrivi(QStringLiteral("Lingua")), QStringLiteral("Lingua"));
        QCOMPARE(Scrivi(QStringLiteral("Lingua")), QStringLiteral("Lingua"));
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.messages.first().startsWith(QStringLiteral("The database couldn't be opened. Error: ")),
                 qPrintable(dialogs.messages.first()));
        // The prefix is 40 characters long, so at least two more must follow it.
        QVERIFY(dialogs.messages.first().size() > 41); // SQLite's own message follows
        if (!isFolder)
            QCOMPARE(testsupport::readFile(path), content); // read-only: the file is untouched
    }

    // Parses each INSERT of the product script. Decoding the stored source and encoding it again
    // must give back the stored form exactly, and Scrivi must return the translation with its
    // escapes undone.
    void productScriptCoversEveryRowConsistently()
    {
        // Every stored source must be exactly what the lookup encodes, or the row is never found.
        QTemporaryDir product;
        QVERIFY(testsupport::makeDatabase(product.filePath(QStringLiteral("language.sqlite")),
                                          testsupport::productLanguageSql()));
        AppPath = product.path();
        const QString sql = testsupport::productLanguageSql();
        // The code may be empty. Each quoted field allows '' as an escaped quote, and that is
        // turned back into a single quote before use.
        static const QRegularExpression insert(
            QStringLiteral("VALUES \\('(\\w*)', '((?:[^']|'')*)', '((?:[^']|'')*)'\\)"));
        int rows = 0;
        for (auto it = insert.globalMatch(sql); it.hasNext(); ++rows) {
            const QRegularExpressionMatch m = it.next();
            const QString encoded = m.captured(2).replace(QLatin1String("''"), QLatin1String("'"));
            // toLatin1 is enough here because percent-encoded text holds ASCII only.
            const QString source = QUrl::fromPercentEncoding(encoded.toLatin1());
            QCOMPARE(localisation::urlComponentEncode(source), encoded);
            SiglaLingua = m.captured(1);
            QCOMPARE(Scrivi(source),
                     localisation::undoStoredEscapes(m.captured(3).replace(QLatin1String("''"), QLatin1String("'"))));
        }
        // More than ten rows must match, so a pattern that matches nothing cannot pass.
        QVERIFY(rows > 10);
    }

    // Titles, push buttons, labels including subclasses, check boxes, radio buttons and the Canvas
    // tooltip are translated. Line-edit text and tooltips and combo-box items are left as they
    // are.
    void iteraControlliTranslatesCaptions()
    {
        SiglaLingua = QStringLiteral("En");
        QWidget window;
        window.setWindowTitle(QStringLiteral("Lingua"));
        auto *inner = new QWidget(&window); // controls inside containers count too
        auto *push = new QPushButton(QStringLiteral("Lingua"), inner);
        auto *label = new QLabel(QStringLiteral("Lingua"), &window);
        auto *ownLabel = new LabelOfOurOwn(QStringLiteral("Lingua"), &window);
        auto *check = new QCheckBox(QStringLiteral("Lingua"), &window);
        auto *radio = new QRadioButton(QStringLiteral("Lingua"), &window);
        auto *canvas = new Canvas(&window);
        canvas->setToolTip(QStringLiteral("Lingua"));
        auto *field = new QLineEdit(QStringLiteral("Lingua"), &window);
        field->setToolTip(QStringLiteral("Lingua"));
        auto *combo = new QComboBox(&window);
        combo->addItem(QStringLiteral("Lingua"));
        IteraControlli(&window);
        const QString en = QStringLiteral("Language");
        QCOMPARE(window.windowTitle(), en);
        QCOMPARE(push->text(), en);
        QCOMPARE(label->text(), en);
        QCOMPARE(ownLabel->text(), en);
        QCOMPARE(check->text(), en);
        QCOMPARE(radio->text(), en);
        QCOMPARE(canvas->toolTip(), en);
        QCOMPARE(field->text(), QStringLiteral("Lingua"));
        QCOMPARE(field->toolTip(), QStringLiteral("Lingua"));
        QCOMPARE(combo->itemText(0), QStringLiteral("Lingua"));
    }

    // A window with no controls still has its title translated, here from English into It.
    void iteraControlliOnEmptyWindowTranslatesTitle()
    {
        SiglaLingua = QStringLiteral("It");
        QWidget window;
        window.setWindowTitle(QStringLiteral("Language"));
        IteraControlli(&window);
        QCOMPARE(window.windowTitle(), QStringLiteral("Lingua"));
    }

    // Each axis is (screen − window) / 2, and integer division truncates toward zero.
    void centredPosition_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("even") << QSize(1280, 800) << QSize(910, 680) << QPoint(185, 60);
        // Worked example: (1281−656)/2 = 625/2 = 312 and (801−466)/2 = 335/2 = 167.
        QTest::newRow("odd differences truncate") << QSize(1281, 801) << QSize(656, 466) << QPoint(312, 167);
        // Worked example: (800−1001)/2 = −201/2 = −100 and (600−681)/2 = −81/2 = −40.
        QTest::newRow("window larger: toward zero") << QSize(800, 600) << QSize(1001, 681) << QPoint(-100, -40);
        QTest::newRow("same size") << QSize(910, 680) << QSize(910, 680) << QPoint(0, 0);
    }
    void centredPosition()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, window);
        QFETCH(QPoint, topLeft);
        QCOMPARE(windowtools::centredPosition(screen, window), topLeft);
    }

    // The expected position is the primary screen's top left plus the centred offset. A height of
    // 201 makes the vertical difference odd.
    void centraMovesToScreenCentre()
    {
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        window.resize(300, 201);
        centra(&window);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(window.pos(), screen.topLeft() + windowtools::centredPosition(screen.size(), QSize(300, 201)));
    }
};

// QTEST_MAIN is needed because these tests build widgets.
QTEST_MAIN(TestLocalisation)
#include "tst_localisation.moc"
