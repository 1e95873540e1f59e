#pragma once
// The update manager window: installed modules, their verdicts and the download of updates.

#include <QWidget>

class Gestione_driver : public QWidget {
    Q_OBJECT
public:
    explicit Gestione_driver(QWidget *parent = nullptr);

    // The window's single instance, created on first use.
    static Gestione_driver *shared();
};
