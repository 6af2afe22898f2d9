#pragma once
// Shared by the tests of the Foundation stand-in and the bridge: a fixture that checks that no
// object of the run time or of Core Foundation outlives a test, and small helpers for sends.

#include "CFLiveObjects.h"
#include "platform/cf/CFString.h"
#include "platform/objc/AutoreleasePool.h"
#include "platform/objc/Foundation.h"
#include "platform/objc/Owned.h"
#include "platform/objc/Runtime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

class ObjCTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        objc::RegisterFoundation();
        // The shared process information lives as long as the process: make it before counting.
        objc::Send<objc::Id()>(objc::LookUpClass("NSProcessInfo"), "processInfo");
    }
    void TearDown() override {
        EXPECT_EQ(objc::PendingAutoreleaseCount(), mPending) << "autoreleased objects left over";
        EXPECT_EQ(objc::LiveObjectCount() - mLive, 0)
            << "objects leaked (positive) or freed twice (negative)";
    }

    static objc::Id New(const char* className) {
        return objc::Send<objc::Id()>(objc::LookUpClass(className), "new");
    }
    static std::uintptr_t RetainCount(objc::Id object) {
        return objc::Send<unsigned long()>(object, "retainCount");
    }

private:
    std::int64_t mLive = objc::LiveObjectCount();
    std::size_t mPending = objc::PendingAutoreleaseCount();
    CFLiveObjectsChecker mCF;
};

// A string of the text, owned by the caller.
inline CFStringRef MakeString(const char* text) {
    return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

// The text of a string; "" for nil.
inline std::string Text(CFStringRef string) {
    if (string == nullptr) {
        return {};
    }
    char buffer[1024];
    return CFStringGetCString(string, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer
                                                                                    : "(long)";
}
