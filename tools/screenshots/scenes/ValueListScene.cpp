// A domain in the value list: nested dictionaries and arrays expanded, every kind of value, a long
// data value, one row selected; then the same domain under the filter text "main"; a value being
// edited and the Add Element sheet.
#include "Scene.h"

#include "corefoundation/CoreFoundation.h"
#include "domains/DomainStore.h"
#include "framework/ui/SegmentedControl.h"
#include "valuelist/DefaultsListBox.h"
#include "valuelist/NewValueWin.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

using namespace CoreFoundation;
using Value = std::shared_ptr<CFType>;

// A domain held in memory, so that the scene reads and writes no preference files.
class ShowcaseStore : public DomainStore {
public:
    // Keyed by a std::map, so keys come out in byte order, not in the order Showcase() puts them:
    // "AppleLanguages", "AuthToken", "Empty Settings" and so on.
    std::map<std::string, std::shared_ptr<CFPropertyList>> values;

    std::vector<std::string> KeysForApp(const std::string&, bool) override {
        std::vector<std::string> keys;
        for (const auto& entry : values) {
            keys.push_back(entry.first);
        }
        return keys;
    }
    // Ignores the domain, the Boolean and the requested mutability: each lookup depends on the key
    // alone and hands out the stored object itself, not a copy. An unknown key gives null.
    std::shared_ptr<CFPropertyList> ValueForApp(const std::string& key, const std::string&, bool,
                                                Mutability) override {
        const auto found = values.find(key);
        return found == values.end() ? nullptr : found->second;
    }
    // The setters discard what they are given, so an edit made through the list never reaches
    // `values`.
    void SetValueForApp(const std::string&, const std::string&, bool,
                        const std::shared_ptr<const CFPropertyList>&) override {}
    void RemoveAll(const std::string&, bool) override {}
    void SetMultiple(const std::string&, bool,
                     const std::shared_ptr<const CFDictionary>&) override {}
    void ReplaceAll(const std::string&, bool, const std::shared_ptr<const CFDictionary>&) override {
    }
    // Reports success although there is nothing to write, so a caller that checks the result
    // carries on as after a real sync.
    bool SyncForApp(const std::string&, bool) override { return true; }
};

// Takes values as pointers to the base CFType, which lets a Dict or Arr be passed directly as an
// element of another. Inner calls are evaluated first, so a nested literal builds from the leaves
// up.
std::shared_ptr<CFMutableDictionary>
Dict(std::initializer_list<std::pair<const char*, Value>> entries) {
    auto dict = std::make_shared<CFMutableDictionary>();
    for (const auto& [key, value] : entries) {
        dict->SetCFValue(MakeCFString(key), value);
    }
    return dict;
}

std::shared_ptr<CFMutableArray> Arr(std::initializer_list<Value> elements) {
    auto array = std::make_shared<CFMutableArray>();
    for (const Value& element : elements) {
        array->Append(element);
    }
    return array;
}

Value Bytes(std::size_t count) {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        // The cast keeps the low eight bits, so the sequence wraps: i = 6 gives 233, i = 7 gives
        // 270, stored as 14. It repeats after 256 bytes, and the content is identical on every
        // run.
        bytes.push_back(static_cast<char>(i * 37 + 11));
    }
    return std::make_shared<CFData>(framework::MemoryBlock::FromString(bytes));
}

std::shared_ptr<ShowcaseStore> Showcase() {
    auto store = std::make_shared<ShowcaseStore>();
    const auto put = [&](const char* key, const Value& value) {
        // The cast yields null for a value that is not a CFPropertyList. The key would still be
        // listed by KeysForApp, but ValueForApp would return null for it.
        store->values[key] = std::dynamic_pointer_cast<CFPropertyList>(value);
    };
    put("AppleLanguages", Arr({MakeCFString("en"), MakeCFString("de"), MakeCFString("fr")}));
    // Nested deep enough to give paths such as Window Frame, Screens, 0, main, which the ValueList
    // scene expands and later selects.
    put("Window Frame",
        Dict({{"x", MakeCFNumber(std::int64_t{120})},
              {"width", MakeCFNumber(1024.5)},
              {"Screens",
               Arr({Dict({{"id", MakeCFNumber(std::int64_t{1})}, {"main", MakeCFBoolean(true)}}),
                    Dict({{"id", MakeCFNumber(std::int64_t{2})},
                          {"main", MakeCFBoolean(false)}})})}}));
    // A fixed time rather than the current one keeps the picture the same from run to run.
    put("LastOpened", std::make_shared<CFDate>(framework::Date(2024, 6, 11, 9, 41, 0)));
    put("ShowToolbar", MakeCFBoolean(true));
    put("Volume", MakeCFNumber(0.75));
    put("LaunchCount", MakeCFNumber(std::int64_t{42}));
    put("Icon", Bytes(12));
    put("AuthToken", Bytes(300));
    put("Name", MakeCFString("Vellumark"));
    put("Recent", Arr({}));
    put("Empty Settings", Dict({}));
    return store;
}

