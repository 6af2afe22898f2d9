// "NSProcessInfo": one shared instance (+processInfo) that answers from Linux. The termination
// switches only count: nothing on Linux ends an idle program on its own.

#include "platform/objc/FoundationInternal.h"
#include "platform/objc/Runtime.h"
#include "platform/objc/SystemInfo.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>

namespace objc::internal {

namespace {

// The answers this process can change.
struct ProcessState {
    // Guards the four fields below; every method here that reads or changes one holds it for the
    // whole access.
    std::mutex mutex;
    // Read from the system once, when State() first runs; afterwards only SetProcessName changes
    // it.
    std::string processName = system_info::ProcessName();
    bool automaticTerminationSupportEnabled = false;
    // Disable adds one and enable takes one off, so calls nest: two disables and one enable leave
    // 1. The type is signed, so an enable that comes first gives -1 instead of wrapping to a huge
    // number.
    long automaticTerminationDisabled = 0;
    long suddenTerminationDisabled = 0;
};

// A function-local static is built on the first call, with the language guarding against two
// threads building it at once.
ProcessState& State() {
    static ProcessState state;
    return state;
}

// The one shared instance: made on first use and never released.
Id ProcessInfo(Id self, Sel) {
    // The retain from alloc stays with this static. Threads that race here wait for one
    // initialization, and later calls get the same object whatever class receives the message.
    static const Id shared = Send<Id()>(Send<Id()>(self, "alloc"), "init");
    return shared;
}

unsigned long ActiveProcessorCount(Id, Sel) {
    return system_info::ActiveProcessorCount();
}

unsigned long ProcessorCount(Id, Sel) {
    return system_info::ProcessorCount();
}

unsigned long long PhysicalMemory(Id, Sel) {
    return system_info::PhysicalMemory();
}

int ProcessIdentifier(Id, Sel) {
    return static_cast<int>(system_info::ProcessIdentifier());
}

double SystemUptime(Id, Sel) {
    return system_info::SystemUptime();
}

CFStringRef HostName(Id, Sel) {
    return AutoreleasedString(system_info::HostName());
}

// Linux, numbered after the operating systems that the platform's constants already name.
constexpr unsigned long kLinuxOperatingSystem = 100;

unsigned long OperatingSystem(Id, Sel) {
    return kLinuxOperatingSystem;
}

CFStringRef OperatingSystemName(Id, Sel) {
    return AutoreleasedString(system_info::KernelName());
}

// Returns the structure by value; the encoding "{?=qqq}" in the method table describes its three
// 64-bit integers and must change along with the structure.
OperatingSystemVersion OperatingSystemVersionOf(Id, Sel) {
    return ParseOperatingSystemVersion(system_info::KernelRelease());
}

// A release of "6.8.0" and a kernel version of "#1 SMP" give "Version 6.8.0 (#1 SMP)".
CFStringRef OperatingSystemVersionString(Id, Sel) {
    return AutoreleasedString("Version " + system_info::KernelRelease() + " (" +
                              system_info::KernelVersion() + ")");
}

// A UUID, the process identifier and a counter: unique across processes and calls.
CFStringRef GloballyUniqueString(Id, Sel) {
    // Shared by all calls in the process and raised before use, so the first string ends in
    // fifteen zeros and a 1. Being atomic, it gives concurrent calls different numbers without the
    // state's lock.
    static std::atomic<unsigned long long> counter{0};
    std::random_device random;
    // Widened to unsigned long because the %lX conversions below read exactly that type from the
    // variable arguments.
    const auto word = [&random] { return static_cast<unsigned long>(random()); };
    char text[96];
    // The literal 4 and the bits forced by "& 0x3FFF | 0x8000" mark a random (version 4) UUID:
    // 0xFFFF becomes 0xBFFF and 0 becomes 0x8000, so that group starts with 8, 9, A or B. The
    // longest result is 36 characters of UUID, a dash, 20 for the identifier, a dash and 16 for
    // the counter: 74, plus the terminator, within the 96 bytes.
    std::snprintf(text, sizeof text, "%08lX-%04lX-4%03lX-%04lX-%04lX%08lX-%lld-%016llX",
                  word() & 0xFFFFFFFF, word() & 0xFFFF, word() & 0xFFF, (word() & 0x3FFF) | 0x8000,
                  word() & 0xFFFF, word() & 0xFFFFFFFF,
                  static_cast<long long>(system_info::ProcessIdentifier()), ++counter);
    return AutoreleasedString(text);
}

CFStringRef ProcessName(Id, Sel) {
    std::lock_guard lock(State().mutex);
    // The lock must last until the string is made: AutoreleasedString takes a view of
    // processName's characters, which a concurrent SetProcessName could overwrite or free.
    return AutoreleasedString(State().processName);
}

void SetProcessName(Id, Sel, CFStringRef name) {
    // Converted before locking, so the mutex is held just for the assignment. A nil name reads as
    // "" and so stores an empty process name.
    const std::string text = ReadString(name);
    std::lock_guard lock(State().mutex);
    State().processName = text;
}

Bool AutomaticTerminationSupportEnabled(Id, Sel) {
    std::lock_guard lock(State().mutex);
    return State().automaticTerminationSupportEnabled ? kYes : kNo;
}

void SetAutomaticTerminationSupportEnabled(Id, Sel, Bool enabled) {
    std::lock_guard lock(State().mutex);
    // Any nonzero byte counts as yes: a 2 is stored as true, and the getter then answers exactly
    // kYes.
    State().automaticTerminationSupportEnabled = enabled != kNo;
}

// The string argument is accepted to fit the selector's one colon but is not read.
void DisableAutomaticTermination(Id, Sel, CFStringRef) {
    std::lock_guard lock(State().mutex);
    ++State().automaticTerminationDisabled;
}

void EnableAutomaticTermination(Id, Sel, CFStringRef) {
    std::lock_guard lock(State().mutex);
    --State().automaticTerminationDisabled;
}

void DisableSuddenTermination(Id, Sel) {
    std::lock_guard lock(State().mutex);
    ++State().suddenTerminationDisabled;
}

void EnableSuddenTermination(Id, Sel) {
    std::lock_guard lock(State().mutex);
    --State().suddenTerminationDisabled;
}

} // namespace

void MakeProcessInfoClass() {
    // The returned class is not kept, since no method here calls super or has an instance
    // variable; the changeable data lives in State(). Each encoding must agree with its function's
    // C++ signature, as AsImp erases the type and the compiler cannot compare them.
    MakeClassNow({
        .name = "NSProcessInfo",
        .instanceMethods =
            {
                {"activeProcessorCount", AsImp(&ActiveProcessorCount), "Q@:"},
                {"processorCount", AsImp(&ProcessorCount), "Q@:"},
                {"physicalMemory", AsImp(&PhysicalMemory), "Q@:"},
                {"processIdentifier", AsImp(&ProcessIdentifier), "i@:"},
                {"systemUptime", AsImp(&SystemUptime), "d@:"},
                {"hostName", AsImp(&HostName), "@@:"},
                {"operatingSystem", AsImp(&OperatingSystem), "Q@:"},
                {"operatingSystemName", AsImp(&OperatingSystemName), "@@:"},
                {"operatingSystemVersion", AsImp(&OperatingSystemVersionOf), "{?=qqq}@:"},
                {"operatingSystemVersionString", AsImp(&OperatingSystemVersionString), "@@:"},
                {"globallyUniqueString", AsImp(&GloballyUniqueString), "@@:"},
                {"processName", AsImp(&ProcessName), "@@:"},
                {"setProcessName:", AsImp(&SetProcessName), "v@:@"},
                {"automaticTerminationSupportEnabled", AsImp(&AutomaticTerminationSupportEnabled),
                 "C@:"},
                {"setAutomaticTerminationSupportEnabled:",
                 AsImp(&SetAutomaticTerminationSupportEnabled), "v@:C"},
                {"disableAutomaticTermination:", AsImp(&DisableAutomaticTermination), "v@:@"},
                {"enableAutomaticTermination:", AsImp(&EnableAutomaticTermination), "v@:@"},
                {"disableSuddenTermination", AsImp(&DisableSuddenTermination), "v@:"},
                {"enableSuddenTermination", AsImp(&EnableSuddenTermination), "v@:"},
            },
        .classMethods = {{"processInfo", AsImp(&ProcessInfo), "@#:"}},
    });
}

} // namespace objc::internal
