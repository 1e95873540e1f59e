// The update manager window in-process: module rows from real version files, the status from a
// local server, the proxy dialog, download runs with restart, abort and failures, and the
// hand-over to the installation window installing real packages.

#include "archives.h"
#include "canvas.h"
#include "controls.h"
#include "gestione_driver.h"
#include "globals.h"
#include "install7z.h"
#include "platform.h"
#include "proxymanager.h"
#include "rawhttpserver.h"
#include "settings.h"
#include "signature.h"
#include "testsupport.h"
#include "transfer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

using testsupport::HttpExchange;
using testsupport::RawHttpServer;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Path of the status request. The test handler compares request targets against it after dropping
// the query.
const QByteArray kStatusPath = "/UtilityASP/download/tundraQ7i/status.asp";
// Colours the tests compare against: yellow for an optional verdict and for the field of the row
// being downloaded, white for the other rows' fields, red for a needed update or a failure, green
// for an updated row.
const QColor kYellow(255, 255, 50), kWhite(255, 255, 255), kRed(255, 50, 50), kGreen(50, 255, 50);

// Verdict texts are checked by the WindowText role of their palette.
QColor textColour(const QWidget *control)
{
    return control->palette().color(QPalette::WindowText);
}

// Field backgrounds are read from the Base role, which the download run changes to mark its
// current row.
QColor fieldColour(const QLineEdit *field)
{
    return field->palette().color(QPalette::Base);
}

// Answers questions like ScriptedDialogs and lets the test act while one is open.
class WatchingDialogs : public testsupport::ScriptedDialogs {
public:
    // Called before the scripted answer is taken, so a test can inspect the window at the moment a
    // question is asked.
    std::function<void()> onQuestion;
    bool yesNo(const QString &text, const QString &title) override
    {
        if (onQuestion)
            onQuestion();
        return ScriptedDialogs::yesNo(text, title);
    }
};

} // namespace

// Drives the update window against a RawHttpServer set up fresh in init(). status_ is served at
// kStatusPath and packages_ at their paths, and anything else gets 404, unless hook_ answers
// first. Quit codes and hand-overs are only recorded, so each test reads them after the window has
// returned.
class TestGestioneDriver : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<RawHttpServer> server_;
    // Reset to "__" in init(), a status reply with no items.
    QByteArray status_;                        // the status reply the server gives
    // Keys are paths as the client sends them: percent-encoded and without the query.
    QMap<QByteArray, QByteArray> packages_;    // request path -> body
    // Runs before the default answers. Returning false after merely looking lets the default
    // answer the request.
    std::function<bool(HttpExchange &)> hook_; // answers a request itself when it returns true
    // Codes passed to the window's quit action, in order; the test program itself never ends here.
    QList<int> exits_;
    int handOvers_ = 0;

    QString inst() const { return dir_->path(); }

    // Appends the trailing newline, so tests pass just the line or lines of the file.
    void writeVersion(const QString &name, const QByteArray &line)
    {
        QVERIFY(writeFile(QDir(inst()).filePath(name), line + "\n"));
    }

    // Targets of all requests so far, in order. For a window opened by openWindow(), entry 0 is
    // the status request.
    QList<QByteArray> targets() const
    {
        QList<QByteArray> list;
        for (const testsupport::HttpRequest &request : server_->requests)
            list << request.target;
        return list;
    }

    // Points the window at the local server and gives it recording quit and hand-over actions. Its
    // proxy dialog fails the test, so only tests that expect the dialog replace it.
    std::unique_ptr<Gestione_driver> makeWindow()
    {
        auto window = std::make_unique<Gestione_driver>();
        window->SitoOrncraft = QString::fromLatin1(server_->hostAndPort());
        window->setQuitAction([this](int code) { exits_ << code; });
        window->setHandOver([this] { ++handOvers_; });
        window->setProxyDialog([] { QFAIL("the proxy dialog was not expected"); });
        window->setStallTimeout(2000);
        return window;
    }

    // A window whose status has run; its rows as the server's answer left them.
    std::unique_ptr<Gestione_driver> openWindow()
    {
        auto window = makeWindow();
        if (!window->Open())
            return nullptr;
        window->show();
        return window;
    }

