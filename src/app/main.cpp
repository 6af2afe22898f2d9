// Vellumark: an editor for the preferences store.
#include "app/App.h"
#include "app/Program.h"
#include "framework/ui/DisplayCheck.h"
#include "framework/ui/SessionEndSignals.h"

#include <QApplication>

#include <iostream>
#include <memory>

namespace {

// Qt, started without a display it can reach, aborts with a page of advice: one line instead.
std::unique_ptr<QApplication> StartQt(int& argc, char** argv) {
    if (const std::optional<std::string> message = framework::NoDisplayMessage()) {
        std::cerr << *message << '\n';
        return nullptr;
    }
    const framework::DisplayStartGuard guard;
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace

int main(int argc, char** argv) {
    // Logout, shutdown, Ctrl+C: from here on such a signal ends the program as Quit does.
    framework::SessionEndSignals sessionEnd;
    const std::unique_ptr<QApplication> qt = StartQt(argc, argv);
    if (!qt) {
        return 1;
    }
    Program::Prepare();
    App app;
    sessionEnd.Listen(
        [&app](int signal) { app.EndSession(framework::SessionEndSignals::Name(signal)); });
    // Every argument is a document handed to the program.
    return app.Run(QApplication::arguments().mid(1));
}
