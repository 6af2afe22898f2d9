#pragma once
// What the benchmarks of the domain window share: a window opened, painted, settled and closed as
// the program does these.

#include "app/App.h"
#include "domains/PrefsID.h"
#include "editor/DefaultsWin.h"
#include "framework/ui/WindowRegistry.h"
#include "valuelist/DefaultsListBox.h"

#include <QCoreApplication>
#include <QTreeView>

#include <memory>
#include <string>

namespace bench {

// Opens the user's domain as the program does (App::HandleOpenID); the window shown.
inline DefaultsWin* OpenWindow(const std::string& domain) {
    App::Instance().HandleOpenID(std::make_shared<PrefsID>(domain, PrefsID::Location::User, ""));
    return dynamic_cast<DefaultsWin*>(framework::WindowRegistry::Instance().FrontVisibleWindow());
}

inline void Paint(DefaultsWin& window) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window.repaint();
    window.lb()->View()->viewport()->repaint();
}

// Runs the deferred work of the window until its activation has settled.
inline void Settle(DefaultsWin& window) {
    for (int pass = 0; pass < 100 && window.ActivationState() != 3; ++pass) {
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

inline void CloseWindow(DefaultsWin* window) {
    if (window != nullptr) {
        window->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace bench
