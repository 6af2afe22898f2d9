// How the value list commits an edited cell: a changed key renames the entry, a changed value
// text becomes a value of the row's type, a Boolean comes from its check box or its "YES"/"NO"
// text. Each change records its undo step first, then writes through the domain and raises Save,
// which synchronises it.
#include "valuelist/DefaultsListBox.h"

#include "corefoundation/CFBoolean.h"
#include "corefoundation/CFData.h"
#include "corefoundation/CFDate.h"
#include "corefoundation/CFMutableArray.h"
#include "corefoundation/CFMutableDictionary.h"
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFString.h"
#include "corefoundation/PlatformStrings.h"
#include "framework/ShownLine.h"
#include "framework/System.h"
#include "framework/TextCase.h"
#include "framework/TextExcerpt.h"
#include "framework/TextTrim.h"
#include "framework/ui/Services.h"
#include "valuelist/TypedValueText.h"

namespace {

using CoreFoundation::CFType;

// The value of the row's type for a committed value; nil when the text is no such value.
std::shared_ptr<CFType> NewValue(const std::string& type, const framework::Variant& v) {
    if (type == "String") {
        return CoreFoundation::MakeCFString(v.StringValue());
    }
    if (type == "Boolean") {
        return CoreFoundation::MakeCFBoolean(v.BooleanValue());
    }
    if (type == "Number") {
        const auto number = ParseNumberText(v.StringValue(), CurrentNumberSeparators());
        if (!number) {
            return nullptr;
        }
        return number->integer ? CoreFoundation::MakeCFNumber(number->integerValue)
                               : CoreFoundation::MakeCFNumber(number->realValue);
    }
    if (type == "Date") {
        const auto date = ParseDateText(v.StringValue());
        return date ? std::make_shared<CoreFoundation::CFDate>(*date) : nullptr;
    }
    if (type == "Data") {
        return std::make_shared<CoreFoundation::CFData>(v.MemoryBlockValue());
    }
    return nullptr;
}

bool KnownValueType(const std::string& type) {
    return type == "String" || type == "Boolean" || type == "Number" || type == "Date" ||
           type == "Data";
}

// Why the text does not read back as a value of the type (other texts would store a made-up
// value); empty when it does.
std::string RefusalOf(const std::string& type, const std::string& text) {
    if (type == "Number") {
        return NumberTextRefusal(text, CurrentNumberSeparators());
    }
    if (type == "Date") {
        return DateTextRefusal(text);
    }
    return {};
}

void Refuse(const std::string& reason) {
    framework::Services::Refuse(QString::fromStdString(reason));
}

bool YesText(const std::string& text) {
    const std::string_view trimmed = framework::Trim(text);
    for (const char* yes : {"YES", "Y", "true", "1"}) {
        if (framework::EqualsIgnoringCase(trimmed, yes)) {
            return true;
        }
    }
    return false;
}

} // namespace

void DefaultsListBox::Event_CellAction(std::int64_t row, std::int64_t column) {
    const framework::Variant old = CellTag(row, column);
    try {
        commitCell(row, column);
    } catch (const framework::RuntimeException& failure) {
        const std::string why = failure.Message();
        Refuse(why.empty() ? "Not changed" : "Not changed: " + why);
        SetCell(row, column, framework::ShownLine(old.StringValue()));
    }
}

std::string DefaultsListBox::Event_CellEditText(std::int64_t row, std::int64_t column) {
    // A key's or a value's cell shows its text shortened; its tag keeps the whole text, which the
    // editor starts from and the commit compares with. A Boolean is edited as its YES or NO.
    const framework::Variant& tag = CellTag(row, column);
    if (tag.GetKind() == framework::Variant::Kind::String &&
        (column == 0 || Cell(row, 1) != "Boolean")) {
        return tag.StringValue();
    }
    return Cell(row, column);
}

void DefaultsListBox::commitCell(std::int64_t row, std::int64_t column) {
    const std::string type = Cell(row, 1);
    if (column == 2 && type == "Boolean") {
        if (mIgnoreCellCheck) {
            return;
        }
        if (mEditCellInProgress) {
            // The "YES"/"NO" text the user typed in place of the check box.
            const bool state = YesText(Cell(row, 2));
            mIgnoreCellCheck = true;
            SetCellCheck(row, 2, state);
            mIgnoreCellCheck = false;
        }
        setValueFromCheckbox(row);
        return;
    }
    if (!mEditCellInProgress) {
        return;
    }
    // The whole texts: the cell held all that was typed, and its tag holds the whole old text.
    const std::string old = CellTag(row, column).StringValue();
    const std::string typed = Cell(row, column);
    if (typed == old) {
        mEditCellDidNotChange = true;
        SetCell(row, column, framework::ShownLine(old));
        return;
    }
    if (column == 0) {
        renameKey(row, old, typed);
    } else if (column == 2) {
        if (const std::string refusal = RefusalOf(type, typed); !refusal.empty()) {
            Refuse(refusal);
            SetCell(row, column, framework::ShownLine(old));
            return;
        }
        backup("Change");
        setValue(row, typed);
        SetCell(row, column, framework::ShownLine(typed));
        SetListIndex(row);
        raiseSave(false);
    }
}

