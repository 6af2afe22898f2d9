#pragma once
// Checks that Core Foundation objects are neither leaked nor freed twice: the number of live
// objects (constants and singletons not counted) must be back where it was.
//
//   class MyTest : public CFLiveObjectsTest {};   // checked in TearDown
//   TEST(Plain, Case) { CFLiveObjectsChecker check; ... }   // checked when check goes
//
// Objects held in members of a derived fixture are still alive at the base's TearDown: release
// them in the derived TearDown before calling CFLiveObjectsTest::TearDown(), or keep values in
// locals of the test body. A process-wide cache that keeps an object on first use counts as a
// leak in the test that fills it: warm such caches in SetUpTestSuite.

#include "platform/cf/CFBase.h"

#include <gtest/gtest.h>

class CFLiveObjectsChecker {
public:
    CFLiveObjectsChecker() : start_(_CFGetLiveObjectCount()) {}
    CFLiveObjectsChecker(const CFLiveObjectsChecker&) = delete;
    CFLiveObjectsChecker& operator=(const CFLiveObjectsChecker&) = delete;
    ~CFLiveObjectsChecker() { check(); }

    // Objects created (positive) or freed (negative) since construction.
    CFIndex delta() const { return _CFGetLiveObjectCount() - start_; }
    void check() const {
        EXPECT_EQ(delta(), 0) << "Core Foundation objects leaked (positive) or freed twice "
                                 "(negative)";
    }

private:
    CFIndex start_;
};

class CFLiveObjectsTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(_CFGetLiveObjectCount() - start_, 0)
            << "Core Foundation objects leaked (positive) or freed twice (negative)";
    }

    // Objects created (positive) or freed (negative) since the test started.
    CFIndex liveDelta() const { return _CFGetLiveObjectCount() - start_; }

private:
    CFIndex start_ = _CFGetLiveObjectCount();
};
