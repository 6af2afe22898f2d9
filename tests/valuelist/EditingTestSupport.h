#pragma once
// A shown value list on a domain of the file-backed store, with its modal editors answered by the
// test: the add sheet answers from sheet, the hex editor through dataEditor. Beeps, the reasons of
// refusals, message boxes and the held modifier keys are the test's.

#include "ValueListTestSupport.h"

#include "corefoundation/CoreFoundation.h"
#include "corefoundation/PlatformStrings.h"
#include "framework/DebugLogCapture.h"
#include "platform/cf/CFBoolean.h"
#include "platform/cf/CFData.h"
#include "framework/ui/MenuBar.h"
#include "framework/ui/MenuItem.h"
#include "framework/ui/MenuLayer.h"
#include "platform/cf/CFPropertyList.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

inline CFTypePtr Bool(bool value) {
    return CoreFoundation::MakeCFBoolean(value);
}

inline CFTypePtr Real(double value) {
    return CoreFoundation::MakeCFNumber(value);
}

inline CFTypePtr Bytes(const std::string& bytes) {
    return std::make_shared<CoreFoundation::CFData>(framework::MemoryBlock::FromString(bytes));
}

class EditingTest : public ValueListTest {
protected:
    struct SheetAnswer {
        bool add = true;
        std::string key;
        std::string type = "String";
    };

    static void SetUpTestSuite() {
        // Singletons made on first use would count as leaks of the first test.
        (void)Bool(true);
        (void)CoreFoundation::MakeCFNumber(1.5)->AsCurrentLocaleString();
    }

    EditingTest() {
        fake->beep = [this] { ++beeps; };
        fake->visualBell = [this](const QString& reason) {
            refusals.push_back(reason.toStdString());
        };
        fake->messageBox = [this](const QString& text, QWidget*) {
            messages.push_back(text.toStdString());
        };
        fake->keyboardModifiers = [this] { return modifiers; };
    }
    void TearDown() override {
        framework::MenuLayer::Instance().Install(nullptr);
        sheetCalls.clear();
        ValueListTest::TearDown();
    }

    // Seeds the domain and shows a list on it whose sheet and hex editor the test answers.
    void OpenShown(std::initializer_list<std::pair<std::string, CFTypePtr>> values) {
        // A domain of exactly these values, also when the test opened one before.
        list.reset();
        _CFPreferencesResetForTests();
        std::filesystem::remove(DomainFile());
        Open(values);
        list->SetAddSheet([this](QWidget*, bool noKey, const CFTypePtr& container, std::string& key,
                                 std::string& type) {
            sheetCalls.push_back({noKey, container, type});
            if (whileTheSheetIsUp) {
                whileTheSheetIsUp();
            }
            if (!sheet.add) {
                return false;
            }
            if (!noKey) {
                key = sheet.key;
            }
            type = sheet.type;
            return true;
        });
        list->SetDataEditor([this](framework::MemoryBlock& bytes, const std::string& name) {
            dataNames.push_back(name);
            return dataEditor ? dataEditor(bytes) : false;
        });
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }

