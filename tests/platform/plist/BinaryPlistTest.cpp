// The binary form: how the writer lays objects out, and what the reader refuses.

#include "PlistTestValues.h"

#include "platform/plist/BinaryPlistWriter.h"

#include "CFLiveObjects.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace plisttest;
using namespace std::string_literals;

namespace {

// Goes through the real writer, so the tests can check its bytes at places fixed by the format:
// eight header bytes, the objects, the offset table, then a 32-byte trailer. Reader tests that
// need an odd or broken layout build it by hand with assemble instead.
std::string binary(CFTypeRef value) {
    return writePlist(value, kCFPropertyListBinaryFormat_v1_0);
}

// Reads eight bytes, highest first, starting at the given place in the trailer: 8 is the object
// count, 16 the top object, 24 the start of the offset table. The file must hold at least 32
// bytes, or the subtraction wraps around.
std::uint64_t trailerField(const std::string& file, std::size_t at) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        // Without the cast a byte such as 0xFF could be sign-extended where char is signed, and
        // would set all the higher bits of the sum.
        value = (value << 8) | static_cast<unsigned char>(file[file.size() - 32 + at + i]);
    }
    return value;
}

std::uint64_t objectCount(const std::string& file) {
    return trailerField(file, 8);
}

// A file of the given objects (raw bytes, marker first), one-byte offsets and references unless
// told otherwise.
std::string assemble(const std::vector<std::string>& objects, std::uint64_t top = 0,
                     unsigned ref_size = 1, unsigned offset_size = 1) {
    // The header is eight bytes long, so the first object lies at offset 8.
    std::string file = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const std::string& object : objects) {
        // The offset is taken before the object is appended, while the file's size is still the
        // place where the object will start.
        offsets.push_back(file.size());
        file += object;
    }
    const std::uint64_t table = file.size();
    for (const std::uint64_t offset : offsets) {
        // Offsets are written highest byte first. With an offset size of 0 the loop writes
        // nothing, which gives the file that the OffsetSizeZero case needs.
        for (unsigned i = offset_size; i-- > 0;) {
            // The cast keeps the low eight bits only, so a caller whose objects start beyond byte
            // 255 has to ask for wider offsets, as chain does.
            file.push_back(static_cast<char>(offset >> (8 * i)));
        }
    }
    // Six zero bytes and the two size bytes fill the first eight of the trailer; the three fields
    // after them bring it to 32.
    file.append(6, '\0');
    file.push_back(static_cast<char>(offset_size));
    // The reference size is only announced here. References inside the objects are raw bytes from
    // the caller, who must have written them in this width for a well-formed file.
    file.push_back(static_cast<char>(ref_size));
    for (const std::uint64_t field : {std::uint64_t{objects.size()}, top, table}) {
        for (unsigned i = 8; i-- > 0;) {
            file.push_back(static_cast<char>(field >> (8 * i)));
        }
    }
    return file;
}

class BinaryWriter : public CFLiveObjectsTest {};

