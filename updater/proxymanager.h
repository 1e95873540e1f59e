#pragma once
// The proxy dialog: asks for an HTTP proxy when the update server cannot be reached, and stores
// what the user confirms.

#include <QDialog>
#include <QList>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class ProxyManager : public QDialog {
    Q_OBJECT
public:
    explicit ProxyManager(QWidget *parent = nullptr);

    // Handlers.
    void PushButton1_Action(); // OK: stores the four values, Proxychange true
    void PushButton2_Action(); // Cancel: stores nothing, Proxychange false

    // Controls.
    QLabel *Label2;
    QFrame *Separator1;
    QList<QLabel *> Label1;        // captions 0..3
    QList<QLineEdit *> TextField1; // address, port, user, password
    QPushButton *PushButton1;
    QPushButton *PushButton2;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool opened_ = false;
};
