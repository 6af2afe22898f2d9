#include "framework/DebugLogCapture.h"
#include "framework/ui/Services.h"

#include <gtest/gtest.h>

namespace {

TEST(ServicesTest, SystemLogIsTheFrameworkDebugLog) {
    framework::DebugLogCapture capture;
    framework::Services::SystemLog("Prefs Sync failed for com.example\nsecond part");
    EXPECT_EQ(capture.Lines(),
              (std::vector<std::string>{"Prefs Sync failed for com.example second part"}));
}

TEST(ServicesTest, OverrideLastsForItsScopeOnly) {
    int beeps = 0;
    {
        framework::ScopedServices fake;
        fake->beep = [&] { ++beeps; };
        framework::Services::Beep();
        framework::Services::Beep();
        {
            framework::ScopedServices inner;
            inner->beep = [] {};
            framework::Services::Beep();
        }
        framework::Services::Beep();
    }
    EXPECT_EQ(beeps, 3);
    EXPECT_TRUE(framework::Services::Table().beep);
}

} // namespace
