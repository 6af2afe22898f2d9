/*
 * Asks the platform's process information object for its values, one message for each getter, and
 * narrows or converts the answers to the types callers use. ProcessInfo supplies the shared
 * wrapper, and the getters that answer text go through Text. Nothing but the class and that
 * wrapper is kept, so values such as the uptime are read anew at each call.
 */
#include "bridge/NSProcessInfo.h"

#include "bridge/FirstUse.h"
#include "bridge/NativeStrings.h"
#include "platform/objc/Runtime.h"

namespace Cocoa {

objc::Class NSProcessInfo::ClassRef() {
    static FirstUse<objc::Class> cls;
    return cls.Get([] { return ClassFromName("NSProcessInfo"); });
}

std::shared_ptr<NSProcessInfo> NSProcessInfo::ProcessInfo() {
    static FirstUse<std::shared_ptr<NSProcessInfo>> shared;
    return shared.Get([] {
        // "processInfo" hands over no retain, so false makes the wrapper take one. ClassRef is
        // resolved inside the lambda, as part of making the wrapper.
        return std::make_shared<NSProcessInfo>(objc::Send<objc::Id()>(ClassRef(), "processInfo"),
                                               false);
    });
}

// The selector must take no argument and answer a string object, since the send is typed that way.
// The send happens inside the lambda, so that ReadAutoreleasedText controls when the native string
// is made and read.
std::string NSProcessInfo::Text(const char* selector) const {
    return ReadAutoreleasedText([&] { return objc::Send<CFStringRef()>(id(), selector); });
}

std::uint32_t NSProcessInfo::ActiveProcessorCount() const {
    // The native count is an unsigned long, 64 bits wide in a 64-bit process; the cast keeps the
    // low 32 bits.
    return static_cast<std::uint32_t>(objc::Send<unsigned long()>(id(), "activeProcessorCount"));
}

bool NSProcessInfo::AutomaticTerminationSupportEnabled() const {
    return objc::Send<objc::Bool()>(id(), "automaticTerminationSupportEnabled") != objc::kNo;
}

void NSProcessInfo::SetAutomaticTerminationSupportEnabled(bool enabled) {
    objc::Send<void(objc::Bool)>(
        id(), "setAutomaticTerminationSupportEnabled:", enabled ? objc::kYes : objc::kNo);
}

void NSProcessInfo::DisableAutomaticTermination(const std::string& reason) {
    // The temporary native string lives until the end of this full expression, so its reference
    // stays valid for the whole send. The same holds in EnableAutomaticTermination and
    // SetProcessName.
    objc::Send<void(CFTypeRef)>(id(),
                                "disableAutomaticTermination:", NativeString(reason)->Reference());
}

void NSProcessInfo::DisableSuddenTermination() {
    objc::Send<void()>(id(), "disableSuddenTermination");
}

void NSProcessInfo::EnableAutomaticTermination(const std::string& reason) {
    objc::Send<void(CFTypeRef)>(id(),
                                "enableAutomaticTermination:", NativeString(reason)->Reference());
}

void NSProcessInfo::EnableSuddenTermination() {
    objc::Send<void()>(id(), "enableSuddenTermination");
}

std::string NSProcessInfo::GloballyUniqueString() const {
    return Text("globallyUniqueString");
}

std::string NSProcessInfo::HostName() const {
    return Text("hostName");
}

std::uint32_t NSProcessInfo::OperatingSystem() const {
    return static_cast<std::uint32_t>(objc::Send<unsigned long()>(id(), "operatingSystem"));
}

std::string NSProcessInfo::OperatingSystemName() const {
    return Text("operatingSystemName");
}

NSProcessInfo::OSVersion NSProcessInfo::OperatingSystemVersion() const {
    // An object that lacks the method would raise an Objective-C exception on the send, so it is
    // asked first; the fallback is a version of zeros.
    if (!RespondsToSelector("operatingSystemVersion")) {
        return {};
    }
    return objc::Send<OSVersion()>(id(), "operatingSystemVersion");
}

std::string NSProcessInfo::OperatingSystemVersionString() const {
    return Text("operatingSystemVersionString");
}

std::uint64_t NSProcessInfo::PhysicalMemory() const {
    return objc::Send<unsigned long long()>(id(), "physicalMemory");
}

std::int64_t NSProcessInfo::ProcessIdentifier() const {
    // The native answer is a 32-bit int, so the send must be typed int; widening to 64 bits
    // happens on return.
    return objc::Send<int()>(id(), "processIdentifier");
}

std::string NSProcessInfo::ProcessName() const {
    return Text("processName");
}

void NSProcessInfo::SetProcessName(const std::string& name) {
    objc::Send<void(CFTypeRef)>(id(), "setProcessName:", NativeString(name)->Reference());
}

std::uint32_t NSProcessInfo::ProcessorCount() const {
    return static_cast<std::uint32_t>(objc::Send<unsigned long()>(id(), "processorCount"));
}

double NSProcessInfo::SystemUptime() const {
    return objc::Send<double()>(id(), "systemUptime");
}

} // namespace Cocoa
