// Numbers keep their storage type; reads convert to any type and say whether they lost anything.
// Integers and reals compare by value: 1 equals 1.0. NaN equals NaN and sorts below every number.
#include "platform/cf/CFNumber.h"

#include "platform/cf/CFRuntime.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

enum class Kind : std::uint8_t { kSigned, kUnsigned, kReal };

} // namespace

struct __CFNumber : cf::Object {
    // An immortal real constant.
    constexpr explicit __CFNumber(double v)
        : Object(cf::kNumberTypeID, false, true), storage_type(kCFNumberFloat64Type),
          kind(Kind::kReal), real(v) {}
    // Only the argument that k selects is stored; the other two are ignored, and callers pass
    // zeros for them.
    __CFNumber(CFNumberType type, Kind k, std::int64_t s, std::uint64_t u, double r)
        : Object(cf::kNumberTypeID, false, false), storage_type(static_cast<std::uint8_t>(type)),
          kind(k) {
        if (k == Kind::kSigned) {
            sint = s;
        } else if (k == Kind::kUnsigned) {
            uint = u;
        } else {
            real = r;
        }
    }

    // A domain holds hundreds of thousands of numbers: each is one block of 32 bytes.
    std::uint8_t storage_type; // kCFNumberSInt8Type ... kCFNumberFloat64Type
    // Readers must pick the union member by kind and not by storage_type: a value above INT64_MAX
    // has storage type kCFNumberSInt64Type but lives in uint.
    Kind kind;
    // The value, as kind says.
    union {
        std::int64_t sint = 0; // kSigned
        std::uint64_t uint;    // kUnsigned: above INT64_MAX
        double real;           // kReal (a Float32 is held exactly as a double)
    };
};
// The size is checked only where pointers have eight bytes. A new field here can push the object
// past its 32-byte block.
static_assert(sizeof(void*) != 8 || sizeof(__CFNumber) <= 32);

