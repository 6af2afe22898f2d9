// The preferences module on a platform whose Carbon bundle lacks the scope constants. Runs in a
// process of its own, so the constants are missing from their first (and only) read on.
#include "StoreTest.h"

#include "platform/cf/CoreFoundation.h"

using namespace CoreFoundation;

namespace {

class MissingScopes : public StoreTest {
public:
    static void SetUpTestSuite() {
        StoreTest::SetUpTestSuite();
        for (const char* name : {"kCFPreferencesCurrentApplication", "kCFPreferencesCurrentUser",
                                 "kCFPreferencesAnyHost"}) {
            _CFBundleSetSymbolHidden(name, true);
        }
    }
};

TEST_F(MissingScopes, TheProgramsOwnDomainDoesNothing) {
    CFPreferences::SetValue("k", MakeCFString("v"));
    EXPECT_EQ(CFPreferences::Value("k", kImmutable), nullptr);
    EXPECT_TRUE(CFPreferences::Keys().empty());
    EXPECT_FALSE(CFPreferences::Sync());
    EXPECT_FALSE(std::filesystem::exists(mRoot.UserPreferences()));
}

TEST_F(MissingScopes, TheUsersScopeDoesNothingAndTheHostsStillWorks) {
    CFPreferences::SetValueForApp("k", "com.example.App", false, MakeCFString("v"));
    EXPECT_EQ(CFPreferences::ValueForApp("k", "com.example.App", false, kImmutable), nullptr);
    EXPECT_TRUE(CFPreferences::KeysForApp("com.example.App", false).empty());
    EXPECT_FALSE(CFPreferences::SyncForApp("com.example.App", false));
    EXPECT_EQ(CFPreferences::AllApplications(false), nullptr);
    EXPECT_EQ(CFPreferences::ApplicationMap(false), nullptr);

    CFPreferences::SetValueForApp("k", "com.example.App", true, MakeCFString("v"));
    EXPECT_TRUE(CFPreferences::SyncForApp("com.example.App", true));
}

TEST_F(MissingScopes, AFailedReadIsNotRepeated) {
    EXPECT_EQ(CFPreferences::CurrentUser(), nullptr);
    _CFBundleSetSymbolHidden("kCFPreferencesCurrentUser", false);
    EXPECT_NE(CFPreferences::GetCurrentUser(), nullptr);
    EXPECT_EQ(CFPreferences::CurrentUser(), nullptr);
}

} // namespace
