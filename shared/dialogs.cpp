/*
 * Sends each message, question and folder request to the installed handler, or answers it without
 * one.
 */
#include "dialogs.h"

#include <cstdio>

namespace dialogs {

namespace {
// Not owned: whoever installs a handler must keep it alive, or clear it, until it is no longer
// called.
Handler *current = nullptr;
}

void setHandler(Handler *handler)
{
    current = handler;
}

Handler *handler()
{
    return current;
}

void message(const QString &text)
{
    if (current)
        current->message(text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

bool yesNo(const QString &text, const QString &title)
{
    if (current)
        return current->yesNo(text, title);
    std::fprintf(stderr, "%s: %s (answered No)\n", title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    return false;
}

std::optional<QString> chooseFolder(const FolderRequest &request)
{
    // Without a handler the request counts as cancelled.
    return current ? current->chooseFolder(request) : std::nullopt;
}

} // namespace dialogs
