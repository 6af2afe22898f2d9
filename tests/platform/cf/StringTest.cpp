// Strings: encodings, lengths in UTF-16 units, NUL inside, comparison, case, constants.
#include "CFLiveObjects.h"
#include "CFTestSupport.h"

#include <gmock/gmock.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class StringTest : public CFLiveObjectsTest {};

Owned<CFStringRef> fromBytes(const std::string& bytes, CFStringEncoding encoding,
                             bool external = false) {
    return Owned<CFStringRef>(
        CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                static_cast<CFIndex>(bytes.size()), encoding, external));
}

std::string toBytes(CFStringRef s, CFStringEncoding encoding, bool external = false,
                    UInt8 loss = 0) {
    CFIndex used = 0;
    const CFIndex length = CFStringGetLength(s);
    CFStringGetBytes(s, CFRangeMake(0, length), encoding, loss, external, nullptr, 0, &used);
    std::string out(static_cast<size_t>(used), '\0');
    CFStringGetBytes(s, CFRangeMake(0, length), encoding, loss, external,
                     reinterpret_cast<UInt8*>(out.data()), used, &used);
    return out;
}

struct Decoding {
    const char* name;
    std::string bytes;
    CFStringEncoding encoding;
    bool external;
    std::string utf8; // expected text; empty with valid false means NULL
    CFIndex length;   // UTF-16 units
    bool valid;
};

TEST_F(StringTest, CreateWithBytesDecodesEachEncoding) {
    const std::vector<Decoding> cases = {
        {"ascii", "plain", kCFStringEncodingASCII, false, "plain", 5, true},
        {"ascii refuses high bytes", "caf\xe9", kCFStringEncodingASCII, false, "", 0, false},
        {"latin-1", "caf\xe9", kCFStringEncodingISOLatin1, false, "caf\xc3\xa9", 4, true},
        {"windows latin-1 euro", "\x80", kCFStringEncodingWindowsLatin1, false, "\xe2\x82\xac", 1,
         true},
        {"macroman", "\x8e\xa5\xdb", kCFStringEncodingMacRoman, false,
         "\xc3\xa9\xe2\x80\xa2\xe2\x82\xac", 3, true},
        {"utf-8 nul inside", std::string("a\0b", 3), kCFStringEncodingUTF8, false,
         std::string("a\0b", 3), 3, true},
        {"utf-8 emoji is two units", "\xf0\x9f\x98\x80", kCFStringEncodingUTF8, false,
         "\xf0\x9f\x98\x80", 2, true},
        {"utf-8 cjk", "\xe6\x97\xa5\xe6\x9c\xac", kCFStringEncodingUTF8, false,
         "\xe6\x97\xa5\xe6\x9c\xac", 2, true},
        {"utf-8 bom kept inside", "\xef\xbb\xbfx", kCFStringEncodingUTF8, false, "\xef\xbb\xbfx", 2,
         true},
        {"utf-8 bom dropped outside", "\xef\xbb\xbfx", kCFStringEncodingUTF8, true, "x", 1, true},
        {"utf-8 overlong", "\xc0\xaf", kCFStringEncodingUTF8, false, "", 0, false},
        {"utf-8 truncated", "ab\xe6\x97", kCFStringEncodingUTF8, false, "", 0, false},
        {"utf-8 surrogate", "\xed\xa0\x80", kCFStringEncodingUTF8, false, "", 0, false},
        {"utf-8 above U+10FFFF", "\xf4\x90\x80\x80", kCFStringEncodingUTF8, false, "", 0, false},
        {"utf-8 stray continuation", "\x80", kCFStringEncodingUTF8, false, "", 0, false},
        {"utf-16 big-endian", std::string("\0A\0B", 4), kCFStringEncodingUTF16BE, false, "AB", 2,
         true},
        {"utf-16 little-endian", std::string("A\0B\0", 4), kCFStringEncodingUTF16LE, false, "AB", 2,
         true},
        {"utf-16 bom little",
         std::string("\xff\xfe"
                     "A\0",
                     4),
         kCFStringEncodingUTF16, true, "A", 1, true},
        {"utf-16 bom big", std::string("\xfe\xff\0A", 4), kCFStringEncodingUTF16, true, "A", 1,
         true},
        {"utf-16 external without bom is big-endian", std::string("\0A", 2), kCFStringEncodingUTF16,
         true, "A", 1, true},
        {"utf-16 odd length", std::string("\0A\0", 3), kCFStringEncodingUTF16BE, false, "", 0,
         false},
        {"unknown encoding", "x", kCFStringEncodingInvalidId, false, "", 0, false},
    };
    for (const Decoding& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = fromBytes(c.bytes, c.encoding, c.external);
        if (!c.valid) {
            EXPECT_EQ(s.get(), nullptr);
            continue;
        }
        ASSERT_NE(s.get(), nullptr);
        EXPECT_EQ(CFStringGetLength(s.get()), c.length);
        EXPECT_EQ(text(s.get()), c.utf8);
    }
}

