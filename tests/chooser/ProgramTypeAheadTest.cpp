// The program whole, its domain window typed at far ahead of it: the keys wait in the window
// system's queue and reach the program as fast as it takes them, some between its passes of the
// event loop and some in one go. Message boxes, the add sheet and the hex editor are the real ones,
// each with its own event loop. Whatever the keys and however they fall, the program goes on, and a
// refused rename writes nothing.
#include "ProgramTestSupport.h"
#include "QtWarningsSeen.h"
#include "TypeAhead.h"
#include "app/App.h"
#include "app/ShellWindows.h"
#include "app/Program.h"
#include "framework/ui/Services.h"

#include <QStringList>

#include <optional>
#include <random>
#include <vector>

namespace {

using namespace program_test;

constexpr const char* kDomain = "com.example.TypeAhead";

class ProgramTypeAheadTest : public ::testing::Test {
protected:
    // The program on a store holding the domain with these XML dictionary entries, its window
    // open from the chooser.
    void Start(const std::string& entries) {
        CopySampleStore(root);
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>"
            << entries << "</dict>\n</plist>\n";
        // The real boxes, seen on their way, while the keys can answer them.
        const framework::ServiceTable real = framework::Services::Defaults();
        services->messageBox = [this, real](const QString& text, QWidget* over) {
            boxes << text;
            if (typing) {
                real.messageBox(text, over);
            }
        };
        Program::Prepare();
        app.emplace();
        app->Start({});
        window = OpenFromChooser("TypeAhead");
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // The rows are built on a pass of the event loop after the window opened.
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->lb()->ListCount() > 0; }));
    }
    // Waits for the restoration of the list's state that follows a build of its rows: it would
    // put back the selection from before.
    void WaitForRestoredRows() {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->lb()->SortRestorePending(); }));
    }
    // The filter field emptied and applied, as Backspace and Return in it do.
    void ClearFilter() {
        auto* const filter = qobject_cast<QLineEdit*>(appkit::WidgetOf(window->filterEdit()->id()));
        ASSERT_NE(filter, nullptr);
        filter->clear();
        QTest::keyClick(filter, Qt::Key_Return);
    }
    // The row of the key alone selected and the list focused, as a click on it leaves them.
    void SelectOnly(const std::string& key) {
        ASSERT_NO_FATAL_FAILURE(WaitForRestoredRows());
        DefaultsListBox& list = *window->lb();
        const std::int64_t row = RowOf(list, key);
        ASSERT_GE(row, 0) << key;
        list.ClearFocus();
        list.SetListIndex(row);
        list.setFocus();
        list.SyncView();
    }
    void Quit() {
        ASSERT_TRUE(app->Quit());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
    }
    ~ProgramTypeAheadTest() override {
        typing = false;
        if (app) {
            Quit();
        }
    }

    const TemporaryStoreRoot root;
    const fs::path file = root.UserPreferences() / (std::string(kDomain) + ".plist");
    const ScopedShellWindows restored;
    framework::ScopedServices services;
    QStringList boxes;
    // False once the keys are all typed: a box that comes later (the quit commits an edit left
    // open) has no one to answer it.
    bool typing = true;
    // The view handed an editor it has let go: an editor deleted in the middle of its commit.
    QtWarningsSeen staleEditors{QStringLiteral("editor that does not belong to this view")};
    std::optional<App> app;
    DefaultsWin* window = nullptr;
};

