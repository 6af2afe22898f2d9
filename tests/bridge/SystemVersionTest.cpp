// The system version as one integer and the process information it comes from.
#include "ObjCTestSupport.h"
#include "bridge/Carbon.h"
#include "bridge/NSProcessInfo.h"
#include "platform/objc/Gestalt.h"

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Cocoa::NSProcessInfo;

// Checks how a version becomes one comparable integer, which source that integer comes from, and
// how the process-information wrapper passes calls on to its native object. The packing and source
// tests need only plain values and counted fakes, so they do without the fixture. The tests on the
// fixture compare with the running kernel's release or record the messages sent. The version
// override and the message list outlive a single test body, so they are reset or cleared there.
class SystemVersionTest : public ObjCTest {};

TEST(SystemVersionPacking, PacksReleasesIntoOneInteger) {
    struct Case {
        const char* release;
        std::int64_t packed;
    };
    // The integer is major * 10000 + minor * 100 + patch, so 10.15.7 gives 100000 + 1500 + 7 =
    // 101507. Missing parts count as 0, a suffix such as -18-amd64 is ignored, and text without a
    // leading number gives 0. A patch above 99 is held at 99, because 167 would carry into the
    // minor digits.
    const Case cases[] = {
        {"10.15.7", 101507}, {"11.2.3", 110203},
        {"12.0", 120000},    {"10.10.0", 101000},
        {"10.9.5", 100905},  {"6.1.0-18-amd64", 60100},
        {"5.15.167", 51599}, // not 5.16.67
        {"6", 60000},        {"", 0},
        {"x.y", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Carbon::PackSystemVersion(objc::ParseOperatingSystemVersion(c.release)), c.packed)
            << c.release;
    }
    // Passed in without the parser, a negative part counts as 0 and 250 is held at 99: 100000 + 0
    // + 99.
    EXPECT_EQ(Carbon::PackSystemVersion({10, -3, 250}), 100099);
}

// A system version over counted fake sources.
struct Sources {
    objc::OperatingSystemVersion processInfo;
    std::map<std::uint32_t, std::int64_t> gestalt;
    int processInfoAsked = 0;
    int gestaltAsked = 0;

    // Both callbacks capture this, so the Sources must stay in place and outlive the SystemVersion
    // made from it.
    Carbon::SystemVersion Make() {
        return Carbon::SystemVersion(
            [this] {
                ++processInfoAsked;
                return processInfo;
            },
            [this](std::uint32_t selector) {
                ++gestaltAsked;
                // A selector without an entry reads as 0, because operator[] inserts a zero for
                // it.
                return gestalt[selector];
            });
    }
};

TEST(SystemVersionSources, ProcessInformationFirstThenGestaltThenAskAgain) {
    Sources fromProcessInfo{{10, 15, 7}, {{gestaltSystemVersionMajor, 99}}};
    auto first = fromProcessInfo.Make();
    EXPECT_EQ(first.AsInt(), 101507);
    EXPECT_EQ(first.AsInt(), 101507);
    EXPECT_EQ(fromProcessInfo.processInfoAsked, 1); // kept: not asked again
    EXPECT_EQ(fromProcessInfo.gestaltAsked, 0);

    // A major version of 0 makes the whole process-information answer unknown: the two nines are
    // dropped, not mixed in, and Gestalt is asked once for each of the three parts.
    Sources fromGestalt{{0, 9, 9},
                        {{gestaltSystemVersionMajor, 11},
                         {gestaltSystemVersionMinor, 2},
                         {gestaltSystemVersionBugFix, 3}}};
    auto second = fromGestalt.Make();
    EXPECT_EQ(second.AsInt(), 110203);
    EXPECT_EQ(fromGestalt.gestaltAsked, 3);

    // Both sources answer zeros, so each AsInt call asks process information once and Gestalt
    // three times: 2 and 6 after two calls.
    Sources unknown;
    auto third = unknown.Make();
    EXPECT_EQ(third.AsInt(), 0);
    EXPECT_EQ(third.AsInt(), 0);
    EXPECT_EQ(unknown.processInfoAsked, 2); // 0 is not kept
    EXPECT_EQ(unknown.gestaltAsked, 6);
}

TEST_F(SystemVersionTest, OnLinuxTheKernelReleaseAndATestOverride) {
    const std::int64_t kernel = Carbon::PackSystemVersion(
        objc::ParseOperatingSystemVersion(objc::system_info::KernelRelease()));
    ASSERT_GT(kernel, 0);
    EXPECT_EQ(Carbon::SystemVersionAsInt(), kernel);
    EXPECT_EQ(Carbon::SystemVersionAsInt(), kernel);

    struct Case {
        std::int64_t version;
        bool yosemite;
    };
    // The threshold is 10.10, packed as 101000, with 100999 as the last value below it. These
    // expectations do not abort the test, so the reset after the loop is reached even when one
    // fails.
    for (const Case& c :
         {Case{110000, true}, Case{101000, true}, Case{100999, false}, Case{100905, false}}) {
        Carbon::SetSystemVersionForTesting(c.version);
        EXPECT_EQ(Carbon::SystemVersionAsInt(), c.version);
        EXPECT_EQ(Carbon::IsYosemite(), c.yosemite) << c.version;
    }
    // 0 removes the override, so it does not leak into later tests.
    Carbon::SetSystemVersionForTesting(0);
    EXPECT_EQ(Carbon::SystemVersionAsInt(), kernel);
}