TEST_F(StringTest, CreateWithCStringStopsAtTheFirstZeroByte) {
    const char bytes[] = "ab\0cd";
    const Owned<CFStringRef> s(CFStringCreateWithCString(nullptr, bytes, kCFStringEncodingUTF8));
    EXPECT_EQ(text(s.get()), "ab");
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "\xff", kCFStringEncodingUTF8), nullptr);
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "x", kCFStringEncodingInvalidId), nullptr);
    const Owned<CFStringRef> empty(CFStringCreateWithCString(nullptr, "", kCFStringEncodingUTF8));
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_EQ(CFStringGetLength(empty.get()), 0);
}

struct Encoding {
    const char* name;
    const char* utf8;
    CFStringEncoding encoding;
    UInt8 loss;
    std::string bytes;
    CFIndex converted;
};

TEST_F(StringTest, GetBytesEncodesAndReportsWhatItConverted) {
    const std::vector<Encoding> cases = {
        {"latin-1", "caf\xc3\xa9", kCFStringEncodingISOLatin1, 0, "caf\xe9", 4},
        {"ascii stops at é", "caf\xc3\xa9!", kCFStringEncodingASCII, 0, "caf", 3},
        {"ascii loss byte", "caf\xc3\xa9!", kCFStringEncodingASCII, '?', "caf?!", 5},
        {"macroman", "\xe2\x82\xac\xc3\xa9", kCFStringEncodingMacRoman, 0, "\xdb\x8e", 2},
        {"windows latin-1", "\xe2\x80\x9cq\xe2\x80\x9d", kCFStringEncodingWindowsLatin1, 0,
         "\x93q\x94", 3},
        {"utf-16 big-endian emoji", "\xf0\x9f\x98\x80", kCFStringEncodingUTF16BE, 0,
         std::string("\xd8\x3d\xde\x00", 4), 2},
        {"utf-8 emoji", "\xf0\x9f\x98\x80", kCFStringEncodingUTF8, 0, "\xf0\x9f\x98\x80", 2},
    };
    for (const Encoding& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = str(c.utf8);
        CFIndex used = -1;
        std::string out(32, '\0');
        const CFIndex converted =
            CFStringGetBytes(s.get(), CFRangeMake(0, CFStringGetLength(s.get())), c.encoding,
                             c.loss, false, reinterpret_cast<UInt8*>(out.data()), 32, &used);
        EXPECT_EQ(converted, c.converted);
        EXPECT_EQ(out.substr(0, static_cast<size_t>(used)), c.bytes);
    }
}

TEST_F(StringTest, GetBytesNeverSplitsACharacterAcrossTheBufferEnd) {
    const auto s = str("a\xf0\x9f\x98\x80");
    UInt8 buffer[4] = {};
    CFIndex used = 0;
    EXPECT_EQ(CFStringGetBytes(s.get(), CFRangeMake(0, 3), kCFStringEncodingUTF8, 0, false, buffer,
                               3, &used),
              1);
    EXPECT_EQ(used, 1);
    EXPECT_THROW(CFStringGetBytes(s.get(), CFRangeMake(1, 3), kCFStringEncodingUTF8, 0, false,
                                  buffer, 4, &used),
                 std::out_of_range);
}

