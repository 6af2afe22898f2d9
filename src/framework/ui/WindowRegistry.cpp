/*
 * Keeps the program's windows in a vector whose order is the front-to-back order. Add puts an
 * event filter on each window, and the Show and WindowActivate events it sees move that window to
 * the front. Hiding a modal window schedules a check that hands activation to the frontmost
 * visible window if no other has it. Entries hold QPointers, so a deleted window reads as null,
 * and the lookups allow for that.
 */
#include "framework/ui/WindowRegistry.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace framework {

WindowRegistry& WindowRegistry::Instance() {
    // Allocated and never deleted, so windows destroyed late in the program's exit still find a
    // living registry.
    static WindowRegistry* const registry = new WindowRegistry;
    return *registry;
}

void WindowRegistry::Add(QWidget* window, WindowKind kind) {
    if (window == nullptr) {
        return;
    }
    Prune();
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [window](const Entry& e) { return e.window == window; });
    if (it != entries_.end()) {
        // Only the kind changes: the window keeps its place, and no second destroyed connection is
        // made.
        it->kind = kind;
        return;
    }
    entries_.insert(entries_.begin(), Entry{window, kind});
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this, window] {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [window](const Entry& e) {
                                          // QPointers are already cleared when destroyed is
                                          // emitted, so comparing the address alone would miss the
                                          // dying window's entry.
                                          return e.window.isNull() || e.window == window;
                                      }),
                       entries_.end());
    });
}

void WindowRegistry::Remove(QWidget* window) {
    // With null entries gone, a null window matches nothing, and the calls on window below are not
    // reached with it.
    Prune();
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [window](const Entry& e) { return e.window == window; });
    if (it != entries_.end()) {
        window->removeEventFilter(this);
        // Otherwise a window added again later would hold two connections.
        disconnect(window, &QObject::destroyed, this, nullptr);
        entries_.erase(it);
    }
}

bool WindowRegistry::Contains(const QWidget* window) const {
    // A null argument would compare equal to an entry whose window is gone.
    return window != nullptr &&
           std::any_of(entries_.begin(), entries_.end(),
                       [window](const Entry& e) { return e.window == window; });
}

WindowKind WindowRegistry::Kind(const QWidget* window) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [window](const Entry& e) { return e.window == window; });
    // An unregistered window counts as Document, so hiding it does not trigger the modal handling
    // in eventFilter.
    return it != entries_.end() ? it->kind : WindowKind::Document;
}

int WindowRegistry::WindowCount() const {
    return static_cast<int>(Windows().size());
}

QWidget* WindowRegistry::Window(int index) const {
    // Indexes count living windows only, so they can differ from positions in entries_.
    const std::vector<QWidget*> all = Windows();
    if (index < 0 || index >= static_cast<int>(all.size())) {
        return nullptr;
    }
    return all[static_cast<std::size_t>(index)];
}

std::vector<QWidget*> WindowRegistry::Windows() const {
    std::vector<QWidget*> all;
    for (const Entry& e : entries_) {
        if (!e.window.isNull()) {
            all.push_back(e.window.data());
        }
    }
    return all;
}

QWidget* WindowRegistry::FrontVisibleWindow() const {
    for (const Entry& e : entries_) {
        if (!e.window.isNull() && e.window->isVisible()) {
            return e.window.data();
        }
    }
    return nullptr;
}

void WindowRegistry::BringToFront(QWidget* window) {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [window](const Entry& e) { return e.window == window; });
    if (it != entries_.end() && it != entries_.begin()) {
        // Moves one entry and keeps the order of the rest: bringing C forward turns A, B, C into
        // C, A, B.
        std::rotate(entries_.begin(), it, it + 1);
    }
}

void WindowRegistry::BringForward(QWidget& window) {
    if (window.isMinimized()) {
        window.showNormal();
    } else {
        window.show();
    }
    window.raise();
    window.activateWindow();
    // Done directly as well, because a window that is already shown and active may get no event
    // that would move it.
    Instance().BringToFront(&window);
}

bool WindowRegistry::eventFilter(QObject* watched, QEvent* event) {
    QWidget* const window = qobject_cast<QWidget*>(watched);
    // An activation can reach a window that was hidden meanwhile: it stays where it is.
    if (event->type() == QEvent::Show ||
        (event->type() == QEvent::WindowActivate && window != nullptr && window->isVisible())) {
        BringToFront(window);
    } else if (event->type() == QEvent::Hide && Kind(window) == WindowKind::Modal) {
        // Once the hide has been handled: without a window manager nothing else would activate
        // the window behind a closed dialog, and the keys typed next would go nowhere.
        QTimer::singleShot(0, this, [this, dialog = QPointer<QObject>(watched)] {
            // The dialog may be deleted before this runs; the QPointer then yields null instead of
            // a dangling address.
            RestoreActivation(dialog.data());
        });
    }
    // The filter only observes, so the window still handles the event itself.
    return false;
}

void WindowRegistry::RestoreActivation(const QObject* closedDialog) {
    const QWidget* const active = QApplication::activeWindow();
    // The closed dialog can still be reported as active, so it does not count as a window that
    // holds activation.
    if (active != nullptr && active != closedDialog && active->isVisible()) {
        return;
    }
    if (QWidget* const front = FrontVisibleWindow()) {
        front->activateWindow();
    }
}

void WindowRegistry::Prune() {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return e.window.isNull(); }),
                   entries_.end());
}

} // namespace framework
