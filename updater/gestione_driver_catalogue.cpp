// The update manager's printer-driver catalogue: driver list, brands, models, media and the
// driver download. Its controls lie outside the window's visible area.

#include "gestione_driver.h"

#include "controls.h"
#include "dialogs.h"
#include "globals.h"
#include "localisation.h"
#include "transfer.h"
#include "wait.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace {

QPushButton *button(QWidget *parent, const char *name, const QRect &box, const QString &text)
{
    auto *control = named<QPushButton>(parent, name);
    control->setText(text);
    control->setGeometry(box);
    return control;
}

QLabel *caption(QWidget *parent, const char *name, const QRect &box, const QString &text)
{
    auto *control = named<QLabel>(parent, name);
    control->setText(text);
    control->setGeometry(box);
    return control;
}

} // namespace

void Gestione_driver::buildCatalogue()
{
    PushButton1 = button(this, "PushButton1", QRect(-204, 294, 158, 22), QStringLiteral("From Internet"));
    PushButton3 = button(this, "PushButton3", QRect(-204, 328, 158, 22), QStringLiteral("From local disk"));
    PushButton2 = button(this, "PushButton2", QRect(-191, 413, 94, 22), QStringLiteral("Install"));
    PushButton4 = button(this, "PushButton4", QRect(-191, 379, 94, 22), QStringLiteral("Cancel"));
    PushButton5 = button(this, "PushButton5", QRect(-229, 209, 80, 22), QStringLiteral("Button"));
    PushButton6 = button(this, "PushButton6", QRect(-137, 209, 80, 22), QStringLiteral("Button"));
    PushButton5->hide();
    PushButton6->hide();
    connect(PushButton1, &QPushButton::clicked, this, &Gestione_driver::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &Gestione_driver::PushButton2_Action);
    connect(PushButton4, &QPushButton::clicked, this, &Gestione_driver::PushButton4_Action);

    Label2 = caption(this, "Label2", QRect(-497, -145, 100, 20), QStringLiteral("Brand"));
    ComboBox1 = named<QComboBox>(this, "ComboBox1");
    ComboBox1->setGeometry(-502, -121, 224, 22);
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    Label3 = caption(this, "Label3", QRect(-498, -48, 100, 20), QStringLiteral("Model"));
    ComboBox2 = named<QComboBox>(this, "ComboBox2");
    ComboBox2->setGeometry(-502, -25, 224, 22);
    ComboBox2->setEditable(true);
    ComboBox2->setInsertPolicy(QComboBox::NoInsert);
    // The media follow the model box only; every keystroke looks them up again.
    connect(ComboBox2, &QComboBox::editTextChanged, this, &Gestione_driver::ComboBox2_Change);
    Label4 = caption(this, "Label4", QRect(-512, 77, 63, 35), QStringLiteral("From internet"));
    Label5 = caption(this, "Label5", QRect(-423, 79, 63, 35), QStringLiteral("From local disk"));

    Listbox1 = named<QTreeWidget>(this, "Listbox1");
    Listbox1->setGeometry(-204, -145, 169, 252);
    Listbox1->setColumnCount(2);
    Listbox1->setHeaderHidden(true);
    Listbox1->setRootIsDecorated(false);
    Listbox1->setSelectionMode(QAbstractItemView::SingleSelection);
    Listbox1->header()->setMinimumSectionSize(20);
    Listbox1->setColumnWidth(0, 20);
}

QString Gestione_driver::driverFolder() const
{
    return QDir(globals::resolve(AppTemp)).filePath(QStringLiteral("temp"));
}

void Gestione_driver::PushButton1_Action()
{
    DownloadProgress->show();
    Label1->show();
    waitfine = false;
    QDir().mkpath(driverFolder());
    const QString listFile = QDir(driverFolder()).filePath(QStringLiteral("dr.ini"));
    QString reason;
    // A driver list is text, a few megabytes for the largest catalogue: a server that sends more
    // fills neither the disk nor the memory.
    download_->setSizeLimit(updater::kLongestDriverList);
    const DownloadEnd end = catalogueDownload(updater::driverListAddress(SitoOrncraft), listFile, &reason);
    download_->setSizeLimit(-1);
    if (end == DownloadEnd::Quit)
        return;
    if (end != DownloadEnd::Completed) {
        // The list that could not be fetched leaves the catalogue and the earlier "dr.ini" as they were.
        DownloadProgress->hide();
        Label1->hide();
        dialogs::message(Scrivi(QStringLiteral("The driver list could not be downloaded.")) + QLatin1Char(' ') +
                         reason);
        return;
    }
    // The download hid them; the list is read with the bar showing how far it got.
    DownloadProgress->show();
    Label1->show();

    QFile file(listFile);
    const QString text =
        file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.read(updater::kLongestDriverList)) : QString();
    catalogue_.clear();
    DownloadProgress->setMaximum(int(text.count(QLatin1String("##"))));
    Label1->setText(Scrivi(QStringLiteral("Inizializze...")));
    updater::forEachDriverRecord(text, [this](int i, const updater::DriverRecord &record) {
        catalogue_.add(record);
        DownloadProgress->setValue(i);
        if (updater::letsEventsRunAt(i))
            wait::processPendingEvents();
    });
    DownloadProgress->setMaximum(100);
    load_marche(marcaInt);
    DownloadProgress->hide();
    Label1->hide();
}