TEST_F(BinaryWriter, UsesTheSmallestIntegerWidths) {
    // A value is positive in the 1-, 2- and 4-byte forms, since 0xFF in one byte is 255; so -1
    // needs eight bytes. The 8-byte form is signed, so the largest unsigned value needs sixteen. A
    // string of 15 has no room for its count in the marker, whose low half F says that an integer
    // object with the count follows: 5F, then 10 0F.
    const struct {
        OwnedCF value;
        std::string encoded;
    } cases[] = {
        {num(0), "\x10\x00"s},
        {num(255), "\x10\xFF"s},
        {num(256), "\x11\x01\x00"s},
        {num(65536), "\x12\x00\x01\x00\x00"s},
        {num(4294967296LL), "\x13\x00\x00\x00\x01\x00\x00\x00\x00"s},
        {num(-1), "\x13\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s},
        {unum(std::numeric_limits<UInt64>::max()),
         "\x14\x00\x00\x00\x00\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s},
        {real32(1.0f), "\x22\x3F\x80\x00\x00"s},
        {real(1.0), "\x23\x3F\xF0\x00\x00\x00\x00\x00\x00"s},
        {date(0), "\x33\x00\x00\x00\x00\x00\x00\x00\x00"s},
        {boolean(true), "\x09"s},
        {str("ab"), "\x52\x61\x62"s},
        {str("\xC3\xA9"), "\x61\x00\xE9"s},
        {str(std::string(15, 'x')), "\x5F\x10\x0F" + std::string(15, 'x')},
        {blob("\x01"), "\x41\x01"s},
    };
    for (const auto& [value, encoded] : cases) {
        const std::string file = binary(value.get());
        EXPECT_EQ(file.substr(8, encoded.size()), encoded);
        // Header, the one object, one offset byte and the trailer: num(0) makes 8 + 2 + 1 + 32 =
        // 43 bytes. The equality also catches stray bytes after the object, which the prefix
        // comparison above would miss.
        EXPECT_EQ(file.size(), 8 + encoded.size() + 1 + 32);
    }
}

TEST_F(BinaryWriter, WritesEqualLeavesOnce) {
    // Without sharing this would be 12 objects: the dictionary, three keys, "same" twice, the
    // array and its five elements.
    const OwnedCF value = dict("a", str("same"), "b", str("same"), "c",
                               array(num(7), num(7), blob("d"), blob("d"), str("a")));
    // dict, a, b, c, "same", array, 7, data — the key "a" and the value "a" are one object.
    EXPECT_EQ(objectCount(binary(value.get())), 8U);
}

// Large data values alike but for a few bytes: equal ones are one object, each different one its
// own, wherever the difference lies.
TEST_F(BinaryWriter, WritesEqualDataOnceAndKeepsDataDifferingAnywhereApart) {
    const std::string base(1000, 'd');
    std::vector<OwnedCF> owned;
    // The first, a middle and the last byte, so a comparison or hash that looks at only one end of
    // the data would merge values that differ.
    for (const std::size_t at : {std::size_t{0}, std::size_t{500}, std::size_t{999}}) {
        std::string changed = base;
        changed[at] = 'x';
        // Two calls for the same bytes, so that sharing has to come from comparing contents and
        // not from meeting the same pointer again.
        owned.push_back(blob(changed));
        owned.push_back(blob(changed));
    }
    owned.push_back(blob(base));
    // These pointers are borrowed from the owners above, which must stay alive until the array has
    // retained its elements.
    std::vector<const void*> raw;
    for (const OwnedCF& value : owned) {
        raw.push_back(value.get());
    }
    const OwnedCF value(CFArrayCreate(nullptr, raw.data(), static_cast<CFIndex>(raw.size()),
                                      &kCFTypeArrayCallBacks));
    const std::string file = binary(value.get());
    EXPECT_EQ(objectCount(file), 5U); // the array and four different data values
    // The count alone could be right with the wrong values merged; reading the file back shows
    // that each of the seven places still holds its own bytes.
    const ReadResult read = readPlist(file);
    ASSERT_TRUE(read.value) << read.description();
    EXPECT_EQ(difference(value.get(), read.value.get()), "");
}

// Data values are looked up by their hash: one that left out some of the bytes would put every
// value differing only there in one bucket, and the write would take time growing with the
// square of their number.
TEST(BinaryWriterDataHash, EveryByteOfTheValueCounts) {
    // The writer's own hash is called directly, because a weak one would still give correct files
    // and show only in the time taken.
    const plist::BinaryPlistWriter::DataHash hash;
    // Sizes just below, at and above 8, 64 and 512, where a hash working in blocks would change
    // from whole blocks to a remainder, and some larger ones with an uneven tail.
    for (const std::size_t size : {1, 7, 8, 63, 64, 65, 512, 513, 1000, 4099}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // Gives 7, 38, 69 and so on: neighbouring bytes differ, and the pattern repeats only
            // after 256 bytes, so the input is not one uniform run.
            bytes[i] = static_cast<char>(i * 31 + 7);
        }
        const std::size_t original = hash(bytes);
        for (std::size_t at = 0; at < size; ++at) {
            // The lowest and the highest bit of the byte, so a hash that masks off either end of
            // it is caught as well.
            for (const char flip : {'\x01', '\x80'}) {
                bytes[at] = static_cast<char>(bytes[at] ^ flip);
                EXPECT_NE(hash(bytes), original) << "size " << size << ", byte " << at;
                // The same XOR a second time restores the byte. Without it the changes would pile
                // up, and later rounds would no longer test one byte alone.
                bytes[at] = static_cast<char>(bytes[at] ^ flip);
            }
        }
        // A value shortened by its last byte must hash differently too. For size 1 this compares
        // with the hash of the empty string.
        EXPECT_NE(hash(bytes.substr(0, size - 1)), original) << "size " << size;
    }
}

TEST_F(BinaryWriter, GrowsReferenceAndOffsetWidthsWithTheFile) {
    std::vector<OwnedCF> owned;
    std::vector<const void*> raw;
    // The number at the end keeps the strings distinct, so none are shared. Their characters alone
    // come to 90,790 bytes, more than a two-byte offset can reach, and with the array there are
    // 301 objects, more than a one-byte reference can number.
    for (int i = 0; i < 300; ++i) {
        owned.push_back(str(std::string(300, 'a') + std::to_string(i)));
        raw.push_back(owned.back().get());
    }
    const OwnedCF value(CFArrayCreate(nullptr, raw.data(), 300, &kCFTypeArrayCallBacks));
    const std::string file = binary(value.get());
    // Bytes 6 and 7 of the trailer hold the offset size and the reference size.
    EXPECT_EQ(static_cast<unsigned char>(file[file.size() - 32 + 6]), 4); // offsets above 65535
    EXPECT_EQ(static_cast<unsigned char>(file[file.size() - 32 + 7]), 2); // 301 objects
    const ReadResult read = readPlist(file);
    EXPECT_EQ(difference(value.get(), read.value.get()), "");
}

TEST_F(BinaryWriter, RefusesNonStringKeys) {
    CFErrorRef error = nullptr;
    EXPECT_EQ(CFPropertyListCreateData(nullptr, numberKeyedDictionary().get(),
                                       kCFPropertyListBinaryFormat_v1_0, 0, &error),
              nullptr);
    // The error comes back with a reference the caller must release. The owner takes it here and
    // lives to the end of the test, so the raw pointer can still be used below.
    const OwnedCF owned(error);
    EXPECT_NE(errorText(error), "");
}

TEST_F(BinaryWriter, WritesNullSoThatAFileHoldingOneCanBeWrittenBack) {
    // The reader accepts null, so the writer must too: otherwise a file read once could never
    // be written again.
    const OwnedCF value = dict("n", plist::retain(kCFNull), "list",
                               array(plist::retain(kCFNull), str("x"), plist::retain(kCFNull)));
    const std::string file = binary(value.get());
    EXPECT_EQ(objectCount(file), 6U); // the dictionary, two keys, one null, the array, "x"
    const ReadResult read = readPlist(file);
    ASSERT_TRUE(read.value) << read.description();
    EXPECT_EQ(difference(value.get(), read.value.get()), "");
    const auto root = static_cast<CFDictionaryRef>(read.value.get());
    // There is a single null object in the process, so comparing pointers is enough.
    EXPECT_EQ(CFDictionaryGetValue(root, CFSTR("n")), kCFNull);
}

TEST_F(BinaryWriter, RefusesNestingBeyondTheLimit) {
    // The empty array is already one level, so the loop starts at 1 and leaves exactly
    // kCFPropertyListMaxDepth arrays inside one another.
    OwnedCF value = array();
    for (int i = 1; i < kCFPropertyListMaxDepth; ++i) {
        value = array(value);
    }
    // The deepest value allowed must still be written in both formats; otherwise a limit set one
    // too low would pass the refusals below.
    EXPECT_NE(binary(value.get()), "");
    EXPECT_NE(writePlist(value.get(), kCFPropertyListXMLFormat_v1_0), "");
    // One more array around it is the first depth that must fail.
    value = array(value);
    for (const CFPropertyListFormat format :
         {kCFPropertyListBinaryFormat_v1_0, kCFPropertyListXMLFormat_v1_0}) {
        CFErrorRef error = nullptr;
        EXPECT_EQ(CFPropertyListCreateData(nullptr, value.get(), format, 0, &error), nullptr);
        const OwnedCF owned(error);
        EXPECT_NE(errorText(error).find("deeper than 512"), std::string::npos);
    }
}

class BinaryReader : public CFLiveObjectsTest {};

TEST_F(BinaryReader, ReadsNullAndSixteenByteNegativeIntegers) {
    // Object 0 is an array of objects 1 and 2. Object 2 is a sixteen-byte integer, all one bits
    // but the lowest, which is -2 in two's complement: the upper eight bytes only repeat the sign,
    // so the value fits in 64 bits.
    const std::string file =
        assemble({"\xA2\x01\x02"s, "\x00"s,
                  "\x14\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE"s});
    const ReadResult read = readPlist(file);
    ASSERT_TRUE(read.value) << read.description();
    EXPECT_EQ(read.format, kCFPropertyListBinaryFormat_v1_0);
    const auto root = static_cast<CFArrayRef>(read.value.get());
    EXPECT_EQ(CFArrayGetValueAtIndex(root, 0), kCFNull);
    EXPECT_EQ(difference(num(-2).get(), CFArrayGetValueAtIndex(root, 1)), "");
}

TEST_F(BinaryReader, HonoursTheMutabilityLevelForSharedObjects) {
    // One string object is the key and both values; one array object is shared too.
    const std::string file =
        assemble({"\xD3\x01\x02\x03\x01\x04\x04"s, "\x51s"s, "\x51t"s, "\x51u"s, "\xA1\x01"s});
    // The levels are immutable, mutable containers, and mutable containers and leaves. The file
    // reads as s: "s", t: ["s"], u: ["s"], with the string being object 1 throughout and both
    // arrays object 4.
    for (const CFOptionFlags level : {0UL, 1UL, 2UL}) {
        const ReadResult read = readPlist(file, level);
        ASSERT_TRUE(read.value) << read.description();
        const auto root = static_cast<CFDictionaryRef>(read.value.get());
        const auto s = CFDictionaryGetValue(root, CFSTR("s"));
        const auto t = CFDictionaryGetValue(root, CFSTR("t"));
        const auto u = CFDictionaryGetValue(root, CFSTR("u"));
        EXPECT_EQ(isMutable(root), level >= 1);
        // A string is a leaf, so it becomes mutable at level 2 only, while the containers already
        // do at level 1.
        EXPECT_EQ(isMutable(s), level == 2);
        EXPECT_EQ(isMutable(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(t), 0)), level == 2);
        EXPECT_EQ(isMutable(t), level >= 1);
        // Mutable containers are never shared: changing one must not change the other.
        EXPECT_EQ(t == u, level == 0);
    }
}

