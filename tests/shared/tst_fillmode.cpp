// The translation fill mode against a local fake of the translation service.

#include "globals.h"
#include "localisation.h"
#include "testsupport.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <sqlite3.h>

namespace {

// One row of Traduzioni as read back, with its fields in the order Lingua, sorgente, Traduzione.
struct StoredRow {
    QString code, source, translation;
};

// Opens the database read-only and returns every Traduzioni row. Ordering by rowid gives insertion
// order, so row i can be compared with the i-th code of fillModeLanguages.
QList<StoredRow> storedRows(const QString &path)
{
    QList<StoredRow> rows;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "select Lingua, sorgente, Traduzione from Traduzioni order by rowid", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // sqlite3_column_text gives UTF-8 as unsigned char, so it is cast before decoding. A NULL
        // column gives a null pointer, which becomes an empty QString.
        auto text = [stmt](int column) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column))); };
        rows.append({text(0), text(1), text(2)});
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

} // namespace

// Each test starts from an empty Traduzioni table under a temporary AppPath, with fill mode on. A
// loopback HTTP server answers every translation request and records it.
class TestFillMode : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Serves the single route /language/translate/v2 on a loopback port that the system chooses in
    // initTestCase.
    QHttpServer service_;
    // Stays 0 unless listen succeeds, and initTestCase verifies that it is non-zero.
    quint16 port_ = 0;
    QStringList requests_; // encoded query of each request, in order

    // Names the file that the code under test opens under AppPath, and init points AppPath at
    // dir_.
    QString dbPath() const { return dir_.filePath(QStringLiteral("language.sqlite")); }

