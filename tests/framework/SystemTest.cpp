/*
 * Exercises the program's debug log, and its lookup of functions by name and library. A DebugLog
 * message goes to the innermost living DebugLogCapture, or to standard error when none lives, and
 * an ExpectedLogLines object takes out the lines it was given before they get there. The function
 * tests register Answer, query it through both System and FunctionRegistry, then unregister it.
 * Captures, expected lines and hidden names act through shared state and end with their scope, so
 * the nesting of the blocks decides what each check sees.
 */
#include "framework/System.h"

#include "framework/DebugLogCapture.h"
#include "framework/ExpectedLogLines.h"
#include "framework/FunctionRegistry.h"

#include <gtest/gtest.h>

namespace {

using framework::FunctionRegistry;

int Answer() {
    return 42;
}

// While the inner capture lives it alone receives messages; the outer one resumes when it is gone.
// A line break inside a message becomes a space, so "two\nlines\r" stays one entry, "two lines ".
TEST(System, DebugLogWritesOneLinePerMessageToTheCapture) {
    std::vector<std::string> outer;
    {
        framework::DebugLogCapture capture;
        framework::System::DebugLog("Prefs Sync failed for com.example");
        {
            framework::DebugLogCapture inner;
            framework::System::DebugLog("two\nlines\r");
            EXPECT_EQ(inner.Lines(), (std::vector<std::string>{"two lines "}));
        }
        framework::System::DebugLog("App's prefs sync failed");
        // Copied here because the capture ends with this block, and the check below runs after it.
        outer = capture.Lines();
    }
    EXPECT_EQ(outer, (std::vector<std::string>{"Prefs Sync failed for com.example",
                                               "App's prefs sync failed"}));
}

TEST(System, ExpectedLinesAreDroppedAndEveryOtherLineStillReachesTheLog) {
    framework::DebugLogCapture capture;
    {
        // An expected line must match the whole message: the one ending in "and more" merely
        // starts with it and is kept.
        const framework::ExpectedLogLines expected({"Prefs Sync failed for com.example.Damaged"});
        framework::System::DebugLog("Prefs Sync failed for com.example.Damaged");
        framework::System::DebugLog("Prefs Sync failed for com.example.Other");
        framework::System::DebugLog("Prefs Sync failed for com.example.Damaged and more");
        framework::System::DebugLog("Prefs Sync failed for com.example.Damaged");
        // Two of the four messages above equal the expected line; each repeat counts.
        EXPECT_EQ(expected.Dropped(), 2u);
    }
    // The filter has ended with its block, so the same text is now logged.
    framework::System::DebugLog("Prefs Sync failed for com.example.Damaged");
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{
                                   "Prefs Sync failed for com.example.Other",
                                   "Prefs Sync failed for com.example.Damaged and more",
                                   "Prefs Sync failed for com.example.Damaged",
                               }));
}

TEST(System, DebugLogGoesToStandardErrorByDefault) {
    testing::internal::CaptureStderr();
    framework::System::DebugLog("plain line");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "plain line\n");
}

TEST(FunctionRegistry, FindsRegisteredFunctionsByNameAndLibrary) {
    FunctionRegistry::Register("Carbon.framework", "TestAnswer", &Answer);
    EXPECT_TRUE(framework::System::IsFunctionAvailable("TestAnswer", "Carbon.framework"));
    // The library name ignores case, while the function name on the next line must match exactly.
    EXPECT_TRUE(framework::System::IsFunctionAvailable("TestAnswer", "carbon.FRAMEWORK"));
    EXPECT_FALSE(framework::System::IsFunctionAvailable("testanswer", "Carbon.framework"));
    EXPECT_FALSE(framework::System::IsFunctionAvailable("TestAnswer", "Other.framework"));
    const auto found = FunctionRegistry::Find<int()>("TestAnswer", "Carbon.framework");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found(), 42);
    // The registry outlives a single test, so the entry has to be taken out again.
    FunctionRegistry::Unregister("Carbon.framework", "TestAnswer");
    EXPECT_FALSE(framework::System::IsFunctionAvailable("TestAnswer", "Carbon.framework"));
}

TEST(FunctionRegistry, HiddenNamesAreNotFoundWhileTheHookLives) {
    FunctionRegistry::Register("Carbon.framework", "TestHidden", &Answer);
    {
        // Hiding the same name twice must nest: the end of the inner object may not reveal a name
        // the outer one still hides.
        const FunctionRegistry::Hidden hide("TestHidden");
        { const FunctionRegistry::Hidden again("TestHidden"); }
        EXPECT_FALSE(framework::System::IsFunctionAvailable("TestHidden", "Carbon.framework"));
        EXPECT_EQ(FunctionRegistry::Find("TestHidden", "Carbon.framework"), nullptr);
    }
    EXPECT_TRUE(framework::System::IsFunctionAvailable("TestHidden", "Carbon.framework"));
    FunctionRegistry::Unregister("Carbon.framework", "TestHidden");
}

} // namespace
