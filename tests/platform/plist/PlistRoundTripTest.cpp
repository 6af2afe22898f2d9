// Every kind of value written as XML and as binary reads back the same.

#include "PlistTestValues.h"

#include "CFLiveObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

using namespace plisttest;

namespace {

// Seconds from 1 January 2001 GMT, the zero of CFAbsoluteTime. Years 1 and 4001 lie 2000 Gregorian
// years to either side: 730485 days of 86400 seconds make 63113904000. 1901 is 36525 days back,
// 2100 is 36159 days on.
constexpr double kYear1 = -63113904000.0;
constexpr double kYear1901 = -3155760000.0;
constexpr double kYear2100 = 3124137600.0;
constexpr double kYear4001 = 63113904000.0;

// The seed is fixed, so a given size yields the same bytes on each run and a failure can be
// repeated.
std::string randomBytes(std::size_t size) {
    std::mt19937 generator(42);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator());
    }
    return bytes;
}

struct Case {
    const char* name;
    // A function and not a finished value: kCases is set up before the tests run, while the
    // objects have to be created in the test body, after its live-object checker.
    std::function<OwnedCF()> make;
    // Holds what XML 1.0 cannot carry: a file in XML refuses it, the clipboard's XML text holds it.
    bool xml_refuses = false;
};

const Case kCases[] = {
    {"EmptyDictionary", [] { return dict(); }},
    {"EmptyArray", [] { return array(); }},
    {"NestedContainers",
     [] {
         return dict("list", array(num(1), array(), dict(), array(array(str("deep")))), "empty",
                     dict(), "inner", dict("a", array(dict("b", boolean(false)))));
     }},
    {"EmptyString", [] { return str(""); }},
    {"Emoji", [] { return str("smile \xF0\x9F\x98\x80 and \xE2\x82\xAC"); }},
    {"EmbeddedNul", [] { return str(std::string_view("a\0b\0", 4)); }, true},
    {"CrLf", [] { return str("line 1\r\nline 2\rline 3\n"); }},
    {"ControlCharacters", [] { return str("\x01\x02\t\x0B\x0C\x1B\x1F\x7F"); }, true},
    {"MarkupCharacters", [] { return str("<a href=\"x\">&amp; ' </a> ]]> ]]&gt;"); }},
    {"WhitespaceOnly", [] { return str(" \t\r\n  "); }},
    {"KeysOfEveryKind",
     [] {
         // The explicit length keeps the NUL; a plain literal would end there and give the key
         // "k". This key is what XML refuses. The values differ, so swapped keys show up.
         return dict("", num(0), "<&>", num(1), "\xF0\x9F\x98\x80", num(2),
                     std::string_view("k\0ey", 4), num(3), " spaced ", num(4));
     },
     true},
    {"Zero", [] { return num(0); }},
    {"MinusOne", [] { return num(-1); }},
    {"IntegerWidths",
     [] {
         // Neighbours on both sides of the largest 1-, 2- and 4-byte unsigned values, where a
         // binary writer has to move to a wider integer, and a negative number.
         return array(num(255), num(256), num(65535), num(65536), num(4294967295LL),
                      num(4294967296LL), num(-256));
     }},
    {"Int64Max", [] { return num(std::numeric_limits<SInt64>::max()); }},
    {"Int64Min", [] { return num(std::numeric_limits<SInt64>::min()); }},
    {"Unsigned64Low", [] { return unum(9223372036854775808ULL); }},
    {"Unsigned64Max", [] { return unum(std::numeric_limits<UInt64>::max()); }},
    {"NaN", [] { return real(std::numeric_limits<double>::quiet_NaN()); }},
    {"Infinities",
     [] {
         return array(real(std::numeric_limits<double>::infinity()),
                      real(-std::numeric_limits<double>::infinity()));
     }},
    {"NegativeZero", [] { return real(-0.0); }},
    {"PositiveZero", [] { return real(0.0); }},
    {"Tiny", [] { return real(1e-300); }},
    {"Reals",
     [] {
         // 0.1 and 1/3 have no exact binary form, so XML needs enough decimal digits to lead back
         // to the same bits. 5e-324 is the smallest positive double.
         return array(real(0.1), real(1.0 / 3), real(-2.5), real(1e300), real(5e-324),
                      real(std::numeric_limits<double>::max()), real(123456789.0));
     }},
    {"DateYear1", [] { return date(kYear1 + 0.5); }},
    {"DateYear1901", [] { return date(kYear1901 + 0.25); }},
    {"DateYear2001", [] { return date(0.123456); }},
    {"DateYear2100", [] { return date(kYear2100 + 59.999); }},
    {"DateYear4001", [] { return date(kYear4001 + 0.001); }},
    {"DateBeforeEpochWithFraction", [] { return date(-0.75); }},
    {"WholeSecondDates", [] { return array(date(kYear1), date(0), date(kYear4001 - 1)); }},
    {"EmptyData", [] { return blob(""); }},
    {"SmallData", [] { return blob(std::string_view("\0\1\2\xFF", 4)); }},
    {"OneMebibyteData", [] { return blob(randomBytes(1 << 20)); }},
    {"Booleans", [] { return array(boolean(true), boolean(false)); }},
    {"SharedLeaves",
     [] {
         const OwnedCF shared = str("same");
         return dict("a", shared, "b", shared, "c", array(shared, shared, blob("x"), blob("x")));
     }},
};

class RoundTrip : public ::testing::TestWithParam<std::tuple<Case, CFPropertyListFormat>> {};

