#pragma once
// The program whole on a copy of the sample store: what the end-to-end tests share.
#include "TemporaryStoreRoot.h"
#include "bridge/NSSearchField.h"
#include "chooser/DomainChooser.h"
#include "editor/DefaultsWin.h"
#include "framework/ui/WindowRegistry.h"
#include "platform/appkit/AppKit.h"
#include "valuelist/DefaultsListBox.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace program_test {

namespace fs = std::filesystem;

template <class Window> Window* Front() {
    for (QWidget* window : framework::WindowRegistry::Instance().Windows()) {
        if (auto* const found = dynamic_cast<Window*>(window); found && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

inline std::string Text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The row of the list whose key cell reads key; -1 when there is none.
inline std::int64_t RowOf(const DefaultsListBox& list, const std::string& key) {
    for (std::int64_t row = 0; row < list.ListCount(); ++row) {
        if (list.Cell(row, 0) == key) {
            return row;
        }
    }
    return -1;
}

// The row of the list whose entry's key path is keyPath (keys joined by tabs); -1 when there is
// none. Unlike a key cell, which shows a long key shortened, a key path holds the whole key.
inline std::int64_t RowAtPath(const DefaultsListBox& list, const std::string& keyPath) {
    for (std::int64_t row = 0; row < list.ListCount(); ++row) {
        if (list.RowInfoAt(row)->KeyPath() == keyPath) {
            return row;
        }
    }
    return -1;
}

// Copies the sample store into the root: the user's folder and the machine's.
inline void CopySampleStore(const TemporaryStoreRoot& root) {
    fs::copy(fs::path(VM_SAMPLE_DIR) / "machine", root.Root(), fs::copy_options::recursive);
    fs::create_directories(root.Home());
    fs::copy(fs::path(VM_SAMPLE_DIR) / "user", root.Home(), fs::copy_options::recursive);
}

// In the chooser of the started program: the filter leaves one domain and Return opens it. The
// domain's window, nullptr when none opened.
inline DefaultsWin* OpenFromChooser(const char* filterTyped) {
    DomainChooser* const chooser = Front<DomainChooser>();
    if (chooser == nullptr) {
        ADD_FAILURE() << "no chooser";
        return nullptr;
    }
    auto* const filter = chooser->findChild<Cocoa::NSSearchField*>("filterEdit");
    QWidget* const filterText = appkit::WidgetOf(filter->id());
    QTest::keyClicks(filterText, filterTyped);
    if (!QTest::qWaitFor(
            [&] { return chooser->findChild<framework::Listbox*>("lb")->ListCount() == 1; },
            5000)) {
        ADD_FAILURE() << "the filter left other than one domain";
        return nullptr;
    }
    QTest::keyClick(filterText, Qt::Key_Return);
    if (!QTest::qWaitFor([] { return Front<DefaultsWin>() != nullptr; }, 5000)) {
        ADD_FAILURE() << "no domain window opened";
    }
    return Front<DefaultsWin>();
}

// Selects the row and types a key to the list (Space, Tab); the cell editor it opens, nullptr
// when none opened.
inline QLineEdit* EditorOpenedBy(DefaultsListBox& list, std::int64_t row, Qt::Key key) {
    if (row < 0) {
        ADD_FAILURE() << "no such row";
        return nullptr;
    }
    list.SetListIndex(row);
    list.setFocus();
    QTest::keyClick(list.View(), key);
    QLineEdit* editor = nullptr;
    if (!QTest::qWaitFor(
            [&] { return (editor = list.View()->findChild<QLineEdit*>()) && editor->isVisible(); },
            5000)) {
        return nullptr;
    }
    return editor;
}

} // namespace program_test
