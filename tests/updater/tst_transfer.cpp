// Downloads into files and the status text, against a local HTTP server that also misbehaves.

#include "rawhttpserver.h"
#include "testsupport.h"
#include "transfer.h"

#include <QAuthenticator>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using testsupport::HttpExchange;
using testsupport::RawHttpServer;
using updater::FileDownload;

namespace {

QByteArray packageBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 % 251);
    return bytes;
}

} // namespace

class TestTransfer : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Every test downloads to this one name in the temporary directory, while partial() gives the
    // name that partialPathFor derives from it, which holds the bytes until the download finishes.
    QString target() const { return dir_.filePath(QStringLiteral("KR8_dm.ver.7z")); }
    QString partial() const { return updater::partialPathFor(target()); }

    // Runs a download to its end and returns it.
    FileDownload::State download(QNetworkAccessManager &client, FileDownload &transfer, const QByteArray &url)
    {
        // The spy is made before start, so an ended signal emitted early is still counted. If
        // ended does not arrive within 10000 ms, the method returns Running, so callers comparing
        // against Completed or Failed fail instead of hanging.
        QSignalSpy ended(&transfer, &FileDownload::ended);
        transfer.start(QUrl(QString::fromLatin1(url)), target());
        if (!ended.wait(10000))
            return FileDownload::State::Running;
        Q_UNUSED(client);
        return transfer.state();
    }

