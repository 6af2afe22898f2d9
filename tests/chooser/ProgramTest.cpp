// The program whole, as a user meets it, on a copy of the sample store: it starts with the
// chooser, a domain is found with the filter and opened with Return, a value is changed in the
// domain's window, the program quits, and the change is in the domain's file.
#include "TemporaryStoreRoot.h"
#include "app/App.h"
#include "app/ShellWindows.h"
#include "bridge/NSSearchField.h"
#include "chooser/DomainChooser.h"
#include "chooser/Program.h"
#include "editor/DefaultsWin.h"
#include "framework/ui/WindowRegistry.h"
#include "platform/appkit/AppKit.h"
#include "valuelist/DefaultsListBox.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

template <class Window> Window* Front() {
    for (QWidget* window : framework::WindowRegistry::Instance().Windows()) {
        if (auto* const found = dynamic_cast<Window*>(window); found && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

std::string Text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The row of the list whose key cell reads key; -1 when there is none.
std::int64_t RowOf(const DefaultsListBox& list, const std::string& key) {
    for (std::int64_t row = 0; row < list.ListCount(); ++row) {
        if (list.Cell(row, 0) == key) {
            return row;
        }
    }
    return -1;
}

TEST(ProgramTest, OpenADomainFromTheChooserChangeAValueQuitAndTheFileHoldsIt) {
    const TemporaryStoreRoot root;
    fs::copy(fs::path(VM_SAMPLE_DIR) / "machine", root.Root(), fs::copy_options::recursive);
    fs::create_directories(root.Home());
    fs::copy(fs::path(VM_SAMPLE_DIR) / "user", root.Home(), fs::copy_options::recursive);
    const fs::path file = root.UserPreferences() / "com.vellumark.Sample.plist";
    ASSERT_NE(Text(file).find("<string>Hello, preferences!</string>"), std::string::npos);

    const ScopedShellWindows restored;
    Program::Prepare();
    std::optional<App> app(std::in_place);
    app->Start({});

    // The chooser lists the store; the filter leaves one domain and Return opens it.
    DomainChooser* const chooser = Front<DomainChooser>();
    ASSERT_NE(chooser, nullptr);
    auto* const filter = chooser->findChild<Cocoa::NSSearchField*>("filterEdit");
    QWidget* const filterText = appkit::WidgetOf(filter->id());
    QTest::keyClicks(filterText, "vellumark.sam");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return chooser->findChild<framework::Listbox*>("lb")->ListCount() == 1; }, 5000));
    QTest::keyClick(filterText, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([] { return Front<DefaultsWin>() != nullptr; }, 5000));
    DefaultsWin& window = *Front<DefaultsWin>();
    EXPECT_EQ(window.ID()->BundleID(), "com.vellumark.Sample");

    // In the domain's window: the Greeting row, Space to edit its value, a new text, Return.
    DefaultsListBox& list = *window.lb();
    const std::int64_t greeting = RowOf(list, "Greeting");
    ASSERT_GE(greeting, 0);
    list.SetListIndex(greeting);
    list.setFocus();
    QTest::keyClick(list.View(), Qt::Key_Space);
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (editor = list.View()->findChild<QLineEdit*>()) && editor->isVisible(); },
        5000));
    editor->selectAll();
    QTest::keyClicks(editor, "Changed from the chooser");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(list.Cell(RowOf(list, "Greeting"), 2), "Changed from the chooser");

    // Quit, as Ctrl+Q does, and the program's objects go.
    ASSERT_TRUE(app->Quit());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.reset();

    const std::string written = Text(file);
    EXPECT_NE(written.find("<string>Changed from the chooser</string>"), std::string::npos)
        << written;
    EXPECT_EQ(written.find("Hello, preferences!"), std::string::npos);
    EXPECT_NE(written.find("<key>Thumbnail</key>"), std::string::npos) << "nothing else lost";
}

} // namespace