// The objects are 0 the outer array, 1 the dictionary, 2 and 4 both "a", 3 "x" and 5 "y", so the
// result is [{a: "y"}, "a", "x"]. The literals for "a" are split because the letter is a hex digit
// and would otherwise be taken into the escape before it.
TEST_F(BinaryReader, ObjectsADictionaryLeavesOutCanStillBeReferencedLater) {
    // The dictionary names "a" twice through two objects: it keeps the first key object and the
    // later value, leaving out key object 4 and value object 3, which the array then refers to.
    const std::string file = assemble({"\xA3\x01\x04\x03"s, "\xD2\x02\x04\x03\x05"s,
                                       "\x51"
                                       "a"s,
                                       "\x51x"s,
                                       "\x51"
                                       "a"s,
                                       "\x51y"s});
    // The array reaches for objects 4 and 3 after the dictionary has passed them over, so the
    // reader must not have let go of them by then. It is tried at each level because sharing
    // depends on mutability.
    for (const CFOptionFlags level : {0UL, 1UL, 2UL}) {
        const ReadResult read = readPlist(file, level);
        ASSERT_TRUE(read.value) << read.description();
        const auto root = static_cast<CFArrayRef>(read.value.get());
        EXPECT_EQ(difference(dict("a", str("y")).get(), CFArrayGetValueAtIndex(root, 0)), "");
        EXPECT_EQ(difference(str("a").get(), CFArrayGetValueAtIndex(root, 1)), "");
        EXPECT_EQ(difference(str("x").get(), CFArrayGetValueAtIndex(root, 2)), "");
    }
}

