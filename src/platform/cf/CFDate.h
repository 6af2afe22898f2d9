#pragma once
// Dates are seconds since 2001-01-01T00:00:00Z, as a double, over the full range.

#include "platform/cf/CFBase.h"

using CFTimeInterval = double;
using CFAbsoluteTime = CFTimeInterval;

extern const CFTimeInterval kCFAbsoluteTimeIntervalSince1970;
extern const CFTimeInterval kCFAbsoluteTimeIntervalSince1904;

CFAbsoluteTime CFAbsoluteTimeGetCurrent();
CFTypeID CFDateGetTypeID();
CFDateRef CFDateCreate(CFAllocatorRef alloc, CFAbsoluteTime at);
CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef date);