TEST_F(SystemVersionTest, ProcessInformationWrapper) {
    const auto info = NSProcessInfo::ProcessInfo();
    ASSERT_NE(info, nullptr);
    // The wrapper is shared: a second call gives the same one, and it holds the very instance that
    // the processInfo message returns.
    EXPECT_EQ(NSProcessInfo::ProcessInfo(), info);
    EXPECT_EQ(info->id(), objc::Send<objc::Id()>(NSProcessInfo::ClassRef(), "processInfo"));
    EXPECT_EQ(RetainCount(info->id()), 2u); // the platform's and the wrapper's own

    const auto version = info->OperatingSystemVersion();
    const auto kernel = objc::ParseOperatingSystemVersion(objc::system_info::KernelRelease());
    EXPECT_EQ(version.majorVersion, kernel.majorVersion);
    EXPECT_EQ(version.minorVersion, kernel.minorVersion);
    EXPECT_EQ(version.patchVersion, kernel.patchVersion);
    EXPECT_EQ(info->ProcessIdentifier(), getpid());
    EXPECT_EQ(info->HostName(), objc::system_info::HostName());
    EXPECT_EQ(info->OperatingSystemName(), "Linux");
    EXPECT_EQ(info->OperatingSystem(), 100u);
    EXPECT_NE(info->OperatingSystemVersionString().find(objc::system_info::KernelRelease()),
              std::string::npos);
    EXPECT_GE(info->ProcessorCount(), info->ActiveProcessorCount());
    EXPECT_GE(info->ActiveProcessorCount(), 1u);
    EXPECT_EQ(info->PhysicalMemory(), objc::system_info::PhysicalMemory());
    EXPECT_GT(info->SystemUptime(), 0.0);
    EXPECT_NE(info->GloballyUniqueString(), info->GloballyUniqueString());

    info->SetProcessName("Vellumark");
    EXPECT_EQ(info->ProcessName(), "Vellumark");
    // Switched on and then off, so a getter with a fixed answer fails one of the two checks.
    info->SetAutomaticTerminationSupportEnabled(true);
    EXPECT_TRUE(info->AutomaticTerminationSupportEnabled());
    info->SetAutomaticTerminationSupportEnabled(false);
    EXPECT_FALSE(info->AutomaticTerminationSupportEnabled());
}

// The termination messages that reach a process-information object, each with its reason.
std::vector<std::string> gTerminationMessages;

void NoteMessage(objc::Id, objc::Sel selector) {
    gTerminationMessages.emplace_back(objc::SelectorName(selector));
}

// The selector already ends in a colon, so the reason is appended without a separator.
void NoteMessageWithReason(objc::Id, objc::Sel selector, CFStringRef reason) {
    gTerminationMessages.push_back(objc::SelectorName(selector) + Text(reason));
}

TEST_F(SystemVersionTest, TerminationCallsSendTheirMessagesWithTheReason) {
    // Static, so the class is made once however often the test runs in one process. The type
    // strings must match the functions: v@:@ takes one object after receiver and selector, v@:
    // takes none.
    static const objc::Class recording = objc::MakeClass({
        .name = "RecordingProcessInfo",
        .instanceMethods =
            {
                {"disableAutomaticTermination:", objc::AsImp(&NoteMessageWithReason), "v@:@"},
                {"enableAutomaticTermination:", objc::AsImp(&NoteMessageWithReason), "v@:@"},
                {"disableSuddenTermination", objc::AsImp(&NoteMessage), "v@:"},
                {"enableSuddenTermination", objc::AsImp(&NoteMessage), "v@:"},
            },
    });
    ASSERT_NE(recording, nullptr);
    objc::Owned native(objc::Send<objc::Id()>(recording, "new"));
    NSProcessInfo info(native.get(), false);
    gTerminationMessages.clear();
    info.DisableAutomaticTermination("editing");
    info.EnableAutomaticTermination("done: «ü»");
    info.DisableSuddenTermination();
    info.EnableSuddenTermination();
    EXPECT_EQ(gTerminationMessages,
              (std::vector<std::string>{"disableAutomaticTermination:editing",
                                        "enableAutomaticTermination:done: «ü»",
                                        "disableSuddenTermination", "enableSuddenTermination"}));
}

TEST_F(SystemVersionTest, ObjectWithoutAVersionAnswersZeros) {
    objc::Owned plain(New("NSObject"));
    // There are two ways to have no version: a wrapper made without a native object, and one
    // around a plain NSObject, which has no such method.
    for (const NSProcessInfo* info : {new NSProcessInfo(), new NSProcessInfo(plain.get(), false)}) {
        // Takes over the raw pointer, so each wrapper is deleted at the end of its pass. Both were
        // allocated before the loop began, so leaving it early would leak the second.
        const std::unique_ptr<const NSProcessInfo> owned(info);
        const auto version = info->OperatingSystemVersion();
        EXPECT_EQ(version.majorVersion, 0);
        EXPECT_EQ(version.minorVersion, 0);
        EXPECT_EQ(version.patchVersion, 0);
    }
}

} // namespace
