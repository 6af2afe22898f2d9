// Errors and dates.
#include "CFLiveObjects.h"
#include "CFTestSupport.h"

#include <gmock/gmock.h>

#include <cfloat>
#include <chrono>
#include <cmath>

namespace {

using ::testing::HasSubstr;

// Checks that a CFError takes its description from the user info or falls back to one with its
// domain and code, and that a CFDate gives back the very double it was made from. Each test
// creates its objects through the Create and Copy functions, leaves their release to Owned and
// reads them back through the getters. The last test ties the absolute time scale to the system
// clock.
class ErrorDateTest : public CFLiveObjectsTest {};

TEST_F(ErrorDateTest, ErrorDescriptionComesFromTheUserInfoWhenGiven) {
    const auto message = str("Bad thing at line 3");
    const void* keys[] = {kCFErrorDescriptionKey};
    const void* values[] = {message.get()};
    const Owned<CFDictionaryRef> info(CFDictionaryCreate(nullptr, keys, values, 1,
                                                         &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks));
    const Owned<CFErrorRef> error(CFErrorCreate(nullptr, kCFErrorDomainCocoa, 3840, info.get()));
    const Owned<CFStringRef> description(CFErrorCopyDescription(error.get()));
    EXPECT_EQ(text(description.get()), "Bad thing at line 3");
    EXPECT_EQ(CFErrorGetCode(error.get()), 3840);
    EXPECT_TRUE(CFEqual(CFErrorGetDomain(error.get()), kCFErrorDomainCocoa));
    const Owned<CFDictionaryRef> copied(CFErrorCopyUserInfo(error.get()));
    EXPECT_TRUE(CFEqual(copied.get(), info.get()));
}

TEST_F(ErrorDateTest, ErrorDescriptionWithoutUserInfoNamesDomainAndCode) {
    const Owned<CFErrorRef> error(CFErrorCreate(nullptr, str("MyDomain").get(), 42, nullptr));
    const Owned<CFStringRef> description(CFErrorCopyDescription(error.get()));
    EXPECT_THAT(text(description.get()), HasSubstr("MyDomain"));
    EXPECT_THAT(text(description.get()), HasSubstr("42"));
    // A null user info still comes back as a dictionary, an empty one, so the copy can be queried
    // like any other.
    const Owned<CFDictionaryRef> info(CFErrorCopyUserInfo(error.get()));
    EXPECT_EQ(CFDictionaryGetCount(info.get()), 0);
}

TEST_F(ErrorDateTest, ErrorKeepsItsOwnCopyOfTheUserInfo) {
    const Owned<CFMutableDictionaryRef> info(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    const Owned<CFErrorRef> error(CFErrorCreate(nullptr, kCFErrorDomainPOSIX, 1, info.get()));
    // The entry is added after the error was made, so an error that merely retained the caller's
    // dictionary would describe itself as "later".
    CFDictionarySetValue(info.get(), kCFErrorDescriptionKey, str("later").get());
    const Owned<CFStringRef> description(CFErrorCopyDescription(error.get()));
    EXPECT_NE(text(description.get()), "later");
}

TEST_F(ErrorDateTest, DatesKeepTheFullDoubleRange) {
    for (const double t :
         {0.0, -978307200.0, -63113904000.0, 252423993600.0, DBL_MAX, -DBL_MAX, 1e-300}) {
        const Owned<CFDateRef> date(CFDateCreate(nullptr, t));
        // The comparison is exact on purpose: neither DBL_MAX nor 1e-300 may be clamped or rounded
        // on the way.
        EXPECT_EQ(CFDateGetAbsoluteTime(date.get()), t);
    }
    EXPECT_EQ(kCFAbsoluteTimeIntervalSince1970, 978307200.0);
    EXPECT_EQ(kCFAbsoluteTimeIntervalSince1904, 3061152000.0);
    const Owned<CFDateRef> a(CFDateCreate(nullptr, 12.5));
    const Owned<CFDateRef> b(CFDateCreate(nullptr, 12.5));
    EXPECT_TRUE(CFEqual(a.get(), b.get()));
    EXPECT_EQ(CFHash(a.get()), CFHash(b.get()));
}

TEST_F(ErrorDateTest, CurrentTimeCountsFrom2001) {
    const double unix_now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // 978307200 is the number of seconds from 1970 to 2001, 11323 days of 86400. The tolerance of
    // 5 covers the time between the two clock readings.
    EXPECT_NEAR(CFAbsoluteTimeGetCurrent(), unix_now - 978307200.0, 5.0);
}

} // namespace
