#pragma once
// The installation window: installs every module package lying in the installation folder.

#include <QWidget>

class Install7z : public QWidget {
    Q_OBJECT
public:
    explicit Install7z(QWidget *parent = nullptr);

    // The window's single instance, created on first use.
    static Install7z *shared();
};
