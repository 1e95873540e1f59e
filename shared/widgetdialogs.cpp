/*
 * Implements the dialog handler with modal Qt widgets parented to the active window, and installs
 * one static instance through setHandler.
 */
#include "widgetdialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace dialogs {

void WidgetHandler::message(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool WidgetHandler::yesNo(const QString &text, const QString &title)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    // Yes is the default button, so Enter confirms; closing the box any other way returns false.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> WidgetHandler::chooseFolder(const FolderRequest &request)
{
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, request.actionCaption);
    dialog.setLabelText(QFileDialog::LookIn, request.prompt);
    // A rejected dialog, or one accepted with nothing selected, yields no folder; otherwise the
    // first selected path is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void useWidgetHandler()
{
    static WidgetHandler handler;
    setHandler(&handler);
}

} // namespace dialogs
