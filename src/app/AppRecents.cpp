// App's recent domains: the list, its Open Recent submenu, and its place in the settings.
#include "app/App.h"

#include "app/OpenRecentMenuItem.h"
#include "corefoundation/ArrayFunctions.h"
#include "corefoundation/CFArray.h"
#include "corefoundation/CFMutableArray.h"
#include "corefoundation/CFString.h"
#include "domains/PrefsID.h"
#include "domains/SmartPreferences.h"
#include "framework/ui/MenuBar.h"
#include "framework/ui/MenuLayer.h"

#include <algorithm>

namespace {

// The domain of one stored entry; nothing for an element that is no text or names no usable
// domain.
std::shared_ptr<const PrefsID> StoredEntry(const CoreFoundation::CFArray& entries,
                                           std::int64_t index) {
    const auto element = std::dynamic_pointer_cast<CoreFoundation::CFString>(
        CoreFoundation::CFValue(entries, index, CoreFoundation::kImmutable));
    if (CoreFoundation::IsNil(element)) {
        return nullptr;
    }
    const std::string line = element->VariantValue().StringValue();
    if (line.empty()) {
        return nullptr;
    }
    try {
        return PrefsID::Import(line);
    } catch (const framework::RuntimeException&) {
        // An identifier that could name some other file.
        return nullptr;
    }
}

} // namespace

void App::AddToRecentItems(const std::shared_ptr<const PrefsID>& id) {
    if (!id) {
        return;
    }
    std::erase_if(mRecentItems, [&](const std::shared_ptr<const PrefsID>& entry) {
        return entry->Operator_Compare(id) == 0;
    });
    mRecentItems.insert(mRecentItems.begin(), id);
}

std::vector<std::shared_ptr<const PrefsID>> App::RecentItems() const {
    return mRecentItems;
}

void App::BuildRecentsMenu() {
    framework::MenuItem* const submenu = framework::FindMenuItem("FileOpenRecent");
    if (submenu == nullptr) {
        return;
    }
    // The old items stay alive while a command of one of them runs (the menu layer holds it),
    // and their actions go only when the event loop next gets control.
    submenu->RemoveAll();
    const std::size_t shown = std::min(mRecentItems.size(), kRecentsInMenu);
    for (std::size_t i = 0; i < shown; ++i) {
        submenu->Append(std::make_shared<OpenRecentMenuItem>(mRecentItems[i]));
    }
    submenu->SetEnabled(!mRecentItems.empty());
}

void App::LoadRecentItems() {
    const auto stored =
        std::dynamic_pointer_cast<CoreFoundation::CFArray>(Prefs().CFValue(kRecentItemsKey));
    if (CoreFoundation::IsNil(stored)) {
        // Missing, or not a list: nothing to load; quitting stores a proper list.
        return;
    }
    for (std::int64_t i = 0; i < stored->Count(); ++i) {
        if (auto entry = StoredEntry(*stored, i)) {
            mRecentItems.push_back(std::move(entry));
        }
    }
}

void App::StoreRecentItems() {
    const auto entries = std::make_shared<CoreFoundation::CFMutableArray>(0);
    const std::size_t stored = std::min(mRecentItems.size(), kRecentsStored);
    for (std::size_t i = 0; i < stored; ++i) {
        entries->Append(CoreFoundation::MakeCFString(mRecentItems[i]->Export()));
    }
    Prefs().SetValue(kRecentItemsKey, framework::Variant(entries));
}