private slots:
    // Each test function gets a new temporary folder as both application and temp path, a language
    // database built from the product's script, and a new server, so no state passes from one test
    // to the next.
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        AppPath = dir_->path();
        AppTemp = AppPath;
        // Proxychange is set by the proxy dialog (see proxyManagerDialog); clearing it keeps one
        // test's choice out of the next.
        Proxychange = false;
        status_ = "__";
        packages_.clear();
        hook_ = nullptr;
        exits_.clear();
        handOvers_ = 0;
        QVERIFY(testsupport::makeDatabase(QDir(inst()).filePath("language.sqlite"), testsupport::productLanguageSql()));
        server_ = std::make_unique<RawHttpServer>();
        server_->setHandler([this](HttpExchange &exchange) {
            if (hook_ && hook_(exchange))
                return;
            // The query is dropped before matching, so status requests match whatever module list
            // and date they carry.
            const QByteArray path = exchange.request().target.split('?').first();
            if (path == kStatusPath)
                exchange.respond(200, status_);
            else if (packages_.contains(path))
                exchange.respond(200, packages_.value(path));
            else
                exchange.respond(404, "not here");
        });
    }

    // Destroying both here closes open connections and deletes the folder before the next test's
    // init() runs.
    void cleanup()
    {
        server_.reset();
        dir_.reset();
    }

    // Checks the window as built, before Open(): its size, each control's box, the template row's
    // texts, and which buttons show.
    void layout()
    {
        auto window = makeWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("Module Update"));
        QCOMPARE(window->size(), QSize(898, 534));
        const QList<QPair<QWidget *, QRect>> boxes = {
            {window->Label6, QRect(44, 45, 550, 33)},     {window->Label7, QRect(55, 135, 177, 22)},
            {window->Label8, QRect(310, 135, 111, 22)},   {window->Label9, QRect(433, 135, 60, 22)},
            {window->Label10, QRect(512, 135, 111, 22)},  {window->Label11, QRect(635, 135, 60, 22)},
            {window->Label1, QRect(32, 413, 367, 20)},    {window->DownloadProgress, QRect(32, 437, 367, 20)},
            {window->Canvas1, QRect(402, 436, 25, 24)},   {window->Tasto[0], QRect(786, 437, 77, 77)},
            {window->Tasto[1], QRect(703, 437, 77, 77)},  {window->CheckBox1[0], QRect(34, 160, 18, 20)},
            {window->Moduli[0], QRect(55, 159, 243, 22)}, {window->datan[0], QRect(310, 159, 111, 22)},
            {window->vern[0], QRect(433, 159, 67, 22)},   {window->dataf[0], QRect(512, 159, 111, 22)},
            {window->verf[0], QRect(635, 159, 67, 22)},   {window->Testo[0], QRect(714, 159, 149, 22)},
        };
        for (const auto &[control, box] : boxes)
            QCOMPARE(control->geometry(), box);
        QCOMPARE(window->Label6->text(), QStringLiteral("Updates form"));
        QCOMPARE(window->Testo[0]->text(), QStringLiteral("Untitled"));
        // (128, 255, 128) is the colour of a row with no verdict; rowsAndVerdicts expects it for
        // the "-" row too.
        QCOMPARE(textColour(window->Testo[0]), QColor(128, 255, 128));
        QVERIFY(window->Tasto[0]->isHidden());
        QVERIFY(!window->Tasto[1]->isHidden());
        QVERIFY(window->DownloadProgress->isHidden());
        QCOMPARE(window->DownloadProgress->maximum(), 100);
        // Every picture the window draws is part of the program.
        QVERIFY(!picture(QStringLiteral("backgrund_updateORI.png")).isNull());
        QCOMPARE(picture(QStringLiteral("backgrund_updateORI.png")).size(), QSize(898, 534));
        // Each of the three buttons has normal, pressed and rollover pictures, and each must load.
        for (const char *name : {"bottone_installa_normal", "bottone_installa_press", "bottone_installa_roll",
                                 "bottone_chiudi_normal", "bottone_chiudi_press", "bottone_chiudi_roll",
                                 "bottone_reset_normale", "bottone_reset_press", "bottone_reset_roll"})
            QVERIFY2(!picture(QString::fromLatin1(name) + ".png").isNull(), name);
    }

    // Of six files, four become rows. The test expects bad.ver, whose file has a second line, and
    // saver to give no row, and the upper-case .VER extension still to count.
    void rowsAndVerdicts()
    {
        writeVersion("bad.ver", "03/04/18 - Build: 12\nnote - see below");
        writeVersion("KR8_dm.ver", "12/05/17 - Build: 143");
        writeVersion("KR8_ta.VER", "03/04/18 - Build: 12");
        writeVersion("opt.ver", "[optional] - Build: 3");
        writeVersion("saver", "01/01/01 - Build: 1");
        writeVersion("xsaver", "01/01/01 - Build: 1");
        // Items are separated by "__" and fields by "-_": module name, package path, date, and
        // available build. The last item, xsaver, has only a name, and its row later shows an
        // empty build and no address.
        status_ = "kr8_dm-_KR8_dm/144/KR8_dm.7z-_03/12/26-_144__"
                  "kr8_ta-_KR8_ta/12/KR8_ta.7z-_01/12/26-_12.0__"
                  "opt-_opt/4/opt.7z-_02/12/26-_4__"
                  "xsaver__";
        auto window = openWindow();
        QVERIFY(window);

        // The file that gives no row is not asked for, so the items stay matched to the rows.
        QCOMPARE(window->passaSTring, QStringLiteral("kr8_dm-_kr8_ta-_opt-_xsaver-_"));
        // The status request carries the lower-cased names, each followed by "-_", and today's
        // date as yyyy-MM-dd.
        QCOMPARE(targets(), QList<QByteArray>{kStatusPath + "?moduli=kr8_dm-_kr8_ta-_opt-_xsaver-_&data=" +
                                              QDate::currentDate().toString("yyyy-MM-dd").toLatin1()});
        // nummodule is the index of the last row, not a count: four rows give 3, and no rows give
        // -1 (see noVersionFiles).
        QCOMPARE(window->nummodule, 3);
        QCOMPARE(window->Moduli.size(), 4);
        for (int n = 1; n <= 3; ++n) {
            // Rows after the first are 27 pixels apart; row 3 sits at 159 + 81 = 240.
            QCOMPARE(window->Moduli[n]->y(), 159 + 27 * n);
            QCOMPARE(window->CheckBox1[n]->y(), 159 + 27 * n);
            QCOMPARE(window->Testo[n]->geometry(), QRect(714, 159 + 27 * n, 149, 22));
            QVERIFY(window->Moduli[n]->isVisible());
        }

        const QStringList names{"KR8_dm.ver", "KR8_ta.VER", "opt.ver", "xsaver"};
        const QStringList dates{"12/05/17", "03/04/18", "[optional]", "01/01/01"};
        const QStringList builds{"143", "12", "3", "1"};
        // Local builds 143, 12 and 3 against 144, 12.0 and 4. The test expects 12 and 12.0 to
        // count as equal, and the bracketed date field to make the row optional, not outdated.
        const QStringList available{"144", "12.0", "4", ""};
        const QStringList verdicts{"Need update!", "Updated!", "Optional!", "-"};
        const QList<QColor> colours{kRed, kGreen, kYellow, QColor(128, 255, 128)};
        // Only the row that needs an update starts ticked.
        const QList<bool> ticks{true, false, false, false};
        for (int n = 0; n <= 3; ++n) {
            QCOMPARE(window->Moduli[n]->text(), "Module..." + names[n]);
            QCOMPARE(hiddenData(window->Moduli[n]), names[n]);
            QCOMPARE(window->datan[n]->text(), dates[n]);
            QCOMPARE(window->vern[n]->text(), builds[n]);
            QCOMPARE(window->verf[n]->text(), available[n]);
            QCOMPARE(window->Testo[n]->text(), verdicts[n]);
            QCOMPARE(textColour(window->Testo[n]), colours[n]);
            QCOMPARE(window->CheckBox1[n]->isChecked(), ticks[n]);
        }
        QCOMPARE(window->dataf[0]->text(), QStringLiteral("03/12/26"));
        // The package path is kept hidden on the available-build field, as a full address under
        // the download folder of the server set in SitoOrncraft.
        QCOMPARE(hiddenData(window->verf[0]),
                 "http://" + server_->hostAndPort() + "/UtilityASP/download/tundraQ7i/KR8_dm/144/KR8_dm.7z");
        QCOMPARE(hiddenData(window->verf[3]), QString());

        // The status's tick showed the install button; the user's ticks move it too.
        QVERIFY(window->Tasto[0]->isVisible());
        window->CheckBox1[0]->click();
        QVERIFY(window->Tasto[0]->isHidden());
        window->CheckBox1[2]->click();
        QVERIFY(window->Tasto[0]->isVisible());
        QVERIFY(exits_.isEmpty());
    }

    // With no version files the status request is still made, with an empty module list, and the
    // template row keeps its initial text.
    void noVersionFiles()
    {
        auto window = openWindow();
        QVERIFY(window);
        QCOMPARE(window->nummodule, -1);
        QVERIFY(targets().value(0).startsWith(kStatusPath + "?moduli=&data="));
        QCOMPARE(window->Testo[0]->text(), QStringLiteral("Untitled"));
        QCOMPARE(window->Moduli.size(), 1);
    }

    // setInstallINTERNET names a module to install. Its row shows placeholder date and build and
    // is ticked even though the local build equals the available one; the other row gets its usual
    // verdict.
    void installingFromTheInternet()
    {
        writeVersion("KR8_dm.ver", "12/05/17 - Build: 143");
        writeVersion("KR8_hf.ver", "12/05/17 - Build: 7");
        // The kr8_hf item's available build 0 is below the local 7, and the test expects that row
        // to read Updated!.
        status_ = "kr8_dm-_a.7z-_d-_143__kr8_hf-_b.7z-_d-_0__";
        auto window = makeWindow();
        window->setInstallINTERNET(QStringLiteral("KR8_dm"));
        QVERIFY(window->Open());
        QCOMPARE(window->Label6->text(), QStringLiteral("Installing KR8_dm"));
        QCOMPARE(window->Label7->text(), QStringLiteral("Module to download"));
        QCOMPARE(window->datan[0]->text(), QStringLiteral("XX/XX/XX"));
        QCOMPARE(window->vern[0]->text(), QStringLiteral("0"));
        QCOMPARE(window->Testo[0]->text(), QStringLiteral("to download..."));
        QVERIFY(window->CheckBox1[0]->isChecked());
        QCOMPARE(window->Testo[1]->text(), QStringLiteral("Updated!"));
        QVERIFY(!window->CheckBox1[1]->isChecked());
    }

    void proxyDialogFlow_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("OK retries through the proxy") << true;
        QTest::newRow("Cancel ends the program") << false;
    }
    // The status address points at a port that was listened on and then closed, so the direct
    // request fails and the window asks for a proxy; the test's server then plays the proxy.
    void proxyDialogFlow()
    {
        QFETCH(bool, confirm);
        writeVersion("KR8_dm.ver", "12/05/17 - Build: 143");
        // The server cannot be reached directly; the test's server plays the proxy.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        status_ = "kr8_dm-_KR8_dm/144/KR8_dm.7z-_03/12/26-_144__";
        auto window = makeWindow();
        window->SitoOrncraft = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
        // Closing right after reading the port leaves a local port with nothing listening.
        closed.close();
        int shown = 0;
        bool windowHidden = false;
        // Records whether the window had hidden itself before the dialog appeared, fills the
        // product's dialog with the test server as proxy, and presses OK or Cancel according to
        // the data row.
        window->setProxyDialog([&] {
            ++shown;
            windowHidden = window->isHidden();
            ProxyManager dialog;
            dialog.show();
            // 8080 is the port the dialog offers when none is stored.
            QCOMPARE(dialog.TextField1[1]->text(), QStringLiteral("8080"));
            dialog.TextField1[0]->setText(QStringLiteral("127.0.0.1"));
            dialog.TextField1[1]->setText(QString::number(server_->port()));
            dialog.TextField1[2]->setText(QStringLiteral("anna"));
            dialog.TextField1[3]->setText(QStringLiteral("s3cret pw"));
            (confirm ? dialog.PushButton1 : dialog.PushButton2)->click();
        });
        // A request through a proxy carries the whole address as its target. Anything else is
        // refused, so the test fails if the window kept going direct.
        hook_ = [](HttpExchange &exchange) {
            // Only what comes through the proxy is answered: the whole address as target.
            if (!exchange.request().target.startsWith("http://"))
                exchange.respond(400, "not a proxy request");
            else
                exchange.respond(200, "kr8_dm-_KR8_dm/144/KR8_dm.7z-_03/12/26-_144__");
            return true;
        };
        window->show();
        // Open() returns true only after OK led to an answered status. After Cancel it returns
        // false and calls the quit action with 1.
        QCOMPARE(window->Open(), confirm);
        QCOMPARE(shown, 1);
        QVERIFY(windowHidden);
        if (confirm) {
            QCOMPARE(targets().size(), 1);
            QVERIFY(targets()[0].startsWith("http://" + window->SitoOrncraft.toLatin1() + kStatusPath +
                                            "?moduli=kr8_dm-_"));
            QCOMPARE(window->Testo[0]->text(), QStringLiteral("Need update!"));
            // The typed values are stored under proxy0 to proxy3, the password as typed.
            QCOMPARE(GetSetting("proxy3", ""), QStringLiteral("s3cret pw"));
            QCOMPARE(GetSetting("proxy2", ""), QStringLiteral("anna"));
            QVERIFY(exits_.isEmpty());
        } else {
            QVERIFY(targets().isEmpty());
            QCOMPARE(exits_, QList<int>{1});
            // Cancel stores nothing: proxy0 still gives the default passed in.
            QCOMPARE(GetSetting("proxy0", "unset"), QStringLiteral("unset"));
        }
    }

    // The zero-delay timer fires inside exec()'s event loop and closes the active modal widget.
    // The test expects that to count as Cancel: Open() fails, Proxychange goes from true to false,
    // and quit gets 1.
    void proxyDialogShownModally()
    {
        // The product's own dialog, shown modally and closed with its close box (Cancel).
        auto window = makeWindow();
        window->setProxyDialog([] {
            ProxyManager dialog;
            QTimer::singleShot(0, [] {
                if (QWidget *modal = QApplication::activeModalWidget())
                    modal->close();
            });
            dialog.exec();
        });
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        window->SitoOrncraft = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        Proxychange = true;
        QVERIFY(!window->Open());
        QVERIFY(!Proxychange);
        QCOMPARE(exits_, QList<int>{1});
    }

    // An HTML page is not taken as a status reply. OK with the address left empty stores an empty
    // address and the default port, and the second request goes direct, with a bare path as its
    // target.
    void retryWithoutProxyAfterAnEmptyAddress()
    {
        // The first reply is no answer; OK with an empty address retries directly.
        writeVersion("KR8_dm.ver", "12/05/17 - Build: 143");
        int asked = 0;
        hook_ = [&](HttpExchange &exchange) {
            // asked counts requests: the first gets the page, the second a valid item whose build
            // equals the local one.
            exchange.respond(200, asked++ == 0 ? "<html>maintenance</html>" : "kr8_dm-_p.7z-_d-_143__");
            return true;
        };
        auto window = makeWindow();
        window->setProxyDialog([] {
            ProxyManager dialog;
            dialog.show();
            dialog.PushButton1->click();
        });
        QVERIFY(window->Open());
        QCOMPARE(asked, 2);
        QVERIFY(targets()[1].startsWith(kStatusPath));
        QCOMPARE(GetSetting("proxy0", "unset"), QString());
        QCOMPARE(GetSetting("proxy1", ""), QStringLiteral("8080"));
        QCOMPARE(window->Testo[0]->text(), QStringLiteral("Updated!"));
    }

    // The dialog on its own: its size, field boxes, captions, defaults, the Normal echo mode of
    // all four fields, and OK as the default button.
    void proxyManagerDialog()
    {
        ProxyManager dialog;
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Proxy Setup"));
        QCOMPARE(dialog.size(), QSize(426, 220));
        // A maximum width above 426 means the dialog can be widened.
        QVERIFY(dialog.maximumSize().width() > 426);
        QCOMPARE(dialog.Label2->text(), QStringLiteral("Internet access failed, do you want to set a proxy?"));
        const QList<QRect> fields{QRect(39, 83, 211, 22), QRect(257, 83, 126, 22), QRect(39, 131, 169, 22),
                                  QRect(213, 130, 169, 22)};
        const QStringList captions{"Proxy address:", "Proxy port", "User:", "Password:"};
        const QStringList shown{"", "8080", "", ""};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(dialog.TextField1[i]->geometry(), fields[i]);
            QCOMPARE(dialog.Label1[i]->text(), captions[i]);
            QCOMPARE(dialog.TextField1[i]->text(), shown[i]);
            QCOMPARE(dialog.TextField1[i]->echoMode(), QLineEdit::Normal);
        }
        QCOMPARE(dialog.PushButton1->geometry(), QRect(303, 185, 80, 22));
        QCOMPARE(dialog.PushButton2->geometry(), QRect(220, 185, 80, 22));
        QVERIFY(dialog.PushButton1->isDefault());

        // Return is OK: all four are stored exactly as typed.
        dialog.TextField1[0]->setText(QStringLiteral(" proxy.lan "));
        dialog.TextField1[1]->setText(QStringLiteral("31x8"));
        // Return triggers the default OK. Values are stored exactly as typed, a space-padded host
        // and a non-numeric port alike, and an empty user is stored as empty rather than left
        // unset.
        QTest::keyClick(dialog.TextField1[0], Qt::Key_Return);
        QVERIFY(Proxychange);
        QCOMPARE(GetSetting("proxy0", ""), QStringLiteral(" proxy.lan "));
        QCOMPARE(GetSetting("proxy1", ""), QStringLiteral("31x8"));
        QCOMPARE(GetSetting("proxy2", "unset"), QString());

        // Shown again, it shows the values saved last; Escape cancels and stores nothing.
        ProxyManager again;
        again.show();
        QCOMPARE(again.TextField1[1]->text(), QStringLiteral("31x8"));
        again.TextField1[0]->setText(QStringLiteral("other"));
        QTest::keyClick(again.TextField1[0], Qt::Key_Escape);
        QVERIFY(!Proxychange);
        QCOMPARE(GetSetting("proxy0", ""), QStringLiteral(" proxy.lan "));
    }

    // Local build 1 against available builds 1, 2, 1, 2, so only b and d need an update and start
    // ticked. The run fetches them in row order, saves each beside its version file with .7z
    // added, then hides the window and hands over once.
    void downloadRunHighlightsAndHandsOver()
    {
        for (const char *name : {"KR_a.ver", "KR_b.ver", "KR_c.ver", "KR_d.ver"})
            writeVersion(name, "01/01/26 - Build: 1");
        // b's path has spaces that the client percent-encodes, so packages_ uses the encoded path
        // as key.
        status_ = "a-_a/1/a.7z-_d-_1__b-_Hot Folder/2/b pkg.7z-_d-_2__c-_c/1/c.7z-_d-_1__d-_d/2/d.7z-_d-_2__";
        packages_["/UtilityASP/download/tundraQ7i/Hot%20Folder/2/b%20pkg.7z"] = "package b";
        packages_["/UtilityASP/download/tundraQ7i/d/2/d.7z"] = "package d";
        // An older package of the same name is replaced.
        QVERIFY(writeFile(QDir(inst()).filePath("KR_d.ver.7z"), "stale"));
        auto window = openWindow();
        QVERIFY(window);
        QList<QList<QColor>> seen; // row colours at each package request
        // The hook only looks: at each package request it records every row's field colour, then
        // returns false so the default answer is sent.
        hook_ = [&](HttpExchange &) {
            QList<QColor> colours;
            for (QLineEdit *field : std::as_const(window->Moduli))
                colours << fieldColour(field);
            seen << colours;
            return false;
        };
        QList<bool> progressVisible;
        connect(window->DownloadProgress, &QProgressBar::valueChanged, this,
                [&] { progressVisible << window->DownloadProgress->isVisible(); });
        // Returns only when the run is over, so the timers and hooks have all fired by the time
        // the checks below run.
        window->Tasto_MouseUp(0);

        QCOMPARE(seen.size(), 2);
        // At b's request only row 1 is yellow, and at d's only row 3; the last highlight stays
        // after the run.
        QCOMPARE(seen[0], (QList<QColor>{kWhite, kYellow, kWhite, kWhite}));
        QCOMPARE(seen[1], (QList<QColor>{kWhite, kWhite, kWhite, kYellow}));
        QCOMPARE(fieldColour(window->Moduli[3]), kYellow);
        QCOMPARE(targets().mid(1), (QList<QByteArray>{"/UtilityASP/download/tundraQ7i/Hot%20Folder/2/b%20pkg.7z",
                                                      "/UtilityASP/download/tundraQ7i/d/2/d.7z"}));
        QCOMPARE(readFile(QDir(inst()).filePath("KR_b.ver.7z")), QByteArray("package b"));
        QCOMPARE(readFile(QDir(inst()).filePath("KR_d.ver.7z")), QByteArray("package d"));
        // Row a was not ticked, so its package is never fetched.
        QVERIFY(!QFileInfo::exists(QDir(inst()).filePath("KR_a.ver.7z")));
        QVERIFY(progressVisible.contains(true));
        QCOMPARE(handOvers_, 1);
        QVERIFY(!window->isVisible());
        QVERIFY(exits_.isEmpty());
        QVERIFY(window->StartedX);
    }

    void restartDuringTheSecondOfThree()
    {
        for (const char *name : {"KR_a.ver", "KR_b.ver", "KR_c.ver"})
            writeVersion(name, "01/01/26 - Build: 1");
        status_ = "a-_a.7z-_d-_2__b-_b.7z-_d-_2__c-_c.7z-_d-_2__";
        for (const char *name : {"a", "b", "c"})
            packages_["/UtilityASP/download/tundraQ7i/" + QByteArray(name) + ".7z"] = QByteArray(name) + " complete";
        auto window = openWindow();
        QVERIFY(window);
        WatchingDialogs dialogs;
        dialogs.yesNoAnswers = {true};
        bool partialSeen = false;
        int bRequests = 0;
        hook_ = [&](HttpExchange &exchange) {
            if (exchange.request().target.endsWith("/b.7z") && bRequests++ == 0) {
                // The first transfer of b stops half-way; the user restarts it.
                exchange.respondSlowly("b never arrives whole", 4, 10, 8, true);
                // 200 ms later a partial file must already exist beside the package file of row 1;
                // then the restart control is pressed.
                QTimer::singleShot(200, window.get(), [&] {
                    partialSeen = QFileInfo::exists(updater::partialPathFor(window->packageFileOf(1)));
                    window->Canvas1_MouseUp();
                });
                return true;
            }
            return false;
        };
        window->Tasto_MouseUp(0);
        // One confirmation only. The Yes answer restarts b, so the requests after the status are
        // a, b, b, c.
        QCOMPARE(dialogs.questions, QStringList{"Attention|Do you really want to restart download?"});
        QVERIFY(partialSeen);
        QCOMPARE(targets().mid(1).size(), 4);
        QVERIFY(targets()[2].endsWith("/b.7z") && targets()[3].endsWith("/b.7z") && targets()[4].endsWith("/c.7z"));
        QCOMPARE(readFile(QDir(inst()).filePath("KR_b.ver.7z")), QByteArray("b complete"));
        QCOMPARE(handOvers_, 1);
    }

    void abortOrGoOn_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("close button, Yes") << true << false;
        QTest::newRow("close button, No") << false << false;
        QTest::newRow("close box, Yes") << true << true;
    }
    // a's 16 bytes come 2 at a time every 60 ms, about half a second in all. At 100 ms the user
    // asks to close, by the close button or the window's close box. Yes aborts, and quit gets 1;
    // No lets the run finish and hand over.
    void abortOrGoOn()
    {
        QFETCH(bool, abort);
        QFETCH(bool, closeBox);
        for (const char *name : {"KR_a.ver", "KR_b.ver"})
            writeVersion(name, "01/01/26 - Build: 1");
        status_ = "a-_a.7z-_d-_2__b-_b.7z-_d-_2__";
        packages_["/UtilityASP/download/tundraQ7i/b.7z"] = "b";
        auto window = openWindow();
        QVERIFY(window);
        WatchingDialogs dialogs;
        dialogs.yesNoAnswers = {abort};
        hook_ = [&](HttpExchange &exchange) {
            if (!exchange.request().target.endsWith("/a.7z"))
                return false;
            // a arrives slowly; the user asks to stop while it does.
            exchange.respondSlowly("a arrives slowly", 8, 60);
            QTimer::singleShot(100, window.get(), [&] {
                if (closeBox)
                    window->close();
                else
                    window->Tasto_MouseUp(1);
            });
            return true;
        };
        window->Tasto_MouseUp(0);
        QCOMPARE(dialogs.questions, QStringList{"Attention|Do you really want to abort the download?"});
        if (abort) {
            QCOMPARE(exits_, QList<int>{1});
            QCOMPARE(handOvers_, 0);
            QCOMPARE(targets().size(), 2); // no package after the aborted one
            QVERIFY(!QFileInfo::exists(window->packageFileOf(0)));
            // An abort leaves neither the package nor its partial file.
            QVERIFY(!QFileInfo::exists(updater::partialPathFor(window->packageFileOf(0))));
        } else {
            QVERIFY(exits_.isEmpty());
            QCOMPARE(handOvers_, 1);
            QCOMPARE(readFile(window->packageFileOf(0)), QByteArray("a arrives slowly"));
        }
    }

    // Row b's builds are equal, so only a is fetched. The first attempt gets a 404; 200 ms later
    // the test reads the row and the progress label and restarts, and the second request succeeds.
    void failedDownloadThenRestart()
    {
        writeVersion("KR_a.ver", "01/01/26 - Build: 1");
        writeVersion("KR_b.ver", "01/01/26 - Build: 1");
        status_ = "a-_a.7z-_d-_2__b-_b.7z-_d-_1__";
        auto window = openWindow();
        QVERIFY(window);
        WatchingDialogs dialogs;
        dialogs.yesNoAnswers = {true};
        QString rowVerdict, label, labelColourRow;
        QColor verdictColour;
        int asked = 0;
        hook_ = [&](HttpExchange &exchange) {
            if (!exchange.request().target.endsWith("/a.7z"))
                return false;
            if (asked++ == 0) {
                exchange.respond(404, "<html>not found</html>");
                QTimer::singleShot(200, window.get(), [&] {
                    rowVerdict = window->Testo[0]->text();
                    verdictColour = textColour(window->Testo[0]);
                    label = window->Label1->text();
                    window->Canvas1_MouseUp();
                });
            } else {
                exchange.respond(200, "a at last");
            }
            return true;
        };
        window->Tasto_MouseUp(0);
        QCOMPARE(rowVerdict, QStringLiteral("Download failed!"));
        QCOMPARE(verdictColour, kRed);
        // The label names the failure and the status code.
        QVERIFY2(label.startsWith("Download failed!") && label.contains("404"), qPrintable(label));
        QCOMPARE(asked, 2);
        QCOMPARE(readFile(window->packageFileOf(0)), QByteArray("a at last"));
        // The row shows its verdict again once the restarted download went through.
        QCOMPARE(window->Testo[0]->text(), QStringLiteral("Need update!"));
        QCOMPARE(handOvers_, 1);
    }

    // A 401 with a realm: the realm is shown as a message, and closing with Yes ends with code 1.
    void authenticationShowsTheRealm()
    {
        writeVersion("KR_a.ver", "01/01/26 - Build: 1");
        status_ = "a-_a.7z-_d-_2__";
        auto window = openWindow();
        QVERIFY(window);
        WatchingDialogs dialogs;
        dialogs.yesNoAnswers = {true};
        hook_ = [&](HttpExchange &exchange) {
            if (!exchange.request().target.endsWith("/a.7z"))
                return false;
            exchange.respond(401, "login", {{"WWW-Authenticate", "Basic realm=\"Vendor area\""}});
            QTimer::singleShot(200, window.get(), [&] { window->Tasto_MouseUp(1); });
            return true;
        };
        window->Tasto_MouseUp(0);
        QCOMPARE(dialogs.messages, QStringList{"Vendor area"});
        // The test expects no request to carry Authorization or Proxy-Authorization.
        QVERIFY(!exchangeSentCredentials());
        QCOMPARE(exits_, QList<int>{1});
    }

    // Item a has only a name, so its row has no package address. Ticked by hand, it is passed over
    // and only b is requested.
    void rowWithoutAddressIsSkipped()
    {
        writeVersion("KR_a.ver", "01/01/26 - Build: 1");
        writeVersion("KR_b.ver", "01/01/26 - Build: 1");
        status_ = "a__b-_b.7z-_d-_2__";
        packages_["/UtilityASP/download/tundraQ7i/b.7z"] = "b";
        auto window = openWindow();
        QVERIFY(window);
        window->CheckBox1[0]->setChecked(true);
        window->Tasto_MouseUp(0);
        QCOMPARE(targets().mid(1), QList<QByteArray>{"/UtilityASP/download/tundraQ7i/b.7z"});
        QCOMPARE(handOvers_, 1);
    }

    // While a's slow transfer runs, a second press of install makes no request, the ticks are
    // disabled, and toggling one in code does not bring the install button back.
    void noRunStartsTwiceAndTicksStay()
    {
        writeVersion("KR_a.ver", "01/01/26 - Build: 1");
        status_ = "a-_a.7z-_d-_2__";
        auto window = openWindow();
        QVERIFY(window);
        bool secondRunIgnored = false, ticksLocked = false, buttonHidden = false;
        hook_ = [&](HttpExchange &exchange) {
            exchange.respondSlowly("package a", 4, 50);
            QTimer::singleShot(20, window.get(), [&] {
                const int before = server_->requests.size();
                window->Tasto_MouseUp(0);
                secondRunIgnored = server_->requests.size() == before;
                ticksLocked = !window->CheckBox1[0]->isEnabled();
                window->CheckBox1[0]->setChecked(false);
                window->CheckBox1[0]->setChecked(true);
                buttonHidden = window->Tasto[0]->isHidden();
            });
            return true;
        };
        window->Tasto_MouseUp(0);
        QVERIFY(secondRunIgnored);
        QVERIFY(ticksLocked);
        QVERIFY(buttonHidden);
        QCOMPARE(handOvers_, 1);
    }

    // An HTTP/1.0 reply with no Content-Length, whose body ends only when the connection closes.
    // Midway the bar has maximum 0 and the label counts the 11 bytes of "first part ".
    void sizeNotAnnounced()
    {
        writeVersion("KR_a.ver", "01/01/26 - Build: 1");
        status_ = "a-_a.7z-_d-_2__";
        auto window = openWindow();
        QVERIFY(window);
        bool busy = false;
        QString label;
        hook_ = [&](HttpExchange &exchange) {
            exchange.write("HTTP/1.0 200 OK\r\n\r\nfirst part ");
            // The exchange stays valid until its socket is deleted, which follows only the
            // disconnect that close() starts.
            QTimer::singleShot(150, window.get(), [&, socketExchange = &exchange] {
                busy = window->DownloadProgress->maximum() == 0;
                label = window->Label1->text();
                socketExchange->write("and the rest");
                socketExchange->close();
            });
            return true;
        };
        window->Tasto_MouseUp(0);
        QCOMPARE(label, QStringLiteral("Download Progress: 11"));
        QVERIFY(busy);
        QCOMPARE(readFile(window->packageFileOf(0)), QByteArray("first part and the rest"));
    }

    void closeAndRestartOutsideARun()
    {
        writeVersion("KR_a.ver", "01/01/26 - Build: 1");
        status_ = "a-_a.7z-_d-_2__";
        packages_["/UtilityASP/download/tundraQ7i/a.7z"] = "a";
        auto window = openWindow();
        QVERIFY(window);
        WatchingDialogs dialogs;
        dialogs.yesNoAnswers = {true};
        // Restart confirmed while nothing downloads: nothing happens, not even at the next download.
        window->Canvas1_MouseUp();
        QVERIFY(window->riprovaM);
        window->Tasto_MouseUp(0);
        QCOMPARE(targets().size(), 2);
        QCOMPARE(handOvers_, 1);

        // Close with no run under way ends the program without a question.
        auto other = openWindow();
        QVERIFY(other);
        other->Tasto_MouseUp(1);
        // With nothing under way, close quits with 0 and asks nothing, so the single question
        // stays the restart one.
        QCOMPARE(exits_, QList<int>{0});
        QCOMPARE(dialogs.questions.size(), 1);
    }

    // The install picture follows enter, press and release. A release over the button runs its
    // click, and so the one hand-over.
    void pictureButtonsFollowTheMouse()
    {
        writeVersion("KR_a.ver", "01/01/26 - Build: 1");
        status_ = "a-_a.7z-_d-_2__";
        packages_["/UtilityASP/download/tundraQ7i/a.7z"] = "a";
        auto window = openWindow();
        QVERIFY(window);
        PictureButton *install = window->Tasto[0];
        QVERIFY(install->isVisible());
        QCOMPARE(install->shownPicture(), QStringLiteral("bottone_installa_normal.png"));
        // QEnterEvent takes the local, scene and global positions.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(install, &enter);
        QCOMPARE(install->shownPicture(), QStringLiteral("bottone_installa_roll.png"));
        QTest::mousePress(install, Qt::LeftButton);
        QCOMPARE(install->shownPicture(), QStringLiteral("bottone_installa_press.png"));
        QTest::mouseRelease(install, Qt::LeftButton);
        QCOMPARE(install->shownPicture(), QStringLiteral("bottone_installa_normal.png"));
        QCOMPARE(handOvers_, 1);
    }

    void handOverInstallsThePackages()
    {
        // The whole update: the window downloads a real package and the installation window,
        // shown by the hand-over, extracts it with 7za; the version file then names the new build.
        QVERIFY(archives::put7za(inst()));
        writeVersion("KR8_dm.ver", "01/01/26 - Build: 143");
        const QString package = dir_->filePath("served.7z");
        // The served package holds a newer version file and a module file in a subfolder. After
        // the install both must be in place and the downloaded .7z gone.
        QVERIFY(archives::make7z(
            package, {{"KR8_dm.ver", "03/12/26 - Build: 144\n"}, {"main_inf/modules/dm.txt", "driver manager 144"}}));
        packages_["/UtilityASP/download/tundraQ7i/KR8_dm/144/KR8_dm.7z"] = readFile(package);
        QFile::remove(package);
        status_ = "kr8_dm-_KR8_dm/144/KR8_dm.7z-_03/12/26-_144__";

        platform::setBundleFolderForTesting(inst());
        AppPath.clear();
        Install7z *installer = Install7z::shared();
        QList<int> installerExits;
        installer->setQuitAction([&](int code) { installerExits << code; });
        auto window = openWindow();
        QVERIFY(window);
        // The hand-over shows the shared installer instead of only counting, so the real
        // installation runs.
        window->setHandOver([] { Install7z::shared()->show(); });
        window->Tasto_MouseUp(0);
        QVERIFY(installer->isVisible());
        // The installer finishes on its own; the test allows it up to 20 seconds and records its
        // quit code 0.
        QTRY_COMPARE_WITH_TIMEOUT(installerExits, QList<int>{0}, 20000);
        // The bundle folder is reset right after the wait; AppPath is set again by the next
        // init().
        platform::setBundleFolderForTesting(QString());
        QCOMPARE(readFile(QDir(inst()).filePath("KR8_dm.ver")), QByteArray("03/12/26 - Build: 144\n"));
        QCOMPARE(readFile(QDir(inst()).filePath("main_inf/modules/dm.txt")), QByteArray("driver manager 144"));
        QVERIFY(!QFileInfo::exists(QDir(inst()).filePath("KR8_dm.ver.7z")));
        installer->hide();
    }

    void signedUpdates_data()
    {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<bool>("statusTaken");
        QTest::addColumn<bool>("installed");
        QTest::newRow("signed and intact") << "" << true << true;
        QTest::newRow("signature header missing") << "no header" << false << false;
        QTest::newRow("reply body altered") << "body" << false << false;
        QTest::newRow("signed with another key") << "other key" << false << false;
        QTest::newRow("replayed for another module list") << "list" << false << false;
        QTest::newRow("replayed for another date") << "date" << false << false;
        QTest::newRow("package changed after publishing") << "package" << true << false;
        QTest::newRow("no hash announced") << "no hash" << true << false;
    }
    // Each row gets fresh key pairs, and the public key reaches the window through the environment
    // variable. The status item carries the package's SHA-256 in hex as a fifth field, and the
    // signature covers the module list, the date and the body. Each tamper row breaks one of
    // these: the window must refuse the status (message, quit 2) or, for a changed package or a
    // missing hash, refuse to install it.
    void signedUpdates()
    {
        QFETCH(QString, tamper);
        QFETCH(bool, statusTaken);
        QFETCH(bool, installed);
        const updater::KeyPair server = updater::generateKeyPair();
        const updater::KeyPair other = updater::generateKeyPair();
        qputenv("INSTALL_ZR_UPDATE_PUBLIC_KEY", server.publicKey.toBase64());
        writeVersion("KR_a.ver", "01/01/26 - Build: 1");
        const QByteArray package = "the published package";
        const QByteArray hash = QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex();
        hook_ = [&](HttpExchange &exchange) {
            const QByteArray target = exchange.request().target;
            if (!target.startsWith(kStatusPath)) {
                exchange.respond(200, tamper == "package" ? QByteArray("a package of somebody else") : package);
                return true;
            }
            // "no hash" drops the fifth field, so there is nothing to check the package against.
            const QByteArray item = tamper == "no hash" ? "kr_a-_a.7z-_d-_2__" : "kr_a-_a.7z-_d-_2-_" + hash + "__";
            QString list = "kr_a-_", date = QDate::currentDate().toString("yyyy-MM-dd");
            if (tamper == "list")
                list = "kr_b-_";
            if (tamper == "date")
                date = "2001-01-01";
            // For the list and date rows, the signature is valid but made over values other than
            // those the window sent.
            const QByteArray signature = updater::sign(updater::statusSignatureMessage(list, date, item),
                                                       tamper == "other key" ? other.secretKey : server.secretKey);
            QList<QPair<QByteArray, QByteArray>> headers;
            if (tamper != "no header")
                headers.append({updater::kSignatureHeader, signature.toBase64()});
            exchange.respond(200, tamper == "body" ? QByteArray("kr_a-_evil.7z-_d-_2__") : item, headers);
            return true;
        };
        WatchingDialogs dialogs;
        dialogs.yesNoAnswers = {true};
        auto window = makeWindow();
        QCOMPARE(window->Open(), statusTaken);
        if (!statusTaken) {
            QCOMPARE(dialogs.messages, QStringList{"The update server's answer could not be verified."});
            QCOMPARE(exits_, QList<int>{2});
            QCOMPARE(targets().size(), 1);
        } else {
            QString verdict;
            window->show();
            // 300 ms into the run the row's verdict is read and close is pressed; the scripted Yes
            // answers the question that follows.
            QTimer::singleShot(300, window.get(), [&] {
                verdict = window->Testo[0]->text();
                window->Tasto_MouseUp(1); // the user gives up on the package that does not check out
            });
            window->Tasto_MouseUp(0);
            if (installed) {
                QCOMPARE(handOvers_, 1);
                QCOMPARE(readFile(window->packageFileOf(0)), package);
            } else {
                QCOMPARE(verdict, QStringLiteral("Verification failed!"));
                QCOMPARE(exits_, QList<int>{1});
                QCOMPARE(handOvers_, 0);
                // With no hash the package is never requested, so there is one request; a changed
                // package is fetched and then refused.
                QCOMPARE(targets().size(), tamper == "no hash" ? 1 : 2);
            }
        }
        // Nothing but the version file and the database lies in the installation folder.
        if (!installed)
            QCOMPARE(QDir(inst()).entryList(QDir::Files), (QStringList{"KR_a.ver", "language.sqlite"}));
        // Unset so the key does not reach later tests.
        qunsetenv("INSTALL_ZR_UPDATE_PUBLIC_KEY");
    }

    void pageThatIsNoAnswerAsksForAProxyEvenWithAKey()
    {
        // A captive portal's page is no status reply: the user may need a proxy, and nothing of
        // the page is used.
        qputenv("INSTALL_ZR_UPDATE_PUBLIC_KEY", updater::generateKeyPair().publicKey.toBase64());
        hook_ = [](HttpExchange &exchange) {
            exchange.respond(200, "<html>Log in to the hotel network</html>");
            return true;
        };
        auto window = makeWindow();
        int asked = 0;
        window->setProxyDialog([&] { ++asked; });
        testsupport::ScriptedDialogs dialogs;
        // Even with a key set, the page makes Open() ask for a proxy once and fail, with no
        // verification message: an unusable page counts as no answer.
        QVERIFY(!window->Open());
        qunsetenv("INSTALL_ZR_UPDATE_PUBLIC_KEY");
        QCOMPARE(asked, 1);
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(exits_, QList<int>{1});
    }

    // A 300,000-byte package in pieces of 30,000, cut at 100,000: the writes end at 30,000,
    // 60,000, 90,000 and 100,000. The restart must ask for bytes=100000- and join the 200,000
    // bytes of the 206 reply to what it has.
    void resumeAfterACutInTheWindow()
    {
        writeVersion("KR_a.ver", "01/01/26 - Build: 1");
        QByteArray package(300000, 'p');
        const QByteArray hash = QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex();
        status_ = "kr_a-_a.7z-_d-_2-_" + hash + "__";
        auto window = openWindow();
        QVERIFY(window);
        WatchingDialogs dialogs;
        dialogs.yesNoAnswers = {true};
        hook_ = [&](HttpExchange &exchange) {
            if (!exchange.request().target.endsWith("/a.7z"))
                return false;
            const QByteArray range = exchange.request().header("Range");
            if (range.isEmpty()) {
                // Cut off at 100,000 bytes; the user restarts once the row says so.
                exchange.respondSlowly(package, 10, 5, 100000);
                QTimer::singleShot(400, window.get(), [&] { window->Canvas1_MouseUp(); });
            } else {
                exchange.respond(206, package.mid(100000), {{"Content-Range", "bytes 100000-299999/300000"}});
            }
            return true;
        };
        window->Tasto_MouseUp(0);
        QCOMPARE(server_->requests.last().header("Range"), QByteArray("bytes=100000-"));
        QCOMPARE(readFile(window->packageFileOf(0)), package);
        QCOMPARE(handOvers_, 1);
    }

    // The catalogue controls sit at negative positions, outside the visible window; the test pins
    // those boxes and the initial state.
    void catalogueLayout()
    {
        auto window = makeWindow();
        const QList<QPair<QWidget *, QRect>> boxes = {
            {window->PushButton1, QRect(-204, 294, 158, 22)}, {window->PushButton3, QRect(-204, 328, 158, 22)},
            {window->PushButton2, QRect(-191, 413, 94, 22)},  {window->PushButton4, QRect(-191, 379, 94, 22)},
            {window->PushButton5, QRect(-229, 209, 80, 22)},  {window->PushButton6, QRect(-137, 209, 80, 22)},
            {window->Label2, QRect(-497, -145, 100, 20)},     {window->ComboBox1, QRect(-502, -121, 224, 22)},
            {window->Label3, QRect(-498, -48, 100, 20)},      {window->ComboBox2, QRect(-502, -25, 224, 22)},
            {window->Label4, QRect(-512, 77, 63, 35)},        {window->Label5, QRect(-423, 79, 63, 35)},
            {window->Listbox1, QRect(-204, -145, 169, 252)},
        };
        for (const auto &[control, box] : boxes)
            QCOMPARE(control->geometry(), box);
        QCOMPARE(window->PushButton1->text(), QStringLiteral("From Internet"));
        QCOMPARE(window->PushButton2->text(), QStringLiteral("Install"));
        QCOMPARE(window->PushButton4->text(), QStringLiteral("Cancel"));
        QVERIFY(window->PushButton5->isHidden() && window->PushButton6->isHidden());
        QCOMPARE(window->Listbox1->columnCount(), 2);
        QCOMPARE(window->Listbox1->columnWidth(0), 20);
        QVERIFY(window->Listbox1->isHeaderHidden());
        QVERIFY(window->ComboBox2->isEditable());
        QCOMPARE(window->ComboBox2->count(), 0);
    }

    // Records are separated by "##", fields by ";": brand, model, media, path, date, size. The
    // last record is short, one path climbs out of the folder, and GONE.ZIP gets 404.
    void catalogueFetchListsAndDownloads()
    {
        const QByteArray list = "Acme;T1;Glossy;ACME/T1 glossy.zip;01/12/26;12.5 MB##"
                                "Acme;T1;Matt;acme/t1-matt.zip;01/12/26;3 MB##"
                                "XAcme;T1;Banner;xacme/banner.zip;02/12/26;7##"
                                "Acme;T1;Escape;../../outside.zip;01/12/26;1##"
                                "Acme;T1;Gone;acme/gone.zip;01/12/26;1##"
                                "Acme;T2;Other;acme/t2.zip;01/12/26;1##"
                                "short;record";
        hook_ = [&](HttpExchange &exchange) {
            const QByteArray target = exchange.request().target;
            if (target == "/utilityweb/driver.asp?versione=66")
                exchange.respond(200, list);
            else if (target.startsWith("/Aggiornamenti/Drivers/") && !target.endsWith("GONE.ZIP"))
                exchange.respond(200, "driver " + target.mid(23));
            else
                exchange.respond(404, "missing");
            return true;
        };
        auto window = makeWindow();
        window->show();
        window->marcaInt = QStringLiteral("xacme");
        bool barShownWhileReading = false;
        connect(window->DownloadProgress, &QProgressBar::valueChanged, this, [&] {
            // Set once the bar was seen visible with the initialising label while the list was
            // read.
            barShownWhileReading = barShownWhileReading || (window->DownloadProgress->isVisible() &&
                                                            window->Label1->text() == "Inizializze...");
        });
        // A file of an earlier download is no proof that this one worked.
        QVERIFY(writeFile(QDir(inst()).filePath("temp/ACME/GONE.ZIP"), "an older driver"));
        window->PushButton1->click();
        QVERIFY(barShownWhileReading);
        QVERIFY(QFileInfo(QDir(inst()).filePath("temp/dr.ini")).isFile());
        // Brands come out upper-cased and deduplicated: Acme twice and XAcme give ACME and XACME,
        // and the short record adds none. marcaInt selects XACME.
        QCOMPARE(window->ComboBox1->count(), 2);
        QCOMPARE(window->ComboBox1->itemText(0), QStringLiteral("ACME"));
        QCOMPARE(window->ComboBox1->currentText(), QStringLiteral("XACME"));
        QVERIFY(window->DownloadProgress->isHidden());

        // Brand and model match whatever their case; each keystroke rebuilds the list.
        window->ComboBox1->setCurrentIndex(0);
        // "t" matches no model, while "t1" matches T1 in both brands, because ACME also finds
        // XACME; T2 stays out.
        window->ComboBox2->setEditText(QStringLiteral("t"));
        QCOMPARE(window->Listbox1->topLevelItemCount(), 0);
        window->ComboBox2->setEditText(QStringLiteral("t1"));
        QStringList shown;
        for (int i = 0; i < window->Listbox1->topLevelItemCount(); ++i)
            shown << window->Listbox1->topLevelItem(i)->text(1);
        // The containment rule: ACME also finds XACME's media.
        QCOMPARE(shown, (QStringList{"GLOSSY", "MATT", "BANNER", "ESCAPE", "GONE"}));
        QCOMPARE(window->Listbox1->topLevelItem(0)->text(0), QString());
        // file2dw keeps each row's path, date and size under K and the row number. Row 0's size
        // 12.5 comes from "12.5 MB", row 2's 7 from "7".
        QCOMPARE(window->file2dw.value("K0path").toString(), QStringLiteral("ACME/T1 GLOSSY.ZIP"));
        QCOMPARE(window->file2dw.value("K0data").toString(), QStringLiteral("01/12/26"));
        QCOMPARE(window->file2dw.value("K0size").toDouble(), 12.5);
        QCOMPARE(window->file2dw.value("K2size").toDouble(), 7.0);

        // Ticks GLOSSY, BANNER, ESCAPE and GONE. ESCAPE's path climbs out of the folder and is
        // never requested.
        for (int row : {0, 2, 3, 4})
            window->Listbox1->topLevelItem(row)->setCheckState(0, Qt::Checked);
        const int before = server_->requests.size();
        window->PushButton2->click();
        // Paths are upper-cased and percent-encoded under /Aggiornamenti/Drivers/.
        QCOMPARE(targets().mid(before), (QList<QByteArray>{"/Aggiornamenti/Drivers/ACME/T1%20GLOSSY.ZIP",
                                                           "/Aggiornamenti/Drivers/XACME/BANNER.ZIP",
                                                           "/Aggiornamenti/Drivers/ACME/GONE.ZIP"}));
        const QDir temp(QDir(inst()).filePath("temp"));
        QCOMPARE(readFile(temp.filePath("ACME/T1 GLOSSY.ZIP")), QByteArray("driver ACME/T1%20GLOSSY.ZIP"));
        QVERIFY(QFileInfo(temp.filePath("XACME/BANNER.ZIP")).isFile());
        // The failed one leaves nothing under its name; the climbing one is never asked for.
        QVERIFY(!QFileInfo::exists(temp.filePath("ACME/GONE.ZIP")));
        // No .download files stay behind in temp.
        QCOMPARE(temp.entryList({"*.download"}, QDir::Files), QStringList());
        QVERIFY(!QFileInfo::exists(dir_->filePath("../outside.zip")));
        // Rows whose file was not saved get text after " - ".
        QVERIFY(window->Listbox1->topLevelItem(3)->text(1).startsWith("ESCAPE - "));
        QVERIFY(window->Listbox1->topLevelItem(4)->text(1).startsWith("GONE - "));
        // Install ends the catalogue by quitting with 0.
        QCOMPARE(exits_, QList<int>{0});
    }

    // Without marcaInt no brand is selected, so the index stays -1.
    void catalogueSelectsOnlyTheBrandAskedFor()
    {
        hook_ = [](HttpExchange &exchange) {
            exchange.respond(200, "Acme;T1;A;a.zip;d;1##Orbis;T1;B;b.zip;d;1");
            return true;
        };
        auto window = makeWindow();
        window->PushButton1->click();
        QCOMPARE(window->ComboBox1->count(), 2);
        QCOMPARE(window->ComboBox1->currentIndex(), -1);
        // Return in the model box does not add the typed model as a row.
        window->ComboBox2->setEditText("T1");
        QTest::keyClick(window->ComboBox2, Qt::Key_Return);
        QCOMPARE(window->ComboBox2->count(), 0);
    }

    // The 19-byte list comes in pieces of 5; the cut at 5 sends one piece and then stalls. The
    // restart at 200 ms asks again, and the full second reply fills one brand with no error
    // message.
    void restartDuringTheDriverListFetch()
    {
        int asked = 0;
        WatchingDialogs dialogs;
        dialogs.yesNoAnswers = {true};
        auto window = makeWindow();
        hook_ = [&](HttpExchange &exchange) {
            if (asked++ == 0) {
                exchange.respondSlowly("Acme;T1;A;a.zip;d;1", 4, 10, 5, true);
                QTimer::singleShot(200, window.get(), [&] { window->Canvas1_MouseUp(); });
            } else {
                exchange.respond(200, "Acme;T1;A;a.zip;d;1");
            }
            return true;
        };
        window->PushButton1->click();
        QCOMPARE(asked, 2);
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(window->ComboBox1->count(), 1);
    }

    // Install with nothing ticked makes no request, hides the window and quits with 0.
    void catalogueWithNothingTickedOnlyCloses()
    {
        auto window = makeWindow();
        window->show();
        window->PushButton2->click();
        QVERIFY(targets().isEmpty());
        QVERIFY(!window->isVisible());
        QCOMPARE(exits_, QList<int>{0});
    }

    // The list request gets the default 404. The message names the code, the earlier dr.ini is
    // kept unchanged, and no brands are filled from it.
    void driverListThatCannotBeFetched()
    {
        QVERIFY(writeFile(QDir(inst()).filePath("temp/dr.ini"), "ACME;T1;A;a.zip;d;1"));
        auto window = makeWindow();
        testsupport::ScriptedDialogs dialogs;
        window->PushButton1->click();
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.messages[0].startsWith("The driver list could not be downloaded. ") &&
                     dialogs.messages[0].contains("404"),
                 qPrintable(dialogs.messages[0]));
        QCOMPARE(readFile(QDir(inst()).filePath("temp/dr.ini")), QByteArray("ACME;T1;A;a.zip;d;1"));
        QCOMPARE(window->ComboBox1->count(), 0);
    }

private:
    // Checks every recorded request for a non-empty Authorization or Proxy-Authorization header.
    bool exchangeSentCredentials() const
    {
        for (const testsupport::HttpRequest &request : server_->requests) {
            if (!request.header("Authorization").isEmpty() || !request.header("Proxy-Authorization").isEmpty())
                return true;
        }
        return false;
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot as a test, with
// init() before and cleanup() after each one.
QTEST_MAIN(TestGestioneDriver)
#include "tst_gestione_driver.moc"
