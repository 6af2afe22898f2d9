/*
 * Holds the conversions, hash and equality of the variant. Numeric kinds are first brought to one
 * form, Number, by NumberOf, and text becomes a Number through ParseLeadingNumber; what is not
 * numeric is then handled by a switch on the kind. The narrower conversions build on the wider
 * ones: Int32Value on Int64Value, SingleValue on DoubleValue. Hash and operator== must change
 * together, since values that compare equal have to hash alike for a hashed container to find
 * them.
 */
#include "framework/Variant.h"

#include "framework/Dictionary.h"
#include "framework/RuntimeException.h"
#include "framework/TextCase.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

namespace framework {

namespace {

// 2^63 as a double: reals at or beyond it do not fit an Int64.
constexpr double kInt64Bound = 9223372036854775808.0;

// A number as the variant holds it: exact when it is an integer.
struct Number {
    // Tells which of the two values below counts; the other stays 0. The defaults make an empty
    // Number the integer 0, which is what text without a number gives.
    bool isInteger = true;
    int64_t integer = 0;
    double real = 0;
    // Integers beyond 2^53 may be rounded here, so exact comparison and Int64Value read the
    // integer field instead.
    double AsDouble() const { return isInteger ? static_cast<double>(integer) : real; }
};

// Gives a value only when the real is a whole number that an Int64 can hold. The upper bound is
// excluded because 2^63 is one more than the largest Int64, while -2^63 is exactly the smallest.
std::optional<int64_t> IntegralValue(double d) {
    if (std::isfinite(d) && d == std::trunc(d) && d >= -kInt64Bound && d < kInt64Bound) {
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

// Casting a real outside the Int64 range is undefined in C++, so NaN and both ends are handled
// before the cast. In range the cast drops the fraction: -2.7 gives -2.
int64_t TruncateToInt64(double d) {
    if (std::isnan(d)) {
        return 0;
    }
    if (d >= kInt64Bound) {
        return std::numeric_limits<int64_t>::max();
    }
    if (d < -kInt64Bound) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(d);
}

// The leading number of a text, as the framework reads it: blanks, an optional sign, then digits
// with an optional fraction and exponent, or "&h" and hexadecimal digits. No number gives 0.
Number ParseLeadingNumber(std::string_view text) {
    size_t i = text.find_first_not_of(" \t\r\n");
    if (i == std::string_view::npos) {
        return {};
    }
    text.remove_prefix(i);
    if (text.size() > 2 && text[0] == '&' && (text[1] == 'h' || text[1] == 'H')) {
        uint64_t hex = 0;
        // The digits are read as unsigned, so all 64 bits can be given: "&hFF" is 255 and
        // "&hFFFFFFFFFFFFFFFF" is -1. If no hexadecimal digit follows, hex stays 0.
        std::from_chars(text.data() + 2, text.data() + text.size(), hex, 16);
        return {true, static_cast<int64_t>(hex), 0};
    }
    // The sign is remembered and cut off because from_chars takes no leading plus, nor a minus for
    // an unsigned type.
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        text.remove_prefix(1);
    }
    // This also keeps out words such as "inf" and "nan", which from_chars would accept as reals
    // further down.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) {
        return {};
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    uint64_t magnitude = 0;
    const auto [afterInteger, error] = std::from_chars(begin, end, magnitude);
    // Without this look at the next character, "1.5" and "1e3" would both end as the integer 1. A
    // text starting with "." stops the integer parse at once and is read as a real too.
    const bool realFollows = afterInteger != end &&
                             (*afterInteger == '.' || *afterInteger == 'e' || *afterInteger == 'E');
    // The negative side reaches one further: "-9223372036854775808" stays an exact integer, while
    // the same digits without the sign become a real.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (error == std::errc{} && !realFollows && magnitude <= limit) {
        // Subtracting in unsigned arithmetic wraps by definition, so a magnitude of 2^63 yields
        // the smallest Int64 without a signed overflow.
        const auto value =
            negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
        return {true, value, 0};
    }
    double real = 0;
    std::from_chars(begin, end, real, std::chars_format::general);
    return {false, 0, negative ? -real : real};
}

// T is kept as it comes, since the shortest text depends on the type: the float 0.1 gives "0.1",
// but widened to double it would give "0.10000000149011612".
template <class T> std::string ShortestText(T value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

bool NumbersEqual(const Number& a, const Number& b) {
    if (a.isInteger && b.isInteger) {
        return a.integer == b.integer;
    }
    if (!a.isInteger && !b.isInteger) {
        return a.real == b.real;
    }
    // The real is turned into an integer, not the reverse. As doubles, 9007199254740993 and
    // 9007199254740992.0 would look equal, and one real could then equal two different integers.
    const Number& integer = a.isInteger ? a : b;
    const Number& real = a.isInteger ? b : a;
    const auto exact = IntegralValue(real.real);
    return exact && *exact == integer.integer;
}

size_t HashNumber(const Number& n) {
    if (n.isInteger) {
        return std::hash<int64_t>{}(n.integer);
    }
    // A whole real hashes as its integer, so Int32 5 and Double 5.0 get the same hash, as their
    // equality demands.
    if (const auto exact = IntegralValue(n.real)) {
        return std::hash<int64_t>{}(*exact);
    }
    return std::hash<double>{}(n.real);
}

} // namespace

namespace {

// The caller passes mValue along because it is private to Variant; value must be the one v holds,
// or std::get throws. Booleans, dates and text are not numbers here, even the text "12".
std::optional<Number> NumberOf(const Variant& v, const auto& value) {
    switch (v.GetKind()) {
    case Variant::Kind::Int32:
        return Number{true, std::get<int32_t>(value), 0};
    case Variant::Kind::Int64:
        return Number{true, std::get<int64_t>(value), 0};
    case Variant::Kind::Single:
        return Number{false, 0, static_cast<double>(std::get<float>(value))};
    case Variant::Kind::Double:
        return Number{false, 0, std::get<double>(value)};
    default:
        return std::nullopt;
    }
}

} // namespace

Variant::Variant(const MemoryBlock& value) {
    // Leaving mValue untouched keeps it nil, so a variant of kind MemoryBlock is not built from a
    // nil block.
    if (!value.IsNil()) {
        mValue = value;
    }
}

Variant::Variant(VariantArray values) : mValue(std::make_shared<VariantArray>(std::move(values))) {}

Variant::Variant(std::shared_ptr<VariantArray> values) {
    if (values) {
        mValue = std::move(values);
    }
}

int Variant::Type() const {
    switch (GetKind()) {
    case Kind::Nil:
        return TypeNil;
    case Kind::Boolean:
        return TypeBoolean;
    case Kind::Int32:
        return TypeInt32;
    case Kind::Int64:
        return TypeInt64;
    case Kind::Single:
        return TypeSingle;
    case Kind::Double:
        return TypeDouble;
    case Kind::String:
        return TypeString;
    case Kind::Date:
        return TypeDate;
    case Kind::Color:
        return TypeColor;
    case Kind::Array:
        return TypeArray;
    // A MemoryBlock answers the object code although IsObject is false for it and ObjectValue
    // throws.
    case Kind::MemoryBlock:
    case Kind::Object:
        return TypeObject;
    }
    return TypeNil;
}

bool Variant::IsNumeric() const {
    return NumberOf(*this, mValue).has_value();
}

bool Variant::BooleanValue() const {
    if (const auto number = NumberOf(*this, mValue)) {
        return number->AsDouble() != 0;
    }
    switch (GetKind()) {
    case Kind::Nil:
        return false;
    case Kind::Boolean:
        return std::get<bool>(mValue);
    case Kind::String: {
        const std::string& text = std::get<std::string>(mValue);
        // The word is tested first because letters parse as 0. The number is compared before any
        // truncation, so "0.5" is true.
        return EqualsIgnoringCase(text, "true") || ParseLeadingNumber(text).AsDouble() != 0;
    }
    default:
        throw TypeMismatchException();
    }
}

int64_t Variant::Int64Value() const {
    if (const auto number = NumberOf(*this, mValue)) {
        return number->isInteger ? number->integer : TruncateToInt64(number->real);
    }
    switch (GetKind()) {
    case Kind::Nil:
        return 0;
    case Kind::Boolean:
        return std::get<bool>(mValue) ? 1 : 0;
    case Kind::String: {
        const Number n = ParseLeadingNumber(std::get<std::string>(mValue));
        return n.isInteger ? n.integer : TruncateToInt64(n.real);
    }
    case Kind::Date:
        return TruncateToInt64(std::get<Date>(mValue).TotalSeconds());
    default:
        throw TypeMismatchException();
    }
}

int32_t Variant::Int32Value() const {
    const int64_t value = Int64Value();
    // Limits instead of cutting off high bits: 3000000000 gives 2147483647, not a negative number.
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

double Variant::DoubleValue() const {
    if (const auto number = NumberOf(*this, mValue)) {
        return number->AsDouble();
    }
    switch (GetKind()) {
    // Text and dates are taken here because Int64Value would lose their fraction: "2.5" would
    // become 2. Nil and Booleans can go through it, and kinds without a conversion throw there.
    case Kind::String:
        return ParseLeadingNumber(std::get<std::string>(mValue)).AsDouble();
    case Kind::Date:
        return std::get<Date>(mValue).TotalSeconds();
    default:
        return static_cast<double>(Int64Value());
    }
}

float Variant::SingleValue() const {
    return static_cast<float>(DoubleValue());
}

std::string Variant::StringValue() const {
    switch (GetKind()) {
    case Kind::Nil:
        return {};
    case Kind::Boolean:
        return std::get<bool>(mValue) ? "True" : "False";
    case Kind::Int32:
        return std::to_string(std::get<int32_t>(mValue));
    case Kind::Int64:
        return std::to_string(std::get<int64_t>(mValue));
    case Kind::Single:
        return ShortestText(std::get<float>(mValue));
    case Kind::Double:
        return ShortestText(std::get<double>(mValue));
    case Kind::String:
        return std::get<std::string>(mValue);
    case Kind::Date:
        return std::get<Date>(mValue).SQLDateTime();
    case Kind::Color: {
        const Color c = std::get<Color>(mValue);
        char text[16];
        std::snprintf(text, sizeof text, "&c%02X%02X%02X%02X", c.Red(), c.Green(), c.Blue(),
                      c.Alpha());
        return text;
    }
    case Kind::MemoryBlock:
        return std::get<MemoryBlock>(mValue).ToString();
    case Kind::Array:
    case Kind::Object:
        return {};
    }
    return {};
}

std::optional<Date> Variant::DateValue() const {
    switch (GetKind()) {
    case Kind::Date:
        return std::get<Date>(mValue);
    case Kind::String:
        return Date::Parse(std::get<std::string>(mValue));
    default:
        return std::nullopt;
    }
}

Color Variant::ColorValue() const {
    switch (GetKind()) {
    case Kind::Nil:
        return {};
    case Kind::Color:
        return std::get<Color>(mValue);
    case Kind::Int32:
    // Unsigned 32-bit integers are stored as Int64, so both kinds occur. The cast keeps the low 32
    // bits: Int32 -1 becomes 0xFFFFFFFF.
    case Kind::Int64:
        return Color::FromValue(static_cast<uint32_t>(Int64Value()));
    default:
        throw TypeMismatchException();
    }
}

MemoryBlock Variant::MemoryBlockValue() const {
    switch (GetKind()) {
    case Kind::Nil:
        return {};
    case Kind::MemoryBlock:
        return std::get<MemoryBlock>(mValue);
    case Kind::String:
        return MemoryBlock::FromString(std::get<std::string>(mValue));
    default:
        throw TypeMismatchException();
    }
}

std::shared_ptr<VariantArray> Variant::ArrayValue() const {
    switch (GetKind()) {
    case Kind::Nil:
        return nullptr;
    case Kind::Array:
        return std::get<std::shared_ptr<VariantArray>>(mValue);
    default:
        throw TypeMismatchException();
    }
}

std::shared_ptr<Object> Variant::ObjectValue() const {
    switch (GetKind()) {
    case Kind::Nil:
        return nullptr;
    case Kind::Object:
        return std::get<std::shared_ptr<Object>>(mValue);
    default:
        throw TypeMismatchException();
    }
}

std::shared_ptr<Dictionary> Variant::DictionaryValue() const {
    // The cast needs the full Dictionary type, which the header only declares.
    return ObjectAs<Dictionary>();
}

size_t Variant::Hash() const {
    if (const auto number = NumberOf(*this, mValue)) {
        return HashNumber(*number);
    }
    switch (GetKind()) {
    case Kind::Boolean:
        // Where std::hash gives small integers back unchanged, the offset keeps true and false
        // apart from the numbers 1 and 0, which they never equal.
        return std::hash<bool>{}(std::get<bool>(mValue)) + 0x9e3779b9;
    case Kind::String:
        // Folded first, so that "Key" and "KEY", being equal, hash alike.
        return std::hash<std::string>{}(FoldCase(std::get<std::string>(mValue)));
    case Kind::Date:
        return std::hash<double>{}(std::get<Date>(mValue).UnixTime());
    case Kind::Color:
        return std::hash<uint32_t>{}(std::get<Color>(mValue).Value());
    // The hash covers the bytes, so they must not change while the variant serves as a key in a
    // hashed container.
    case Kind::MemoryBlock: {
        const MemoryBlock& block = std::get<MemoryBlock>(mValue);
        const auto* bytes = reinterpret_cast<const char*>(block.Data());
        return std::hash<std::string_view>{}(
            std::string_view(bytes, static_cast<size_t>(block.Size())));
    }
    case Kind::Array:
        return std::hash<const void*>{}(std::get<std::shared_ptr<VariantArray>>(mValue).get());
    case Kind::Object:
        return std::hash<const void*>{}(std::get<std::shared_ptr<Object>>(mValue).get());
    default:
        return 0;
    }
}

bool operator==(const Variant& a, const Variant& b) {
    const auto numberA = NumberOf(a, a.mValue);
    const auto numberB = NumberOf(b, b.mValue);
    // One numeric side is enough to decide: 1 equals neither the Boolean true nor the text "1".
    if (numberA || numberB) {
        return numberA && numberB && NumbersEqual(*numberA, *numberB);
    }
    if (a.GetKind() != b.GetKind()) {
        return false;
    }
    if (a.GetKind() == Variant::Kind::String) {
        return EqualsIgnoringCase(std::get<std::string>(a.mValue), std::get<std::string>(b.mValue));
    }
    // std::variant compares the held values, which for arrays and objects are pointers, hence
    // identity. Text had to be taken out above, as it would be compared with regard to case.
    return a.mValue == b.mValue;
}

} // namespace framework