TEST_F(StringTest, ExternalUTF16StartsWithAByteOrderMarkAndRoundTrips) {
    const auto s = str("h\xc3\xa9");
    const std::string bytes = toBytes(s.get(), kCFStringEncodingUTF16, true);
    ASSERT_EQ(bytes.size(), 6u);
    EXPECT_TRUE(bytes.substr(0, 2) == "\xff\xfe" || bytes.substr(0, 2) == "\xfe\xff");
    const auto back = fromBytes(bytes, kCFStringEncodingUTF16, true);
    EXPECT_TRUE(CFEqual(back.get(), s.get()));
}

TEST_F(StringTest, GetCStringNeedsRoomForEverythingAndTheZero) {
    const auto s = str("h\xc3\xa9");
    char buffer[8];
    EXPECT_TRUE(CFStringGetCString(s.get(), buffer, 4, kCFStringEncodingUTF8));
    EXPECT_STREQ(buffer, "h\xc3\xa9");
    EXPECT_FALSE(CFStringGetCString(s.get(), buffer, 3, kCFStringEncodingUTF8));
    EXPECT_FALSE(CFStringGetCString(s.get(), buffer, 8, kCFStringEncodingASCII));
    EXPECT_TRUE(CFStringGetCString(s.get(), buffer, 8, kCFStringEncodingISOLatin1));
    EXPECT_STREQ(buffer, "h\xe9");
}

TEST_F(StringTest, CStringOfAStringWithU0000EndsBeforeIt) {
    const auto s = fromBytes(std::string("ab\0c", 4), kCFStringEncodingUTF8);
    char buffer[16];
    ASSERT_TRUE(CFStringGetCString(s.get(), buffer, sizeof buffer, kCFStringEncodingUTF8));
    EXPECT_STREQ(buffer, "ab");
}

TEST_F(StringTest, MaximumSizeForEncoding) {
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(10, kCFStringEncodingUTF8), 30);
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(10, kCFStringEncodingUTF16), 20);
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(10, kCFStringEncodingMacRoman), 10);
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(std::numeric_limits<CFIndex>::max() / 2,
                                                kCFStringEncodingUTF8),
              kCFNotFound);
}

TEST_F(StringTest, CharactersAndRanges) {
    const auto s = str("a\xf0\x9f\x98\x80z");
    EXPECT_EQ(CFStringGetLength(s.get()), 4);
    EXPECT_EQ(CFStringGetCharacterAtIndex(s.get(), 1), 0xD83D);
    EXPECT_EQ(CFStringGetCharacterAtIndex(s.get(), 3), u'z');
    EXPECT_THROW(CFStringGetCharacterAtIndex(s.get(), 4), std::out_of_range);
    UniChar chars[2];
    CFStringGetCharacters(s.get(), CFRangeMake(1, 2), chars);
    EXPECT_EQ(chars[1], 0xDE00);
    EXPECT_THROW(CFStringGetCharacters(s.get(), CFRangeMake(3, 2), chars), std::out_of_range);
    const UniChar units[] = {u'h', 0, u'i'};
    const Owned<CFStringRef> made(CFStringCreateWithCharacters(nullptr, units, 3));
    EXPECT_EQ(CFStringGetLength(made.get()), 3);
}

TEST_F(StringTest, CompareOrdersByUnitsWithOptionalCaseFoldingAndNumbers) {
    EXPECT_EQ(CFStringCompare(str("a").get(), str("b").get(), 0), kCFCompareLessThan);
    EXPECT_EQ(CFStringCompare(str("B").get(), str("a").get(), 0), kCFCompareLessThan);
    EXPECT_EQ(CFStringCompare(str("B").get(), str("a").get(), kCFCompareCaseInsensitive),
              kCFCompareGreaterThan);
    EXPECT_EQ(CFStringCompare(str("\xc3\x89t\xc3\xa9").get(), str("\xc3\xa9T\xc3\x89").get(),
                              kCFCompareCaseInsensitive),
              kCFCompareEqualTo);
    EXPECT_EQ(CFStringCompare(str("ab").get(), str("abc").get(), 0), kCFCompareLessThan);
    EXPECT_EQ(CFStringCompare(str("x9").get(), str("x10").get(), 0), kCFCompareGreaterThan);
    EXPECT_EQ(CFStringCompare(str("x9").get(), str("x10").get(), kCFCompareNumerically),
              kCFCompareLessThan);
}

