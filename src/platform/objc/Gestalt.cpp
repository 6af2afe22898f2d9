/*
 * Answers the three version selectors by parsing the kernel release again on each call and
 * narrowing one field to SInt32. For those selectors response must point to writable storage; it
 * is stored through unconditionally.
 */
#include "platform/objc/Gestalt.h"

#include "platform/objc/SystemInfo.h"

OSErr Gestalt(OSType selector, SInt32* response) {
    const objc::OperatingSystemVersion version =
        objc::ParseOperatingSystemVersion(objc::system_info::KernelRelease());
    switch (selector) {
    case gestaltSystemVersionMajor:
        *response = static_cast<SInt32>(version.majorVersion);
        return noErr;
    case gestaltSystemVersionMinor:
        *response = static_cast<SInt32>(version.minorVersion);
        return noErr;
    case gestaltSystemVersionBugFix:
        *response = static_cast<SInt32>(version.patchVersion);
        return noErr;
    default:
        return gestaltUndefSelectorErr;
    }
}
