// The unattended update against a local server: its exit codes for every outcome, what it
// downloads, and that a failed download or check leaves the installation as it was.

#include "rawhttpserver.h"
#include "signature.h"
#include "testsupport.h"
#include "unattended.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using testsupport::HttpExchange;
using testsupport::RawHttpServer;
using testsupport::readFile;
using testsupport::writeFile;

namespace {
// This gives lower-case hex SHA-256, the form in which the status reply below carries each
// package's hash.
QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}
} // namespace

class TestUnattended : public QObject {
    Q_OBJECT

private slots:
    void outcomes_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("signedKey");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("installed"); // packages the installation step found
        QTest::addColumn<QString>("error");         // a part of what went to standard error
        // Across the rows, exit 0 is success or nothing to do, 1 is a failed download, hash check
        // or installation, and 2 is an unreachable server or an unverified reply.
        QTest::newRow("two updates, one optional module left alone")
            << "updates" << false << 0 << QStringList{"KR8_dm.ver.7z", "KR8_hf.ver.7z"} << "";
        QTest::newRow("signed updates") << "updates" << true << 0 << QStringList{"KR8_dm.ver.7z", "KR8_hf.ver.7z"}
                                        << "";
        QTest::newRow("nothing to update") << "current" << false << 0 << QStringList{} << "";
        QTest::newRow("server unreachable") << "unreachable" << false << 2 << QStringList{} << "cannot be reached";
        QTest::newRow("reply not signed")
            << "updates unsigned" << true << 2 << QStringList{} << "could not be verified";
        QTest::newRow("second download not found") << "404" << false << 1 << QStringList{} << "KR8_hf.ver failed";
        QTest::newRow("package changed on the way") << "changed" << false << 1 << QStringList{} << "SHA-256";
        QTest::newRow("no hash while a key is trusted") << "no hash" << true << 1 << QStringList{} << "no SHA-256";
        QTest::newRow("cut off, resumed") << "cut" << false << 0 << QStringList{"KR8_dm.ver.7z", "KR8_hf.ver.7z"} << "";
        QTest::newRow("installation fails") << "updates, install fails" << false << 1
                                            << QStringList{"KR8_dm.ver.7z", "KR8_hf.ver.7z"} << "Installation failed";
    }
    void outcomes()
    {
        QFETCH(QString, server);
        QFETCH(bool, signedKey);
        QFETCH(int, exitCode);
        QFETCH(QStringList, installed);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QDir inst(dir.path());
        QVERIFY(writeFile(inst.filePath("KR8_dm.ver"), "12/05/17 - Build: 143\n"));
        QVERIFY(writeFile(inst.filePath("KR8_hf.ver"), "21/09/17 - Build: 88\n"));
        // The third module is marked [optional] and has build 4 on the server against the
        // installed 3, yet it must never be fetched.
        QVERIFY(writeFile(inst.filePath("KR8_samples.ver"), "[optional] 10/10/18 - Build: 3\n"));
        const QByteArray dm(20000, 'd'), hf = "hot folder 90";
        const updater::KeyPair key = updater::generateKeyPair();

        RawHttpServer http;
        http.setHandler([&](HttpExchange &exchange) {
            const QByteArray target = exchange.request().target;
            if (target.contains("status.asp")) {
                const bool current = server == "current";
                // Each module entry is fields joined by "-_" and closed by "__". KR8_dm offers 144
                // against the installed 143, or 143 in the "current" mode. The "no hash" mode
                // drops its hash field.
                QByteArray reply = "kr8_dm-_KR8_dm/" + QByteArray(current ? "143" : "144") + "/KR8_dm.7z-_03/12/26-_" +
                                   (current ? "143" : "144") + (server == "no hash" ? "" : "-_" + sha256(dm)) + "__";
                reply += "kr8_hf-_KR8_hf/90/Hot Folder.7z-_28/11/26-_" + QByteArray(current ? "88" : "90") + "-_" +
                         sha256(hf) + "__";
                reply += "kr8_samples-_KR8_samples/4/s.7z-_01/12/26-_4-_" + sha256("s") + "__";
                QList<QPair<QByteArray, QByteArray>> headers;
                if (server != "updates unsigned") {
                    // The signature covers the module list, today's date and the whole reply, so
                    // it is made when the request arrives and must match the client's day.
                    const QString date = QDate::currentDate().toString("yyyy-MM-dd");
                    headers.append(
                        {updater::kSignatureHeader,
                         updater::sign(updater::statusSignatureMessage("kr8_dm-_kr8_hf-_kr8_samples-_", date, reply),
                                       key.secretKey)
                             .toBase64()});
                }
                exchange.respond(200, reply, headers);
            } else if (target.endsWith("KR8_dm.7z")) {
                const QByteArray range = exchange.request().header("Range");
                // In the "cut" mode, the first request is cut after 7000 bytes. Any Range request
                // gets the remaining 13000 bytes as a 206, which completes the 20000.
                if (server == "cut" && range.isEmpty())
                    exchange.respondSlowly(dm, 4, 5, 7000);
                else if (!range.isEmpty())
                    exchange.respond(206, dm.mid(7000), {{"Content-Range", "bytes 7000-19999/20000"}});
                else
                    exchange.respond(200, server == "changed" ? QByteArray(20000, 'x') : dm);
            } else if (target.endsWith("Hot%20Folder.7z") && server != "404") {
                exchange.respond(200, hf);
            } else {
                exchange.respond(404, "not found");
            }
        });

        updater::UnattendedSetup setup;
        setup.installationFolder = inst.path();
        setup.host = QString::fromLatin1(http.hostAndPort());
        if (server == "unreachable") {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            // The closed listener's port refuses connections once the block ends, so the update
            // cannot reach any server.
            setup.host = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
        }
        // Rows without a trusted key pass an empty public key.
        setup.publicKey = signedKey ? key.publicKey : QByteArray();
        QStringList found;
        // The install step records which .7z files are in the folder when it is called, reports
        // one line, and returns a non-empty message when it should fail.
        setup.install = [&](const QString &folder, const std::function<void(const QString &)> &line) {
            found = QDir(folder).entryList({"*.7z"}, QDir::Files, QDir::Name);
            line(QStringLiteral("installing"));
            return server.endsWith("install fails") ? QStringLiteral("7za said no") : QString();
        };
        QString output, errors;
        QTextStream out(&output), err(&errors);
        QCOMPARE(updater::runUnattendedUpdate(setup, out, err), exitCode);
        out.flush();
        err.flush();
        // found stays empty whenever a download or check failed, which shows the install step was
        // never reached.
        QCOMPARE(found, installed);
        QVERIFY2(error.isEmpty() ? errors.isEmpty() : errors.contains(error), qPrintable(errors));
        if (!installed.isEmpty() && exitCode == 0) {
            QCOMPARE(readFile(inst.filePath("KR8_dm.ver.7z")), dm);
            QVERIFY(output.contains("Updated."));
        }
        if (server == "current")
            QVERIFY(output.contains("Nothing to update."));
        // A failed download or check leaves no package and no partial download behind.
        if (exitCode != 0 && installed.isEmpty())
            QCOMPARE(inst.entryList(QDir::Files, QDir::Name),
                     (QStringList{"KR8_dm.ver", "KR8_hf.ver", "KR8_samples.ver"}));
        // The optional module is never fetched.
        for (const testsupport::HttpRequest &request : http.requests)
            QVERIFY(!request.target.endsWith("s.7z"));
    }

    void usage()
    {
        // Unattended mode needs both "check" and "--unattended". Either one alone is refused.
        QVERIFY(updater::asksForUnattended({"/x/install_zr", "check", "--unattended"}));
        QVERIFY(!updater::asksForUnattended({"/x/install_zr", "check"}));
        QVERIFY(!updater::asksForUnattended({"/x/install_zr", "--unattended"}));
        // The program's own path never asks, as for the update manager.
        QVERIFY(!updater::asksForUnattended({"/x/Checkout/install_zr", "--unattended"}));
        QVERIFY(updater::asksForHelp({"/x/install_zr", "--help"}));
        const QString text = updater::unattendedUsage();
        QVERIFY(text.contains("check --unattended"));
        // The usage text must list each exit code set off by two spaces.
        for (const char *code : {"  0  ", "  1  ", "  2  "})
            QVERIFY(text.contains(code));
    }
};

QTEST_MAIN(TestUnattended)
#include "tst_unattended.moc"