namespace cf {
namespace {

constinit __CFNumber nan_object{std::numeric_limits<double>::quiet_NaN()};
constinit __CFNumber negative_infinity_object{-std::numeric_limits<double>::infinity()};
constinit __CFNumber positive_infinity_object{std::numeric_limits<double>::infinity()};

// The storage type of every number type: C-named types map onto the sized ones.
CFNumberType storageTypeOf(CFNumberType type, const char* function) {
    switch (type) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
        return kCFNumberSInt8Type;
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
        return kCFNumberSInt16Type;
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
        return kCFNumberSInt32Type;
    case kCFNumberSInt64Type:
    case kCFNumberLongType:
    case kCFNumberLongLongType:
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType:
        return kCFNumberSInt64Type;
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
        return kCFNumberFloat32Type;
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
    case kCFNumberCGFloatType:
        return kCFNumberFloat64Type;
    default:
        throwInvalid(function, "unknown number type " + std::to_string(type));
    }
}

const __CFNumber* checked(CFNumberRef number, const char* function) {
    return as<__CFNumber>(number, kNumberTypeID, function);
}

// -1, 0 or 1 as d is below, at or above the integer n; d is not NaN.
int compareRealInteger(double d, __int128 n) {
    // Stored integers lie from -2^63 to 2^64-1, so a real outside these bounds, infinities
    // included, is decided at once. What remains fits easily in __int128 for the cast below.
    if (d >= 0x1p64) {
        return 1;
    }
    if (d < -0x1p63) {
        return -1;
    }
    // The comparison is made on integers because converting n to double could round it. With d =
    // 9007199254740992.0 and n = 9007199254740993, whole_int is below n and the answer is -1,
    // while n as a double would round to d and look equal.
    const double whole = std::trunc(d);
    const auto whole_int = static_cast<__int128>(whole);
    if (whole_int != n) {
        return whole_int < n ? -1 : 1;
    }
    // The whole parts are equal, so the part cut off decides. For d = -2.5 and n = -2, whole is -2
    // and the fraction is -0.5, which gives -1.
    const double fraction = d - whole;
    return fraction > 0 ? 1 : (fraction < 0 ? -1 : 0);
}

__int128 integerOf(const __CFNumber* n) {
    // Signed and unsigned 64-bit values both fit in 128 bits, so callers can compare them without
    // a negative number wrapping to a large one.
    return n->kind == Kind::kUnsigned ? static_cast<__int128>(n->uint)
                                      : static_cast<__int128>(n->sint);
}

int compareNumbers(const __CFNumber* a, const __CFNumber* b) {
    const bool a_real = a->kind == Kind::kReal;
    const bool b_real = b->kind == Kind::kReal;
    if (a_real && b_real) {
        const bool a_nan = std::isnan(a->real);
        const bool b_nan = std::isnan(b->real);
        if (a_nan || b_nan) {
            // NaN has to be settled before the < and > tests, which are both false for it and
            // would make it equal to every real.
            return a_nan == b_nan ? 0 : (a_nan ? -1 : 1);
        }
        return a->real < b->real ? -1 : (a->real > b->real ? 1 : 0);
    }
    if (a_real) {
        return std::isnan(a->real) ? -1 : compareRealInteger(a->real, integerOf(b));
    }
    if (b_real) {
        // The helper takes the real first, so the operands are swapped here and the sign of the
        // answer is turned back.
        return std::isnan(b->real) ? 1 : -compareRealInteger(b->real, integerOf(a));
    }
    const __int128 x = integerOf(a);
    const __int128 y = integerOf(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Equality comes from the ordering function, so the two cannot disagree. hashNumber must follow
// every change to what compares equal here.
bool equalNumbers(CFTypeRef a, CFTypeRef b) {
    return compareNumbers(static_cast<CFNumberRef>(a), static_cast<CFNumberRef>(b)) == 0;
}

CFHashCode hashNumber(CFTypeRef cf) {
    // Equal values hash equally whatever their storage: whole reals hash as integers.
    const __CFNumber* n = static_cast<CFNumberRef>(cf);
    std::uint64_t bits = 0;
    if (n->kind == Kind::kSigned) {
        bits = static_cast<std::uint64_t>(n->sint);
    } else if (n->kind == Kind::kUnsigned) {
        bits = n->uint;
    } else if (std::isnan(n->real)) {
        // All NaNs compare equal whatever their bit patterns, so they share one fixed value
        // instead of hashing their own bits.
        bits = 0x7ff8000000000000ULL;
    } else if (n->real == std::trunc(n->real) && n->real >= -0x1p63 && n->real < 0x1p64) {
        // Negative reals go through int64 because a direct cast to an unsigned type is undefined
        // for them. -1.0 thus gives the same bits as the stored integer -1.
        bits = n->real < 0 ? static_cast<std::uint64_t>(static_cast<std::int64_t>(n->real))
                           : static_cast<std::uint64_t>(n->real);
    } else {
        // No stored integer can equal a real that gets here, so its own bit pattern will do. Equal
        // reals have equal bits at this point, since both zeros were handled above.
        std::memcpy(&bits, &n->real, sizeof bits);
        bits ^= 0x5bd1e995ULL;
    }
    return static_cast<CFHashCode>(mixHash(bits));
}

const char* typeName(CFNumberType type) {
    switch (type) {
    case kCFNumberSInt8Type:
        return "kCFNumberSInt8Type";
    case kCFNumberSInt16Type:
        return "kCFNumberSInt16Type";
    case kCFNumberSInt32Type:
        return "kCFNumberSInt32Type";
    case kCFNumberSInt64Type:
        return "kCFNumberSInt64Type";
    case kCFNumberFloat32Type:
        return "kCFNumberFloat32Type";
    default:
        return "kCFNumberFloat64Type";
    }
}

std::string describeNumber(CFTypeRef cf) {
    const __CFNumber* n = static_cast<CFNumberRef>(cf);
    char value[64];
    if (n->kind == Kind::kSigned) {
        std::snprintf(value, sizeof value, "%+lld", static_cast<long long>(n->sint));
    } else if (n->kind == Kind::kUnsigned) {
        // The plus sign is written out because the + flag has no meaning for unsigned conversions.
        // A value of this kind is never negative.
        std::snprintf(value, sizeof value, "+%llu", static_cast<unsigned long long>(n->uint));
    } else {
        // Seventeen significant digits are enough to tell any two doubles apart.
        std::snprintf(value, sizeof value, "%+.17g", n->real);
    }
    return std::string("{value = ") + value + ", type = " + typeName(n->storage_type) + "}";
}

// Writes a result in every case and reports separately whether it equals the source. For int8, the
// integer 300 gives its low eight bits, 44, and false; the real 300.7 gives 127 and false.
template <class Int> bool readInteger(const __CFNumber* n, void* out) {
    Int result{};
    bool exact = true;
    if (n->kind == Kind::kReal) {
        const double whole = std::trunc(n->real);
        // NaN leaves result at 0. It must be caught first, because it fails both range tests and
        // would reach the cast, which is undefined for it.
        if (std::isnan(whole)) {
            exact = false;
        } else if (whole < static_cast<double>(std::numeric_limits<Int>::min())) {
            result = std::numeric_limits<Int>::min();
            // The upper limit is written as the negated minimum because that is a power of two and
            // exact as a double. The int64 maximum, 2^63-1, would round up to 2^63, and a >  test
            // against it would let 2^63 through to the cast.
            exact = false;
        } else if (whole >= -static_cast<double>(std::numeric_limits<Int>::min())) {
            result = std::numeric_limits<Int>::max();
            exact = false;
        } else {
            result = static_cast<Int>(whole);
            // Truncation comes before the range tests, so 127.9 read as int8 is in range: it gives
            // 127, and false for the lost fraction.
            exact = whole == n->real;
        }
    } else {
        // Out of range integers keep their low bits, as a C conversion does.
        const __int128 value = integerOf(n);
        result = static_cast<Int>(static_cast<std::uint64_t>(value));
        // Compared in 128 bits so that a changed sign shows. 2^64-1 read as int64 becomes -1,
        // which differs from the original value, so the answer is false.
        exact = static_cast<__int128>(result) == value;
    }
    // Copied bytewise, so out needs room for the type but no particular alignment.
    std::memcpy(out, &result, sizeof result);
    return exact;
}

template <class Real> bool readReal(const __CFNumber* n, void* out) {
    Real result{};
    bool exact = true;
    if (n->kind == Kind::kReal) {
        result = static_cast<Real>(n->real);
        // Widening the result back shows what was lost: 0.5 survives as a float, 0.1 does not. NaN
        // needs its own test because it is unequal even to itself.
        exact = std::isnan(n->real) || static_cast<double>(result) == n->real;
    } else {
        const __int128 value = integerOf(n);
        result =
            n->kind == Kind::kUnsigned ? static_cast<Real>(n->uint) : static_cast<Real>(n->sint);
        // The result is checked against the integer without casting it back, which could overflow:
        // 2^64-1 as a double becomes 2^64, outside uint64. For 16777217 read as a float the result
        // is 16777216, so the answer is false.
        exact = compareRealInteger(static_cast<double>(result), value) == 0;
    }
    std::memcpy(out, &result, sizeof result);
    return exact;
}

// Reads through memcpy, so the caller's pointer may be unaligned; it must still have sizeof(T)
// readable bytes.
template <class T> T load(const void* value_ptr) {
    T value;
    std::memcpy(&value, value_ptr, sizeof value);
    return value;
}

} // namespace

constinit const ClassRecord kNumberClass = {"CFNumber", destroy<__CFNumber>, equalNumbers,
                                            hashNumber, describeNumber};

} // namespace cf

using namespace cf;

// These pointers and the objects behind them are constant-initialized, so static initializers in
// other files can already use them.
constinit const CFNumberRef kCFNumberNaN = &cf::nan_object;
constinit const CFNumberRef kCFNumberNegativeInfinity = &cf::negative_infinity_object;
constinit const CFNumberRef kCFNumberPositiveInfinity = &cf::positive_infinity_object;

CFTypeID CFNumberGetTypeID() {
    return kNumberTypeID;
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value_ptr) {
    // The mapped type decides how many bytes are read: kCFNumberLongType and kCFNumberCFIndexType
    // read eight, kCFNumberIntType four. An unknown type throws here, before value_ptr is looked
    // at.
    const CFNumberType storage = storageTypeOf(type, "CFNumberCreate");
    if (value_ptr == nullptr) {
        throwInvalid("CFNumberCreate", "NULL value");
    }
    switch (storage) {
    case kCFNumberSInt8Type:
        return create<__CFNumber>(storage, Kind::kSigned, load<std::int8_t>(value_ptr), 0, 0.0);
    case kCFNumberSInt16Type:
        return create<__CFNumber>(storage, Kind::kSigned, load<std::int16_t>(value_ptr), 0, 0.0);
    case kCFNumberSInt32Type:
        return create<__CFNumber>(storage, Kind::kSigned, load<std::int32_t>(value_ptr), 0, 0.0);
    case kCFNumberSInt64Type:
        return create<__CFNumber>(storage, Kind::kSigned, load<std::int64_t>(value_ptr), 0, 0.0);
    case kCFNumberFloat32Type:
        // Every float is exact as a double, so only storage_type remembers the narrower origin,
        // and CFNumberGetByteSize still answers 4.
        return create<__CFNumber>(storage, Kind::kReal, 0, 0, load<float>(value_ptr));
    default:
        return create<__CFNumber>(storage, Kind::kReal, 0, 0, load<double>(value_ptr));
    }
}

CFNumberType CFNumberGetType(CFNumberRef number) {
    return checked(number, "CFNumberGetType")->storage_type;
}

// The size follows the storage type and not the union, which takes eight bytes for every number.
// Integers above INT64_MAX fall into the default and answer 8.
CFIndex CFNumberGetByteSize(CFNumberRef number) {
    switch (CFNumberGetType(number)) {
    case kCFNumberSInt8Type:
        return 1;
    case kCFNumberSInt16Type:
        return 2;
    case kCFNumberSInt32Type:
    case kCFNumberFloat32Type:
        return 4;
    default:
        return 8;
    }
}

Boolean CFNumberIsFloatType(CFNumberRef number) {
    return checked(number, "CFNumberIsFloatType")->kind == Kind::kReal;
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value_ptr) {
    const __CFNumber* n = checked(number, "CFNumberGetValue");
    // Requests pass through the same mapping as creation, so the memory at value_ptr must have the
    // size of the mapped type, such as eight bytes for kCFNumberCGFloatType.
    const CFNumberType target = storageTypeOf(type, "CFNumberGetValue");
    if (value_ptr == nullptr) {
        throwInvalid("CFNumberGetValue", "NULL value pointer");
    }
    switch (target) {
    case kCFNumberSInt8Type:
        return readInteger<std::int8_t>(n, value_ptr);
    case kCFNumberSInt16Type:
        return readInteger<std::int16_t>(n, value_ptr);
    case kCFNumberSInt32Type:
        return readInteger<std::int32_t>(n, value_ptr);
    case kCFNumberSInt64Type:
        return readInteger<std::int64_t>(n, value_ptr);
    case kCFNumberFloat32Type:
        return readReal<float>(n, value_ptr);
    default:
        return readReal<double>(n, value_ptr);
    }
}

CFComparisonResult CFNumberCompare(CFNumberRef a, CFNumberRef b, void*) {
    return compareNumbers(checked(a, "CFNumberCompare"), checked(b, "CFNumberCompare"));
}

CFNumberRef _CFNumberCreateWithUInt64(CFAllocatorRef, UInt64 value) {
    // Values that fit are stored as signed, so kUnsigned marks only numbers above INT64_MAX.
    // 9223372036854775807 is signed and 9223372036854775808 is not; _CFNumberIsUnsigned64 relies
    // on this split.
    if (value <= static_cast<UInt64>(std::numeric_limits<std::int64_t>::max())) {
        return create<__CFNumber>(kCFNumberSInt64Type, Kind::kSigned,
                                  static_cast<std::int64_t>(value), 0, 0.0);
    }
    return create<__CFNumber>(kCFNumberSInt64Type, Kind::kUnsigned, 0, value, 0.0);
}

Boolean _CFNumberIsUnsigned64(CFNumberRef number) {
    return checked(number, "_CFNumberIsUnsigned64")->kind == Kind::kUnsigned;
}

UInt64 _CFNumberGetUInt64(CFNumberRef number) {
    const __CFNumber* n = checked(number, "_CFNumberGetUInt64");
    switch (n->kind) {
    case Kind::kUnsigned:
        return n->uint;
    case Kind::kSigned:
        return static_cast<UInt64>(n->sint);
    default:
        // Written as a negated test so that NaN, for which every comparison is false, gives 0
        // together with zero and negative reals.
        if (!(n->real > 0)) {
            return 0;
        }
        // The upper bound is tested before the cast, which is undefined from 2^64 upwards.
        return n->real >= 0x1p64 ? std::numeric_limits<UInt64>::max()
                                 : static_cast<UInt64>(n->real);
    }
}
