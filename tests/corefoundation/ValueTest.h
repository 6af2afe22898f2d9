#pragma once
// The fixture of the value-layer tests: every test ends with the platform's live-object count
// where it began. The layer's process-wide objects (the shared booleans, the special numbers, the
// formatter keys) are made before the first test, so they never count against one.

#include "CFLiveObjects.h"
#include "corefoundation/CoreFoundation.h"

#include <gtest/gtest.h>

class ValueTest : public CFLiveObjectsTest {
public:
    static void SetUpTestSuite() {
        using namespace CoreFoundation;
        CFBoolean::GetTrue();
        CFBoolean::GetFalse();
        CFNumber::NaN();
        CFNumber::NegativeInfinity();
        CFNumber::PositiveInfinity();
        MakeCFNumber(0.5)->AsCurrentLocaleString();
        CFDate::AbsoluteTimeIntervalSince1904();
        CFDate::AbsoluteTimeIntervalSince1970();
    }
};
