/*
 * Builds the modal proxy dialog, fills its four fields from the stored settings the first time it
 * is shown, and on OK writes them back under the same keys. The outcome reaches the rest of the
 * program through the global Proxychange: true after OK, false after Cancel, Escape or the close
 * box. kKeys and kDefaults are indexed in step with TextField1, so field i always reads and writes
 * kKeys[i].
 */
#include "proxymanager.h"

#include "globals.h"
#include "settings.h"
#include "windowtools.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Address, port, user and password, in the order the fields are created below; applyStoredProxy
// reads the first two of these keys for host and port.
const char *const kKeys[] = {"proxy0", "proxy1", "proxy2", "proxy3"};
// What a field shows while its key has never been saved: the usual proxy port, nothing else.
const char *const kDefaults[] = {"", "8080", "", ""};

} // namespace

ProxyManager::ProxyManager(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ProxyManager"));
    setWindowTitle(QStringLiteral("Proxy Setup"));
    setModal(true);
    resize(426, 220);

    Label2 = new QLabel(QStringLiteral("Internet access failed, do you want to set a proxy?"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(39, 11, 344, 28);
    Label2->setWordWrap(true);

    Separator1 = new QFrame(this);
    Separator1->setObjectName(QStringLiteral("Separator1"));
    Separator1->setFrameShape(QFrame::HLine);
    Separator1->setFrameShadow(QFrame::Sunken);
    Separator1->setGeometry(39, 50, 344, 1);

    struct Field {
        const char *caption;
        QRect captionBox, fieldBox;
    };
    const Field fields[] = {
        {"Proxy address:", QRect(39, 62, 100, 20), QRect(39, 83, 211, 22)},
        {"Proxy port", QRect(257, 62, 100, 20), QRect(257, 83, 126, 22)},
        {"User:", QRect(39, 110, 58, 20), QRect(39, 131, 169, 22)},
        {"Password:", QRect(213, 109, 58, 20), QRect(213, 130, 169, 22)},
    };
    for (int i = 0; i < 4; ++i) {
        auto *caption = new QLabel(QString::fromLatin1(fields[i].caption), this);
        // Every caption shares one object name; the "index" property tells them apart, and the
        // fields are named the same way.
        caption->setObjectName(QStringLiteral("Label1"));
        caption->setProperty("index", i);
        caption->setGeometry(fields[i].captionBox);
        Label1 << caption;
        // The password is shown in clear, as it is stored.
        auto *field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("TextField1"));
        field->setProperty("index", i);
        field->setGeometry(fields[i].fieldBox);
        TextField1 << field;
    }

    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(303, 185, 80, 22);
    PushButton1->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &ProxyManager::PushButton1_Action);

    // Escape and the close box reject the dialog, which is Cancel.
    PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(220, 185, 80, 22);
    PushButton2->setAutoDefault(false);
    connect(PushButton2, &QPushButton::clicked, this, &ProxyManager::PushButton2_Action);
    // PushButton2_Action clears the flag before calling reject(); this handler covers the paths
    // that reject without it.
    connect(this, &QDialog::rejected, this, [] { Proxychange = false; });
}

void ProxyManager::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The fields load only on the first show, so showing the same dialog again keeps what the user
    // typed instead of reloading the stored values.
    if (opened_)
        return;
    opened_ = true;
    IteraControlli(this);
    for (int i = 0; i < 4; ++i)
        TextField1[i]->setText(GetSetting(QString::fromLatin1(kKeys[i]), QString::fromLatin1(kDefaults[i])));
    centra(this);
}

void ProxyManager::PushButton1_Action()
{
    // Values are stored as typed, without checks; a port typed as "80x" is later read as 80 by
    // proxyFromSettings.
    for (int i = 0; i < 4; ++i)
        SaveSetting(QString::fromLatin1(kKeys[i]), TextField1[i]->text());
    Proxychange = true;
    accept();
}

void ProxyManager::PushButton2_Action()
{
    Proxychange = false;
    reject();
}
