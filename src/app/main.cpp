// Vellumark: an editor for the preferences store.
#include "app/App.h"
#include "app/ShellWindows.h"
#include "bridge/Cocoa.h"
#include "chooser/ChoosePrefsFileDlg.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    Cocoa::StartBridge();
    // The windows of the layers above the shell; those not built yet have stand-ins.
    ShellWindows::Table().choosePrefsFile = &ChoosePrefsFileDlg::Choose;
    App app;
    // Every argument is a document handed to the program.
    return app.Run(QApplication::arguments().mid(1));
}