// Shows the list on the showcase domain, built.
void ShowShowcase(DefaultsListBox& list) {
    list.setWindowTitle(QStringLiteral("com.example.Showcase"));
    list.resize(760, 420);
    // Each call gets a store of its own, so the scenes share no data. The store is set before
    // Rebuild, which needs a domain to list.
    list.SetBundleID(PrefsID("com.example.Showcase", PrefsID::Location::User, ""), Showcase());
    list.show();
    list.Rebuild("");
}

} // namespace

VM_SCREENSHOT_SCENE(ValueList) {
    DefaultsListBox list;
    ShowShowcase(list);
    // The restoration that follows the rebuild's sort comes first, as before a user's first click.
    QCoreApplication::processEvents();
    // Parents come before children, because a nested row can be found only once its parent is
    // expanded. Path parts are joined by tabs, and an array element's part is its index.
    for (const char* path :
         {"AppleLanguages", "Window Frame", "Window Frame\tScreens", "Window Frame\tScreens\t0"}) {
        // ListCount() is read again on each pass, since expanding a row changes the number of
        // rows.
        for (std::int64_t row = 0; row < list.ListCount(); ++row) {
            if (list.RowInfoAt(row)->KeyPath() == path) {
                list.SetExpanded(row, true);
            }
        }
    }
    // Looked up after the expansions, which shift the row numbers.
    for (std::int64_t row = 0; row < list.ListCount(); ++row) {
        if (list.RowInfoAt(row)->KeyPath() == "Volume") {
            list.SetListIndex(row);
        }
    }
    QCoreApplication::processEvents();
    shots.Take(QStringLiteral("ValueList"), list);

    list.Rebuild("main");
    QCoreApplication::processEvents();
    // A selected Boolean beside the selected dictionary: the item count and the check box in the
    // selection's text colour.
    for (std::int64_t row = 0; row < list.ListCount(); ++row) {
        if (list.RowInfoAt(row)->KeyPath() == "Window Frame\tScreens\t0\tmain") {
            list.SetSelected(row, true);
        }
    }
    QCoreApplication::processEvents();
    shots.Take(QStringLiteral("ValueListFiltered"), list);
    list.Close();
}

// A value being edited in its cell, and the sheet that asks for a new entry's key and type.
VM_SCREENSHOT_SCENE(ValueEditing) {
    DefaultsListBox list;
    ShowShowcase(list);
    QCoreApplication::processEvents();
    // Stays -1 until the row is found. "Name" is a top-level key, so no expansion is needed first.
    std::int64_t name = -1;
    for (std::int64_t row = 0; row < list.ListCount(); ++row) {
        if (list.RowInfoAt(row)->KeyPath() == "Name") {
            name = row;
        }
    }
    list.SetListIndex(name);
    list.EditCell(name, 2);
    // The cell's editor is reached as a child of the view. Its text is replaced but not committed
    // before the picture is taken.
    for (QLineEdit* editor : list.View()->findChildren<QLineEdit*>()) {
        editor->setText(QStringLiteral("Vellumark Preview"));
    }
    shots.Take(QStringLiteral("ValueListEditing"), list);
    list.ClearFocus();

    NewValueWin sheet;
    // Queued before Enter() because the timer fires only once an event loop runs, by which time
    // the sheet is up. The lambda captures by reference, so the sheet, the list and `shots` must
    // outlive it. Its last click cancels the sheet, letting Enter() return.
    QTimer::singleShot(0, [&] {
        sheet.nameEdit()->setText(QStringLiteral("Volume Level"));
        sheet.typeSeg()->Segment(3)->click();
        shots.Take(QStringLiteral("AddElementSheet"), sheet);
        shots.TakeDesktop(QStringLiteral("AddElementSheetOnWindow"), {&sheet, &list});
        sheet.cancelBut()->click();
    });
    // Required by Enter() for the answer, but not read afterwards, as the sheet is cancelled.
    std::string key;
    std::string type;
    sheet.Enter(&list, false, list.RootDict(), key, type);
    list.Close();
}
