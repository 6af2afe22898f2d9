// The list's clipboard: Copy and Cut as an XML property list (with the key of one dictionary
// entry in a flavour of its own), Copy Key, Copy Value, Copy as Command, and Paste.
#include "valuelist/DefaultsListBox.h"

#include "corefoundation/CFData.h"
#include "corefoundation/CFMutableArray.h"
#include "corefoundation/CFMutableDictionary.h"
#include "corefoundation/CFString.h"
#include "corefoundation/PlatformStrings.h"
#include "corefoundation/PropertyListFunctions.h"
#include "framework/FetchAhead.h"
#include "framework/StoreRoot.h"
#include "framework/TextTrim.h"
#include "framework/ui/Clipboard.h"
#include "framework/ui/OperationStep.h"
#include "framework/ui/Services.h"
#include "platform/cf/CoreFoundation.h"
#include "valuelist/ValueDisplay.h"
#include "valuelist/WriteCommand.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

namespace {

using CoreFoundation::CFType;

bool IsArrayElement(const framework::Variant& keyTag) {
    return keyTag.GetKind() == framework::Variant::Kind::Int32 ||
           keyTag.GetKind() == framework::Variant::Kind::Int64;
}

// How many levels the value takes: 1 for a leaf, one more for each container around the deepest
// leaf. Stops counting at limit.
std::size_t NestingDepth(CFTypeRef value, std::size_t limit) {
    if (limit == 0) {
        return 1;
    }
    const CFTypeID type = CFGetTypeID(value);
    std::size_t deepest = 0;
    if (type == CFArrayGetTypeID()) {
        const auto array = static_cast<CFArrayRef>(value);
        for (CFIndex i = 0; i < CFArrayGetCount(array) && deepest < limit; ++i) {
            deepest = std::max(deepest, NestingDepth(CFArrayGetValueAtIndex(array, i), limit - 1));
        }
    } else if (type == CFDictionaryGetTypeID()) {
        const auto dictionary = static_cast<CFDictionaryRef>(value);
        std::vector<const void*> values(static_cast<std::size_t>(CFDictionaryGetCount(dictionary)));
        CFDictionaryGetKeysAndValues(dictionary, nullptr, values.data());
        for (const void* element : values) {
            deepest = std::max(deepest, NestingDepth(element, limit - 1));
            if (deepest >= limit) {
                break;
            }
        }
    }
    return deepest + 1;
}

// Whether a domain's file can hold the value as an entry with a key path of pathLength keys: the
// file's own dictionary is the first level.
bool FitsInAFile(CFTypeRef value, std::size_t pathLength) {
    const auto limit = static_cast<std::size_t>(kCFPropertyListMaxDepth);
    return pathLength < limit && NestingDepth(value, limit - pathLength + 1) <= limit - pathLength;
}

std::string WrappedKeyText(const std::shared_ptr<CFType>& key) {
    return CoreFoundation::NotRetainedStringValue(key->Reference());
}

// Whether a pasted key goes in as its own string: an ASCII text (its text names it exactly) that
// is not blank and that the dictionary lacks, which uniqueKey would answer unchanged.
bool KeepsItsString(const CoreFoundation::CFDictionary& into, const std::shared_ptr<CFType>& key) {
    if (CFGetTypeID(key->Reference()) != CFStringGetTypeID()) {
        return false;
    }
    const std::optional<std::string_view> text =
        CoreFoundation::detail::AsciiView(static_cast<CFStringRef>(key->Reference()));
    if (!text || text->empty()) {
        return false;
    }
    // A text that does not begin with white space is not blank: no look for the rest.
    const bool blank = std::isspace(static_cast<unsigned char>(text->front())) != 0 &&
                       framework::Trim(*text).empty();
    return !blank && !into.HasKey(key);
}

// The entries of a pasted dictionary in the order of its keys (CFDictionary::Keys), read in one
// pass; the dictionary holds them. Each is wrapped only when it goes in (Wrapped), so that a paste
// of many entries holds no wrapper of every one of them at once.
struct PastedEntries {
    std::vector<const void*> keys;
    std::vector<const void*> values;
    std::size_t size() const { return keys.size(); }
};

PastedEntries EntriesOf(const CoreFoundation::CFDictionary& dictionary) {
    const auto count = static_cast<std::size_t>(dictionary.Count());
    PastedEntries entries{std::vector<const void*>(count), std::vector<const void*>(count)};
    CFDictionaryGetKeysAndValues(static_cast<CFDictionaryRef>(dictionary.Reference()),
                                 entries.keys.data(), entries.values.data());
    return entries;
}

// A pasted entry as the paste inserts it: its key, and its value with mutable containers.
struct PastedEntry {
    std::shared_ptr<CFType> key;
    std::shared_ptr<CFType> value;
};

PastedEntry Wrapped(const PastedEntries& entries, std::size_t i) {
    return {CFType::NewObject(entries.keys[i], false, CoreFoundation::kImmutable),
            CFType::NewObject(entries.values[i], false, CoreFoundation::kMutableContainers)};
}

void Refuse(const std::string& reason) {
    framework::Services::Refuse(QString::fromStdString(reason));
}

// Why the clipboard's text is no property list: its parser's first line says where.
std::string NoPropertyListReason(bool noText, const std::string& message) {
    if (noText) {
        return "Nothing to paste: the clipboard holds no text";
    }
    const std::string detail = message.substr(0, message.find_first_of("\r\n"));
    return "Not pasted: the clipboard holds no property list" +
           (detail.empty() ? std::string() : " (" + detail + ")");
}

} // namespace

