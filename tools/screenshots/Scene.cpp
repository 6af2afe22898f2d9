#include "Scene.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QWidget>

namespace screenshots {

namespace {

std::vector<std::pair<std::string, SceneFn>>& Registry() {
    static std::vector<std::pair<std::string, SceneFn>> scenes;
    return scenes;
}

} // namespace

bool RegisterScene(const char* name, SceneFn fn) {
    Registry().emplace_back(name, fn);
    return true;
}

const std::vector<std::pair<std::string, SceneFn>>& Scenes() {
    return Registry();
}

void Shots::Take(const QString& name, QWidget& widget) {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
    const QString path = folder_.filePath(name + QStringLiteral(".png"));
    if (widget.grab().save(path)) {
        written_ << path;
    } else {
        failed_ = true;
    }
}

} // namespace screenshots