private slots:
    // Runs once, so the server and the key variable are shared by every test.
    void initTestCase()
    {
        // Answers like the real service: the translation is the target code and the text.
        service_.route(QStringLiteral("/language/translate/v2"), [this](const QHttpServerRequest &request) {
            // Keeps the raw encoded query so tests can check the order and escaping of its items.
            requests_ << request.url().query(QUrl::FullyEncoded);
            const QUrlQuery query(request.url());
            // Worked example: target=Fr and q=Lingua give "Fr:Lingua". q is fully decoded, so
            // encoded text comes back as plain text.
            const QString translated = query.queryItemValue(QStringLiteral("target")) + QLatin1Char(':')
                                       + query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
            // The text is concatenated into the JSON without escaping, so a double quote in it
            // ends the value early, which quotesAndApostrophesAreStoredIntact relies on.
            return QHttpServerResponse(QByteArray(R"({"data":{"translations":[{"translatedText": ")")
                                       + translated.toUtf8() + QByteArray(R"("}]}})"));
        });
        // Port 0 lets the system pick a free port; listen returns the port it bound, or 0 on
        // failure.
        port_ = service_.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port_ != 0);
        qputenv("INSTALL_ZR_TRANSLATE_KEY", "k39-test-key");
    }

    // Runs before every test, because each test expects to start with no rows and no recorded
    // requests.
    void init()
    {
        QVERIFY(testsupport::makeDatabase(dbPath(), QStringLiteral("CREATE TABLE Traduzioni (Lingua TEXT, sorgente TEXT, Traduzione TEXT);")));
        AppPath = dir_.path();
        SiglaLingua = QStringLiteral("En");
        requests_.clear();
        // This is set again per test because serviceDownStoresTheSourceText points it at a closed
        // port.
        qputenv("INSTALL_ZR_TRANSLATE_HOST", QByteArray("http://127.0.0.1:") + QByteArray::number(port_));
        // Clears the once-per-run report, so an earlier test's message cannot hide this test's
        // message.
        localisation::forgetReportedDatabaseProblem();
        TraduciALLDEBUG = true;
    }

    void cleanup()
    {
        // Runs after every test, including one that fails midway.
        TraduciALLDEBUG = false;
    }

    // In fill mode the first call asks the service once per language, stores nine rows and still
    // returns the source text. A second call finds the rows and asks nothing.
    void storesNineLanguagesOnceAndShowsSource()
    {
        testsupport::ScriptedDialogs dialogs;
        QCOMPARE(Scrivi(QStringLiteral("Lingua")), QStringLiteral("Lingua"));
        const QList<StoredRow> rows = storedRows(dbPath());
        QCOMPARE(rows.size(), 9);
        const QStringList codes = localisation::fillModeLanguages();
        QCOMPARE(codes, (QStringList{"Zh", "Fr", "Ja", "En", "It", "Pt", "Ru", "Es", "De"}));
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(rows[i].code, codes[i]);
            QCOMPARE(rows[i].source, QStringLiteral("Lingua"));
            // Worked example: row 0 has code Zh and the server's reply "Zh:Lingua".
            QCOMPARE(rows[i].translation, codes[i] + QStringLiteral(":Lingua"));
        }
        QCOMPARE(requests_.size(), 9);
        // The query items come in the order key, target, q.
        QCOMPARE(requests_.first(), QStringLiteral("key=k39-test-key&target=Zh&q=Lingua"));

        // Rows exist now: nothing is asked or stored again.
        Scrivi(QStringLiteral("Lingua"));
        QCOMPARE(requests_.size(), 9);
        QCOMPARE(storedRows(dbPath()).size(), 9);
        QVERIFY(dialogs.messages.isEmpty());
    }

    // The source is stored in its URL-encoded form, and row 3 is the En row in the order of
    // fillModeLanguages.
    void quotesAndApostrophesAreStoredIntact()
    {
        const QString text = QStringLiteral("l'uso \"vero\"), (\"x");
        Scrivi(text);
        const QList<StoredRow> rows = storedRows(dbPath());
        QCOMPARE(rows.size(), 9);
        QCOMPARE(rows[3].source, localisation::urlComponentEncode(text));
        QCOMPARE(rows[3].translation, QStringLiteral("En:l'uso "));  // the reply's value ends at its first quote
        // With fill mode off and En selected, the lookup returns what was stored for that text.
        TraduciALLDEBUG = false;
        SiglaLingua = QStringLiteral("En");
        QCOMPARE(Scrivi(text), QStringLiteral("En:l'uso "));
    }

    // When the service cannot be reached, each of the nine languages stores the source text itself
    // as its translation.
    void serviceDownStoresTheSourceText()
    {
        QTcpServer closed;
        // Binds a free port and then closes it, so nothing listens there.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 deadPort = closed.serverPort();
        closed.close();
        qputenv("INSTALL_ZR_TRANSLATE_HOST", QByteArray("http://127.0.0.1:") + QByteArray::number(deadPort));
        QCOMPARE(Scrivi(QStringLiteral("Avanti")), QStringLiteral("Avanti"));
        const QList<StoredRow> rows = storedRows(dbPath());
        QCOMPARE(rows.size(), 9);
        for (const StoredRow &row : rows)
            QCOMPARE(row.translation, QStringLiteral("Avanti"));
    }

    void textWithNulStoresNothing()
    {
        QString text = QStringLiteral("ab");
        // "ab" becomes "a", NUL, "b", three characters.
        text.insert(1, QChar(0));
        QCOMPARE(Scrivi(text), text);
        QVERIFY(storedRows(dbPath()).isEmpty());
        QVERIFY(requests_.isEmpty());
    }

    // A missing database is reported once and no file is made. The service is not asked.
    void missingDatabaseInFillModeIsReportedNotCreated()
    {
        QTemporaryDir empty;
        AppPath = empty.path();
        testsupport::ScriptedDialogs dialogs;
        QCOMPARE(Scrivi(QStringLiteral("x y")), QStringLiteral("x y"));
        QCOMPARE(dialogs.messages, QStringList{QStringLiteral("Intenal Error: language.sqlite not found!")});
        QVERIFY(!QFileInfo::exists(empty.filePath(QStringLiteral("language.sqlite"))));
        QVERIFY(requests_.isEmpty());
    }

    // Each row gives a reply, the value expected from it, and whether a value should be found at
    // all.
    void translatedTextOfReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("found");
        QTest::newRow("service JSON") << R"({"translatedText": "Ciao"})" << "Ciao" << true;
        QTest::newRow("no blank") << R"({"translatedText":"Ciao","x":1})" << "Ciao" << true;
        QTest::newRow("first of several") << R"(["translatedText": "a", "translatedText": "b"])" << "a" << true;
        QTest::newRow("key in other case") << R"({"TRANSLATEDTEXT": "Hi"})" << "Hi" << true;
        QTest::newRow("error reply") << R"({"error": {"code": 403}})" << "" << false;
        QTest::newRow("cut off after the key") << R"({"translatedText": )" << "" << false;
        // An empty value still counts as found, unlike a reply without the key.
        QTest::newRow("empty value") << R"({"translatedText": ""})" << "" << true;
    }
    void translatedTextOfReply()
    {
        QFETCH(QString, reply);
        QFETCH(QString, value);
        QFETCH(bool, found);
        // The optional tells "no value" apart from an empty value.
        const std::optional<QString> parsed = localisation::translatedTextOf(reply);
        QCOMPARE(parsed.has_value(), found);
        if (found)
            QCOMPARE(*parsed, value);
    }
};

QTEST_GUILESS_MAIN(TestFillMode)
#include "tst_fillmode.moc"