void Gestione_driver::load_marche(const QString &selection)
{
    ComboBox1->clear();
    int selected = -1;
    for (const auto &[brand, value] : driverDict1().entries()) {
        ComboBox1->addItem(value);
        if (value.toLower() == selection.toLower())
            selected = ComboBox1->count() - 1;
    }
    // Only the brand asked for is selected: a combo box would otherwise take its first row.
    ComboBox1->setCurrentIndex(selected);
}

void Gestione_driver::ComboBox2_Change()
{
    load_media(ComboBox1->currentText(), ComboBox2->currentText());
}

void Gestione_driver::load_media(const QString &brand, const QString &model)
{
    Listbox1->clear();
    file2dw.clear();
    const QList<updater::DriverCatalogue::Listed> media = catalogue_.mediaOf(brand, model);
    QList<QTreeWidgetItem *> rows;
    rows.reserve(media.size());
    for (const updater::DriverCatalogue::Listed &entry : media) {
        auto *row = new QTreeWidgetItem(QStringList{QString(), entry.name});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Unchecked);
        const QString n = QString::number(rows.size());
        file2dw.insert(QStringLiteral("K") + n + QStringLiteral("path"), entry.path);
        file2dw.insert(QStringLiteral("K") + n + QStringLiteral("data"), entry.date);
        file2dw.insert(QStringLiteral("K") + n + QStringLiteral("size"), entry.size);
        rows.append(row);
    }
    Listbox1->addTopLevelItems(rows);
}

void Gestione_driver::PushButton2_Action()
{
    for (int i = 0; i < Listbox1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = Listbox1->topLevelItem(i);
        if (row->checkState(0) != Qt::Checked)
            continue;
        Listbox1->setCurrentItem(row);
        const QString path = file2dw.value(QStringLiteral("K%1path").arg(i)).toString();
        // A name from the server never leads outside the download folder.
        if (!updater::isSafeDriverPath(path)) {
            row->setText(1, row->text(1) + QStringLiteral(" - ") + Scrivi(QStringLiteral("refused: unsafe name")));
            continue;
        }
        const QString target = QDir(driverFolder()).filePath(path);
        QDir().mkpath(QFileInfo(target).absolutePath());
        // An earlier file of that name is no proof that this download worked.
        if (QFileInfo(target).isFile() || QFileInfo(target).isSymLink())
            QFile::remove(target);
        const DownloadEnd end = catalogueDownload(updater::driverAddress(SitoOrncraft, path), target);
        if (end == DownloadEnd::Quit)
            return;
        if (end == DownloadEnd::Failed)
            row->setText(1, row->text(1) + QStringLiteral(" - ") + Scrivi(QStringLiteral("Download failed!")));
        if (QFileInfo(target).isFile()) {
            Label1->setText(Scrivi(QStringLiteral("Driver installation...")));
            Label1->show();
            wait::processPendingEvents();
            Estrai_driver(target);
            Label1->hide();
        }
    }
    close();
}

Gestione_driver::DownloadEnd Gestione_driver::catalogueDownload(const QString &address, const QString &target,
                                                                QString *failure)
{
    // A restart asked meanwhile fetches the file again; a failure keeps nothing of it.
    DownloadEnd end;
    do {
        end = downloadfile(address, target);
    } while (end == DownloadEnd::Restart);
    if (end == DownloadEnd::Failed) {
        if (failure)
            *failure = download_->failureReason();
        download_->cancel();
    }
    return end;
}

void Gestione_driver::PushButton4_Action()
{
    close();
}

void Gestione_driver::Estrai_driver(const QString &)
{
    // Drivers stay in "temp" as downloaded; installing them is the driver manager's work.
}
