// Dates: seconds since 2001-01-01T00:00:00Z as a double, over the whole double range.
#include "platform/cf/CFDate.h"

#include "platform/cf/CFRuntime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

// Wraps one double in an immutable object whose value is set at creation and only read afterwards.
// The functions for equality, hashing and description are collected in kDateClass, while the
// public functions create a date, read it back with a type check, or turn the system clock into
// the same time scale.
struct __CFDate : cf::Object {
    explicit __CFDate(CFAbsoluteTime t) : Object(cf::kDateTypeID, false, false), at(t) {}
    CFAbsoluteTime at;
};

namespace cf {
namespace {

bool equalDates(CFTypeRef a, CFTypeRef b) {
    const double x = static_cast<CFDateRef>(a)->at;
    const double y = static_cast<CFDateRef>(b)->at;
    // NaN differs from itself under ==, so the second test is what makes a NaN date equal to
    // itself.
    return x == y || (std::isnan(x) && std::isnan(y));
}

CFHashCode hashDate(CFTypeRef cf) {
    double at = static_cast<CFDateRef>(cf)->at;
    if (at == 0) {
        at = 0; // -0 and +0 are one date
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, &at, sizeof bits);
    return static_cast<CFHashCode>(mixHash(bits));
}

std::string describeDate(CFTypeRef cf) {
    char text[64];
    // Seventeen significant digits are enough to read the same double back.
    std::snprintf(text, sizeof text, "{time = %.17g}", static_cast<CFDateRef>(cf)->at);
    return text;
}

} // namespace

constinit const ClassRecord kDateClass = {"CFDate", destroy<__CFDate>, equalDates, hashDate,
                                          describeDate};

} // namespace cf

// 31 years of which 8 are leap years, and 97 years of which 24 are leap years.
constinit const CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;
// 97 years of 365 days plus 25 leap days are 35430 days, times 86400 seconds.
constinit const CFTimeInterval kCFAbsoluteTimeIntervalSince1904 = 3061152000.0;

CFAbsoluteTime CFAbsoluteTimeGetCurrent() {
    const auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
    // The system clock counts from the Unix epoch, so the offset is subtracted; a clock set before
    // the reference moment gives a negative time.
    return std::chrono::duration<double>(since_1970).count() - kCFAbsoluteTimeIntervalSince1970;
}

CFTypeID CFDateGetTypeID() {
    return cf::kDateTypeID;
}

CFDateRef CFDateCreate(CFAllocatorRef, CFAbsoluteTime at) {
    return cf::create<__CFDate>(at);
}

CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef date) {
    return cf::as<__CFDate>(date, cf::kDateTypeID, "CFDateGetAbsoluteTime")->at;
}
