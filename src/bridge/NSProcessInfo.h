#pragma once
// The wrapper of the platform's process information. The program uses the shared instance and
// the operating system's version; the rest is there for completeness.

#include "bridge/NSObject.h"
#include "platform/objc/SystemInfo.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Cocoa {

class NSProcessInfo : public NSObject {
public:
    // Major, minor and patch, in the order of the platform's version record.
    using OSVersion = objc::OperatingSystemVersion;

    using NSObject::NSObject;

    // The class "NSProcessInfo", looked up once.
    static objc::Class ClassRef();
    // The one wrapper of the platform's process information (it takes a retain of its own), made
    // on the first call and kept; made at most once, so after a failed first attempt it is null.
    static std::shared_ptr<NSProcessInfo> ProcessInfo();

    std::uint32_t ActiveProcessorCount() const;
    bool AutomaticTerminationSupportEnabled() const;
    void SetAutomaticTerminationSupportEnabled(bool enabled);
    virtual void DisableAutomaticTermination(const std::string& reason);
    virtual void DisableSuddenTermination();
    virtual void EnableAutomaticTermination(const std::string& reason);
    virtual void EnableSuddenTermination();
    std::string GloballyUniqueString() const;
    std::string HostName() const;
    std::uint32_t OperatingSystem() const;
    std::string OperatingSystemName() const;
    // All zero when the object does not answer "operatingSystemVersion".
    OSVersion OperatingSystemVersion() const;
    std::string OperatingSystemVersionString() const;
    std::uint64_t PhysicalMemory() const;
    std::int64_t ProcessIdentifier() const;
    std::string ProcessName() const;
    void SetProcessName(const std::string& name);
    std::uint32_t ProcessorCount() const;
    double SystemUptime() const;

private:
    std::string Text(const char* selector) const;
};

} // namespace Cocoa
