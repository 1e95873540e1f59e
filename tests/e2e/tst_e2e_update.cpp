// The update of an installed product as a user goes through it, in a real X server: update_server
// serves a copy of the demo update repository with signed replies, "install_zr check" shows the
// update manager, the install button is clicked, the new builds are downloaded and installed. Then
// the same with the server reachable only through a forwarding proxy that the user enters in the
// proxy dialog.

#include "e2esession.h"
#include "forwardingproxy.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace e2e;

namespace {

const QSize kUpdateSize(898, 534);
const QPoint kInstallButton(786 + 38, 437 + 38);
const QSize kProxySize(426, 220);
const QPoint kProxyAddressField(39 + 105, 83 + 11);
const QPoint kProxyPortField(257 + 63, 83 + 11);

QString installerIn(const QString &product)
{
    return product + QStringLiteral("/install_zr.app/Contents/MacOS/install_zr");
}

} // namespace

class TestEndToEndUpdate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void updateFromTheServer();
    void updateThroughProxy();

private:
    // A home of its own with the demo product installed in its Applications folder.
    void prepareProduct(const QString &name, QString *home, QString *product);
    void checkUpdated(const QString &product);
    QProcessEnvironment updateEnvironment(const QString &home, const QString &host) const;

    VirtualScreen screen_;
    QTemporaryDir scratch_{QDir::tempPath() + QStringLiteral("/e2e-update-XXXXXX")};
    Program server_{QStringLiteral("update_server")};
    QString serverAddress_; // 127.0.0.1:PORT
    QByteArray publicKey_;
};

void TestEndToEndUpdate::initTestCase()
{
    QVERIFY(scratch_.isValid());
    QVERIFY2(QFileInfo::exists(demoRepository() + QStringLiteral("/modules")),
             "the demo update repository is not built");
    QVERIFY2(screen_.start(), qPrintable(screen_.failure()));

    // The vendor's key pair, and the demo repository copied so that nothing of the build changes.
    const QString keys = scratch_.filePath(QStringLiteral("keys"));
    QVERIFY(QDir().mkpath(keys));
    Program keygen(QStringLiteral("update_server keygen"));
    QVERIFY(keygen.start(updateServerProgram(),
                         {QStringLiteral("keygen"), QStringLiteral("--secret"), keys + QStringLiteral("/update.secret"),
                          QStringLiteral("--public"), keys + QStringLiteral("/update.pub")},
                         QProcessEnvironment::systemEnvironment(), keys));
    QVERIFY(keygen.waitForEnd(kWindowMs));
    QVERIFY2(keygen.exitCode() == 0, keygen.output().constData());
    publicKey_ = readFile(keys + QStringLiteral("/update.pub")).trimmed();
    QVERIFY(!publicKey_.isEmpty());
    const QString repository = scratch_.filePath(QStringLiteral("repo"));
    QVERIFY(copyTree(demoRepository(), repository));

    QVERIFY2(
        server_.start(updateServerProgram(),
                      {QStringLiteral("--root"), repository, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                       QStringLiteral("--signing-key"), keys + QStringLiteral("/update.secret")},
                      QProcessEnvironment::systemEnvironment(), scratch_.path()),
        qPrintable(server_.failure()));
    const QRegularExpressionMatch listening =
        QRegularExpression(QStringLiteral("^listening on (127\\.0\\.0\\.1:\\d+)$"))
            .match(QString::fromUtf8(server_.waitForLine()));
    QVERIFY2(listening.hasMatch(), server_.output().constData());
    serverAddress_ = listening.captured(1);
}

void TestEndToEndUpdate::cleanupTestCase()
{
    endProcessesRunningFrom(scratch_.path());
    server_.end();
    screen_.stop();
}

void TestEndToEndUpdate::prepareProduct(const QString &name, QString *home, QString *product)
{
    *home = scratch_.filePath(name + QStringLiteral("/home"));
    *product = *home + QStringLiteral("/Applications/Lumaro WPs");
    QVERIFY(QDir().mkpath(*home + QStringLiteral("/Desktop")));
    QVERIFY(QDir().mkpath(*product));
    QString failure;
    QVERIFY2(installDemoProduct(screen_, *product, *home, QStringLiteral("Lumaro Pro"), &failure), qPrintable(failure));
    QCOMPARE(lastLine(*product + QStringLiteral("/KR8_dm.ver")), QStringLiteral("12/05/17 - Build: 143"));
    QCOMPARE(lastLine(*product + QStringLiteral("/KR8_hf.ver")), QStringLiteral("21/09/17 - Build: 88"));
}

QProcessEnvironment TestEndToEndUpdate::updateEnvironment(const QString &home, const QString &host) const
{
    QProcessEnvironment environment = screen_.environmentFor(home);
    environment.insert(QStringLiteral("INSTALL_ZR_UPDATE_HOST"), host);
    environment.insert(QStringLiteral("INSTALL_ZR_UPDATE_PUBLIC_KEY"), QString::fromLatin1(publicKey_));
    return environment;
}

void TestEndToEndUpdate::checkUpdated(const QString &product)
{
    // The modules that needed an update carry their new builds; the others are as they were, the
    // optional one included, and no package is left.
    QCOMPARE(lastLine(product + QStringLiteral("/KR8_dm.ver")).section(QStringLiteral(" - Build: "), 1),
             QStringLiteral("144"));
    QCOMPARE(lastLine(product + QStringLiteral("/KR8_hf.ver")).section(QStringLiteral(" - Build: "), 1),
             QStringLiteral("90"));
    QCOMPARE(lastLine(product + QStringLiteral("/KR8_conv.ver")), QStringLiteral("03/02/18 - Build: 212"));
    QCOMPARE(lastLine(product + QStringLiteral("/KR8_samples.ver")), QStringLiteral("[opt] 10/10/18 - Build: 3"));
    QCOMPARE(lastLine(product + QStringLiteral("/KR8_pro.ver")), QStringLiteral("14/11/18 - Build: 61"));
    QCOMPARE(filesIn(product, {QStringLiteral("*.7z")}), QStringList());
}

