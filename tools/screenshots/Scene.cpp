/*
 * Keeps a list of named scenes and gives them the means to save pictures of widgets as PNG files.
 * RegisterScene adds to the list behind Registry, and Scenes hands it out in the order of
 * registration. The Shots methods each compose a pixmap, most after letting pending events run,
 * and pass it to Save, which records the path written or the failure.
 */
#include "Scene.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace screenshots {

namespace {

// The list is created on first use, so scenes can register from static initialisers in other
// files, whatever order those run in.
std::vector<std::pair<std::string, SceneFn>>& Registry() {
    static std::vector<std::pair<std::string, SceneFn>> scenes;
    return scenes;
}

} // namespace

// Always returns true, so the call can initialise a variable at namespace scope.
bool RegisterScene(const char* name, SceneFn fn) {
    Registry().emplace_back(name, fn);
    return true;
}

const std::vector<std::pair<std::string, SceneFn>>& Scenes() {
    return Registry();
}

namespace {

void LetEventsRun() {
    // Handling events can queue more, such as layout and repaint requests, so several passes run
    // before a picture is taken.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

} // namespace

void Shots::Take(const QString& name, QWidget& widget) {
    LetEventsRun();
    Save(name, widget.grab());
}

// Skips the event passes, so pending events do not change the widget before the grab beyond what
// grabbing does itself.
void Shots::TakeNow(const QString& name, QWidget& widget) {
    Save(name, widget.grab());
}

void Shots::TakeDesktop(const QString& name, const std::vector<QWidget*>& windows) {
    LetEventsRun();
    constexpr int kTitleBar = 24;
    constexpr int kMargin = 20;
    QRect bounds;
    for (const QWidget* window : windows) {
        // Each frame is extended upwards by the title bar drawn below. One window at (100, 100),
        // 200 by 150 with no frame of its own, gives a 240 by 214 image with its contents at (20,
        // 44).
        bounds |= window->frameGeometry().adjusted(0, -kTitleBar, 0, 0);
    }
    bounds.adjust(-kMargin, -kMargin, kMargin, kMargin);
    QPixmap image(bounds.size());
    image.fill(QColor(70, 90, 110));
    QPainter painter(&image);
    // Back to front.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        QWidget& window = **it;
        const QPoint at = window.geometry().topLeft() - bounds.topLeft();
        const QRect bar(at.x(), at.y() - kTitleBar, window.width(), kTitleBar);
        painter.fillRect(bar.adjusted(-1, -1, 1, 0), QColor(40, 40, 40));
        // The last one drawn is the first in windows, the front window, and gets the lighter bar.
        painter.fillRect(bar, it == std::prev(windows.rend()) ? QColor(225, 225, 225)
                                                              : QColor(200, 200, 200));
        painter.setPen(Qt::black);
        painter.drawText(bar, Qt::AlignCenter, window.windowTitle());
        painter.drawPixmap(at, window.grab());
        painter.setPen(QColor(40, 40, 40));
        painter.drawRect(QRect(at, window.size()).adjusted(-1, -1, 0, 0));
    }
    painter.end();
    Save(name, image);
}

void Shots::TakeWithPopup(const QString& name, QWidget& window, QWidget& popup) {
    LetEventsRun();
    const QPixmap back = window.grab();
    const QPixmap front = popup.grab();
    const QPoint offset = popup.mapToGlobal(QPoint()) - window.mapToGlobal(QPoint());
    // A popup may stick out to the left or above. With an offset of (-10, 30), bounds starts at x
    // = -10, so the window is drawn at x = 10 and the popup at x = 0.
    const QRect bounds = QRect(QPoint(), back.size()).united(QRect(offset, front.size()));
    QPixmap image(bounds.size());
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is saved.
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
