// A domain window on long texts: a text of 5,000,000 characters, a text of several lines and a key
// of 40,000 characters, shown shortened; the reason why the huge text is not edited in its cell;
// and the editor of a long text, which holds it whole.
#include "Scene.h"
#include "WindowScenes.h"

#include "app/App.h"
#include "domains/PrefsID.h"
#include "domains/RowInfo.h"
#include "editor/DefaultsWin.h"
#include "framework/ui/WindowRegistry.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CoreFoundation.h"
#include "valuelist/DefaultsListBox.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTreeView>

#include <fstream>
#include <string>

namespace {

using screenshots::RowOf;
using screenshots::Settle;

constexpr const char* kDomain = "com.example.LongTexts";

cf::Owned<CFStringRef> Text(const std::string& text) {
    return cf::Owned<CFStringRef>(
        CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
}

// Words of the alphabet, length characters in all.
std::string Words(std::size_t length) {
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i) {
        if (i % 9 != 8) {
            text[i] = static_cast<char>('a' + i % 26);
        }
    }
    return text;
}

void WriteDomain(const PrefsID& id) {
    const cf::Owned<CFMutableDictionaryRef> values(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    const auto set = [&](const std::string& key, const std::string& value) {
        CFDictionarySetValue(values.get(), Text(key).get(), Text(value).get());
    };
    set("Huge", "A text of five million characters: " + Words(5'000'000));
    set("Letter", "Dear reader, " + Words(50'000));
    set("Lines", "The first line\nthe second line\nthe third line");
    set("Name", "Short");
    set("Z " + Words(40'000), "the value of a long key");
    const cf::Owned<CFDataRef> bytes(CFPropertyListCreateData(
        nullptr, values.get(), kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
    std::ofstream(id.FolderItem().NativePath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(CFDataGetBytePtr(bytes.get())),
               CFDataGetLength(bytes.get()));
}

// Selects the row of key and presses Space in the list, which asks for its value's editor.
void PressSpaceOn(DefaultsListBox& list, const std::string& key) {
    list.SetListIndex(RowOf(list, key));
    list.SyncView();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(list.View(), &space);
    Settle();
}

} // namespace

VM_SCREENSHOT_SCENE(LongText) {
    const auto id = std::make_shared<PrefsID>(kDomain, PrefsID::Location::User, "");
    WriteDomain(*id);
    App::Instance().HandleOpenID(id);
    Settle();
    auto* const window =
        dynamic_cast<DefaultsWin*>(framework::WindowRegistry::Instance().FrontVisibleWindow());
    if (window == nullptr) {
        return;
    }
    shots.Take(QStringLiteral("LongText"), *window);

    PressSpaceOn(*window->lb(), "Huge");
    shots.TakeNow(QStringLiteral("LongText-TooLongToEdit"), *window);

    PressSpaceOn(*window->lb(), "Letter");
    shots.Take(QStringLiteral("LongText-Editor"), *window);
    window->lb()->ClearFocus();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