void DefaultsListBox::copyToClipboard(bool cut, CopyType type) {
    const std::int64_t row = ListIndex();
    if (row < 0) {
        Refuse("Nothing to copy: no entry is selected");
        return;
    }
    switch (type) {
    case CopyType::Plist: {
        std::string key;
        std::string xml;
        if (!getSelectedValues(key, xml)) {
            Refuse("Not copied: the selection has no property-list form");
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
        const std::shared_ptr<CFType> value = RowInfoAt(row)->Value();
        if (CoreFoundation::IsNil(value)) {
            Refuse("Not copied: the entry has no value");
            return;
        }
        framework::Clipboard::Put(CopiedValueText(value->Reference()));
        break;
    }
    case CopyType::Key:
        framework::Clipboard::Put(CellTag(row, 0).StringValue());
        break;
    case CopyType::Command: {
        if (IsArrayElement(CellTag(row, 0))) {
            Refuse("No command: an array element has no key of its own");
            return;
        }
        const WriteCommandText command = commandForRow(row);
        if (command.problem != CommandProblem::None) {
            Refuse(command.Refusal());
            return;
        }
        framework::Clipboard::Put(command.text);
        break;
    }
    default:
        framework::Services::Beep();
        return;
    }
    if (cut) {
        DeleteSelected();
    }
}

bool DefaultsListBox::getSelectedValues(std::string& key, std::string& xml) {
    key.clear();
    std::shared_ptr<CFType> value;
    if (SelCount() == 1) {
        const std::int64_t row = ListIndex();
        const framework::Variant keyTag = CellTag(row, 0);
        if (!IsArrayElement(keyTag)) {
            key = keyTag.StringValue();
        }
        value = RowInfoAt(row)->Value();
    } else {
        // One entry per selected row, top down. Names that would meet (the same key in two
        // containers, an element's name that is also a key) are made unique: nothing selected is
        // left out.
        auto entries = std::make_shared<CoreFoundation::CFMutableDictionary>();
        std::int64_t elements = 0;
        for (std::int64_t row = 0; row < ListCount(); ++row) {
            if (!Selected(row)) {
                continue;
            }
            const std::shared_ptr<RowInfo> info = RowInfoAt(row);
            const framework::Variant rowKey = info->Key();
            const std::string name = IsArrayElement(rowKey)
                                         ? "Array Item " + std::to_string(elements++)
                                         : rowKey.StringValue();
            const std::shared_ptr<CFType> entry = info->Value();
            if (!CoreFoundation::IsNil(entry)) {
                entries->SetCFValue(CoreFoundation::MakeCFString(uniqueKey(*entries, name)), entry);
            }
        }
        value = entries;
    }
    xml = CoreFoundation::XMLValue(
        std::dynamic_pointer_cast<const CoreFoundation::CFPropertyList>(value));
    return !xml.empty();
}

WriteCommandText DefaultsListBox::commandForRow(std::int64_t row) const {
    WriteCommandText refused;
    refused.problem = CommandProblem::NoPropertyList;
    if (IsArrayElement(CellTag(row, 0)) || !mPrefsID) {
        return refused;
    }
    // A command writes a top-level key: for a row further down, the whole entry that holds it.
    const std::string rootKey = RowInfoAt(row)->RootKey();
    const std::shared_ptr<CFType> value =
        RowInfo(RowInfo(mRootDict), framework::Variant(rootKey)).Value();
    if (CoreFoundation::IsNil(value)) {
        return refused;
    }
    // A program on a store root of its own copies commands that write that store.
    const std::optional<std::filesystem::path> storeRoot =
        framework::StoreRoot::ChosenMachineRoot();
    return writeCommandText(*mPrefsID, rootKey, value->Reference(),
                            storeRoot ? storeRoot->string() : std::string());
}

void DefaultsListBox::pasteFromClipboard(bool spread) {
    const framework::StoppableOperation operation;
    // First, so that a paste of something that is no property list still leaves its step.
    backup("Paste");
    std::string key = framework::Clipboard::Raw(kKeyFlavour).value_or(std::string());
    const cf::Owned<CFMutableDataRef> text(CFDataCreateMutable(nullptr, 0));
    // The text lands in the data it is parsed in, with room for the byte after it that the
    // parser may need: the bytes are neither copied again nor moved.
    framework::Clipboard::TextInto([&text](std::size_t length) {
        CFDataSetLength(text.get(), static_cast<CFIndex>(length) + 1);
        CFDataSetLength(text.get(), static_cast<CFIndex>(length));
        return reinterpret_cast<char*>(CFDataGetMutableBytePtr(text.get()));
    });
    insertKeyAndXMLData(std::move(key), text.get(), spread);
}

void DefaultsListBox::insertKeyAndXMLValue(std::string key, const std::string& xml, bool spread) {
    const cf::Owned<CFMutableDataRef> data(CFDataCreateMutable(nullptr, 0));
    CFDataAppendBytes(data.get(), reinterpret_cast<const UInt8*>(xml.data()),
                      static_cast<CFIndex>(xml.size()));
    insertKeyAndXMLData(std::move(key), data.get(), spread);
}

void DefaultsListBox::insertKeyAndXMLData(std::string key, CFMutableDataRef xml, bool spread) {
    // Before the parse takes the bytes over.
    const bool noText = CFDataGetLength(xml) == 0;
    std::string message;
    // Leaves immutable, as the loaded domain holds them: the store and the undo steps share them.
    const std::shared_ptr<CFType> value = std::dynamic_pointer_cast<CFType>(
        CoreFoundation::NewCFPropertyListInPlace(xml, CoreFoundation::kMutableContainers, message));
    if (CoreFoundation::IsNil(value)) {
        Refuse(NoPropertyListReason(noText, message));
        return;
    }
    // Parsed, nothing written yet.
    framework::OperationStep();
    if (selectedEntryGone()) {
        return;
    }
    std::int64_t row = -1;
    std::shared_ptr<RowInfo> target;
    std::int64_t index = -1;
    determineInsertionLocation(row, target, index);
    // A value the file cannot hold would stay in the list while the store refuses it.
    if (!FitsInAFile(value->Reference(), std::max<std::size_t>(1, target->KeyTexts().size()))) {
        Refuse("Not pasted: nested deeper than a domain's file can hold (" +
               std::to_string(kCFPropertyListMaxDepth) + " levels)");
        return;
    }
    const std::shared_ptr<CFType> container = target->Container();
    const std::string rootKey = target->RootKey();
    const auto dictionary = std::dynamic_pointer_cast<CoreFoundation::CFDictionary>(value);
    // An empty dictionary has nothing to spread: it goes in as one entry.
    const bool spreads = dictionary && dictionary->Count() > 0;
    const PastedEntries entries = spreads ? EntriesOf(*dictionary) : PastedEntries();
    // Each entry inserted stays in view under the filter; without one, every entry is in view.
    const bool filtering = mFilter.Active();
    const auto inserted = [&](const framework::Variant& entry) {
        if (filtering) {
            ShowDespiteFilter(ContainerIdentityPlus(*target, entry));
        }
    };
    // The entry that holds the container is written once, however many entries go in.
    mRootDict->WritingEachEntryOnce([&] {
        if (index >= 0) {
            const auto array = framework::Cast<CoreFoundation::CFMutableArray>(container);
            if (spread && spreads) {
                for (std::size_t i = 0; i < entries.size(); ++i) {
                    inserted(index);
                    mRootDict->InsertElement(array, index++, Wrapped(entries, i).value, rootKey);
                }
                --index;
            } else {
                inserted(index);
                mRootDict->InsertElement(array, index, value, rootKey);
            }
        } else {
            const auto into = framework::Cast<CoreFoundation::CFMutableDictionary>(container);
            if (!key.empty() || !spreads) {
                key = uniqueKey(*into, key);
                inserted(key);
                mRootDict->SetValue(into, key, value, rootKey);
            } else {
                // One by one, so that each key is made unique against those written before it.
                // Room for them all is made first, and each key's place fetched a few keys
                // ahead: many keys into a large dictionary each wait on memory otherwise.
                mRootDict->MakeRoomForSets(*into, entries.size());
                framework::ForEachFetchingAhead(
                    entries.size(), [&](std::size_t i) { framework::FetchObject(entries.keys[i]); },
                    [&](std::size_t i, bool entry) {
                        mRootDict->PrefetchSet(*into, entries.keys[i], entries.values[i], entry);
                    },
                    [&](std::size_t i) {
                        const PastedEntry entry = Wrapped(entries, i);
                        if (KeepsItsString(*into, entry.key)) {
                            key = WrappedKeyText(entry.key);
                            inserted(key);
                            mRootDict->SetValue(into, entry.key, key, entry.value, rootKey);
                            return;
                        }
                        key = uniqueKey(*into, WrappedKeyText(entry.key));
                        inserted(key);
                        mRootDict->SetValue(into, key, entry.value, rootKey);
                    });
            }
        }
    });
    SelectAfterStateRestoration(
        ContainerIdentityPlus(*target, index >= 0 ? framework::Variant(index) : key), false);
    raiseSave(true);
}

bool DefaultsListBox::EditCopy_Action() {
    copyToClipboard(false, CopyType::Plist);
    return true;
}

bool DefaultsListBox::EditCut_Action() {
    copyToClipboard(true, CopyType::Plist);
    return true;
}

bool DefaultsListBox::EditPaste_Action() {
    pasteFromClipboard(framework::Services::KeyboardModifiers().testFlag(Qt::AltModifier));
    return true;
}

bool DefaultsListBox::EditCopyAsCommand_Action() {
    copyToClipboard(false, CopyType::Command);
    return true;
}

bool DefaultsListBox::EditCopyValue_Action() {
    copyToClipboard(false, CopyType::Value);
    return true;
}

bool DefaultsListBox::EditCopyKey_Action() {
    copyToClipboard(false, CopyType::Key);
    return true;
}
