// Without a display the program says so in one line instead of letting Qt abort.
#include "framework/ui/DisplayCheck.h"

#include <gmock/gmock.h>

namespace {

// One environment: the requested Qt platform and the names of the X and Wayland displays, empty
// when not set.
struct DisplayCase {
    const char* platform;
    const char* display;
    const char* wayland;
    bool refused;
};

TEST(DisplayCheck, APlatformThatNeedsAnUnnamedDisplayIsRefusedInOneLine) {
    // With no platform named, either display will do. "xcb" needs the X display, and "wayland" or
    // "wayland-egl" the Wayland one, so the other kind does not help. In a list such as
    // "wayland;xcb" one usable entry is enough, while "offscreen" and "vnc" need no display.
    const std::vector<DisplayCase> cases = {
        {"", "", "", true},
        {"", ":0", "", false},
        {"", "", "wayland-0", false},
        {"xcb", "", "wayland-0", true},
        {"xcb", ":1", "", false},
        {"wayland", ":0", "", true},
        {"wayland-egl", "", "wayland-0", false},
        {"wayland;xcb", ":0", "", false},
        {"offscreen", "", "", false},
        {"vnc", "", "", false},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + "|" + c.display + "|" + c.wayland);
        const std::optional<std::string> message =
            framework::NoDisplayMessage(c.platform, c.display, c.wayland);
        // Must stop on a mismatch in either direction, as the message is examined only when there
        // is one.
        ASSERT_EQ(message.has_value(), c.refused);
        if (message) {
            EXPECT_THAT(*message, testing::HasSubstr("no display"));
            EXPECT_THAT(*message, testing::HasSubstr("screenshots"));
            EXPECT_EQ(message->find('\n'), std::string::npos);
        }
    }
}

} // namespace
