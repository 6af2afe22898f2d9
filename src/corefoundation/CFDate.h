#pragma once
// A platform date: seconds since 2001-01-01 00:00:00 GMT. Converts to and from the framework's
// Date over the full range of years.

#include "corefoundation/CFPropertyList.h"
#include "corefoundation/CFType.h"
#include "framework/Date.h"

namespace CoreFoundation {

class CFDate : public CFType, public CFPropertyList {
public:
    CFDate(CFTypeRef ref, bool owned);
    // Now.
    CFDate();
    // The same moment as the date; the caller's date is not changed.
    explicit CFDate(const framework::Date& date);
    explicit CFDate(double absolute_time);

    static CFTypeID ClassID();
    static double CurrentAbsoluteTime();
    // The platform's intervals read by name once: 3,061,152,000 and 978,307,200 seconds; 0 when
    // the name is not exported.
    static double AbsoluteTimeIntervalSince1904();
    static double AbsoluteTimeIntervalSince1970();

    CFTypeRef Reference() const override;
    // 0 for a wrapper holding nil.
    double AbsoluteTime() const;
    // The same moment in the local time zone, with the offset in force on that date.
    framework::Date DateValue() const;

protected:
    CFTypeID Event_ClassID() const override;
    framework::Variant Event_VariantValue() const override;
};

} // namespace CoreFoundation
