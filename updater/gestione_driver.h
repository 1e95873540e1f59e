#pragma once
// The update manager window: installed modules, their verdicts and the download of updates.

#include "drivercatalogue.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class PictureButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace updater {
class FileDownload;
struct Verdict;
} // namespace updater

class Gestione_driver : public QWidget {
    Q_OBJECT
public:
    explicit Gestione_driver(QWidget *parent = nullptr);
    ~Gestione_driver() override;

    // The window's single instance, created on first use.
    static Gestione_driver *shared();

    // The open handler: translates and centres the window and runs the status. False when the
    // program is to quit instead of showing the window (the user cancelled the proxy dialog).
    bool Open();

    // How a download ended: complete, to be restarted, the program quitting, or failed (only
    // outside a module download run, where a failure waits for restart or abort instead).
    enum class DownloadEnd { Completed, Restart, Quit, Failed };

    // Fills the module rows, asks the update server and sets the verdicts. False when the user
    // cancelled the proxy dialog and the program quits.
    bool SituazioneAggiornamenti();
    // Reads one version file into the next module row. False when the file yields no row.
    bool EstraidatiVer(const QString &path, const QString &name);
    DownloadEnd downloadfile(const QString &address, const QString &targetPath);

    // Handlers.
    void CheckBox1_Action(int index);
    void Tasto_MouseUp(int index); // 0 install, 1 close
    void Canvas1_MouseUp();        // restart the current download

    // Driver catalogue.
    void PushButton1_Action(); // fetch the driver list
    void PushButton2_Action(); // download the ticked drivers, then close the window
    void PushButton4_Action(); // close the window
    void ComboBox2_Change();
    void load_marche(const QString &selection);
    void load_media(const QString &brand, const QString &model);
    void Estrai_driver(const QString &driverFile);
    // The "temp" folder of AppTemp, where the driver list and drivers are stored.
    QString driverFolder() const;
    const updater::OrderedDictionary &driverDict1() const { return catalogue_.brands(); }
    // driverDict3: every media under brand "##" model "##" media, its path, date and size under the
    // same key followed by "__ATTRX3", "__ATTRX4", "__ATTRX5".
    QString driverDict3(const QString &key) const { return catalogue_.mediaValue(key); }

    // Seams. The proxy dialog is shown modally by `showProxyDialog` (a real ProxyManager unless
    // replaced); the hand-over shows the installation window; the quit ends the program.
    void setProxyDialog(std::function<void()> show) { showProxyDialog_ = std::move(show); }
    void setHandOver(std::function<void()> handOver) { handOver_ = std::move(handOver); }
    void setQuitAction(std::function<void(int exitCode)> quit) { quit_ = std::move(quit); }
    // A download that receives nothing for this long has failed.
    void setStallTimeout(int ms);
    // The module App was asked to install from the Internet (App's InstallINTERNET), or empty.
    void setInstallINTERNET(const QString &module) { installINTERNET_ = module; }

    // The installation folder: version files are read and packages saved here.
    QString installationFolder() const;
    // The package file of module row i.
    QString packageFileOf(int row) const;

    // Properties.
    QString SitoOrncraft; // host of every request of this window
    int nummodule = 0;    // index of the last filled module row; -1 while none is filled
    QString passaSTring;  // module list of the status request
    bool StartedX = false;
    bool riprovaM = false;
    bool waitfine = false;
    QHash<QString, QVariant> file2dw; // per listed media row n: "K<n>path", "K<n>data", "K<n>size"
    QString marcaInt;                 // brand to preselect after a fetch

    // Controls.
    QLabel *Label6;
    QLabel *Label7;
    QLabel *Label8;
    QLabel *Label9;
    QLabel *Label10;
    QLabel *Label11;
    QLabel *Label1;
    QProgressBar *DownloadProgress;
    PictureButton *Canvas1;
    QList<PictureButton *> Tasto;
    QNetworkAccessManager *Downloader;

    // Module rows: one member of each array per row.
    QList<QCheckBox *> CheckBox1;
    QList<QLineEdit *> Moduli; // hidden data: the version file's name
    QList<QLineEdit *> datan;
    QList<QLineEdit *> vern;
    QList<QLineEdit *> dataf;
    QList<QLineEdit *> verf; // hidden data: the package's address
    QList<QLabel *> Testo;

    // Driver catalogue controls, outside the visible area.
    QPushButton *PushButton1;
    QPushButton *PushButton2;
    QPushButton *PushButton3;
    QPushButton *PushButton4;
    QPushButton *PushButton5;
    QPushButton *PushButton6;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *Label5;
    QComboBox *ComboBox1;
    QComboBox *ComboBox2;
    QTreeWidget *Listbox1; // column 0: the row's check box; column 1: the media name

signals:
    // A click changed StartedX or riprovaM: a waiting download looks at them again.
    void flagsChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void addModuleRow();
    void buildCatalogue();
    void applyVerdict(int row, const updater::Verdict &verdict);
    void showProgress(qint64 received, qint64 total);
    DownloadEnd catalogueDownload(const QString &address, const QString &target, QString *failure = nullptr);
    void showDownloadFailure(const QString &reason);
    void askAbort();
    void quitProgram(int exitCode);

    updater::FileDownload *download_;
    updater::DriverCatalogue catalogue_;
    int downloadRow_ = -1;         // module row of the running download; -1 for other downloads
    QByteArray downloadHash_;      // the SHA-256 its package must have; empty when none is known
    QString verdictBeforeFailure_; // the row's verdict while it reads "Download failed!"
    QColor colourBeforeFailure_;
    QString installINTERNET_;
    QHash<int, QByteArray> packageHashes_; // per module row: the package's SHA-256 from the status
    bool handedOver_ = false;
    std::function<void()> showProxyDialog_;
    std::function<void()> handOver_;
    std::function<void(int)> quit_;
};
