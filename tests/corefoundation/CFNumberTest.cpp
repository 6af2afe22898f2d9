/*
 * Checks how CFNumber picks a storage type for a variant, how it reads a number back and how it
 * writes one as locale text. Value gives a variant only when the number fits it without loss and
 * nil otherwise, while the fixed-width reads convert anyway and give 0 for a nil number. The
 * locale tests share a fixture that sets LC_ALL and judge the style by looking for an exponent in
 * the text.
 */
#include "ScopedEnv.h"
#include "ValueTest.h"

#include "platform/cf/CoreFoundation.h"

#include <cmath>
#include <limits>
#include <string>

using namespace CoreFoundation;
using framework::Variant;

namespace {

// CFNumberCreate reads as many bytes from the address as the type implies, so T must have exactly
// that width. Passing true gives the created reference to the wrapper.
template <class T> std::shared_ptr<CFNumber> PlatformNumber(CFNumberType type, T value) {
    return std::make_shared<CFNumber>(CFNumberCreate(kCFAllocatorDefault, type, &value), true);
}

struct VariantCase {
    const char* name;
    Variant in;
    // The storage type expected from Type(); the value after it is what reading back should give,
    // which can be wider than the input.
    std::int64_t type;
    Variant value;
    bool isFloat;
};

class NumbersFromVariants : public ValueTest, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(NumbersFromVariants, KeepTheirKindAndValue) {
    const CFNumber number(GetParam().in);
    EXPECT_EQ(number.Type(), GetParam().type);
    // The kind is compared by itself so that the right number at the wrong width fails.
    EXPECT_EQ(number.Value().GetKind(), GetParam().value.GetKind());
    EXPECT_EQ(number.Value(), GetParam().value);
    EXPECT_EQ(number.VariantValue(), GetParam().value);
    EXPECT_EQ(number.IsFloat(), GetParam().isFloat);
}

// Single is the row where input and result differ in kind: 1.5f is stored as Float32 but read as a
// double, exactly, because 1.5 has a short binary fraction.
INSTANTIATE_TEST_SUITE_P(
    Table, NumbersFromVariants,
    ::testing::Values(VariantCase{"Double", Variant(2.5), kCFNumberFloat64Type, Variant(2.5), true},
                      VariantCase{"Single", Variant(1.5f), kCFNumberFloat32Type, Variant(1.5),
                                  true},
                      VariantCase{"Int64", Variant(std::int64_t{5}), kCFNumberSInt64Type,
                                  Variant(std::int64_t{5}), false},
                      VariantCase{"Int64Wide", Variant(std::int64_t{1} << 40), kCFNumberSInt64Type,
                                  Variant(std::int64_t{1} << 40), false},
                      VariantCase{"Int32", Variant(std::int32_t{-1}), kCFNumberSInt32Type,
                                  Variant(std::int32_t{-1}), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ValueTest, OnlyNumericVariantsMakeNumbers) {
    // Neither the digits "12" nor a boolean is turned into a number.
    for (const Variant& v : {Variant(), Variant("12"), Variant(true), Variant(framework::Date())}) {
        try {
            CFNumber number(v);
            ADD_FAILURE() << "no exception";
        } catch (const framework::TypeMismatchException& e) {
            // The catch block is used instead of EXPECT_THROW because the message is checked too.
            EXPECT_EQ(e.Message(), "");
        }
    }
}

TEST_F(ValueTest, ValueReadsEveryStorageTypeAtAWidthThatHoldsIt) {
    // 2 to the power of 40 needs more than 32 bits, so a narrow read would change it. The types in
    // the list are 64 bits wide on a 64-bit platform and match the variable's size.
    const std::int64_t big = std::int64_t{1} << 40;
    for (const CFNumberType type : {kCFNumberSInt64Type, kCFNumberLongType, kCFNumberLongLongType,
                                    kCFNumberCFIndexType, kCFNumberNSIntegerType}) {
        const Variant value = PlatformNumber(type, big)->Value();
        EXPECT_EQ(value.GetKind(), Variant::Kind::Int64) << type;
        EXPECT_EQ(value.Int64Value(), big);
    }
    // Integers of 8, 16 and 32 bits all come back as Int32.
    EXPECT_EQ(PlatformNumber(kCFNumberSInt8Type, std::int8_t{-3})->Value(),
              Variant(std::int32_t{-3}));
    EXPECT_EQ(PlatformNumber(kCFNumberSInt16Type, std::int16_t{300})->Value().GetKind(),
              Variant::Kind::Int32);
    EXPECT_EQ(PlatformNumber(kCFNumberIntType, std::int32_t{-7})->Value(),
              Variant(std::int32_t{-7}));
    // 0.25 is exact in a float, so widening it gives the same double; 0.1 would not be and is
    // therefore stored as a double.
    EXPECT_EQ(PlatformNumber(kCFNumberFloatType, 0.25f)->Value(), Variant(0.25));
    EXPECT_EQ(PlatformNumber(kCFNumberDoubleType, 0.1)->Value(), Variant(0.1));
    EXPECT_EQ(PlatformNumber(kCFNumberCGFloatType, -2.0)->Value().GetKind(), Variant::Kind::Double);
}

TEST_F(ValueTest, ALossyReadGivesNilNeverAnApproximation) {
    // UINT64_MAX is above the largest signed 64-bit integer, and a double would round it, so Value
    // answers nil.
    const CFNumber huge(_CFNumberCreateWithUInt64(kCFAllocatorDefault, UINT64_MAX), true);
    EXPECT_TRUE(huge.Value().IsNil());
}

TEST_F(ValueTest, FixedWidthReadsConvertEvenWhenLossy) {
    const auto negative = PlatformNumber(kCFNumberSInt32Type, std::int32_t{-7});
    EXPECT_EQ(negative->IntegerValue(), -7);
    EXPECT_EQ(negative->Int64Value(), -7);
    EXPECT_EQ(negative->DoubleValue(), -7.0);
    const auto fraction = MakeCFNumber(2.75);
    // The fraction is cut off, 2.75 to 2, where Value would keep the double.
    EXPECT_EQ(fraction->Int64Value(), 2);
    EXPECT_EQ(fraction->DoubleValue(), 2.75);
    const CFNumber nil(nullptr, true);
    EXPECT_EQ(nil.DoubleValue(), 0);
    EXPECT_EQ(nil.Int64Value(), 0);
    EXPECT_EQ(nil.IntegerValue(), 0);
    EXPECT_EQ(nil.Type(), 0);
    EXPECT_FALSE(nil.IsFloat());
    EXPECT_TRUE(nil.Value().IsNil());
    EXPECT_EQ(nil.AsCurrentLocaleString()->StringValue(), "");
}

TEST_F(ValueTest, ModuleShortcutsMakeDoublesAndSignedIntegers) {
    EXPECT_EQ(MakeCFNumber(1.0)->Type(), kCFNumberFloat64Type);
    EXPECT_EQ(MakeCFNumber(std::int64_t{1})->Type(), kCFNumberSInt64Type);
}

TEST_F(ValueTest, SpecialNumbersAreReadOnceAndKept) {
    ASSERT_NE(CFNumber::NaN(), nullptr);
    // This compares the shared pointers: both calls must return one wrapper. The numbers could not
    // be compared, as NaN is unequal to itself.
    EXPECT_EQ(CFNumber::NaN(), CFNumber::NaN());
    EXPECT_TRUE(std::isnan(CFNumber::NaN()->DoubleValue()));
    EXPECT_EQ(CFNumber::PositiveInfinity()->DoubleValue(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(CFNumber::NegativeInfinity()->DoubleValue(),
              -std::numeric_limits<double>::infinity());
}

// ---- locale text -------------------------------------------------------------------------------

class LocaleText : public ValueTest {
protected:
    static std::string Text(double value) {
        return MakeCFNumber(value)->AsCurrentLocaleString()->StringValue();
    }
    static bool Scientific(double value) { return Text(value).find('e') != std::string::npos; }

private:
    // Fixes the separators for the tests below. A test can set another locale in its own scope,
    // which ends before this member is destroyed.
    ScopedEnv mLocale{"LC_ALL", "en_US_POSIX"};
};

TEST_F(LocaleText, StyleFollowsTheMagnitude) {
    struct Case {
        double value;
        bool scientific;
    };
    // The sign plays no part in the choice. Decimal text is used from 0.0001 up to at least
    // 99999999999, and exponents appear at 5e-5 and 2e11.
    for (const Case& c : {Case{2e11, true}, Case{5e10, false}, Case{5e-4, false}, Case{5e-5, true},
                          Case{0.5, false}, Case{0.0001, false}, Case{-0.5, false},
                          Case{-2e11, true}, Case{-5e-5, true}, Case{99999999999.0, false}}) {
        EXPECT_EQ(Scientific(c.value), c.scientific) << c.value << " gave " << Text(c.value);
    }
}

TEST_F(LocaleText, ZeroNaNAndTheInfinitiesAreFormattedWithoutFailing) {
    EXPECT_FALSE(Text(0.0).empty());
    // Zero is below the small limit and gets an exponent like other tiny values.
    EXPECT_TRUE(Scientific(0.0)) << Text(0.0);
    EXPECT_FALSE(CFNumber::NaN()->AsCurrentLocaleString()->StringValue().empty());
    EXPECT_FALSE(CFNumber::PositiveInfinity()->AsCurrentLocaleString()->StringValue().empty());
    EXPECT_FALSE(CFNumber::NegativeInfinity()->AsCurrentLocaleString()->StringValue().empty());
}

TEST_F(LocaleText, DecimalTextKeepsAtMostTwelveFractionDigits) {
    EXPECT_EQ(Text(0.5), "0.5");
    const std::string third = Text(1.0 / 3.0);
    // Twelve digits is a maximum, not a fixed width: one third fills it, while 0.5 gets no padding
    // zeros.
    EXPECT_EQ(third, "0.333333333333") << third;
    // Scientific looks for a small e, so a capital one would have to be noticed here.
    EXPECT_EQ(Text(2e11).find('E'), std::string::npos) << Text(2e11);
}

TEST_F(LocaleText, DecimalTextUsesTheLocalesSeparators) {
    const ScopedEnv german("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(Text(1234567.891), "1.234.567,891");
}

} // namespace