TEST_F(StringTest, CaseMappingCoversLatinGreekAndCyrillic) {
    const Owned<CFMutableStringRef> s(CFStringCreateMutable(nullptr, 0));
    CFStringAppendCString(s.get(),
                          "Stra\xc3\x9f"
                          "e \xc3\x89t\xc3\xa9 \xce\xa3\xce\xbf\xcf\x86 "
                          "\xd0\x9c\xd0\xb8\xd1\x80 \xc5\x81\xc3\xb3"
                          "d\xc5\xba",
                          kCFStringEncodingUTF8);
    CFStringUppercase(s.get(), nullptr);
    EXPECT_EQ(text(s.get()), "STRA\xc3\x9f"
                             "E \xc3\x89T\xc3\x89 \xce\xa3\xce\x9f\xce\xa6 "
                             "\xd0\x9c\xd0\x98\xd0\xa0 \xc5\x81\xc3\x93\x44\xc5\xb9");
    CFStringLowercase(s.get(), CFLocaleGetSystem());
    EXPECT_EQ(text(s.get()), "stra\xc3\x9f"
                             "e \xc3\xa9t\xc3\xa9 \xcf\x83\xce\xbf\xcf\x86 "
                             "\xd0\xbc\xd0\xb8\xd1\x80 \xc5\x82\xc3\xb3\x64\xc5\xba");
}

TEST_F(StringTest, MutableStringsChangeAndImmutableOnesRefuse) {
    const auto base = str("ab");
    const Owned<CFMutableStringRef> m(CFStringCreateMutableCopy(nullptr, 0, base.get()));
    CFStringAppend(m.get(), m.get());
    EXPECT_EQ(text(m.get()), "abab");
    EXPECT_EQ(text(base.get()), "ab");
    EXPECT_THROW(CFStringAppend(reinterpret_cast<CFMutableStringRef>(
                                    const_cast<void*>(static_cast<const void*>(base.get()))),
                                m.get()),
                 std::logic_error);
    const Owned<CFMutableStringRef> limited(CFStringCreateMutable(nullptr, 3));
    CFStringAppendCString(limited.get(), "abc", kCFStringEncodingUTF8);
    EXPECT_THROW(CFStringAppendCString(limited.get(), "d", kCFStringEncodingUTF8),
                 std::length_error);
    EXPECT_EQ(text(limited.get()), "abc");
}

TEST_F(StringTest, CopyOfAnImmutableStringIsItselfAndOfAMutableOneIsIndependent) {
    const auto s = str("x");
    const Owned<CFStringRef> same(CFStringCreateCopy(nullptr, s.get()));
    EXPECT_EQ(same.get(), s.get());
    const Owned<CFMutableStringRef> m(CFStringCreateMutableCopy(nullptr, 0, s.get()));
    const Owned<CFStringRef> copy(CFStringCreateCopy(nullptr, m.get()));
    CFStringAppendCString(m.get(), "y", kCFStringEncodingUTF8);
    EXPECT_EQ(text(copy.get()), "x");
}

TEST_F(StringTest, ConstantStringsAreInternedAndImmortal) {
    const CFIndex before = _CFGetLiveObjectCount();
    const CFStringRef a = CFSTR("constant \xc3\xa9");
    EXPECT_EQ(a, CFSTR("constant \xc3\xa9"));
    EXPECT_EQ(_CFGetLiveObjectCount(), before);
    CFRelease(CFRetain(a));
    EXPECT_EQ(text(a), "constant \xc3\xa9");
    EXPECT_TRUE(CFEqual(a, str("constant \xc3\xa9").get()));
    EXPECT_EQ(CFHash(a), CFHash(str("constant \xc3\xa9").get()));
}

