#pragma once
// A platform number of one of the platform's storage types. Made from a framework numeric value;
// read back as the framework value of its storage type, as text for the current locale, or at a
// chosen width.

#include "corefoundation/CFPropertyList.h"
#include "corefoundation/CFType.h"

#include <cstdint>
#include <memory>
#include <string>

namespace CoreFoundation {

class CFString;

class CFNumber : public CFType, public CFPropertyList {
public:
    CFNumber(CFTypeRef ref, bool owned);
    // Int32, Int64, Single and Double variants; any other kind raises TypeMismatchException.
    explicit CFNumber(const framework::Variant& value);

    static CFTypeID ClassID();
    // The platform's special numbers, read by name once; nil when the name is not exported.
    static std::shared_ptr<CFNumber> NaN();
    static std::shared_ptr<CFNumber> NegativeInfinity();
    static std::shared_ptr<CFNumber> PositiveInfinity();

    CFTypeRef Reference() const override;
    // The framework value of the storage type (Double, Int32 or Int64); nil for a wrapper holding
    // nil and when the read would lose information.
    framework::Variant Value() const;
    // Converted at that width even when the conversion loses information; 0 for nil.
    double DoubleValue() const;
    std::int64_t Int64Value() const;
    // Read as a signed 32-bit integer and sign-extended.
    std::int64_t IntegerValue() const;
    bool IsFloat() const;
    // The storage type code; 0 for nil.
    std::int64_t Type() const;
    // The number as text in the current locale: decimal for magnitudes from 1e-4 to below 1e11,
    // scientific (with "e") otherwise and for 0, NaN and the infinities; at most 12 fraction
    // digits.
    std::shared_ptr<CFString> AsCurrentLocaleString() const;

protected:
    CFTypeID Event_ClassID() const override;
    framework::Variant Event_VariantValue() const override;

private:
    static std::shared_ptr<CFNumber> SpecialValue(const std::string& name);
    // Read at the width of the type, whether or not that loses information; 0 for nil.
    template <class T> T Converted(std::int64_t type) const;
};

// While one lives (on this thread), AsCurrentLocaleString makes the formatter of each style once,
// for the locale current at the first number, instead of a locale and a formatter per number:
// for walks that show many numbers, such as the rows of a list.
class NumberFormatBatch {
public:
    NumberFormatBatch();
    ~NumberFormatBatch();
    NumberFormatBatch(const NumberFormatBatch&) = delete;
    NumberFormatBatch& operator=(const NumberFormatBatch&) = delete;
};

// Number shortcuts of the module (see corefoundation/CoreFoundation.h): a 64-bit float (type 6)
// and a signed 64-bit integer (type 4).
std::shared_ptr<CFNumber> MakeCFNumber(double value);
std::shared_ptr<CFNumber> MakeCFNumber(std::int64_t value);

} // namespace CoreFoundation
