// The process information answers from Linux; versions read from release texts; Gestalt.
#include "ObjCTestSupport.h"
#include "platform/objc/Gestalt.h"
#include "platform/objc/SystemInfo.h"

#include <climits>
#include <unistd.h>

namespace {

using objc::Id;

// Compares what the process information object and Gestalt report with what Linux itself says. The
// version tests lean on ParseOperatingSystemVersion, which is therefore checked first against
// fixed texts. Both interfaces are then held to the parsed kernel release. The process information
// object is shared, so a value set through it stays for later readers in the same process.
class SystemInfoTest : public ObjCTest {
protected:
    static Id Info() { return objc::Send<Id()>(objc::LookUpClass("NSProcessInfo"), "processInfo"); }
};

TEST(OperatingSystemVersion, ReadFromReleaseText) {
    struct Case {
        const char* release;
        std::int64_t major, minor, patch;
    };
    // At most three numbers are read, separated by dots, and whatever is missing is 0. Reading
    // stops at the first part that is no number: "6.x.3" gives 6, 0, 0 and the 3 is never used.
    // Text after the digits is dropped, as in "6.1.0-18-amd64". A number too large is held at
    // INT32_MAX and reading goes on, so the minor version after it is still 1.
    const Case cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"5.15.167", 5, 15, 167},
        {"10.15.7", 10, 15, 7},
        {"12.0", 12, 0, 0},
        {"6", 6, 0, 0},
        {"6.", 6, 0, 0},
        {"6.x.3", 6, 0, 0},
        {"4.19.0.1", 4, 19, 0},
        {"", 0, 0, 0},
        {"x.y", 0, 0, 0},
        {"99999999999999999999999.1", INT32_MAX, 1, 0},
    };
    for (const Case& c : cases) {
        const objc::OperatingSystemVersion version = objc::ParseOperatingSystemVersion(c.release);
        EXPECT_EQ(version.majorVersion, c.major) << c.release;
        EXPECT_EQ(version.minorVersion, c.minor) << c.release;
        EXPECT_EQ(version.patchVersion, c.patch) << c.release;
    }
}

TEST_F(SystemInfoTest, ProcessInformationAnswersFromLinux) {
    objc::AutoreleasePool pool;
    const Id info = Info();
    ASSERT_NE(info, nullptr);
    // The same pointer is expected each time: there is one shared object, not a new one per call.
    EXPECT_EQ(Info(), info);

    const auto version = objc::Send<objc::OperatingSystemVersion()>(info, "operatingSystemVersion");
    const auto expected = objc::ParseOperatingSystemVersion(objc::system_info::KernelRelease());
    // Without this, two versions that both failed to parse would agree at zero.
    EXPECT_GT(version.majorVersion, 0);
    EXPECT_EQ(version.majorVersion, expected.majorVersion);
    EXPECT_EQ(version.minorVersion, expected.minorVersion);
    EXPECT_EQ(version.patchVersion, expected.patchVersion);

    char host[HOST_NAME_MAX + 1] = {};
    // One byte less than the buffer is offered, so the last stays zero and the text is terminated
    // even if the name were cut off.
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(Text(objc::Send<CFStringRef()>(info, "hostName")), host);
    EXPECT_EQ(objc::Send<int()>(info, "processIdentifier"), getpid());
    EXPECT_EQ(Text(objc::Send<CFStringRef()>(info, "operatingSystemName")), "Linux");
    // The expected name is tied to that of the test program, and is read before the next test sets
    // another one on the shared object.
    EXPECT_EQ(Text(objc::Send<CFStringRef()>(info, "processName")), "test_objc");
    EXPECT_GT(objc::Send<unsigned long long()>(info, "physicalMemory"), 1ull << 20);
    // Processors that are configured but offline may make the first count larger, so equality is
    // not required.
    EXPECT_GE(objc::Send<unsigned long()>(info, "processorCount"),
              objc::Send<unsigned long()>(info, "activeProcessorCount"));
    EXPECT_GE(objc::Send<unsigned long()>(info, "activeProcessorCount"), 1u);
    EXPECT_GT(objc::Send<double()>(info, "systemUptime"), 0.0);
    const std::string unique = Text(objc::Send<CFStringRef()>(info, "globallyUniqueString"));
    // Two requests in a row must differ, even within one process; the process id between dashes is
    // checked below.
    EXPECT_NE(Text(objc::Send<CFStringRef()>(info, "globallyUniqueString")), unique);
    EXPECT_NE(unique.find("-" + std::to_string(getpid()) + "-"), std::string::npos) << unique;
}

TEST_F(SystemInfoTest, SettableAnswersKeepWhatWasSet) {
    objc::AutoreleasePool pool;
    const Id info = Info();
    CFStringRef name = MakeString("Vellumark Helper");
    objc::Send<void(CFStringRef)>(info, "setProcessName:", name);
    EXPECT_EQ(Text(objc::Send<CFStringRef()>(info, "processName")), "Vellumark Helper");
    CFRelease(name);

    // Both values are set in turn, so an answer that never changes cannot pass.
    for (const objc::Bool enabled : {objc::kYes, objc::kNo}) {
        objc::Send<void(objc::Bool)>(info, "setAutomaticTerminationSupportEnabled:", enabled);
        EXPECT_EQ(objc::Send<objc::Bool()>(info, "automaticTerminationSupportEnabled"), enabled);
    }
    // The termination switches are accepted; they change nothing that can be read back.
    objc::Send<void()>(info, "disableSuddenTermination");
    objc::Send<void()>(info, "enableSuddenTermination");
    objc::Send<void(CFStringRef)>(info, "disableAutomaticTermination:", nullptr);
    objc::Send<void(CFStringRef)>(info, "enableAutomaticTermination:", nullptr);
}

TEST(Gestalt, AnswersTheKernelVersion) {
    const auto expected = objc::ParseOperatingSystemVersion(objc::system_info::KernelRelease());
    // Starting at -1 shows which variables were written: the first three must change, while the
    // refused selector must leave its own alone.
    SInt32 major = -1, minor = -1, patch = -1, other = -1;
    EXPECT_EQ(Gestalt(gestaltSystemVersionMajor, &major), noErr);
    EXPECT_EQ(Gestalt(gestaltSystemVersionMinor, &minor), noErr);
    EXPECT_EQ(Gestalt(gestaltSystemVersionBugFix, &patch), noErr);
    EXPECT_EQ(Gestalt(0x73797376 /* 'sysv' */, &other), gestaltUndefSelectorErr);
    EXPECT_EQ(major, expected.majorVersion);
    EXPECT_EQ(minor, expected.minorVersion);
    EXPECT_EQ(patch, expected.patchVersion);
    EXPECT_EQ(other, -1);
}

} // namespace