void DefaultsListBox::renameKey(std::int64_t row, const std::string& oldKey,
                                const std::string& newKey) {
    const std::shared_ptr<RowInfo> info = RowInfoAt(row);
    if (!info) {
        throw framework::NilObjectException("row without its entry");
    }
    const auto container = framework::Cast<CoreFoundation::CFMutableDictionary>(info->Container());
    if (!container) {
        throw framework::NilObjectException("the entry's dictionary is gone");
    }
    if (container->HasKey(CoreFoundation::MakeCFString(newKey))) {
        framework::Services::MessageBox(QStringLiteral("This key is already in use"), this);
        SetCell(row, 0, framework::ShownLine(oldKey));
        return;
    }
    backup("Rename");
    // The step may have read the domain again: the entry and its dictionary as it holds them now.
    if (rowEntryGone(row)) {
        return;
    }
    const auto current = framework::Cast<CoreFoundation::CFMutableDictionary>(info->Container());
    if (current->HasKey(CoreFoundation::MakeCFString(newKey))) {
        mUndoer->Pop();
        framework::Services::MessageBox(QStringLiteral("This key is already in use"), this);
        SetCell(row, 0, framework::ShownLine(oldKey));
        return;
    }
    mRootDict->Rename(current, oldKey, newKey, info->RootKey());
    // The row is the entry under its new key from now on.
    const RowIdentity before = info->KeyTexts();
    const framework::ListboxRow& renamed = Row(row);
    framework::ListboxItem item;
    item.item = CFRetain(renamed.item);
    item.key = CoreFoundation::detail::CreatePlatformString(newKey, kCFStringEncodingUTF8);
    item.number = -1;
    item.flags = renamed.itemFlags;
    SetRowItem(row, item);
    renameShownDespiteFilter(before, RowID(row));
    raiseSave(true);
}

void DefaultsListBox::setValueFromCheckbox(std::int64_t row) {
    const bool state = CellCheck(row, 2);
    backup("Change");
    setValue(row, state);
    // Synchronised at once like every other change, not at some later save.
    raiseSave(false);
}

void DefaultsListBox::setValue(std::int64_t row, const framework::Variant& v) {
    const std::shared_ptr<RowInfo> info = RowInfoAt(row);
    const std::string type = Cell(row, 1);
    if (!KnownValueType(type)) {
        framework::System::DebugLog("Unknown type: " + type);
        return;
    }
    const std::shared_ptr<CFType> value = NewValue(type, v);
    if (CoreFoundation::IsNil(value)) {
        Refuse("Not a " + type + ": " + framework::QuotedExcerpt(v.StringValue()));
        framework::System::DebugLog("Could not create new value from " + v.StringValue());
        return;
    }
    if (type == "Boolean") {
        SetCell(row, 2, v.BooleanValue() ? "YES" : "NO");
    }
    if (!info) {
        throw framework::NilObjectException("row without its entry");
    }
    if (rowEntryGone(row)) {
        return;
    }
    const std::shared_ptr<CFType> container = info->Container();
    if (const auto dictionary =
            std::dynamic_pointer_cast<CoreFoundation::CFMutableDictionary>(container)) {
        mRootDict->SetValue(dictionary, CellTag(row, 0).StringValue(), value, info->RootKey());
    } else if (const auto array =
                   std::dynamic_pointer_cast<CoreFoundation::CFMutableArray>(container)) {
        mRootDict->SetValue(array, CellTag(row, 0).Int64Value(), value, info->RootKey());
    } else {
        return;
    }
    // The row shows the value written from now on: a change typed ahead of the rows' refresh
    // finds its entry holding what its row shows.
    const framework::ListboxRow& changed = Row(row);
    framework::ListboxItem item;
    item.item = CFRetain(value->Reference());
    item.key = changed.itemKey != nullptr ? CFRetain(changed.itemKey) : nullptr;
    item.number = changed.itemNumber;
    item.flags = changed.itemFlags;
    SetRowItem(row, item);
    SetCellTag(row, 2, type == "Data" ? framework::Variant(value) : v);
}

void DefaultsListBox::raiseSave(bool rebuild) {
    // The change is written: its step ends here, before anything from outside can come in.
    if (mRootDict) {
        mSnapshots.End(*mRootDict);
    }
    if (mOwner != nullptr) {
        mOwner->Save(rebuild);
    }
}
