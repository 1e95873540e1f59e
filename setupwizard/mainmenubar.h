#pragma once
// The menu bar: File with Quit, Edit with the standard editing items acting on the focused field.

#include <QMenuBar>

class QAction;

class MainMenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit MainMenuBar(QWidget *parent = nullptr);

    QMenu *FileMenu;
    QAction *FileQuit;
    QMenu *EditMenu;
    QAction *EditUndo;
    QAction *EditSeparator1;
    QAction *EditCut;
    QAction *EditCopy;
    QAction *EditPaste;
    QAction *EditClear;
    QAction *EditSeparator2;
    QAction *EditSelectAll;
};