    // The open text editor of a cell, nullptr when none is open.
    QLineEdit* Editor() const {
        for (QLineEdit* editor : list->View()->findChildren<QLineEdit*>()) {
            if (editor->isVisible()) {
                return editor;
            }
        }
        return nullptr;
    }
    // Opens the cell's editor, types the text over what it shows, and ends the edit as a loss of
    // focus does; nothing runs in between.
    void Type(std::int64_t row, std::int64_t column, const std::string& text) {
        list->EditCell(row, column);
        QLineEdit* editor = Editor();
        ASSERT_NE(editor, nullptr) << "no editor on " << row << ", " << column;
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, QString::fromStdString(text));
        list->ClearFocus();
    }

    // The value as the store holds it now.
    CFTypePtr StoredValue(const std::string& key) const { return Stored(id, key); }
    // The domain's file, read by the codec alone.
    std::filesystem::path DomainFile() const {
        return folders.UserPreferences() / (id.BundleID() + ".plist");
    }
    cf::Owned<CFDictionaryRef> FileValues() const {
        std::ifstream in(DomainFile(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        const cf::Owned<CFDataRef> data(CFDataCreate(nullptr,
                                                     reinterpret_cast<const UInt8*>(bytes.data()),
                                                     static_cast<CFIndex>(bytes.size())));
        return cf::Owned<CFDictionaryRef>(static_cast<CFDictionaryRef>(
            CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr)));
    }
    std::int64_t Steps() const { return list->Undoer()->Count(); }

    // The value at a key path of the loaded domain.
    CFTypePtr At(const std::string& path) const {
        return RowInfo::FromKeyPath(path, list->RootDict())->Value();
    }
    // Whether the file holds exactly these entries.
    bool FileHolds(CFDictionaryRef expected) const {
        return _CFPropertyListEqualExactly(FileValues().get(), expected) != 0;
    }
    bool FileHolds(const CFTypePtr& expected) const {
        return FileHolds(static_cast<CFDictionaryRef>(expected->Reference()));
    }
    // Whether the loaded domain, which the rows show, holds exactly these entries.
    bool InTheWindow(CFDictionaryRef expected) const {
        return _CFPropertyListEqualExactly(list->RootDict()->Reference(), expected) != 0;
    }
    // Another program changes the domain's file: what it holds, changed by change, written back.
    void WriteAsAnotherProgram(const std::function<void(CFMutableDictionaryRef)>& change) const {
        const auto values = cf::Owned<CFMutableDictionaryRef>(
            CFDictionaryCreateMutableCopy(nullptr, 0, FileValues().get()));
        change(values.get());
        const cf::Owned<CFDataRef> bytes(CFPropertyListCreateData(
            nullptr, values.get(), kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
        std::ofstream(DomainFile(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(CFDataGetBytePtr(bytes.get())),
                   CFDataGetLength(bytes.get()));
    }
    static void Put(CFMutableDictionaryRef values, const char* key, const CFTypePtr& value) {
        const cf::Owned<CFStringRef> name(
            CoreFoundation::detail::CreatePlatformString(key, kCFStringEncodingUTF8));
        CFDictionarySetValue(values, name.get(), value->Reference());
    }
    static void Drop(CFMutableDictionaryRef values, const char* key) {
        const cf::Owned<CFStringRef> name(
            CoreFoundation::detail::CreatePlatformString(key, kCFStringEncodingUTF8));
        CFDictionaryRemoveValue(values, name.get());
    }

    // An Edit menu with the items the list enables, none of them enabling itself.
    void InstallEditMenu() {
        using framework::MakeMenuItem;
        bar = std::make_unique<framework::MenuBar>();
        auto edit = MakeMenuItem("EditMenu", "&Edit");
        bar->Append(edit);
        for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"EditUndo", "&Undo"},
                 {"EditRedo", "Redo"},
                 {"EditCut", "Cu&t"},
                 {"EditCopy", "&Copy"},
                 {"EditCopyAsCommand", "Copy as Command"},
                 {"EditCopyValue", "Copy Value"},
                 {"EditCopyKey", "Copy Key"}}) {
            edit->Append(MakeMenuItem(name, text, "", false));
        }
        framework::MenuLayer::Instance().Install(bar.get());
    }

    struct SheetCall {
        bool noKey;
        CFTypePtr container;
        std::string type;
    };

    framework::ScopedServices fake;
    int beeps = 0;
    // The reasons the visual bell showed.
    std::vector<std::string> refusals;
    std::vector<std::string> messages;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    SheetAnswer sheet;
    // What happens while the add sheet is up, before it answers.
    std::function<void()> whileTheSheetIsUp;
    std::vector<SheetCall> sheetCalls;
    std::function<bool(framework::MemoryBlock&)> dataEditor;
    std::vector<std::string> dataNames;
    std::unique_ptr<framework::MenuBar> bar;
};
