// Class-level values made on first use: made once, and a failed attempt is never repeated.
#include "bridge/FirstUse.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(FirstUse, MadeOnceAndAFailedAttemptIsNotRepeated) {
    int made = 0;
    Cocoa::FirstUse<int> value;
    EXPECT_EQ(value.Get([&] { return ++made * 10; }), 10);
    EXPECT_EQ(value.Get([&] { return ++made * 10; }), 10);
    EXPECT_EQ(made, 1);

    Cocoa::FirstUse<int> failing;
    EXPECT_THROW(failing.Get([&]() -> int {
        ++made;
        throw std::runtime_error("no class");
    }),
                 std::runtime_error);
    EXPECT_EQ(failing.Get([&] { return ++made; }), 0);
    EXPECT_EQ(made, 2);
}

} // namespace
