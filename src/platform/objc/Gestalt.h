#pragma once
// Carbon's Gestalt query, for the selectors this program asks: the system's major ('sys1'),
// minor ('sys2') and patch ('sys3') version, which on Linux are the kernel release's.

#include "platform/cf/CFBase.h"

using OSErr = SInt16;
using OSType = UInt32;

inline constexpr OSErr noErr = 0;
inline constexpr OSErr gestaltUndefSelectorErr = -5551;

inline constexpr OSType gestaltSystemVersionMajor = 0x73797331;  // 'sys1'
inline constexpr OSType gestaltSystemVersionMinor = 0x73797332;  // 'sys2'
inline constexpr OSType gestaltSystemVersionBugFix = 0x73797333; // 'sys3'

// Sets *response and answers noErr; an unknown selector answers gestaltUndefSelectorErr and
// leaves *response alone.
OSErr Gestalt(OSType selector, SInt32* response);