TEST_F(BinaryReader, RefusesEveryTruncation) {
    const std::string file = binary(
        dict("k", array(str("v"), num(1), real(2), date(3), blob("xyz"), boolean(true))).get());
    // Stops one short of the full size, so that each prefix read is really cut off. Length 0 is
    // included: empty input must also give an error with a text.
    for (std::size_t length = 0; length < file.size(); ++length) {
        if (length > 0 && length < 6) {
            continue; // "b" ... "bplis" are no longer binary but old-style words
        }
        // Made anew for each length and declared before the result, so it is destroyed only after
        // the result has released its objects.
        const CFLiveObjectsChecker live;
        const ReadResult read = readPlist(file.substr(0, length));
        EXPECT_FALSE(read.value) << length;
        EXPECT_NE(read.description(), "") << length;
    }
}

TEST_F(BinaryReader, SurvivesEverySingleByteChange) {
    const std::string file =
        binary(dict("k", array(str("v\xC3\xA9"), num(-1), real(2), date(3), blob("xyz"))).get());
    for (std::size_t at = 0; at < file.size(); ++at) {
        // Both extremes, values next to them and the sign bit. As markers, counts, offsets or
        // sizes they give zero, tiny and far too large numbers.
        for (const unsigned char byte : {0x00, 0x01, 0x0F, 0x7F, 0x80, 0xFF}) {
            std::string changed = file;
            changed[at] = static_cast<char>(byte);
            const ReadResult read = readPlist(changed);
            // Exactly one of value and error must be set. Which one is left open, since many
            // changes, such as another letter in a string, still leave a readable file.
            EXPECT_NE(!read.value, !read.error) << at;
        }
    }
}

