#pragma once
// What scenes of domain windows share: opening a domain as the program opens it, finding a row by
// key path, and letting pending events run.

#include "app/App.h"
#include "domains/PrefsID.h"
#include "domains/RowInfo.h"
#include "editor/DefaultsWin.h"
#include "framework/ui/WindowRegistry.h"
#include "valuelist/DefaultsListBox.h"

#include <QCoreApplication>
#include <QEvent>

#include <cstdint>
#include <memory>
#include <string>

namespace screenshots {

// Lets pending events run, passes times over.
inline void Settle(int passes = 4) {
    for (int i = 0; i < passes; ++i) {
        QCoreApplication::processEvents();
    }
}

// The user domain's window, opened as the program opens it and settled.
inline DefaultsWin* OpenSample(const char* domain = "com.vellumark.Sample") {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    App::Instance().HandleOpenID(std::make_shared<PrefsID>(domain, PrefsID::Location::User, ""));
    Settle(3);
    return dynamic_cast<DefaultsWin*>(framework::WindowRegistry::Instance().FrontVisibleWindow());
}

// The row of the entry at keyPath (keys joined by tabs), or -1.
inline std::int64_t RowOf(const DefaultsListBox& list, const std::string& keyPath) {
    for (std::int64_t row = 0; row < list.ListCount(); ++row) {
        if (const auto info = list.RowInfoAt(row); info && info->KeyPath() == keyPath) {
            return row;
        }
    }
    return -1;
}

} // namespace screenshots
