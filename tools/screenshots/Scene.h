#pragma once
// Screenshot scenes: each builds some windows of the program, shows them and takes pictures.
// A scene is a .cpp file under scenes/ (picked up by the build) that says
//
//     VM_SCREENSHOT_SCENE(HexWin) {
//         HexWin window(...);
//         window.show();
//         shots.Take("HexWin", window);
//     }

#include <QDir>
#include <QString>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

class QPixmap;
class QWidget;

namespace screenshots {

class Shots {
public:
    explicit Shots(QDir folder) : folder_(std::move(folder)) {}
    // Lets pending layout and paint events run, then writes name.png.
    void Take(const QString& name, QWidget& widget);
    // The widget as it is now, without letting pending events run (a state that the next pass
    // of the event loop ends).
    void TakeNow(const QString& name, QWidget& widget);
    // The window with a popup (an open menu) drawn over it where it lies on the screen.
    void TakeWithPopup(const QString& name, QWidget& window, QWidget& popup);
    // Several windows as they lie on the screen, each under a title bar with its title, on a
    // plain desktop; the first window is the front one.
    void TakeDesktop(const QString& name, const std::vector<QWidget*>& windows);
    const QStringList& Written() const { return written_; }
    bool Failed() const { return failed_; }

private:
    void Save(const QString& name, const QPixmap& image);

    QDir folder_;
    QStringList written_;
    bool failed_ = false;
};

using SceneFn = void (*)(Shots&);

bool RegisterScene(const char* name, SceneFn fn);
const std::vector<std::pair<std::string, SceneFn>>& Scenes();

} // namespace screenshots

#define VM_SCREENSHOT_SCENE(id)                                                                    \
    static void id##Scene(screenshots::Shots& shots);                                              \
    [[maybe_unused]] static const bool id##Registered =                                            \
        screenshots::RegisterScene(#id, &id##Scene);                                               \
    static void id##Scene(screenshots::Shots& shots)
