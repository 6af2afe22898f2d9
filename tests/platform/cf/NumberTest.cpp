// Numbers: storage types, lossy reads, unsigned 64-bit values, constants, comparison, hashing.
#include "CFLiveObjects.h"
#include "CFTestSupport.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Checks how numbers are stored, converted on reading, compared and hashed. A number is created
// from a C value by make, and readAs reads it back as a chosen type and passes on whether
// CFNumberGetValue called the result exact. The conversion test runs both over a table of Read
// rows, while the other tests call the CFNumber functions directly at limits such as 2^53, 2^63
// and the infinities.
class NumberTest : public CFLiveObjectsTest {};

// T must have the size that type stands for, because CFNumberCreate gets an untyped pointer and
// can't check it. The pointer is to this function's own parameter and is valid only until it
// returns.
template <class T> Owned<CFNumberRef> make(CFNumberType type, T value) {
    return Owned<CFNumberRef>(CFNumberCreate(nullptr, type, &value));
}

TEST_F(NumberTest, CNamedTypesMapOntoStorageTypes) {
    // The table expects long, CFIndex, NSInteger and CGFloat to be eight bytes wide, since each
    // maps onto a 64-bit storage type.
    const std::vector<std::pair<CFNumberType, CFNumberType>> cases = {
        {kCFNumberCharType, kCFNumberSInt8Type},       {kCFNumberShortType, kCFNumberSInt16Type},
        {kCFNumberIntType, kCFNumberSInt32Type},       {kCFNumberLongType, kCFNumberSInt64Type},
        {kCFNumberLongLongType, kCFNumberSInt64Type},  {kCFNumberCFIndexType, kCFNumberSInt64Type},
        {kCFNumberNSIntegerType, kCFNumberSInt64Type}, {kCFNumberFloatType, kCFNumberFloat32Type},
        {kCFNumberDoubleType, kCFNumberFloat64Type},   {kCFNumberCGFloatType, kCFNumberFloat64Type},
    };
    for (const auto& [created, stored] : cases) {
        SCOPED_TRACE(created);
        // Eight zero bytes are enough for the widest type in the table and mean 0 as an integer or
        // a float, so one buffer serves each row.
        const std::uint64_t zero = 0;
        const Owned<CFNumberRef> n(CFNumberCreate(nullptr, created, &zero));
        EXPECT_EQ(CFNumberGetType(n.get()), stored);
        // This works because the storage types are numbered with the integers first: SInt8 to
        // SInt64 are 1 to 4, Float32 and Float64 are 5 and 6.
        EXPECT_EQ(CFNumberIsFloatType(n.get()), stored >= kCFNumberFloat32Type);
    }
    EXPECT_EQ(CFNumberGetByteSize(make<std::int16_t>(kCFNumberSInt16Type, 1).get()), 2);
    // 99 is no number type, so creation must throw. The address only fills the argument.
    EXPECT_THROW(CFNumberCreate(nullptr, 99, &cases), std::invalid_argument);
}

struct Read {
    const char* name;
    Owned<CFNumberRef> number;
    CFNumberType as;
    double expected; // the value read, as a double
    // The expected return value of CFNumberGetValue: false as soon as the conversion changed the
    // value.
    bool exact;
};

// Each case hands over a variable of the width CFNumberGetValue will write, as a narrower one
// would be overrun. Pass only the storage types, because anything not listed ends up in the
// default case with a double.
double readAs(CFNumberRef n, CFNumberType type, bool& exact) {
    switch (type) {
    case kCFNumberSInt8Type: {
        std::int8_t v = 0;
        exact = CFNumberGetValue(n, type, &v);
        return v;
    }
    case kCFNumberSInt16Type: {
        std::int16_t v = 0;
        exact = CFNumberGetValue(n, type, &v);
        return v;
    }
    case kCFNumberSInt32Type: {
        std::int32_t v = 0;
        exact = CFNumberGetValue(n, type, &v);
        return v;
    }
    case kCFNumberSInt64Type: {
        std::int64_t v = 0;
        exact = CFNumberGetValue(n, type, &v);
        // Above 2^53 this rounds: 2^63 - 1 becomes 2^63, the same double that the literal in the
        // table turns into.
        return static_cast<double>(v);
    }
    case kCFNumberFloat32Type: {
        float v = 0;
        exact = CFNumberGetValue(n, type, &v);
        return v;
    }
    default: {
        double v = 0;
        exact = CFNumberGetValue(n, type, &v);
        return v;
    }
    }
}

