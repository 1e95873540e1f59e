// How long a translated caption costs: each Scrivi opens the database, runs one query and closes it.
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_localisation

#include "globals.h"
#include "localisation.h"
#include "testsupport.h"
#include "windowtools.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

class BenchLocalisation : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::makeDatabase(dir_.filePath(QStringLiteral("language.sqlite")),
                                          testsupport::productLanguageSql()));
        // Both are set once for the whole case, and every Scrivi call below runs with these
        // values.
        AppPath = dir_.path();
        SiglaLingua = QStringLiteral("En");
    }

    void scriviFound()
    {
        // QBENCHMARK repeats the body until the timing settles and reports the cost of one call.
        QBENCHMARK
        {
            Scrivi(QStringLiteral("Percorso di installazione"));
        }
    }

    // The same open, query and close as scriviFound, but the query finds no row.
    void scriviNotFound()
    {
        QBENCHMARK
        {
            Scrivi(QStringLiteral("A caption nobody translated"));
        }
    }

    void iteraControlliFortyCaptions()
    {
        QWidget window;
        // Forty labels with the same caption, owned and deleted by the window; each pass walks all
        // forty.
        for (int i = 0; i < 40; ++i)
            new QLabel(QStringLiteral("Lingua"), &window);
        QBENCHMARK
        {
            IteraControlli(&window);
        }
    }
};

QTEST_MAIN(BenchLocalisation)
#include "bench_localisation.moc"
