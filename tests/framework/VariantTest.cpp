/*
 * Pins down how a Variant stores, converts, compares and hashes values. The tests are mostly
 * tables: a value enters through one of the implicit constructors, and its kind, text, numbers or
 * equality are checked against fixed answers. Simple values convert leniently, while conversions
 * with no meaning raise TypeMismatchException. Memory blocks, arrays and objects are held by
 * reference, which is why later changes show through the Variant.
 */
#include "framework/Variant.h"

#include "framework/Dictionary.h"
#include "framework/Pair.h"
#include "framework/RuntimeException.h"

#include "ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using framework::Color;
using framework::Date;
using framework::Dictionary;
using framework::MemoryBlock;
using framework::Pair;
using framework::Variant;

TEST(Variant, KindsAndTypeCodes) {
    struct Case {
        Variant value;
        Variant::Kind kind;
        int type;
    };
    // An unsigned 32-bit value is stored as Int64, since its upper half would not fit in Int32.
    // Null pointers and a MemoryBlock without storage become Nil rather than an empty value of
    // their kind. Type code 9 is shared by memory blocks and objects, so only the kind tells them
    // apart.
    const Case cases[] = {
        {Variant(), Variant::Kind::Nil, 0},
        {true, Variant::Kind::Boolean, 11},
        {5, Variant::Kind::Int32, 2},
        {int64_t{5}, Variant::Kind::Int64, 3},
        {uint32_t{5}, Variant::Kind::Int64, 3},
        {1.5f, Variant::Kind::Single, 4},
        {2.5, Variant::Kind::Double, 5},
        {"text", Variant::Kind::String, 8},
        {Date::FromTotalSeconds(0, 0), Variant::Kind::Date, 7},
        {Color::RGB(1, 2, 3), Variant::Kind::Color, 16},
        {MemoryBlock(2), Variant::Kind::MemoryBlock, 9},
        {framework::VariantArray{1, 2}, Variant::Kind::Array, 4096},
        {std::make_shared<Dictionary>(), Variant::Kind::Object, 9},
        {MemoryBlock(), Variant::Kind::Nil, 0},
        {std::shared_ptr<Dictionary>(), Variant::Kind::Nil, 0},
        {nullptr, Variant::Kind::Nil, 0},
        {static_cast<const char*>(nullptr), Variant::Kind::Nil, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.GetKind(), c.kind) << c.value.StringValue();
        EXPECT_EQ(c.value.Type(), c.type) << c.value.StringValue();
    }
}

