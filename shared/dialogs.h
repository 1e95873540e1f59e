#pragma once
// Every message box, Yes/No question and folder dialog of both programs goes through one handler.
// The programs install the widget handler (widgetdialogs.h); tests install a scripted one that
// answers and records what it was asked.

#include <QString>

#include <optional>

namespace dialogs {

struct FolderRequest {
    QString actionCaption;
    QString title;
    QString prompt;
    QString startFolder;
};

class Handler {
public:
    virtual ~Handler() = default;
    virtual void message(const QString &text) = 0;
    virtual bool yesNo(const QString &text, const QString &title) = 0;
    // The chosen folder's absolute path, or nothing when the user cancelled.
    virtual std::optional<QString> chooseFolder(const FolderRequest &request) = 0;
};

// Installs the handler (not owned). Without one, messages go to standard error, questions are
// answered No and folder dialogs are cancelled.
void setHandler(Handler *handler);
Handler *handler();

void message(const QString &text);
bool yesNo(const QString &text, const QString &title);
std::optional<QString> chooseFolder(const FolderRequest &request);

} // namespace dialogs
