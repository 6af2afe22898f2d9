// Whether a row still names the entry it shows. Another program may write the domain at any
// moment, and every change first takes in what it wrote: by then the row's entry may be gone, a
// container on its way may be of another kind, or an array's elements may have moved so that the
// row's index names another element. A change goes only to the entry the user chose.
#include "valuelist/DefaultsListBox.h"

#include "framework/ui/Services.h"
#include "platform/cf/CFArray.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFPropertyList.h"

#include <vector>

namespace {

bool HoldsTheSameValue(CFTypeRef now, CFTypeRef shown) {
    return now == shown || _CFPropertyListEqualExactly(now, shown) != 0;
}

} // namespace

DefaultsListBox::RowEntry DefaultsListBox::rowEntry(std::int64_t row) const {
    if (!mRootDict || row < 0 || row >= ListCount()) {
        return RowEntry::Gone;
    }
    // From the top level down to the row.
    std::vector<const framework::ListboxRow*> chain;
    for (const framework::ListboxRow* at = &Row(row); !IsRoot(*at); at = at->parent) {
        chain.push_back(at);
    }
    CFTypeRef current = mRootDict->Reference();
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
        const framework::ListboxRow& step = **at;
        if (IsEntryOfDictionary(step)) {
            if (CFGetTypeID(current) != CFDictionaryGetTypeID()) {
                return RowEntry::Gone;
            }
            current = CFDictionaryGetValue(static_cast<CFDictionaryRef>(current), step.itemKey);
            if (current == nullptr) {
                return RowEntry::Gone;
            }
            continue;
        }
        // An element is the one its row shows only while it holds the same value.
        if (CFGetTypeID(current) != CFArrayGetTypeID() ||
            step.itemNumber >= CFArrayGetCount(static_cast<CFArrayRef>(current))) {
            return RowEntry::Gone;
        }
        current = CFArrayGetValueAtIndex(static_cast<CFArrayRef>(current), step.itemNumber);
        if (!HoldsTheSameValue(current, step.item)) {
            return RowEntry::Moved;
        }
    }
    return RowEntry::Stands;
}

bool DefaultsListBox::rowEntryGone(std::int64_t row) {
    const RowEntry state = rowEntry(row);
    if (state == RowEntry::Stands) {
        return false;
    }
    changeRefused(row >= 0 && row < ListCount() ? RowID(row) : RowIdentity(), state);
    return true;
}

void DefaultsListBox::changeRefused(const RowIdentity& entry, RowEntry state) {
    std::string path;
    for (const std::string& key : entry) {
        path += (path.empty() ? "" : " \u203A ") + key;
    }
    // The step recorded for the change wrote nothing; an Undo that ended the edit ends there.
    mUndoer->Pop();
    mEditCellDidNotChange = true;
    mRootDict->ReloadIfChanged();
    const std::string what = state == RowEntry::Gone ? "is no longer in the domain"
                                                     : "no longer holds what the window showed";
    framework::Services::Refuse(QString::fromStdString(
        "Nothing was written: \"" + path + "\" " + what +
        ", another program changed it. The window now shows the domain as it is."));
    raiseSave(true);
}

bool DefaultsListBox::selectedEntryGone() {
    const std::int64_t row = ListIndex();
    return row >= 0 && rowEntryGone(row);
}