// Strings of the same text made through different paths (8-bit and UTF-16 storage, mutable and
// constant ones) must agree on everything.
struct Representation {
    const char* name;
    std::u16string units;
};

std::vector<Owned<CFStringRef>> madeEveryWay(const std::u16string& units) {
    std::vector<Owned<CFStringRef>> made;
    const auto* chars = reinterpret_cast<const UniChar*>(units.data());
    const auto length = static_cast<CFIndex>(units.size());
    made.emplace_back(CFStringCreateWithCharacters(nullptr, chars, length));
    const Owned<CFMutableStringRef> mutable_copy(
        CFStringCreateMutableCopy(nullptr, 0, made.front().get()));
    made.emplace_back(CFStringCreateCopy(nullptr, mutable_copy.get()));
    made.push_back(Owned<CFStringRef>::retain(mutable_copy.get()));
    std::string utf16be;
    for (const char16_t unit : units) {
        utf16be.push_back(static_cast<char>(unit >> 8));
        utf16be.push_back(static_cast<char>(unit & 0xFF));
    }
    made.push_back(fromBytes(utf16be, kCFStringEncodingUTF16BE));
    return made;
}

TEST_F(StringTest, EveryStorageOfATextAgrees) {
    const std::vector<Representation> cases = {
        {"empty", u""},
        {"ascii", u"plain"},
        {"latin-1 above ascii", u"caf\u00e9 \u00ff\u0080"},
        {"U+0000 inside", std::u16string(u"a\0b\u00e9", 4)},
        {"beyond latin-1", u"\u0100x"},
        {"surrogate pair", u"a\U0001F600"},
        {"lone surrogate", std::u16string(1, char16_t{0xD800})},
    };
    for (const Representation& c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = madeEveryWay(c.units);
        const auto length = static_cast<CFIndex>(c.units.size());
        for (const auto& s : made) {
            EXPECT_EQ(CFStringGetLength(s.get()), length);
            std::u16string read(c.units.size(), u'\0');
            CFStringGetCharacters(s.get(), CFRangeMake(0, length),
                                  reinterpret_cast<UniChar*>(read.data()));
            EXPECT_EQ(read, c.units);
            for (CFIndex i = 0; i < length; ++i) {
                EXPECT_EQ(CFStringGetCharacterAtIndex(s.get(), i), c.units[i]);
            }
            EXPECT_TRUE(CFEqual(s.get(), made.front().get()));
            EXPECT_EQ(CFHash(s.get()), CFHash(made.front().get()));
            EXPECT_EQ(CFStringCompare(s.get(), made.front().get(), 0), kCFCompareEqualTo);
            EXPECT_EQ(toBytes(s.get(), kCFStringEncodingUTF8, false, '?'),
                      toBytes(made.front().get(), kCFStringEncodingUTF8, false, '?'));
            EXPECT_EQ(toBytes(s.get(), kCFStringEncodingISOLatin1, false, '?'),
                      toBytes(made.front().get(), kCFStringEncodingISOLatin1, false, '?'));
            EXPECT_EQ(
                description(s.get()).substr(description(s.get()).find('{')),
                description(made.front().get()).substr(description(made.front().get()).find('{')));
            // Whichever direct pointer a string offers holds exactly its characters.
            const UniChar* wide = CFStringGetCharactersPtr(s.get());
            const char* latin1 = CFStringGetCStringPtr(s.get(), kCFStringEncodingISOLatin1);
            if (wide != nullptr) {
                EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide), c.units.size()),
                          c.units);
            }
            if (latin1 != nullptr) {
                EXPECT_EQ(std::string(latin1, c.units.size()),
                          toBytes(s.get(), kCFStringEncodingISOLatin1));
                EXPECT_EQ(latin1[c.units.size()], '\0');
            }
        }
        // An immutable string offers one of the two.
        EXPECT_TRUE(CFStringGetCharactersPtr(made.front().get()) != nullptr ||
                    CFStringGetCStringPtr(made.front().get(), kCFStringEncodingISOLatin1) !=
                        nullptr);
    }
}

