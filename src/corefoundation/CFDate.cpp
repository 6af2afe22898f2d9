/*
 * Converts between the platform's count of seconds from 2001 and the framework's count from 1904
 * by adding or subtracting the fixed interval between them. The constructors all narrow down to
 * one absolute time, from which the platform object is created and owned. Both intervals are
 * looked up by name on first use and then kept, a fallback of 0 included.
 */
#include "corefoundation/CFDate.h"

#include "corefoundation/Detail.h"
#include "corefoundation/SystemBundles.h"
#include "platform/cf/CFDate.h"

namespace CoreFoundation {

namespace {

// Works on a copy set to offset 0, so that the total is counted in GMT. For midnight GMT on
// 2001-01-01 the total is 3,061,152,000, and subtracting the interval gives 0.
double AbsoluteTimeOf(const framework::Date& date) {
    framework::Date gmt = date;
    gmt.SetGMTOffset(0);
    return gmt.TotalSeconds() - CFDate::AbsoluteTimeIntervalSince1904();
}

} // namespace

CFDate::CFDate(CFTypeRef ref, bool owned) : CFType(ref, owned, ClassID()) {}

CFDate::CFDate() : CFDate(CurrentAbsoluteTime()) {}

CFDate::CFDate(const framework::Date& date) : CFDate(AbsoluteTimeOf(date)) {}

CFDate::CFDate(double absolute_time)
    : CFDate(CFDateCreate(kCFAllocatorDefault, absolute_time), true) {}

CFTypeID CFDate::ClassID() {
    static const CFTypeID id = CFDateGetTypeID();
    return id;
}

double CFDate::CurrentAbsoluteTime() {
    return CFAbsoluteTimeGetCurrent();
}

double CFDate::AbsoluteTimeIntervalSince1904() {
    static const double interval =
        ExportedValue<CFTimeInterval>(Carbon::Bundle(), "kCFAbsoluteTimeIntervalSince1904")
            .value_or(0);
    return interval;
}

double CFDate::AbsoluteTimeIntervalSince1970() {
    static const double interval =
        ExportedValue<CFTimeInterval>(Carbon::Bundle(), "kCFAbsoluteTimeIntervalSince1970")
            .value_or(0);
    return interval;
}

CFTypeRef CFDate::Reference() const {
    return CFType::Reference();
}

double CFDate::AbsoluteTime() const {
    return IsNil(*this) ? 0 : CFDateGetAbsoluteTime(detail::As<CFDateRef>(Reference()));
}

// The sum is a GMT count, so the date is built at offset 0 and only then moved to the local zone.
// A wrapper holding nil reads as absolute time 0, the first moment of 2001 in GMT.
framework::Date CFDate::DateValue() const {
    framework::Date date =
        framework::Date::FromTotalSeconds(AbsoluteTime() + AbsoluteTimeIntervalSince1904(), 0);
    date.UseLocalZone();
    return date;
}

CFTypeID CFDate::Event_ClassID() const {
    return ClassID();
}

framework::Variant CFDate::Event_VariantValue() const {
    return framework::Variant(DateValue());
}

} // namespace CoreFoundation