TEST_F(NumberTest, GetValueConvertsAndReportsLoss) {
    std::vector<Read> cases;
    cases.push_back({"int32 -7 as int32", make<std::int32_t>(kCFNumberSInt32Type, -7),
                     kCFNumberSInt32Type, -7, true});
    cases.push_back({"int32 -7 as int64", make<std::int32_t>(kCFNumberSInt32Type, -7),
                     kCFNumberSInt64Type, -7, true});
    // Integers narrow by dropping their high bits: 300 is 0x12C, and the low byte 0x2C is 44.
    cases.push_back({"int64 300 as int8 wraps", make<std::int64_t>(kCFNumberSInt64Type, 300),
                     kCFNumberSInt8Type, 44, false});
    cases.push_back({"int64 127 as int8", make<std::int64_t>(kCFNumberSInt64Type, 127),
                     kCFNumberSInt8Type, 127, true});
    // The low 32 bits of 2^40 are all zero, so the read gives 0.
    cases.push_back({"int64 2^40 as int32", make<std::int64_t>(kCFNumberSInt64Type, 1LL << 40),
                     kCFNumberSInt32Type, 0, false});
    // 2^53 + 1 lies halfway between two doubles and rounds to the even one, 2^53.
    cases.push_back({"int64 2^53+1 as double",
                     make<std::int64_t>(kCFNumberSInt64Type, (1LL << 53) + 1), kCFNumberFloat64Type,
                     9007199254740992.0, false});
    cases.push_back({"int64 2^53 as double", make<std::int64_t>(kCFNumberSInt64Type, 1LL << 53),
                     kCFNumberFloat64Type, 9007199254740992.0, true});
    cases.push_back(
        {"int64 max as int64",
         make<std::int64_t>(kCFNumberSInt64Type, std::numeric_limits<std::int64_t>::max()),
         kCFNumberSInt64Type, 9223372036854775807.0, true});
    // The fraction is cut toward zero, so 2.5 gives 2 and -2.5 below gives -2, where rounding down
    // would give -3.
    cases.push_back({"double 2.5 as int32", make<double>(kCFNumberFloat64Type, 2.5),
                     kCFNumberSInt32Type, 2, false});
    cases.push_back({"double -2.5 as int32", make<double>(kCFNumberFloat64Type, -2.5),
                     kCFNumberSInt32Type, -2, false});
    cases.push_back({"double 3.0 as int16", make<double>(kCFNumberFloat64Type, 3.0),
                     kCFNumberSInt16Type, 3, true});
    // A real that is out of range stops at the limit, 2^63 - 1, while the integers above wrap.
    cases.push_back({"double 1e30 as int64 saturates", make<double>(kCFNumberFloat64Type, 1e30),
                     kCFNumberSInt64Type, 9223372036854775807.0, false});
    // 0.1 has no finite binary form and loses digits in a float. 0.5 in the next row is a power of
    // two and survives.
    cases.push_back({"double 0.1 as float", make<double>(kCFNumberFloat64Type, 0.1),
                     kCFNumberFloat32Type, static_cast<double>(0.1f), false});
    cases.push_back({"double 0.5 as float", make<double>(kCFNumberFloat64Type, 0.5),
                     kCFNumberFloat32Type, 0.5, true});
    cases.push_back({"float 1.5 as double", make<float>(kCFNumberFloat32Type, 1.5f),
                     kCFNumberFloat64Type, 1.5, true});
    cases.push_back({"int8 -128 as double", make<std::int8_t>(kCFNumberSInt8Type, -128),
                     kCFNumberFloat64Type, -128, true});
    for (const Read& c : cases) {
        SCOPED_TRACE(c.name);
        bool exact = false;
        EXPECT_EQ(readAs(c.number.get(), c.as, exact), c.expected);
        EXPECT_EQ(exact, c.exact);
    }
}