// Lengths past what 8 and 16 bits hold, in every storage: each string keeps all its characters
// and agrees with the others on its hash.
TEST_F(StringTest, LongStringsKeepEveryCharacter) {
    const std::vector<Representation> last_characters = {
        {"ascii", u"z"}, {"latin-1", u"\u00e9"}, {"beyond latin-1", u"\u0100"}};
    for (const std::size_t length :
         {std::size_t{0x101}, std::size_t{0x10001}, std::size_t{0x100001}}) {
        for (const Representation& last : last_characters) {
            SCOPED_TRACE(std::string(last.name) + ", " + std::to_string(length) + " units");
            std::u16string units(length, u'\0');
            for (std::size_t i = 0; i < length; ++i) {
                units[i] = static_cast<char16_t>(u'a' + i % 26);
            }
            units.back() = last.units.front();
            std::u16string other = units;
            other.back() = u'.';
            const auto made = madeEveryWay(units);
            const Owned<CFStringRef> different(CFStringCreateWithCharacters(
                nullptr, reinterpret_cast<const UniChar*>(other.data()),
                static_cast<CFIndex>(length)));
            for (const auto& s : made) {
                ASSERT_EQ(CFStringGetLength(s.get()), static_cast<CFIndex>(length));
                std::u16string read(length, u'\0');
                CFStringGetCharacters(s.get(), CFRangeMake(0, static_cast<CFIndex>(length)),
                                      reinterpret_cast<UniChar*>(read.data()));
                EXPECT_EQ(read, units);
                EXPECT_EQ(CFHash(s.get()), CFHash(made.front().get()));
                EXPECT_TRUE(CFEqual(s.get(), made.front().get()));
                EXPECT_FALSE(CFEqual(s.get(), different.get()));
            }
        }
    }
}

TEST_F(StringTest, DirectCStringPointerOnlyWhereTheBytesAreTheEncoding) {
    const auto ascii = str("plain");
    const auto latin1 = str("caf\xc3\xa9");
    const auto wide = str("\xc4\x80");
    EXPECT_STREQ(CFStringGetCStringPtr(ascii.get(), kCFStringEncodingASCII), "plain");
    EXPECT_STREQ(CFStringGetCStringPtr(ascii.get(), kCFStringEncodingUTF8), "plain");
    EXPECT_EQ(CFStringGetCStringPtr(latin1.get(), kCFStringEncodingUTF8), nullptr);
    EXPECT_EQ(CFStringGetCStringPtr(latin1.get(), kCFStringEncodingASCII), nullptr);
    EXPECT_EQ(CFStringGetCStringPtr(ascii.get(), kCFStringEncodingUTF16), nullptr);
    EXPECT_EQ(CFStringGetCStringPtr(wide.get(), kCFStringEncodingISOLatin1), nullptr);
    EXPECT_THROW(CFStringGetCStringPtr(nullptr, kCFStringEncodingUTF8), std::invalid_argument);
}

TEST_F(StringTest, EightBitCharactersConvertPartlyIntoShortBuffers) {
    const auto s = str("caf\xc3\xa9!");
    UInt8 buffer[8];
    CFIndex used = 0;
    EXPECT_EQ(CFStringGetBytes(s.get(), CFRangeMake(1, 4), kCFStringEncodingISOLatin1, 0, false,
                               buffer, 2, &used),
              2);
    EXPECT_EQ(used, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), 2), "af");
    // Stops at the first character the encoding lacks, or stands in the loss byte for it.
    EXPECT_EQ(CFStringGetBytes(s.get(), CFRangeMake(0, 5), kCFStringEncodingASCII, 0, false, buffer,
                               8, &used),
              3);
    EXPECT_EQ(toBytes(s.get(), kCFStringEncodingASCII, false, '?'), "caf?!");
    EXPECT_EQ(toBytes(s.get(), kCFStringEncodingUTF16BE), std::string("\0c\0a\0f\0\xe9\0!", 10));
    char c_string[4];
    EXPECT_FALSE(
        CFStringGetCString(s.get(), c_string, sizeof c_string, kCFStringEncodingISOLatin1));
}

} // namespace