private slots:
    // QTest calls init before each test function and each data row, so a target or partial file
    // left by an earlier case can neither satisfy nor spoil a check.
    void init()
    {
        QFile::remove(target());
        QFile::remove(partial());
    }

    void completeDownloadWithProgress()
    {
        RawHttpServer server;
        const QByteArray body = packageBytes(200 * 1024);
        server.setHandler([&](HttpExchange &exchange) { exchange.respondSlowly(body, 10, 10); });
        QNetworkAccessManager client;
        FileDownload transfer(client);
        QList<QPair<qint64, qint64>> steps;
        // The check runs inside the progress handler, so every report also asserts that the final
        // name has not yet been created.
        connect(&transfer, &FileDownload::progress, this, [&](qint64 received, qint64 total) {
            steps.append({received, total});
            // While it runs, only the partial file exists.
            QVERIFY(!QFileInfo::exists(target()));
        });
        QCOMPARE(download(client, transfer, "http://" + server.hostAndPort() + "/UtilityASP/download/tundraQ7i/a.7z"),
                 FileDownload::State::Completed);
        QCOMPARE(testsupport::readFile(target()), body);
        QVERIFY(!QFileInfo::exists(partial()));
        // At least two reports show that progress was reported step by step. The last report must
        // read 204800 of 204800 (200 * 1024).
        QVERIFY(steps.size() >= 2);
        QCOMPARE(steps.last(), qMakePair(qint64(body.size()), qint64(body.size())));
        // The request target must reach the server exactly as written in the URL.
        QCOMPARE(server.requests.value(0).target, QByteArray("/UtilityASP/download/tundraQ7i/a.7z"));
    }

    void bodyWithoutLength()
    {
        RawHttpServer server;
        // The HTTP/1.0 answer has no Content-Length, so only the closed connection marks the end
        // of the body. The transfer must count that close as completion, not as a cut.
        server.setHandler([](HttpExchange &exchange) {
            exchange.write("HTTP/1.0 200 OK\r\n\r\nwhole body");
            exchange.close();
        });
        QNetworkAccessManager client;
        FileDownload transfer(client);
        QCOMPARE(download(client, transfer, "http://" + server.hostAndPort() + "/x"), FileDownload::State::Completed);
        QCOMPARE(testsupport::readFile(target()), QByteArray("whole body"));
    }

    void failedTransfers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // Each row gives a server behaviour in kind and a text the failure reason must contain. An
        // empty reason matches any text, so for those rows only the check that the reason is not
        // empty applies.
        QTest::newRow("not found") << "404"
                                   << "404";
        QTest::newRow("server error") << "500"
                                      << "500";
        QTest::newRow("cut off before its length") << "cut"
                                                   << "";
        QTest::newRow("stalled") << "stall"
                                 << "no data arrived";
        QTest::newRow("authentication required") << "401"
                                                 << "";
        QTest::newRow("refused") << "refused"
                                 << "";
    }
    void failedTransfers()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        RawHttpServer server;
        const QByteArray body = packageBytes(4000);
        server.setHandler([&](HttpExchange &exchange) {
            // The "refused" row has no branch here, because its request never reaches this server.
            if (kind == "404" || kind == "500")
                exchange.respond(kind.toInt(), "<html>error page</html>");
            else if (kind == "cut")
                exchange.respondSlowly(body, 4, 10, 1500);
            else if (kind == "stall")
                exchange.respondSlowly(body, 4, 10, 1500, true);
            else if (kind == "401")
                exchange.respond(401, "login", {{"WWW-Authenticate", "Basic realm=\"Lumaro updates\""}});
        });
        QByteArray host = server.hostAndPort();
        // The listener exists only inside this block. Once it is destroyed, its port is closed and
        // connecting to it is refused.
        if (kind == "refused") {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            host = "127.0.0.1:" + QByteArray::number(closed.serverPort());
        }
        // An earlier package of that name is not touched by a failed download.
        QVERIFY(testsupport::writeFile(target(), "earlier"));

        QNetworkAccessManager client;
        QStringList realms;
        connect(&client, &QNetworkAccessManager::authenticationRequired, this,
                [&](QNetworkReply *, QAuthenticator *request) { realms << request->realm(); });
        FileDownload transfer(client);
        // A short stall timeout lets the stalled row fail well within the 10000 ms that download
        // waits.
        transfer.setStallTimeout(400);
        QCOMPARE(download(client, transfer, "http://" + host + "/p.7z"), FileDownload::State::Failed);
        QVERIFY2(transfer.failureReason().contains(reason), qPrintable(transfer.failureReason()));
        QVERIFY(!transfer.failureReason().isEmpty());
        QCOMPARE(testsupport::readFile(target()), QByteArray("earlier"));
        // What arrived stays under the partial name only, to be resumed; an error page never does.
        QVERIFY(testsupport::readFile(partial()).size() <= 1500);
        // The 404 and 500 bodies contain "error", so this shows that no error page was written as
        // if it were package bytes.
        QVERIFY(!testsupport::readFile(partial()).contains("error"));
        // Cancelling after a failure discards the kept partial file, so nothing is left to resume.
        transfer.cancel();
        QVERIFY(!QFileInfo::exists(partial()));
        if (kind == "401")
            QCOMPARE(realms, QStringList{"Lumaro updates"});
    }

    void resumeAfterACut_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("completes");
        // Each row gives how the server answers a Range request, and whether the resumed download
        // should end Completed.
        QTest::newRow("server sends the rest") << "ranges" << true;
        QTest::newRow("server sends the whole body again") << "no ranges" << true;
        QTest::newRow("server sends another part") << "wrong part" << false;
    }
    void resumeAfterACut()
    {
        QFETCH(QString, server);
        QFETCH(bool, completes);
        RawHttpServer http;
        const QByteArray body = packageBytes(4000);
        http.setHandler([&](HttpExchange &exchange) {
            // A request without Range gets the body cut after 1500 bytes. A resume is answered in
            // one of three ways: the exact rest as a 206, the whole body as a 200, or a 206
            // starting at 1000 instead of 1500.
            const QByteArray range = exchange.request().header("Range");
            if (range.isEmpty()) {
                exchange.respondSlowly(body, 4, 10, 1500);
            } else if (server == "ranges") {
                exchange.respond(206, body.mid(1500), {{"Content-Range", "bytes 1500-3999/4000"}});
            } else if (server == "no ranges") {
                exchange.respond(200, body);
            } else {
                exchange.respond(206, body.mid(1000), {{"Content-Range", "bytes 1000-3999/4000"}});
            }
        });
        // This is the hex SHA-256 of all 4000 bytes, so a resumed file passes only if the kept
        // 1500 bytes and the rest join correctly.
        const QByteArray hash = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
        QNetworkAccessManager client;
        FileDownload transfer(client);
        const QUrl url("http://" + http.hostAndPort() + "/p.7z");
        // The first run has no hash and is cut, leaving exactly the first 1500 bytes under the
        // partial name, and canResume accepts the same URL and target.
        QCOMPARE(download(client, transfer, url.toEncoded()), FileDownload::State::Failed);
        QCOMPARE(testsupport::readFile(partial()), body.left(1500));
        QVERIFY(transfer.canResume(url, target()));

        QSignalSpy ended(&transfer, &FileDownload::ended);
        // The hash is that of the whole body, kept part included.
        transfer.start(url, target(), hash);
        QVERIFY(ended.wait(10000));
        QCOMPARE(transfer.state(), FileDownload::State::Failed); // cut again at 1500
        // Resume asks only for the bytes from 1500 on, as the Range check confirms. In the "no
        // ranges" row, the 200 whole body must replace the kept bytes rather than be appended to
        // them, because 5500 bytes would not equal the body.
        transfer.resume();
        QVERIFY(ended.wait(10000));
        QCOMPARE(http.requests.last().header("Range"), QByteArray("bytes=1500-"));
        if (completes) {
            QCOMPARE(transfer.state(), FileDownload::State::Completed);
            QCOMPARE(testsupport::readFile(target()), body);
        } else {
            // Data from 1000 on is rejected for a request starting at 1500, since 500 bytes is not
            // a multiple of the 251-byte cycle, so the bytes differ. Both files are removed.
            QCOMPARE(transfer.state(), FileDownload::State::Failed);
            QVERIFY(!QFileInfo::exists(target()));
            QVERIFY(!QFileInfo::exists(partial()));
        }
    }

    void packageChecks_data()
    {
        // Each row gives the expected hash passed to start, and whether the download should be
        // accepted.
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("accepted");
        const QByteArray body = "the package as published";
        QTest::newRow("matching") << QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() << true;
        // Upper-case hex must match too, so the hash comparison ignores letter case.
        QTest::newRow("matching, upper-case hex")
            << QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().toUpper() << true;
        QTest::newRow("another package's")
            << QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex() << false;
    }
    void packageChecks()
    {
        QFETCH(QByteArray, expected);
        QFETCH(bool, accepted);
        RawHttpServer http;
        http.setHandler([](HttpExchange &exchange) { exchange.respond(200, "the package as published"); });
        QNetworkAccessManager client;
        FileDownload transfer(client);
        QSignalSpy ended(&transfer, &FileDownload::ended);
        transfer.start(QUrl("http://" + http.hostAndPort() + "/p.7z"), target(), expected);
        QVERIFY(ended.wait(10000));
        // On a mismatch the state is not Completed, verificationFailed is set, neither file is
        // left, and canResume is false, so a rejected package is never continued.
        QCOMPARE(transfer.state() == FileDownload::State::Completed, accepted);
        QCOMPARE(transfer.verificationFailed(), !accepted);
        QCOMPARE(QFileInfo::exists(target()), accepted);
        QVERIFY(!QFileInfo::exists(partial()));
        QVERIFY(!transfer.canResume(QUrl("http://" + http.hostAndPort() + "/p.7z"), target()));
    }

    void bodyPastItsLimit()
    {
        RawHttpServer server;
        server.setHandler([](HttpExchange &exchange) { exchange.respondSlowly(packageBytes(4000), 4, 5); });
        QNetworkAccessManager client;
        FileDownload transfer(client);
        // The limit of 2500 is below the 4000-byte body, so the download must fail with the limit
        // in its reason. Unlike a cut, it keeps no partial file.
        transfer.setSizeLimit(2500);
        QCOMPARE(download(client, transfer, "http://" + server.hostAndPort() + "/dr.ini"), FileDownload::State::Failed);
        QVERIFY2(transfer.failureReason().contains("2500"), qPrintable(transfer.failureReason()));
        QVERIFY(!QFileInfo::exists(target()) && !QFileInfo::exists(partial()));
    }

    void cancelLeavesNoFile()
    {
        RawHttpServer server;
        // The slow answer keeps the download running after its first progress report.
        server.setHandler([](HttpExchange &exchange) { exchange.respondSlowly(packageBytes(4000), 100, 20); });
        QNetworkAccessManager client;
        FileDownload transfer(client);
        QSignalSpy progress(&transfer, &FileDownload::progress);
        QSignalSpy ended(&transfer, &FileDownload::ended);
        transfer.start(QUrl("http://" + server.hostAndPort() + "/p.7z"), target());
        QVERIFY(progress.wait(5000));
        QVERIFY(QFileInfo::exists(partial()));
        transfer.cancel();
        // Cancel ends in Idle at once, without emitting ended. The 100 ms wait lets queued events
        // run, so a late ended would still be counted.
        QCOMPARE(transfer.state(), FileDownload::State::Idle);
        QTest::qWait(100);
        QCOMPARE(ended.size(), 0);
        QVERIFY(!QFileInfo::exists(partial()));
        QVERIFY(!QFileInfo::exists(target()));
    }

    void throughAProxy()
    {
        // The proxy sees the whole address, as a proxy does.
        RawHttpServer proxy;
        // The proxy answers every request itself. The host ends in .invalid, so the download only
        // works if the client sends the request to the proxy instead of resolving the host.
        proxy.setHandler([](HttpExchange &exchange) { exchange.respond(200, "via proxy"); });
        QNetworkAccessManager client;
        client.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
        FileDownload transfer(client);
        QCOMPARE(download(client, transfer, "http://updates.example.invalid/UtilityASP/download/tundraQ7i/a%20b.7z"),
                 FileDownload::State::Completed);
        // The percent-encoded blank must reach the proxy unchanged, inside the full URL.
        QCOMPARE(proxy.requests.value(0).target,
                 QByteArray("http://updates.example.invalid/UtilityASP/download/tundraQ7i/a%20b.7z"));
        QCOMPARE(testsupport::readFile(target()), QByteArray("via proxy"));
    }

    void statusText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        // Each row gives a server behaviour and the text fetchText should return. An empty text
        // means nothing may count as received.
        QTest::newRow("answer") << "ok"
                                << "a-_p-_d-_1__";
        QTest::newRow("error status with an answer-like body") << "500"
                                                               << "";
        QTest::newRow("silent server times out") << "silent"
                                                 << "";
        QTest::newRow("overly long") << "long"
                                     << "";
    }
    void statusText()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        RawHttpServer server;
        // In the "silent" row no branch writes anything, so fetchText must give up after the limit
        // passed as its last argument.
        server.setHandler([&](HttpExchange &exchange) {
            if (kind == "ok")
                exchange.respond(200, "a-_p-_d-_1__");
            else if (kind == "500")
                exchange.respond(500, "a-_p-_d-_1__");
            else if (kind == "long")
                exchange.respond(200, QByteArray(updater::kLongestStatusReply + 10, '_'));
        });
        QNetworkAccessManager client;
        const updater::FetchedText fetched =
            updater::fetchText(client, QUrl("http://" + server.hostAndPort() + "/status.asp?moduli=a-_"), 500);
        // received is true only for the plain 200 answer. An error status is not received, even
        // when its body looks like a valid answer.
        QCOMPARE(fetched.received, !text.isEmpty());
        QCOMPARE(fetched.text, text);
    }
};

QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
