#pragma once
// The application object of the setup wizard: the language the window opens with.

#include <QObject>

class App : public QObject {
    Q_OBJECT
public:
    App();
    ~App() override;

    // The running App, or nullptr.
    static App *instance();

    // Index of the language chosen in the language box; written on every language change, read
    // once when the window opens. Not saved, so the wizard always opens in Italian.
    int linguapartenza = 0;
};
