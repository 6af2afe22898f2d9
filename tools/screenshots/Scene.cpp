#include "Scene.h"

#include <QCoreApplication>
#include <QPainter>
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

namespace {

void LetEventsRun() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

} // namespace

void Shots::Take(const QString& name, QWidget& widget) {
    LetEventsRun();
    Save(name, widget.grab());
}

void Shots::TakeWithPopup(const QString& name, QWidget& window, QWidget& popup) {
    LetEventsRun();
    const QPixmap back = window.grab();
    const QPixmap front = popup.grab();
    const QPoint offset = popup.mapToGlobal(QPoint()) - window.mapToGlobal(QPoint());
    const QRect bounds = QRect(QPoint(), back.size()).united(QRect(offset, front.size()));
    QPixmap image(bounds.size());
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.drawPixmap(-bounds.topLeft(), back);
        painter.drawPixmap(offset - bounds.topLeft(), front);
    }
    Save(name, image);
}

void Shots::Save(const QString& name, const QPixmap& image) {
    const QString path = folder_.filePath(name + QStringLiteral(".png"));
    if (image.save(path)) {
        written_ << path;
    } else {
        failed_ = true;
    }
}

} // namespace screenshots
