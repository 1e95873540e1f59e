#pragma once
// The product's dialog handler: real message boxes and folder dialogs.

#include "dialogs.h"

namespace dialogs {

class WidgetHandler : public Handler {
public:
    void message(const QString &text) override;
    bool yesNo(const QString &text, const QString &title) override;
    std::optional<QString> chooseFolder(const FolderRequest &request) override;
};

// Installs one WidgetHandler for the whole run.
void useWidgetHandler();

} // namespace dialogs
