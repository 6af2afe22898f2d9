/*
 * Turns framework numeric variants into platform numbers and back, and shows them as text in the
 * current locale. Creation picks the storage type from the variant's kind, and Value picks the
 * read width from the storage type, so integers come back at the width they went in while singles
 * come back as doubles. Text goes from the double value to a style, then to a formatter, then to
 * the string. A formatter is built per number unless a NumberFormatBatch is open; the batch state
 * is thread-local, so threads share no formatter.
 */
#include "corefoundation/CFNumber.h"

#include "corefoundation/CFString.h"
#include "corefoundation/Detail.h"
#include "corefoundation/SystemBundles.h"
#include "platform/cf/CFLocale.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFNumberFormatter.h"

#include <cmath>
#include <type_traits>

namespace CoreFoundation {

namespace {

// The platform copies the number from the address it is given, so each case first puts it in a
// local of exactly the width its type code names. The caller owns the result.
CFNumberRef CreateNumber(const framework::Variant& value) {
    switch (value.GetKind()) {
    case framework::Variant::Kind::Double: {
        const double number = value.DoubleValue();
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat64Type, &number);
    }
    case framework::Variant::Kind::Single: {
        const float number = value.SingleValue();
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat32Type, &number);
    }
    case framework::Variant::Kind::Int32: {
        const std::int32_t number = value.Int32Value();
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &number);
    }
    case framework::Variant::Kind::Int64: {
        const std::int64_t number = value.Int64Value();
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &number);
    }
    default:
        throw framework::TypeMismatchException();
    }
}

// The decimal style covers exponents -3 to 10. The exponent is the quotient of the natural
// logarithms, truncated: at exact powers of ten it may differ from log10 in the last place, and
// the boundaries follow that quotient. Only finite, non-zero magnitudes reach the logarithm.
CFNumberFormatterStyle StyleFor(double value) {
    const double magnitude = std::fabs(value);
    if (!std::isfinite(magnitude) || magnitude == 0) {
        return kCFNumberFormatterScientificStyle;
    }
    // The cast drops the fraction toward zero: 5e10 gives about 10.7, so 10 and decimal, while
    // 2e11 gives 11.3, so 11 and scientific. Below one, 0.0005 gives -3.3, so -3 and decimal, and
    // 0.00005 gives -4.3, so -4 and scientific.
    const auto exponent = static_cast<std::int64_t>(std::log(magnitude) / std::log(10.0));
    return exponent > 10 || exponent < -3 ? kCFNumberFormatterScientificStyle
                                          : kCFNumberFormatterDecimalStyle;
}

// The number read at the width of T; nil when the read would lose information. Singles widen.
template <class T> framework::Variant Exact(CFNumberRef number, CFNumberType type) {
    T value{};
    // A zero answer means the number did not fit the width exactly; the approximation left in
    // value is dropped.
    if (CFNumberGetValue(number, type, &value) == 0) {
        return {};
    }
    if constexpr (std::is_same_v<T, float>) {
        return framework::Variant(double{value});
    } else {
        return framework::Variant(value);
    }
}

void SetProperty(const std::shared_ptr<CFType>& formatter, const std::shared_ptr<CFString>& key,
                 const std::shared_ptr<CFType>& value) {
    // A key the platform does not export reads as an empty name: there is nothing to set.
    if (!IsNil(key) && !key->StringValue().empty() && !IsNil(value)) {
        CFNumberFormatterSetProperty(detail::As<CFNumberFormatterRef>(formatter->Reference()),
                                     detail::As<CFStringRef>(key->Reference()), value->Reference());
    }
}

// A formatter of the current locale in the style, with the exponent symbol "e" and at most 12
// fraction digits; nil when it cannot be made.
std::shared_ptr<CFType> LocaleFormatter(CFNumberFormatterStyle style) {
    // The two property names are looked up at the first call and kept for the life of the process;
    // the locale and formatter below are made anew at each call.
    static const std::shared_ptr<CFString> exponent_symbol =
        CFConstant("kCFNumberFormatterExponentSymbol");
    static const std::shared_ptr<CFString> max_fraction_digits =
        CFConstant("kCFNumberFormatterMaxFractionDigits");

    const auto locale = CFType::NewObject(CFLocaleCopyCurrent(), true, kImmutable);
    const auto formatter = CFType::NewObject(
        CFNumberFormatterCreate(kCFAllocatorDefault, detail::As<CFLocaleRef>(locale->Reference()),
                                style),
        true, kImmutable);
    if (!IsNil(formatter)) {
        SetProperty(formatter, exponent_symbol, MakeCFString("e"));
        SetProperty(formatter, max_fraction_digits, MakeCFNumber(std::int64_t{12}));
    }
    return formatter;
}

// The formatters that the open batches of this thread share, by style.
struct BatchFormatters {
    int depth = 0;
    std::shared_ptr<CFType> decimal;
    std::shared_ptr<CFType> scientific;
};

thread_local BatchFormatters tBatch;

std::shared_ptr<CFType> FormatterFor(CFNumberFormatterStyle style) {
    if (tBatch.depth == 0) {
        return LocaleFormatter(style);
    }
    // StyleFor yields just these two styles, so two slots are enough. A filled slot answers for
    // the rest of the batch, even if the current locale changes meanwhile.
    std::shared_ptr<CFType>& kept =
        style == kCFNumberFormatterDecimalStyle ? tBatch.decimal : tBatch.scientific;
    if (!kept) {
        kept = LocaleFormatter(style);
    }
    return kept;
}

} // namespace