TEST(Variant, ConversionsToText) {
    const ScopedTimeZone zone("UTC");
    struct Case {
        Variant value;
        const char* text;
    };
    // A Single prints with its own precision: 1.1f gives "1.1", not the longer digits of the
    // double it widens to. The colour is written in hex, 18, 52, 86 being 12, 34, 56, followed by
    // a fourth byte of 00. Arrays and objects give empty text instead of raising.
    const Case cases[] = {
        {Variant(), ""},
        {true, "True"},
        {false, "False"},
        {-7, "-7"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
        {3.0, "3"},
        {0.1, "0.1"},
        {1e20, "1e+20"},
        {-2.5e-7, "-2.5e-07"},
        {1.1f, "1.1"},
        {"as is", "as is"},
        {Date::FromComponents(2024, 2, 29, 13, 5, 9, 0), "2024-02-29 13:05:09"},
        {Color::RGB(18, 52, 86), "&c12345600"},
        {MemoryBlock::FromString("bytes"), "bytes"},
        {framework::VariantArray{1}, ""},
        {std::make_shared<Dictionary>(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.StringValue(), c.text);
    }
}

TEST(Variant, ConversionsToNumbers) {
    struct Case {
        Variant value;
        int64_t int64;
        double real;
        bool boolean;
    };
    // Fractions are cut toward zero, so -2.9 gives -2; 1e300 is clamped to the largest int64 and
    // NaN gives 0. Text is read from its start after spaces and up to the first character that
    // does not fit, so "  -17 apples" is -17. The 19-digit text must not go through a double,
    // which would round it to 2^63. "TRUE" is true as a boolean although its number is 0.
    const Case cases[] = {
        {Variant(), 0, 0, false},
        {true, 1, 1, true},
        {-3, -3, -3, true},
        {2.9, 2, 2.9, true},
        {-2.9, -2, -2.9, true},
        {1e300, std::numeric_limits<int64_t>::max(), 1e300, true},
        {std::nan(""), 0, std::nan(""), true},
        {"42", 42, 42, true},
        {"  -17 apples", -17, -17, true},
        {"+8", 8, 8, true},
        {"9223372036854775807", std::numeric_limits<int64_t>::max(), 9223372036854775807.0, true},
        {"2.5", 2, 2.5, true},
        {"1e3", 1000, 1000, true},
        {".5", 0, 0.5, true},
        {"&hFF", 255, 255, true},
        {"abc", 0, 0, false},
        {"TRUE", 0, 0, true},
        {"0", 0, 0, false},
        {"", 0, 0, false},
    };
    for (const Case& c : cases) {
        const std::string label = c.value.StringValue();
        EXPECT_EQ(c.value.Int64Value(), c.int64) << label;
        // NaN is unequal even to itself, so EXPECT_EQ could never pass for it.
        if (std::isnan(c.real)) {
            EXPECT_TRUE(std::isnan(c.value.DoubleValue())) << label;
        } else {
            EXPECT_EQ(c.value.DoubleValue(), c.real) << label;
        }
        EXPECT_EQ(c.value.BooleanValue(), c.boolean) << label;
    }
    // 2^40 does not fit in 32 bits: the value is clamped, not cut to its low bits, which would
    // give 0.
    EXPECT_EQ(Variant(int64_t{1} << 40).Int32Value(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(Variant(1.5).SingleValue(), 1.5f);
    // As a number, a date is its total seconds, fraction included.
    EXPECT_EQ(Variant(Date::FromTotalSeconds(99.5, 0)).DoubleValue(), 99.5);
}

// An object has no number or truth value, not even "true" for being present, and a plain value is
// not wrapped into a block, array, object or colour on request.
TEST(Variant, ConversionsThatDoNotExistRaiseTypeMismatch) {
    const Variant object = std::make_shared<Dictionary>();
    EXPECT_THROW(object.Int64Value(), framework::TypeMismatchException);
    EXPECT_THROW(object.BooleanValue(), framework::TypeMismatchException);
    EXPECT_THROW(Variant(MemoryBlock(1)).DoubleValue(), framework::TypeMismatchException);
    EXPECT_THROW(Variant(5).MemoryBlockValue(), framework::TypeMismatchException);
    EXPECT_THROW(Variant("x").ArrayValue(), framework::TypeMismatchException);
    EXPECT_THROW(Variant(2.5).ObjectValue(), framework::TypeMismatchException);
    EXPECT_THROW(Variant("x").ColorValue(), framework::TypeMismatchException);
}

TEST(Variant, DatesFromTextAndNoDateForOtherValues) {
    // The text names no zone, so it is read in the local one; Berlin in July is on summer time,
    // two hours ahead of GMT.
    const ScopedTimeZone zone("Europe/Berlin");
    const auto date = Variant("2021-07-01 12:00:00").DateValue();
    // Ends the test when the text was not understood, as the lines below dereference the date.
    ASSERT_TRUE(date);
    EXPECT_EQ(date->GMTOffset(), 2);
    EXPECT_EQ(Variant(*date).StringValue(), "2021-07-01 12:00:00");
    // Unreadable text and values of other kinds yield no date instead of raising, unlike the
    // conversions to blocks or arrays.
    EXPECT_FALSE(Variant("no date").DateValue());
    EXPECT_FALSE(Variant(5).DateValue());
    EXPECT_FALSE(Variant().DateValue());
}

TEST(Variant, ReferencesAreShared) {
    MemoryBlock block = MemoryBlock::FromString("abc");
    const Variant holdsBlock = block;
    // Copying a MemoryBlock copies a handle, not the bytes, so the change made here is seen
    // through the Variant.
    block.SetByte(0, 'X');
    EXPECT_EQ(holdsBlock.MemoryBlockValue().ToString(), "Xbc");
    // Text converts to a block of its bytes, though a number does not.
    EXPECT_EQ(Variant("raw").MemoryBlockValue().ToString(), "raw");

    const auto array = std::make_shared<framework::VariantArray>();
    const Variant holdsArray = array;
    array->push_back("appended later");
    EXPECT_EQ(holdsArray.ArrayValue()->size(), 1u);

    const Variant pair = framework::MakePair(1, "two");
    // ObjectAs answers null for an object of another class and for a value that is no object, so
    // it serves as a test of type.
    ASSERT_TRUE(pair.ObjectAs<Pair>());
    EXPECT_EQ(pair.ObjectAs<Pair>()->Right(), Variant("two"));
    EXPECT_FALSE(pair.ObjectAs<Dictionary>());
    EXPECT_FALSE(pair.DictionaryValue());
    EXPECT_FALSE(Variant(5).ObjectAs<Pair>());
    // Cast raises on an object of the wrong class but lets null through; Nil gives a null object,
    // so the next line gets null without an exception.
    EXPECT_THROW(framework::Cast<Dictionary>(pair.ObjectValue()), framework::IllegalCastException);
    EXPECT_EQ(framework::Cast<Dictionary>(Variant().ObjectValue()), nullptr);
}

TEST(Variant, Equality) {
    const auto dict = std::make_shared<Dictionary>();
    const auto array = std::make_shared<framework::VariantArray>();
    struct Case {
        Variant a;
        Variant b;
        bool equal;
    };
    // Numbers compare by exact value across kinds, but text, booleans and Nil never equal a
    // number. Text ignores case, without treating "ß" as "SS". Dates compare as instants: 12:00 at
    // offset 2 is 10:00 at offset 0. Memory blocks compare by content, whereas dictionaries and
    // arrays are equal only to the same instance, so two empty ones differ.
    const Case cases[] = {
        {Variant(), Variant(), true},
        {5, int64_t{5}, true},
        {5, 5.0, true},
        {5, 5.5, false},
        {1.5f, 1.5, true},
        {int64_t{9007199254740993}, 9007199254740992.0, false}, // 2^53 + 1 is not 2^53
        {std::nan(""), std::nan(""), false},
        {"Name", "nAME", true},
        {"Straße", "STRASSE", false},
        {"ÄÖÜ", "äöü", true},
        {"5", 5, false},
        {true, 1, false},
        {true, true, true},
        {Variant(), 0, false},
        {Variant(), "", false},
        {Date::FromComponents(2020, 1, 1, 12, 0, 0, 2),
         Date::FromComponents(2020, 1, 1, 10, 0, 0, 0), true},
        {Color::RGB(1, 2, 3), Color::RGB(1, 2, 3), true},
        {MemoryBlock::FromString("ab"), MemoryBlock::FromString("ab"), true},
        {dict, dict, true},
        {dict, std::make_shared<Dictionary>(), false},
        {array, array, true},
        {array, std::make_shared<framework::VariantArray>(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.StringValue() << " vs " << c.b.StringValue();
        // Mixed kinds may take different paths depending on which side they are on; both orders
        // must agree.
        EXPECT_EQ(c.b == c.a, c.equal) << c.a.StringValue() << " vs " << c.b.StringValue();
        if (c.equal) {
            // Needed for use as a hash key: 5 and 5.0, or "Name" and "nAME", are equal and so must
            // share a hash.
            EXPECT_EQ(c.a.Hash(), c.b.Hash()) << c.a.StringValue();
        }
    }
}

} // namespace