TEST_F(ProgramTypeAheadTest, ARenameRefusedWithKeysQueuedBehindItWritesNothingHoweverTheyFall) {
    ASSERT_NO_FATAL_FAILURE(Start("<key>a</key><string>1</string>"
                                  "<key>b</key><string>2</string>"
                                  "<key>c</key><string>3</string>"));
    const std::string before = Text(file);
    DefaultsListBox& list = *window->lb();
    const std::vector<TypedKey> keys{{Qt::Key_Tab},    {Qt::Key_B},      {Qt::Key_Tab},
                                     {Qt::Key_Return}, {Qt::Key_Escape}, {Qt::Key_Escape}};
    // Every way the six keys can fall into passes of the event loop: bit i of split ends a
    // pass after key i.
    int refused = 0;
    for (unsigned split = 0; split < 1u << (keys.size() - 1); ++split) {
        SCOPED_TRACE("split " + std::to_string(split));
        std::vector<int> batches{0};
        for (std::size_t i = 0; i < keys.size(); ++i) {
            batches.back() += 2;
            if ((split >> i & 1u) != 0) {
                batches.push_back(0);
            }
        }
        ASSERT_NO_FATAL_FAILURE(SelectOnly("a"));
        boxes.clear();
        staleEditors.Clear();
        TypeAhead typist(*window, keys, batches);
        ASSERT_TRUE(typist.Run()) << "a modal window stayed open after " << typist.Delivered();
        EXPECT_EQ(Text(file), before);
        // A letter the list leaves goes to the filter; without it, the rows are the domain's.
        ClearFilter();
        ASSERT_NO_FATAL_FAILURE(WaitForRestoredRows());
        ASSERT_EQ(list.ListCount(), 3) << typist.Delivered();
        for (const char* key : {"a", "b", "c"}) {
            EXPECT_GE(RowOf(list, key), 0) << key;
        }
        for (const QString& box : boxes) {
            EXPECT_EQ(box, "This key is already in use");
        }
        refused += boxes.isEmpty() ? 0 : 1;
        EXPECT_EQ(staleEditors.Seen(), std::vector<std::string>()) << typist.Delivered();
    }
    // Where the letter reached the key's editor before the next key, the rename was refused.
    EXPECT_GT(refused, 0);
}

TEST_F(ProgramTypeAheadTest, ABurstOfRandomKeysOverNestedEntriesLeavesTheProgramWorking) {
    ASSERT_NO_FATAL_FAILURE(
        Start("<key>a</key><string>x</string><key>b</key><integer>2</integer>"
              "<key>c</key><dict><key>d</key><string>y</string>"
              "<key>e</key><array><string>z</string><dict><key>f</key><true/></dict></array></dict>"
              "<key>g</key><true/><key>h</key><data>AAE=</data>"));
    DefaultsListBox& list = *window->lb();
    // Every container open, so the keys reach nested entries from the start.
    for (std::int64_t row = 0; row < list.ListCount(); ++row) {
        list.SetExpanded(row, true);
    }
    ASSERT_NO_FATAL_FAILURE(SelectOnly("a"));

    // Keys and how often each comes: deletions rarer, so the domain keeps entries to work on.
    const std::vector<std::pair<TypedKey, double>> keySet{
        {{Qt::Key_Tab}, 4},         {{Qt::Key_Backtab, Qt::ShiftModifier}, 1},
        {{Qt::Key_Return}, 3},      {{Qt::Key_Escape}, 2},
        {{Qt::Key_A}, 2},           {{Qt::Key_B}, 2},
        {{Qt::Key_C}, 2},           {{Qt::Key_F}, 1},
        {{Qt::Key_Left}, 1},        {{Qt::Key_Right}, 1},
        {{Qt::Key_Up}, 1},          {{Qt::Key_Down}, 1},
        {{Qt::Key_Backspace}, 0.5}, {{Qt::Key_Delete}, 0.5},
        {{Qt::Key_Space}, 1},
    };
    std::vector<double> weights;
    for (const auto& [key, weight] : keySet) {
        weights.push_back(weight);
    }
    std::mt19937 random(1);
    std::discrete_distribution<std::size_t> anyKey(weights.begin(), weights.end());
    std::uniform_int_distribution<int> batch(1, 6);
    std::vector<TypedKey> keys;
    std::vector<int> batches;
    for (int i = 0; i < 500; ++i) {
        keys.push_back(keySet[anyKey(random)].first);
        batches.push_back(batch(random));
    }
    TypeAhead typist(*window, keys, batches);
    ASSERT_TRUE(typist.Run()) << "a modal window stayed open after " << typist.Delivered();
    typing = false;

    for (const QString& box : boxes) {
        EXPECT_EQ(box, "This key is already in use") << "typed: " << typist.Delivered();
    }
    EXPECT_EQ(staleEditors.Seen(), std::vector<std::string>()) << typist.Delivered();
    // The window is still there, and the domain's file a property list (none once it is empty).
    EXPECT_TRUE(window->isVisible());
    const std::string written = Text(file);
    EXPECT_TRUE(!fs::exists(file) || written.starts_with("<?xml") ||
                written.starts_with("bplist00"))
        << written;
    ASSERT_NO_FATAL_FAILURE(Quit());
}

} // namespace