NumberFormatBatch::NumberFormatBatch() {
    ++tBatch.depth;
}

NumberFormatBatch::~NumberFormatBatch() {
    // Batches nest: with two open, the end of the inner one takes the depth from 2 to 1 and keeps
    // the formatters, and the end of the outer one reaches 0 and drops them, so a later batch
    // starts with the locale of its own time.
    if (--tBatch.depth == 0) {
        tBatch.decimal.reset();
        tBatch.scientific.reset();
    }
}

CFNumber::CFNumber(CFTypeRef ref, bool owned) : CFType(ref, owned, ClassID()) {}

CFNumber::CFNumber(const framework::Variant& value) : CFNumber(CreateNumber(value), true) {}

CFTypeID CFNumber::ClassID() {
    static const CFTypeID id = CFNumberGetTypeID();
    return id;
}

std::shared_ptr<CFNumber> CFNumber::SpecialValue(const std::string& name) {
    const auto number = ExportedValue<CFNumberRef>(Carbon::Bundle(), name);
    if (!number) {
        return nullptr;
    }
    // An exported constant belongs to the platform, so the wrapper does not own it.
    return std::make_shared<CFNumber>(*number, false);
}

std::shared_ptr<CFNumber> CFNumber::NaN() {
    static const std::shared_ptr<CFNumber> number = SpecialValue("kCFNumberNaN");
    return number;
}

std::shared_ptr<CFNumber> CFNumber::NegativeInfinity() {
    static const std::shared_ptr<CFNumber> number = SpecialValue("kCFNumberNegativeInfinity");
    return number;
}

std::shared_ptr<CFNumber> CFNumber::PositiveInfinity() {
    static const std::shared_ptr<CFNumber> number = SpecialValue("kCFNumberPositiveInfinity");
    return number;
}

// Both bases offer a reference; this override answers with the one CFType holds.
CFTypeRef CFNumber::Reference() const {
    return CFType::Reference();
}

framework::Variant CFNumber::Value() const {
    if (IsNil(*this)) {
        return {};
    }
    const CFNumberRef number = detail::As<CFNumberRef>(Reference());
    switch (CFNumberGetType(number)) {
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
        return Exact<float>(number, kCFNumberFloat32Type);
    // The narrower integers are widened to 32 bits, which holds them without loss.
    case kCFNumberSInt8Type:
    case kCFNumberSInt16Type:
    case kCFNumberSInt32Type:
    case kCFNumberCharType:
    case kCFNumberShortType:
    case kCFNumberIntType:
        return Exact<std::int32_t>(number, kCFNumberSInt32Type);
    case kCFNumberSInt64Type:
    case kCFNumberLongType:
    case kCFNumberLongLongType:
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType:
        return Exact<std::int64_t>(number, kCFNumberSInt64Type);
    // The 64-bit floating types, among them double and CGFloat, end here.
    default:
        return Exact<double>(number, kCFNumberFloat64Type);
    }
}

double CFNumber::DoubleValue() const {
    return Converted<double>(kCFNumberDoubleType);
}

std::int64_t CFNumber::Int64Value() const {
    return Converted<std::int64_t>(kCFNumberSInt64Type);
}

std::int64_t CFNumber::IntegerValue() const {
    return Converted<std::int32_t>(kCFNumberSInt32Type);
}

// The result of the read is ignored: for a lossy conversion the platform still writes its
// approximation, so 2.75 read as an integer gives 2. For a wrapper holding nil, value keeps its
// initial zero.
template <class T> T CFNumber::Converted(std::int64_t type) const {
    T value{};
    if (!IsNil(*this)) {
        CFNumberGetValue(detail::As<CFNumberRef>(Reference()), static_cast<CFNumberType>(type),
                         &value);
    }
    return value;
}

bool CFNumber::IsFloat() const {
    return !IsNil(*this) && CFNumberIsFloatType(detail::As<CFNumberRef>(Reference())) != 0;
}

std::int64_t CFNumber::Type() const {
    // The platform's type codes start at 1, so 0 cannot be mistaken for one.
    return IsNil(*this) ? 0 : CFNumberGetType(detail::As<CFNumberRef>(Reference()));
}

std::shared_ptr<CFString> CFNumber::AsCurrentLocaleString() const {
    if (IsNil(*this)) {
        return std::make_shared<CFString>(nullptr, true);
    }
    // The double merely chooses the style; the text is made from the number itself, so a 64-bit
    // integer is not rounded through a double on the way.
    const std::shared_ptr<CFType> formatter = FormatterFor(StyleFor(DoubleValue()));
    if (IsNil(formatter)) {
        // Failure gives a wrapper holding nil, not a null pointer, just as a nil number does
        // above.
        return std::make_shared<CFString>(nullptr, true);
    }
    return std::make_shared<CFString>(CFNumberFormatterCreateStringWithNumber(
                                          kCFAllocatorDefault,
                                          detail::As<CFNumberFormatterRef>(formatter->Reference()),
                                          detail::As<CFNumberRef>(Reference())),
                                      true);
}

CFTypeID CFNumber::Event_ClassID() const {
    return ClassID();
}

framework::Variant CFNumber::Event_VariantValue() const {
    return Value();
}

std::shared_ptr<CFNumber> MakeCFNumber(double value) {
    return std::make_shared<CFNumber>(framework::Variant(value));
}

std::shared_ptr<CFNumber> MakeCFNumber(std::int64_t value) {
    return std::make_shared<CFNumber>(framework::Variant(value));
}

} // namespace CoreFoundation
