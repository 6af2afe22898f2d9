// The program whole with long texts: keys and values longer than a one-line editor holds by
// default come through their cell editors whole, and a huge value is refused in its cell but can
// be deleted; the domain's file is read as another program would read it.
#include "ProgramTestSupport.h"
#include "RefusalStrip.h"
#include "SameText.h"
#include "app/App.h"
#include "app/Program.h"
#include "app/ShellWindows.h"
#include "framework/ShownLine.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CoreFoundation.h"

#include <QLineEdit>
#include <QTreeView>

#include <optional>
#include <utility>
#include <vector>

namespace {

using namespace program_test;

// A domain file of strings as another program writes it: binary, made by the codec alone.
void WriteBinaryDomain(const fs::path& file,
                       const std::vector<std::pair<std::string, std::string>>& strings) {
    const cf::Owned<CFMutableDictionaryRef> values(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (const auto& [key, text] : strings) {
        const cf::Owned<CFStringRef> k(
            CFStringCreateWithCString(nullptr, key.c_str(), kCFStringEncodingUTF8));
        const cf::Owned<CFStringRef> v(
            CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
        CFDictionarySetValue(values.get(), k.get(), v.get());
    }
    const cf::Owned<CFDataRef> bytes(CFPropertyListCreateData(
        nullptr, values.get(), kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(CFDataGetBytePtr(bytes.get())),
               CFDataGetLength(bytes.get()));
}

// The values of a domain file, read by the codec alone; a mutable copy.
cf::Owned<CFMutableDictionaryRef> FileValues(const fs::path& file) {
    const std::string bytes = Text(file);
    const cf::Owned<CFDataRef> data(CFDataCreate(
        nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
    return cf::Owned<CFMutableDictionaryRef>(
        static_cast<CFMutableDictionaryRef>(const_cast<void*>(CFPropertyListCreateWithData(
            nullptr, data.get(), kCFPropertyListMutableContainers, nullptr, nullptr))));
}

TEST(ProgramLongTextTest,
     LongTextsSurviveTheirEditorsAndAHugeOneIsRefusedInItsCellButCanBeDeleted) {
    const TemporaryStoreRoot root;
    CopySampleStore(root);
    std::string letter(50000, 'l');
    std::string longKey(40000, 'K');
    std::string huge(4'000'000, 'h');
    for (std::string* text : {&letter, &longKey, &huge}) {
        for (std::size_t i = 7; i < text->size(); i += 11) {
            (*text)[i] = ' ';
        }
    }
    const fs::path file = root.UserPreferences() / "com.vellumark.LongTexts.plist";
    WriteBinaryDomain(file, {{"Letter", letter}, {longKey, "a long key's value"}, {"Huge", huge}});
    const auto before = FileValues(file);
    ASSERT_EQ(CFDictionaryGetCount(before.get()), 3);

    const ScopedShellWindows restored;
    Program::Prepare();
    std::optional<App> app(std::in_place);
    app->Start({});
    DefaultsWin* const window = OpenFromChooser("vellumark.longtexts");
    ASSERT_NE(window, nullptr);
    window->repaint();
    DefaultsListBox& list = *window->lb();
    ASSERT_GE(RowAtPath(list, "Huge"), 0);
    EXPECT_TRUE(SameText(list.Cell(RowAtPath(list, "Huge"), 2), framework::ShownLine(huge)));

    // Space and Return on the letter, Tab and Return on the long key: each editor holds the
    // whole text, and nothing is written.
    QLineEdit* editor = EditorOpenedBy(list, RowAtPath(list, "Letter"), Qt::Key_Space);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(SameText(editor->text().toStdString(), letter));
    QTest::keyClick(editor, Qt::Key_Return);
    editor = EditorOpenedBy(list, RowAtPath(list, longKey), Qt::Key_Tab);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(SameText(editor->text().toStdString(), longKey));
    QTest::keyClick(editor, Qt::Key_Return);

    // Space on the huge value: no editor, and the window says why.
    list.SetListIndex(RowAtPath(list, "Huge"));
    QTest::keyClick(list.View(), Qt::Key_Space);
    EXPECT_TRUE(ShowsRefusal(*window, QString::number(huge.size())));
    EXPECT_EQ(list.View()->findChild<QLineEdit*>(), nullptr);
    EXPECT_TRUE(CFEqual(FileValues(file).get(), before.get())) << "nothing written";

    // Delete removes it, and quitting keeps the rest as it was.
    list.SetListIndex(RowAtPath(list, "Huge"));
    QTest::keyClick(list.View(), Qt::Key_Delete);
    ASSERT_TRUE(app->Quit());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.reset();
    CFDictionaryRemoveValue(before.get(), CFSTR("Huge"));
    EXPECT_TRUE(CFEqual(FileValues(file).get(), before.get()));
}

} // namespace