void TestEndToEndUpdate::updateFromTheServer()
{
    QString home, product;
    CHECKED(prepareProduct(QStringLiteral("direct"), &home, &product));

    Program manager(QStringLiteral("install_zr check"));
    QVERIFY2(manager.start(installerIn(product), {QStringLiteral("check")}, updateEnvironment(home, serverAddress_),
                           product),
             qPrintable(manager.failure()));
    // The window shows once the rows have their verdicts.
    const WindowInfo window = screen_.waitForWindow(QStringLiteral("Module Update"), manager.pid(), kUpdateSize);
    QVERIFY2(window.valid(), manager.output().constData());
    QCOMPARE(window.geometry.topLeft(), centredOrigin(screen_.size(), kUpdateSize));
    settle();
    QVERIFY(screen_.screenshot(QStringLiteral("update-verdicts"), window.geometry));

    QVERIFY(screen_.click(window, kInstallButton));
    QVERIFY2(manager.waitForEnd(), "the update manager did not end");
    QVERIFY2(manager.exitCode() == 0, manager.output().constData());
    CHECKED(checkUpdated(product));

    const QByteArray log = server_.output();
    QVERIFY2(log.contains("/KR8_dm/144/KR8_dm.7z 200"), log.constData());
    QVERIFY2(log.contains("/KR8_hf/90/Hot%20Folder.7z 200"), log.constData());
}

void TestEndToEndUpdate::updateThroughProxy()
{
    QString home, product;
    CHECKED(prepareProduct(QStringLiteral("proxy"), &home, &product));

    // An address nothing answers on: the port of a listener closed again.
    quint16 deadPort = 0;
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        deadPort = closed.serverPort();
    }
    const QByteArray unreachable = "127.0.0.1:" + QByteArray::number(deadPort);
    // Only the proxy knows where that address really is.
    ForwardingProxy proxy;
    QVERIFY(proxy.listen());
    proxy.map(unreachable, serverAddress_.toLatin1());
    proxy.holdPackages();

    Program manager(QStringLiteral("install_zr check"));
    QVERIFY2(manager.start(installerIn(product), {QStringLiteral("check")},
                           updateEnvironment(home, QString::fromLatin1(unreachable)), product),
             qPrintable(manager.failure()));
    const WindowInfo dialog = screen_.waitForWindow(QStringLiteral("Proxy Setup"), manager.pid(), kProxySize);
    QVERIFY2(dialog.valid(), manager.output().constData());
    QCOMPARE(dialog.geometry.topLeft(), centredOrigin(screen_.size(), kProxySize));
    settle();
    QVERIFY(screen_.screenshot(QStringLiteral("proxy-dialog-first-use"), dialog.geometry));

    QVERIFY(screen_.click(dialog, kProxyAddressField));
    QVERIFY(screen_.key(QStringLiteral("ctrl+a")));
    QVERIFY(screen_.type(QStringLiteral("127.0.0.1")));
    QVERIFY(screen_.click(dialog, kProxyPortField));
    QVERIFY(screen_.key(QStringLiteral("ctrl+a")));
    QVERIFY(screen_.type(QString::number(proxy.port())));
    settle();
    QVERIFY(screen_.screenshot(QStringLiteral("proxy-dialog"), dialog.geometry));
    QVERIFY(screen_.key(QStringLiteral("Return")));

    // The check through the proxy succeeds: the window shows its rows, the dialog does not return.
    const WindowInfo window = screen_.waitForWindow(QStringLiteral("Module Update"), manager.pid(), kUpdateSize);
    QVERIFY2(window.valid(), manager.output().constData());
    QVERIFY(screen_.windows(QStringLiteral("Proxy Setup"), manager.pid()).isEmpty());
    const auto answered = [&](const QByteArray &part) {
        for (const ForwardingProxy::Exchange &exchange : std::as_const(proxy.exchanges)) {
            if (exchange.target.contains(part) && exchange.status == 200)
                return true;
        }
        return false;
    };
    QVERIFY(answered("/status.asp?moduli="));
    // The proxy the user entered is kept in the product's settings.
    const QString settings = product + QStringLiteral("/main_inf/settingslocal/data_set");
    QCOMPARE(QString::fromUtf8(readFile(settings + QStringLiteral("/proxy0"))).trimmed(), QStringLiteral("127.0.0.1"));
    QCOMPARE(QString::fromUtf8(readFile(settings + QStringLiteral("/proxy1"))).trimmed(),
             QString::number(proxy.port()));
    settle();
    QVERIFY(screen_.screenshot(QStringLiteral("update-verdicts-through-proxy"), window.geometry));

    // The first package stops half-way in the proxy: the download as the user sees it.
    QVERIFY(screen_.click(window, kInstallButton));
    QVERIFY2(waitUntil([&] { return proxy.holding(); }), "no package download came through the proxy");
    settle();
    QVERIFY(screen_.screenshot(QStringLiteral("update-download"), window.geometry));
    proxy.release();

    QVERIFY2(manager.waitForEnd(), "the update manager did not end");
    QVERIFY2(manager.exitCode() == 0, manager.output().constData());
    CHECKED(checkUpdated(product));
    QVERIFY(answered("/KR8_dm/144/KR8_dm.7z"));
    QVERIFY(answered("/KR8_hf/90/Hot%20Folder.7z"));
}

QTEST_GUILESS_MAIN(TestEndToEndUpdate)
#include "tst_e2e_update.moc"
