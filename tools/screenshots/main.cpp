// Renders every screenshot scene to PNG files: vm_screenshots FOLDER [SCENE...]
#include "Scene.h"

#include "app/App.h"
#include "app/Program.h"
#include "framework/StoreRoot.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// The scenes open domains and change settings: they work on a copy of the sample store, never on
// the user's own preferences.
bool UseSampleStoreCopy(const QTemporaryDir& root) {
    namespace fs = std::filesystem;
    const fs::path sample(VM_SAMPLE_DIR);
    // The copy is laid out as a whole machine: the sample's machine folder becomes the root, and
    // its user folder becomes the home of the current login, so for a login "ann" it lands in
    // Users/ann below the temporary folder.
    const fs::path machine = root.path().toStdString();
    const fs::path home = machine / "Users" / framework::StoreRoot::LoginName();
    std::error_code error;
    fs::create_directories(home, error);
    fs::copy(sample / "machine", machine, fs::copy_options::recursive, error);
    fs::copy(sample / "user", home, fs::copy_options::recursive, error);
    if (error) {
        std::fprintf(stderr, "cannot copy the sample store: %s\n", error.message().c_str());
        return false;
    }
    // The last argument replaces a value inherited from the environment. main calls this before
    // Program::Prepare and before App exists, so both start with the copy in place.
    setenv("VELLUMARK_ROOT", machine.c_str(), 1);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: vm_screenshots FOLDER [SCENE...]\n");
        return 2;
    }
    QDir folder(args[1]);
    // Creates the folder itself with its missing parents; a folder that already exists also counts
    // as success.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(args[1]));
        return 1;
    }
    // With "out HexWin MenuBar" this holds the two scene names; with "out" alone it is empty, and
    // every scene runs.
    const QStringList only = args.mid(2);
    // Declared before App, so it is destroyed after it: the folder is removed only once App is
    // gone.
    const QTemporaryDir root;
    if (!root.isValid() || !UseSampleStoreCopy(root)) {
        return 1;
    }
    Program::Prepare();
    App app;
    screenshots::Shots shots(folder);
    // The list was filled before main by the static initialisers of VM_SCREENSHOT_SCENE. Names
    // must match the macro's argument exactly, including case.
    for (const auto& [name, scene] : screenshots::Scenes()) {
        if (only.isEmpty() || only.contains(QString::fromStdString(name))) {
            scene(shots);
        }
    }
    for (const QString& path : shots.Written()) {
        std::printf("%s\n", qPrintable(path));
    }
    return shots.Failed() ? 1 : 0;
}
