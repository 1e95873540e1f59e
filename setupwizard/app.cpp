/*
 * Records the last App constructed as the running one; its destructor clears that record.
 */
#include "app.h"

namespace {
App *running = nullptr;
}

App::App()
{
    running = this;
}

App::~App()
{
    if (running == this)
        running = nullptr;
}

App *App::instance()
{
    return running;
}
