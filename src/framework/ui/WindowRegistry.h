#pragma once
// Every window of the program, front to back, hidden ones included. A window joins when it is
// created and leaves when it is destroyed; it moves to the front when it is shown or activated.
//
//     WindowRegistry::Instance().Add(this, WindowKind::Modal);   // in a QDialog's constructor

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace framework {

enum class WindowKind {
    Document,
    ModelessDialog,
    Modal,
};

class WindowRegistry : public QObject {
    Q_OBJECT
public:
    static WindowRegistry& Instance();

    // Adds window (a top-level widget) in front of the others. Adding it again changes its kind.
    void Add(QWidget* window, WindowKind kind);
    void Remove(QWidget* window);
    bool Contains(const QWidget* window) const;
    WindowKind Kind(const QWidget* window) const;

    int WindowCount() const;
    // 0 is the front window; nullptr outside the range.
    QWidget* Window(int index) const;
    std::vector<QWidget*> Windows() const;
    // The frontmost window that is visible, nullptr when none is.
    QWidget* FrontVisibleWindow() const;
    bool AnyVisible() const { return FrontVisibleWindow() != nullptr; }

    void BringToFront(QWidget* window);
    // Shows the window (a minimised one at its size again), raises and activates it, and puts it
    // at the front of the list.
    static void BringForward(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowRegistry() = default;
    struct Entry {
        QPointer<QWidget> window;
        WindowKind kind;
    };
    void Prune();
    // Activates the front window when no visible window is active after a dialog closed.
    void RestoreActivation(const QObject* closedDialog);
    std::vector<Entry> entries_;
};

} // namespace framework