TEST_P(RoundTrip, ReadsBackTheSameValue) {
    // Declared first, hence destroyed last, once the OwnedCF values below have let go of their
    // objects.
    const CFLiveObjectsChecker live;
    const auto& [test_case, format] = GetParam();
    const OwnedCF original = test_case.make();
    std::string bytes;
    // The two XML calls must disagree here: CFPropertyListCreateData answers NULL, while
    // CFPropertyListCreateXMLData still yields text. The rest of the test reads that text back.
    if (format == kCFPropertyListXMLFormat_v1_0 && test_case.xml_refuses) {
        CFErrorRef error = nullptr;
        EXPECT_EQ(CFPropertyListCreateData(nullptr, original.get(), format, 0, &error), nullptr);
        const OwnedCF owned_error(error);
        const OwnedCF text(CFPropertyListCreateXMLData(nullptr, original.get()));
        ASSERT_TRUE(text);
        const auto data = static_cast<CFDataRef>(text.get());
        bytes.assign(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                     static_cast<std::size_t>(CFDataGetLength(data)));
    } else {
        bytes = writePlist(original.get(), format);
    }
    const ReadResult read = readPlist(bytes);
    ASSERT_TRUE(read.value) << read.description() << "\n" << bytes.substr(0, 2000);
    EXPECT_EQ(read.format, format);
    // XML keeps dates in whole seconds; binary keeps everything.
    const OwnedCF expected =
        format == kCFPropertyListXMLFormat_v1_0 ? withWholeSecondDates(original.get()) : original;
    EXPECT_EQ(difference(expected.get(), read.value.get()), "") << bytes.substr(0, 2000);
    // Picks out a NaN so that the CFEqual check below is left out for it. Just the outermost value
    // is looked at: anything but a number gives 0 and is checked, as a container with a NaN inside
    // would be.
    const double real_value = [&] {
        double value = 0;
        if (CFGetTypeID(original.get()) == CFNumberGetTypeID()) {
            CFNumberGetValue(static_cast<CFNumberRef>(original.get()), kCFNumberFloat64Type,
                             &value);
        }
        return value;
    }();
    if (!std::isnan(real_value)) {
        EXPECT_TRUE(CFEqual(expected.get(), read.value.get()));
    }
}

// GoogleTest wants unique names made of letters, digits and underscores. The suffix keeps the two
// tests of a case apart, as in ZeroXml and ZeroBinary, so names in kCases must not repeat.
std::string caseName(const ::testing::TestParamInfo<RoundTrip::ParamType>& info) {
    const auto& [test_case, format] = info.param;
    return std::string(test_case.name) +
           (format == kCFPropertyListXMLFormat_v1_0 ? "Xml" : "Binary");
}

INSTANTIATE_TEST_SUITE_P(AllValues, RoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(kCFPropertyListXMLFormat_v1_0,
                                                              kCFPropertyListBinaryFormat_v1_0)),
                         caseName);

TEST(RoundTripDetails, BinaryKeepsSinglePrecisionReals) {
    const CFLiveObjectsChecker live;
    const OwnedCF value = real32(0.2f);
    const ReadResult read = readPlist(writePlist(value.get(), kCFPropertyListBinaryFormat_v1_0));
    ASSERT_TRUE(read.value);
    EXPECT_EQ(CFNumberGetType(static_cast<CFNumberRef>(read.value.get())), kCFNumberFloat32Type);
    EXPECT_EQ(difference(value.get(), read.value.get()), "");
}

TEST(RoundTripDetails, XmlWritesSinglePrecisionRealsAsTheirDoubleValue) {
    const CFLiveObjectsChecker live;
    const OwnedCF value = real32(0.2f);
    const ReadResult read = readPlist(writePlist(value.get(), kCFPropertyListXMLFormat_v1_0));
    ASSERT_TRUE(read.value);
    double back = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(read.value.get()), kCFNumberFloat64Type, &back);
    // As a double, 0.2f is 0.20000000298023224 and not 0.2. The comparison is exact, so the XML
    // text must carry enough digits to tell them apart.
    EXPECT_EQ(back, static_cast<double>(0.2f));
}

TEST(RoundTripDetails, BinaryKeepsUnpairedSurrogates) {
    const CFLiveObjectsChecker live;
    // Built from UTF-16 units because UTF-8 has no form for a lone surrogate. The z keeps D800
    // from pairing with DC00 and, being no hex digit, also ends the first escape.
    const OwnedCF value = str16(u"a\xD800z\xDC00");
    const ReadResult read = readPlist(writePlist(value.get(), kCFPropertyListBinaryFormat_v1_0));
    ASSERT_TRUE(read.value);
    EXPECT_EQ(difference(value.get(), read.value.get()), "");
}

TEST(RoundTripDetails, BooleansComeBackAsTheSingletons) {
    const CFLiveObjectsChecker live;
    for (const CFPropertyListFormat format :
         {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
        // 0, 1 and 2 ask for immutable values, mutable containers, and mutable containers and
        // leaves. Even the last must give back the shared boolean objects, which are compared by
        // pointer below.
        for (const CFOptionFlags mutability : {0UL, 1UL, 2UL}) {
            const OwnedCF value = array(boolean(true), boolean(false));
            const ReadResult read = readPlist(writePlist(value.get(), format), mutability);
            ASSERT_TRUE(read.value);
            const auto back = static_cast<CFArrayRef>(read.value.get());
            EXPECT_EQ(CFArrayGetValueAtIndex(back, 0), kCFBooleanTrue);
            EXPECT_EQ(CFArrayGetValueAtIndex(back, 1), kCFBooleanFalse);
        }
    }
}

} // namespace
