// The list's clipboard: Copy as an XML property list (with the key of one dictionary entry in a
// flavour of its own), Copy Key, Copy Value and Copy as Command.
#include "valuelist/DefaultsListBox.h"

#include "corefoundation/PropertyListFunctions.h"
#include "framework/ui/Clipboard.h"
#include "framework/ui/Services.h"
#include "valuelist/ValueDisplay.h"
#include "valuelist/WriteCommand.h"

namespace {

bool IsArrayElement(const framework::Variant& keyTag) {
    return keyTag.GetKind() == framework::Variant::Kind::Int32 ||
           keyTag.GetKind() == framework::Variant::Kind::Int64;
}

} // namespace

void DefaultsListBox::copyToClipboard(bool /*cut*/, CopyType type) {
    const std::int64_t row = ListIndex();
    if (row < 0) {
        framework::Services::Beep();
        return;
    }
    switch (type) {
    case CopyType::Plist: {
        std::string key;
        std::string xml;
        if (!getSelectedValues(key, xml)) {
            framework::Services::Beep();
            return;
        }
        std::vector<framework::Clipboard::RawData> flavours;
        if (!key.empty()) {
            flavours.push_back({kKeyFlavour, std::move(key)});
        }
        framework::Clipboard::Put(xml, flavours);
        break;
    }
    case CopyType::Value: {
        const std::shared_ptr<CoreFoundation::CFType> value = RowInfoAt(row)->Value();
        if (CoreFoundation::IsNil(value)) {
            framework::Services::Beep();
            return;
        }
        framework::Clipboard::Put(CopiedValueText(value->Reference()));
        break;
    }
    case CopyType::Key:
        framework::Clipboard::Put(CellTag(row, 0).StringValue());
        break;
    case CopyType::Command: {
        const std::optional<std::string> command = commandForRow(row);
        if (!command) {
            framework::Services::Beep();
            return;
        }
        framework::Clipboard::Put(*command);
        break;
    }
    default:
        framework::Services::Beep();
        return;
    }
}

bool DefaultsListBox::getSelectedValues(std::string& key, std::string& xml) {
    if (SelCount() != 1) {
        return false;
    }
    const std::int64_t row = ListIndex();
    const framework::Variant keyTag = CellTag(row, 0);
    key = IsArrayElement(keyTag) ? std::string() : keyTag.StringValue();
    xml = CoreFoundation::XMLValue(
        std::dynamic_pointer_cast<const CoreFoundation::CFPropertyList>(RowInfoAt(row)->Value()));
    return !xml.empty();
}

std::optional<std::string> DefaultsListBox::commandForRow(std::int64_t row) const {
    if (IsArrayElement(CellTag(row, 0)) || !mPrefsID) {
        return std::nullopt;
    }
    // A command writes a top-level key: for a row further down, the whole entry that holds it.
    const std::string rootKey = RowInfoAt(row)->RootKey();
    const std::shared_ptr<CoreFoundation::CFType> value =
        RowInfo(RowInfo(mRootDict), framework::Variant(rootKey)).Value();
    if (CoreFoundation::IsNil(value)) {
        return std::nullopt;
    }
    return defaultsWriteCommand(*mPrefsID, rootKey, value->Reference());
}
