/*
 * Builds the File and Edit menus. Every Edit item calls the same-named slot on the widget that
 * currently has the focus, resolved at the moment the item is triggered, so the items work on any
 * line or text field without being tied to one.
 */
#include "mainmenubar.h"

#include <QApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QTextEdit>

namespace {

// The standard editing commands go to whichever text control has the focus.
void toFocusedField(const char *slot)
{
    QWidget *focused = QApplication::focusWidget();
    // Example: "cut" becomes "cut()". The slot is invoked only when the focused widget has one of
    // that name taking no arguments, so a focused button or list is left alone.
    if (focused && focused->metaObject()->indexOfMethod(
                       QMetaObject::normalizedSignature((QByteArray(slot) + "()").constData())) >= 0)
        QMetaObject::invokeMethod(focused, slot);
}

void clearFocusedSelection()
{
    QWidget *focused = QApplication::focusWidget();
    // QLineEdit::del removes the selection, or the character to the right of the cursor when
    // nothing is selected. Read-only text edits are left unchanged.
    if (auto *line = qobject_cast<QLineEdit *>(focused))
        line->del();
    else if (auto *text = qobject_cast<QTextEdit *>(focused); text && !text->isReadOnly())
        text->textCursor().removeSelectedText();
}

QAction *item(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(caption);
    // The object name lets the action be looked up by name.
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    return action;
}

QAction *separator(QMenu *menu, const char *name)
{
    QAction *action = menu->addSeparator();
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

MainMenuBar::MainMenuBar(QWidget *parent) : QMenuBar(parent)
{
    setObjectName(QStringLiteral("MainMenuBar"));
    FileMenu = addMenu(QStringLiteral("&File"));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    FileQuit = item(FileMenu, "FileQuit", QStringLiteral("&Quit"), QKeySequence(QStringLiteral("Ctrl+Q")));
    // QuitRole lets Qt move Quit into the application menu on macOS.
    FileQuit->setMenuRole(QAction::QuitRole);

    EditMenu = addMenu(QStringLiteral("&Edit"));
    EditMenu->setObjectName(QStringLiteral("EditMenu"));
    EditUndo = item(EditMenu, "EditUndo", QStringLiteral("&Undo"), QKeySequence(QStringLiteral("Ctrl+Z")));
    EditSeparator1 = separator(EditMenu, "EditSeparator1");
    EditCut = item(EditMenu, "EditCut", QStringLiteral("Cu&t"), QKeySequence(QStringLiteral("Ctrl+X")));
    EditCopy = item(EditMenu, "EditCopy", QStringLiteral("&Copy"), QKeySequence(QStringLiteral("Ctrl+C")));
    EditPaste = item(EditMenu, "EditPaste", QStringLiteral("&Paste"), QKeySequence(QStringLiteral("Ctrl+V")));
    // Delete has no shortcut, so the Delete key keeps its normal meaning inside the fields.
    EditClear = item(EditMenu, "EditClear", QStringLiteral("&Delete"), QKeySequence());
    EditSeparator2 = separator(EditMenu, "EditSeparator2");
    EditSelectAll =
        item(EditMenu, "EditSelectAll", QStringLiteral("Select &All"), QKeySequence(QStringLiteral("Ctrl+A")));

    // With the menu bar as the context object, each connection ends when the menu bar is
    // destroyed.
    connect(EditUndo, &QAction::triggered, this, [] { toFocusedField("undo"); });
    connect(EditCut, &QAction::triggered, this, [] { toFocusedField("cut"); });
    connect(EditCopy, &QAction::triggered, this, [] { toFocusedField("copy"); });
    connect(EditPaste, &QAction::triggered, this, [] { toFocusedField("paste"); });
    connect(EditClear, &QAction::triggered, this, [] { clearFocusedSelection(); });
    connect(EditSelectAll, &QAction::triggered, this, [] { toFocusedField("selectAll"); });
}
