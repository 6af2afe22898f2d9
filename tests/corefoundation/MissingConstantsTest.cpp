// The layer on a platform whose system bundles lack the constants it reads once per process. Runs
// in a process of its own, so the hidden names are missing from the first lookup on.

#include "CFLiveObjects.h"
#include "corefoundation/CoreFoundation.h"
#include "platform/cf/CoreFoundation.h"

#include <gtest/gtest.h>

using namespace CoreFoundation;

namespace {

class MissingConstants : public CFLiveObjectsTest {
public:
    static void SetUpTestSuite() {
        for (const char* name :
             {"kCFBooleanTrue", "kCFBooleanFalse", "kCFNull", "kCFNumberNaN",
              "kCFAbsoluteTimeIntervalSince1904", "kCFAbsoluteTimeIntervalSince1970"}) {
            _CFBundleSetSymbolHidden(name, true);
        }
    }
};

TEST_F(MissingConstants, SharedBooleansHoldNilAndReadFalse) {
    EXPECT_TRUE(IsNil(CFBoolean::GetTrue()));
    EXPECT_TRUE(IsNil(CFBoolean::GetFalse()));
    EXPECT_EQ(MakeCFBoolean(true), CFBoolean::GetTrue());
    EXPECT_FALSE(MakeCFBoolean(true)->BooleanValue());
}

TEST_F(MissingConstants, FactoryStillWrapsBooleanReferencesByValue) {
    const auto yes =
        std::dynamic_pointer_cast<CFBoolean>(CFType::NewObject(kCFBooleanTrue, false, 0));
    const auto no =
        std::dynamic_pointer_cast<CFBoolean>(CFType::NewObject(kCFBooleanFalse, false, 2));
    ASSERT_NE(yes, nullptr);
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(yes->Reference(), kCFBooleanTrue);
    EXPECT_TRUE(yes->BooleanValue());
    EXPECT_FALSE(no->BooleanValue());
    EXPECT_FALSE(IsNil(no));
}

TEST_F(MissingConstants, NullWithoutThePlatformNullIsNil) {
    const auto null = CFType::NewObject(kCFNull, false, 0);
    EXPECT_NE(std::dynamic_pointer_cast<CFNull>(null), nullptr);
    EXPECT_TRUE(IsNil(null));
}

TEST_F(MissingConstants, SpecialNumbersAndIntervalsAreMissingForTheProcess) {
    EXPECT_EQ(CFNumber::NaN(), nullptr);
    _CFBundleSetSymbolHidden("kCFNumberNaN", false);
    EXPECT_EQ(CFNumber::NaN(), nullptr); // the failed lookup is not repeated
    EXPECT_NE(CFNumber::PositiveInfinity(), nullptr);
    EXPECT_EQ(CFDate::AbsoluteTimeIntervalSince1904(), 0);
    EXPECT_EQ(CFDate::AbsoluteTimeIntervalSince1970(), 0);
}

} // namespace
