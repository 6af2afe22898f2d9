// Vellumark: an editor for the preferences store.
#include "app/App.h"
#include "bridge/Cocoa.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    Cocoa::StartBridge();
    App app;
    // Every argument is a document handed to the program.
    return app.Run(QApplication::arguments().mid(1));
}