TEST_F(NumberTest, UnsignedValuesAboveInt64Max) {
    // This is 2^64 - 2, beyond any signed 64-bit value; the same bits read as signed would be -2.
    const UInt64 big = 0xFFFFFFFFFFFFFFFEULL;
    const Owned<CFNumberRef> n(_CFNumberCreateWithUInt64(nullptr, big));
    EXPECT_TRUE(_CFNumberIsUnsigned64(n.get()));
    EXPECT_EQ(_CFNumberGetUInt64(n.get()), big);
    // The reported type is still the signed one, so only _CFNumberIsUnsigned64 tells such a number
    // apart.
    EXPECT_EQ(CFNumberGetType(n.get()), kCFNumberSInt64Type);
    std::int64_t as_signed = 0;
    EXPECT_FALSE(CFNumberGetValue(n.get(), kCFNumberSInt64Type, &as_signed));
    // A value that fits a signed integer isn't marked as unsigned, however it was created.
    const Owned<CFNumberRef> small(_CFNumberCreateWithUInt64(nullptr, 5));
    EXPECT_FALSE(_CFNumberIsUnsigned64(small.get()));
    EXPECT_TRUE(CFEqual(small.get(), num(5).get()));
    EXPECT_EQ(CFNumberCompare(n.get(), num(std::numeric_limits<long long>::max()).get(), nullptr),
              kCFCompareGreaterThan);
    // 2^63 is one more than the signed maximum but exact as a double, so it must equal that real
    // and share its hash.
    const Owned<CFNumberRef> two63(_CFNumberCreateWithUInt64(nullptr, 1ULL << 63));
    EXPECT_TRUE(CFEqual(two63.get(), real(9223372036854775808.0).get()));
    EXPECT_EQ(CFHash(two63.get()), CFHash(real(9223372036854775808.0).get()));
}

TEST_F(NumberTest, IntegersAndRealsCompareByValueAndHashAlike) {
    EXPECT_TRUE(CFEqual(num(1).get(), real(1.0).get()));
    // Equal numbers need equal hashes, or a dictionary with the key 1 would miss a lookup with
    // 1.0.
    EXPECT_EQ(CFHash(num(1).get()), CFHash(real(1.0).get()));
    EXPECT_EQ(CFHash(num(-3).get()), CFHash(real(-3.0).get()));
    EXPECT_TRUE(CFEqual(make<std::int8_t>(kCFNumberSInt8Type, 7).get(), num(7).get()));
    EXPECT_FALSE(CFEqual(num(1).get(), real(1.5).get()));
    EXPECT_EQ(CFNumberCompare(num(1).get(), real(1.5).get(), nullptr), kCFCompareLessThan);
    EXPECT_EQ(CFNumberCompare(real(2.5).get(), num(2).get(), nullptr), kCFCompareGreaterThan);
    // 2^53 + 1 is no double: it must not equal the double next to it.
    EXPECT_FALSE(CFEqual(num((1LL << 53) + 1).get(), real(9007199254740992.0).get()));
    EXPECT_EQ(CFNumberCompare(kCFNumberNegativeInfinity,
                              num(std::numeric_limits<long long>::min()).get(), nullptr),
              kCFCompareLessThan);
}

TEST_F(NumberTest, SpecialConstantsAreImmortalReals) {
    const CFIndex before = _CFGetLiveObjectCount();
    double v = 0;
    EXPECT_TRUE(CFNumberGetValue(kCFNumberNaN, kCFNumberFloat64Type, &v));
    EXPECT_TRUE(std::isnan(v));
    CFNumberGetValue(kCFNumberPositiveInfinity, kCFNumberFloat64Type, &v);
    EXPECT_EQ(v, std::numeric_limits<double>::infinity());
    CFNumberGetValue(kCFNumberNegativeInfinity, kCFNumberFloat64Type, &v);
    EXPECT_EQ(v, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(CFNumberGetType(kCFNumberNaN), kCFNumberFloat64Type);
    // CFEqual takes one NaN as equal to another, unlike ==, so their hashes have to agree as well.
    EXPECT_TRUE(CFEqual(kCFNumberNaN, real(std::nan("")).get()));
    EXPECT_EQ(CFHash(kCFNumberNaN), CFHash(real(std::nan("")).get()));
    CFRelease(CFRetain(kCFNumberNaN));
    EXPECT_EQ(_CFGetLiveObjectCount(), before);
}

} // namespace