// Levels counts the arrays only; the innermost object comes after them and is a leaf by default.
std::string chain(int levels, const std::string& innermost = "\x09"s) {
    // Object i is a one-element array holding object i + 1; four-byte references.
    std::vector<std::string> objects;
    for (int i = 0; i < levels; ++i) {
        const int next = i + 1;
        // The marker for one element, then the reference with its highest byte first: 100000 is
        // written as 00 01 86 A0. The deepest chain needs more than two bytes both for its
        // references and for its offsets, at five bytes an object.
        objects.push_back("\xA1"s + static_cast<char>(next >> 24) + static_cast<char>(next >> 16) +
                          static_cast<char>(next >> 8) + static_cast<char>(next));
    }
    objects.push_back(innermost);
    return assemble(objects, 0, 4, 4);
}

TEST_F(BinaryReader, AcceptsNestingUpToTheLimit) {
    // As many arrays as the limit allows, with a boolean inside. The leaf does not count as a
    // level, so this is the last depth accepted; OneLevelTooDeep in the table below is the next.
    const ReadResult read = readPlist(chain(kCFPropertyListMaxDepth));
    EXPECT_TRUE(read.value) << read.description();
}

// Each level holds the next one twice: 2^60 values once expanded.
std::string doublingChain(int levels) {
    std::vector<std::string> objects;
    for (int i = 0; i < levels; ++i) {
        // References and offsets are one byte here. For 60 levels the last object starts at 8 + 60
        // * 3 = 188, which fits; beyond 82 levels the offsets would no longer do so.
        const auto next = static_cast<char>(i + 1);
        objects.push_back("\xA2"s + next + next);
    }
    objects.push_back("\x51x"s);
    return assemble(objects);
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// Expected is a piece of the error text, not the whole of it.
struct BadBinary {
    const char* name;
    std::string file;
    const char* expected;
};

// Each file is meant to fail for one reason, and the expected text shows that this check refused
// it. Some numbers are chosen for overflow: HugeUtf16Count claims 2^62 units of two bytes, which
// makes 2^63 bytes, too many for a signed 64-bit length. ArrayRunsPastEnd claims 48 elements and
// has one.
const BadBinary kBadBinary[] = {
    {"TooShort", "bplist00"s, "too short"},
    {"WrongVersion", "bplist15" + std::string(40, '\0'), "version"},
    {"OffsetSizeZero", assemble({"\x51x"s}, 0, 1, 0), "offset size"},
    {"ReferenceSizeNine", assemble({"\x09"s}, 0, 9), "reference size"},
    {"NoObjects", assemble({}), "too short"},
    {"TopOutOfRange", assemble({"\x09"s}, 1), "Top object 1"},
    {"OffsetOutOfRange",
     [] {
         std::string file = assemble({"\xA1\x01"s, "\x09"s});
         // The byte just before the trailer is the last entry of the offset table. The file is 45
         // bytes long, so object 1 now starts beyond its end.
         file[file.size() - 32 - 1] = 100;
         return file;
     }(),
     "outside the object area"},
    {"OffsetIntoHeader",
     [] {
         std::string file = assemble({"\x09"s});
         // The only object now claims to start at byte 2, which exists but belongs to the header.
         file[file.size() - 32 - 1] = 2;
         return file;
     }(),
     "outside the object area"},
    {"OffsetTableOutsideFile",
     [] {
         std::string file = assemble({"\x09"s});
         // The last byte of the file is the low byte of the table's start, which moves from 9 to
         // 100 in a file of 42 bytes.
         file[file.size() - 1] = 100;
         return file;
     }(),
     "Offset table"},
    {"ObjectCountTooLarge",
     [] {
         std::string file = assemble({"\x09"s});
         // The low byte of the object count. Fifty one-byte offsets from byte 9 on would end at
         // 59, beyond the 42 bytes there are.
         file[file.size() - 17] = 50;
         return file;
     }(),
     "Object count"},
    {"ReferenceOutOfRange", assemble({"\xA1\x05"s, "\x09"s}), "reference 5"},
    {"ArrayContainsItself", assemble({"\xA1\x00"s}), "cycle"},
    {"IndirectCycle", assemble({"\xA1\x01"s, "\xD1\x02\x00"s, "\x51k"s}), "cycle"},
    {"KeyIsNotAString", assemble({"\xD1\x01\x01"s, "\x10\x01"s}), "key is not a string"},
    {"ArrayRunsPastEnd", assemble({"\xAF\x10\x30\x01"s, "\x09"s}), "runs past"},
    {"DataRunsPastEnd", assemble({"\x4F\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s}), "runs past"},
    {"HugeUtf16Count", assemble({"\x6F\x13\x40\x00\x00\x00\x00\x00\x00\x00"s}), "runs past"},
    {"BadCountMarker", assemble({"\x5F\x22\x00"s}), "Invalid count"},
    {"AsciiWithHighByte", assemble({"\x51\xE9"s}), "ASCII"},
    {"IntegerWiderThan16", assemble({"\x15\x00"s}), "integer width"},
    {"IntegerBeyond64Bits",
     assemble({"\x14\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00"s}),
     "64 bits"},
    {"TruncatedInteger", assemble({"\x13\x01"s}), "Truncated integer"},
    {"HalfPrecisionReal", assemble({"\x21\x00\x00"s}), "real width"},
    {"BadDateMarker", assemble({"\x32\x00\x00\x00\x00"s}), "marker 0x32"},
    {"Uid", assemble({"\x80\x01"s}), "UID"},
    {"Set", assemble({"\xC0"s}), "Sets"},
    {"Fill", assemble({"\x0F"s}), "marker 0x0F"},
    {"Utf8String", assemble({"\x71x"s}), "marker 0x71"},
    {"OneLevelTooDeep", chain(kCFPropertyListMaxDepth + 1), "deeper than 512"},
    {"HundredThousandLevels", chain(100000), "deeper than 512"},
    {"ExponentialSharing", doublingChain(60), "expand"},
};

class BadBinaryInput : public ::testing::TestWithParam<BadBinary> {};

TEST_P(BadBinaryInput, AnswersNullAndADescriptiveError) {
    const CFLiveObjectsChecker live;
    const BadBinary& bad = GetParam();
    // The level changes how objects are built and shared, so the refusals are checked at all
    // three.
    for (const CFOptionFlags level : {0UL, 1UL, 2UL}) {
        const ReadResult read = readPlist(bad.file, level);
        EXPECT_FALSE(read.value);
        // Stops the test here, since the lines below read the code out of the error.
        ASSERT_TRUE(read.error);
        // The owner holds a pointer to const, while CFErrorRef is a pointer to non-const; the
        // error itself is not changed.
        const auto error = static_cast<CFErrorRef>(const_cast<void*>(read.error.get()));
        EXPECT_EQ(CFErrorGetCode(error), kCFPropertyListReadCorruptError);
        EXPECT_NE(read.description().find(bad.expected), std::string::npos) << read.description();
        // Whatever the reason, the text must also say where in the file the reader stopped.
        EXPECT_NE(read.description().find("at byte"), std::string::npos) << read.description();
    }
}

// Names each case after its table entry, so that a failure reads TooShort or Uid instead of a
// number.
INSTANTIATE_TEST_SUITE_P(Table, BadBinaryInput, ::testing::ValuesIn(kBadBinary),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
