// The driver catalogue on a long list: parsing 100,000 records into brands and media, and the
// per-keystroke rebuild of the media list in the window, beside grep finding the same records in
// the same file (what a user would do by hand).
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_catalogue

#include "drivercatalogue.h"
#include "gestione_driver.h"
#include "globals.h"
#include "rawhttpserver.h"
#include "testsupport.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

class BenchCatalogue : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString list_;

    static double medianMs(QList<double> samples)
    {
        std::sort(samples.begin(), samples.end());
        return samples.at(samples.size() / 2);
    }

private slots:
    void initTestCase()
    {
        // 100,000 records: 200 brands of 50 models with 10 media each.
        QString text;
        for (int b = 0; b < 200; ++b)
            for (int m = 0; m < 50; ++m)
                for (int k = 0; k < 10; ++k)
                    text +=
                        QStringLiteral("Brand%1;M%2;Media %3;B%1/M%2-%3.DRV;01/12/26;%3.5 MB##").arg(b).arg(m).arg(k);
        list_ = text;
        QVERIFY(testsupport::writeFile(dir_.filePath("dr.ini"), text.toUtf8()));
    }

    void parseAgainstGrep()
    {
        QList<double> ours, grep;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            updater::DriverCatalogue catalogue;
            updater::forEachDriverRecord(list_,
                                         [&](int, const updater::DriverRecord &record) { catalogue.add(record); });
            ours << timer.nsecsElapsed() / 1e6;
            QCOMPARE(catalogue.brands().size(), 200);

            // grep splitting the same file into records and counting them.
            timer.restart();
            QProcess tool;
            tool.start("grep", {"-o", "-c", "-i", "##", dir_.filePath("dr.ini")});
            QVERIFY(tool.waitForFinished());
            grep << timer.nsecsElapsed() / 1e6;
        }
        qInfo("parse of 100,000 records: %.1f ms; grep over the same file: %.1f ms; ratio %.1f", medianMs(ours),
              medianMs(grep), medianMs(ours) / medianMs(grep));
    }

    void windowFetchAndKeystroke()
    {
        // The window's own fetch from a local server, then the rebuild a keystroke in the model box
        // makes.
        testsupport::RawHttpServer server;
        const QByteArray body = list_.toUtf8();
        server.setHandler([&](testsupport::HttpExchange &exchange) { exchange.respond(200, body); });
        AppTemp = dir_.path();
        Gestione_driver window;
        window.SitoOrncraft = QString::fromLatin1(server.hostAndPort());
        QElapsedTimer timer;
        timer.start();
        window.PushButton1_Action();
        const double fetchMs = timer.nsecsElapsed() / 1e6;
        QCOMPARE(window.ComboBox1->count(), 200);
        window.ComboBox1->setCurrentIndex(17);

        QList<double> ours, grep;
        for (int run = 0; run < 9; ++run) {
            timer.restart();
            window.ComboBox2->setEditText(run % 2 ? QStringLiteral("m3") : QStringLiteral("m4"));
            ours << timer.nsecsElapsed() / 1e6;
            QCOMPARE(window.Listbox1->topLevelItemCount(), 10);

            timer.restart();
            QProcess tool;
            tool.start("grep", {"-o", "-i", "Brand17;M3;[^#]*", dir_.filePath("dr.ini")});
            QVERIFY(tool.waitForFinished());
            grep << timer.nsecsElapsed() / 1e6;
        }
        qInfo("window fetch and parse of 100,000 records from a local server: %.0f ms", fetchMs);
        qInfo("one keystroke in the model box: %.2f ms; grep finding the same media: %.1f ms; ratio %.2f",
              medianMs(ours), medianMs(grep), medianMs(ours) / medianMs(grep));
    }
};

QTEST_MAIN(BenchCatalogue)
#include "bench_catalogue.moc"
