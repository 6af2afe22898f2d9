// Renders every screenshot scene to PNG files: vm_screenshots FOLDER [SCENE...]
#include "Scene.h"

#include "app/App.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: vm_screenshots FOLDER [SCENE...]\n");
        return 2;
    }
    QDir folder(args[1]);
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(args[1]));
        return 1;
    }
    const QStringList only = args.mid(2);
    App app;
    screenshots::Shots shots(folder);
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
