#pragma once
// A value list on a domain of an empty store root, and an owner that answers the list's events
// as the domain editor window does: Save synchronises and rebuilds on the next pass of the event
// loop, SuppressReloads is kept, GetDomain names the domain, the up arrow with nothing selected
// selects the last row, and clicks are ignored while the window is being activated.

#include "PrefsRootTestSupport.h"

#include "framework/ui/KeyText.h"
#include "framework/ui/Services.h"
#include "valuelist/DefaultsListBox.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

// One line per row: two blanks per level, the key, type and value, "+" for an expanded folder
// and, when asked, "selected" for a selected row.
inline std::vector<std::string> ShownRows(const DefaultsListBox& list,
                                          bool marksSelection = false) {
    std::vector<std::string> rows;
    for (std::int64_t i = 0; i < list.ListCount(); ++i) {
        rows.push_back(std::string(2 * static_cast<std::size_t>(list.RowDepth(i)), ' ') +
                       list.Cell(i, 0) + " " + list.Cell(i, 1) + " " + list.Cell(i, 2) +
                       (list.RowIsFolder(i) && list.Expanded(i) ? " +" : "") +
                       (marksSelection && list.Selected(i) ? " selected" : ""));
    }
    return rows;
}

// The row whose key path is keyPath; -1 when none.
inline std::int64_t RowOfKeyPath(const DefaultsListBox& list, const std::string& keyPath) {
    for (std::int64_t i = 0; i < list.ListCount(); ++i) {
        if (list.RowInfoAt(i)->KeyPath() == keyPath) {
            return i;
        }
    }
    return -1;
}

// The list with its event handlers open to the tests.
class ExposedList : public DefaultsListBox {
public:
    using DefaultsListBox::Event_CellKeyDown;
    using DefaultsListBox::Event_EnableMenuItems;
    using DefaultsListBox::Event_KeyDown;
};

class WindowLikeOwner : public DefaultsListBoxOwner {
public:
    explicit WindowLikeOwner(DefaultsListBox& list) : mList(list) {
        rebuildTimer.setSingleShot(true);
        rebuildTimer.setInterval(0);
        QObject::connect(&rebuildTimer, &QTimer::timeout, [this] { mList.Rebuild(filter); });
    }

    void RowsChanged() override { ++rowsChanged; }
    void Change() override { ++changes; }
    void Save(bool rebuild) override {
        ++saves;
        saveFlags.push_back(rebuild);
        if (!mList.RootDict()->Sync()) {
            framework::Services::Beep();
            framework::Services::MessageBox("Save failed somehow");
        }
        rebuildTimer.start();
    }
    void SuppressReloads(bool suppress) override { suppressReloads = suppress; }
    std::string GetDomain() override { return domain; }
    bool KeyDown(const std::string& key) override {
        if (key.size() == 1 && key[0] == framework::KeyCodes::kUp && mList.ListIndex() < 0 &&
            mList.ListCount() > 0) {
            mList.SetListIndex(mList.ListCount() - 1);
            return true;
        }
        return false;
    }
    bool CellClick(std::int64_t, std::int64_t, std::int64_t, std::int64_t) override {
        return activationState < 3;
    }
    void CellGotFocus(std::int64_t row, std::int64_t column) override {
        gotFocus.emplace_back(row, column);
    }

    std::string filter;
    std::string domain;
    bool suppressReloads = false;
    int activationState = 3;
    int rowsChanged = 0;
    int changes = 0;
    int saves = 0;
    std::vector<bool> saveFlags;
    std::vector<std::pair<std::int64_t, std::int64_t>> gotFocus;
    QTimer rebuildTimer;

private:
    DefaultsListBox& mList;
};

class ValueListTest : public PrefsRootTest {
protected:
    void TearDown() override {
        owner_.reset();
        list.reset();
        PrefsRootTest::TearDown();
    }

    // Seeds the domain, then opens a list on it with an empty filter.
    void Open(std::initializer_list<std::pair<std::string, CFTypePtr>> values) {
        Seed(id, values);
        OpenList();
    }
    // Opens the list on what the store holds.
    void OpenList() {
        list = std::make_unique<ExposedList>();
        owner_ = std::make_unique<WindowLikeOwner>(*list);
        list->SetOwner(owner_.get());
        list->resize(700, 400);
        list->SetBundleID(id, store);
        list->Rebuild("");
        Settle();
    }
    WindowLikeOwner& Owner() { return *owner_; }
    ExposedList& Exposed() { return static_cast<ExposedList&>(*list); }

    std::vector<std::string> Rows() const { return ShownRows(*list); }
    std::vector<std::string> SelectedKeys() const {
        std::vector<std::string> keys;
        for (std::int64_t i = 0; i < list->ListCount(); ++i) {
            if (list->Selected(i)) {
                keys.push_back(list->RowInfoAt(i)->KeyPath());
            }
        }
        return keys;
    }
    std::int64_t RowOf(const std::string& keyPath) const { return RowOfKeyPath(*list, keyPath); }
    // Lets the deferred work of the list (restore after the sort, width, rebuilds) run.
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    const PrefsID id{"com.example.List", PrefsID::Location::User, ""};
    std::unique_ptr<DefaultsListBox> list;

private:
    std::unique_ptr<WindowLikeOwner> owner_;
};
