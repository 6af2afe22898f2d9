// Reading from a data given up for the read, whose bytes the readers work in: the same value or
// the same error as reading a data that is only lent, in every encoding and byte order mark,
// whatever the text ends in and however much room the data has after it; and line numbers that
// count the line feeds the parser overwrote.

#include "PlistTestValues.h"

#include "CFLiveObjects.h"

#include <gmock/gmock.h>

using namespace plisttest;
using namespace std::string_literals;

namespace {

// How the bytes lie in the data given up: with exactly their room, or one byte more.
enum class Room { Exact, OneMore };

// Builds a data of the wanted length whose spare room is under the test's control. For OneMore it
// is made a byte longer, filled and then cut back, leaving that byte behind the contents; for
// Exact the second length change does nothing.
cf::Owned<CFMutableDataRef> givenData(std::string_view bytes, Room room) {
    cf::Owned<CFMutableDataRef> data(CFDataCreateMutable(nullptr, 0));
    const auto length = static_cast<CFIndex>(bytes.size());
    // The length must be set before the byte pointer is taken, since growing the data may move its
    // bytes.
    CFDataSetLength(data.get(), room == Room::OneMore ? length + 1 : length);
    std::copy(bytes.begin(), bytes.end(), CFDataGetMutableBytePtr(data.get()));
    CFDataSetLength(data.get(), length);
    return data;
}

// Mirrors readPlist, but gives up a fresh data for each call, because the read may overwrite it.
// That data is released on return, so a value read from it must keep alive whatever bytes it still
// uses.
ReadResult readInPlace(std::string_view bytes, Room room, CFOptionFlags mutability = 0) {
    const cf::Owned<CFMutableDataRef> data = givenData(bytes, room);
    ReadResult result;
    // Starts as null so that a successful read leaves nothing to own.
    CFErrorRef error = nullptr;
    result.value = OwnedCF(
        _CFPropertyListCreateWithDataInPlace(data.get(), mutability, &result.format, &error));
    result.error = OwnedCF(error);
    return result;
}

std::string base64Of(std::size_t count) {
    // count bytes of 0x00 are "AAAA" per three, on lines of 76.
    std::string text;
    // Only whole groups of three are written, so count should be a multiple of 3; a remainder is
    // dropped without padding.
    for (std::size_t i = 0; i < count / 3; ++i) {
        text += "AAAA";
        // Nineteen groups of four characters make a line of 76. For 3 << 20 bytes there are
        // 1,048,576 groups, so 55,188 line feeds and a last line of four groups without one.
        if (i % 19 == 18) {
            text += '\n';
        }
    }
    return text;
}

// The bytes are a std::string and not a C string because some documents hold zero bytes. The name
// appears only in failure messages.
struct Document {
    const char* name;
    std::string bytes;
};

std::vector<Document> documents() {
    // One string has blanks around its text and the other is nothing but blanks; both must come
    // through whole, though the text is worked on in place.
    const std::string body =
        "<plist version=\"1.0\"><dict><key>k</key><string> caf\xC3\xA9 </string>"
        "<key>e</key><string>  </string></dict></plist>";
    const std::string declared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body;
    // Three mebibytes of decoded data, with a string after it to show that the parser goes on at
    // the right place once the base64 has been decoded over itself.
    const std::string big_data = "<plist><array><data>" + base64Of(3 << 20) +
                                 "</data><string>after</string></array></plist>";
    // The endings matter as much as the contents: a tag, a line feed, blanks, a zero byte or a
    // letter each leave something different in the last byte, where there may be no room for a
    // terminator.
    return {
        {"utf8 ending in a tag", body},
        {"utf8 ending in a line feed", body + "\n"},
        {"utf8 ending in blanks", body + " \r\n\t"},
        {"utf8 with a declaration", declared},
        {"utf8 mark", "\xEF\xBB\xBF" + declared},
        {"utf8 mark ending in a line feed", "\xEF\xBB\xBF" + declared + "\n"},
        {"utf16 little endian mark",
         utf16("<?xml version=\"1.0\"?><string> x </string>", false, true)},
        {"utf16 big endian mark", utf16("<string> x </string>\n", true, true)},
        {"utf16 without a mark", utf16("<string> x </string>", true, false)},
        {"latin1 declared",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><string>caf\xE9</string>"},
        {"windows-1252 declared",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><string>\x80</string>"},
        {"macroman declared",
         "<?xml version=\"1.0\" encoding=\"macintosh\"?><string>\x8E</string>\n"},
        {"raw nul in a string", "<plist><string>a\0b</string></plist>"s},
        {"raw nul at the end", "<plist><string>a</string></plist>\0"s},
        {"cdata and comments beside blanks",
         "<plist><string> <![CDATA[<x>]]> <!-- c --> &amp; </string></plist>"},
        {"tags broken after their names",
         "<plist\nversion=\"1.0\"><dict\n><key\n>a</key\n><true\n/></dict></plist>"},
        {"large data decoded in place", big_data},
        {"binary", writePlist(dict("k", blob(std::string(1 << 20, 'b'))).get(),
                              kCFPropertyListBinaryFormat_v1_0)},
        {"old-style text", "{ k = (v, <0102>); }"},
        {"text after the root, no line feed", "<plist><true/></plist>x"},
        {"text after the root ending in a bracket", "<plist><true/></plist> >"},
        {"unclosed ending in a line feed", "<plist><string>ab\n\n"},
        {"unclosed ending in a letter", "<plist><string>ab"},
        {"blank", " \n"},
        {"error after a broken tag", "<plist\n><dict\n><key>a</key\n><foo/></dict></plist>"},
        {"error after large data",
         big_data.substr(0, big_data.size() - 17) + "\n<foo/></array></plist>"},
    };
}

class InPlaceRead : public CFLiveObjectsTest {};

TEST_F(InPlaceRead, GivesWhatReadingALentDataGives) {
    for (const Document& doc : documents()) {
        // The lent read is the yardstick and is done once per document; both kinds of room are
        // then held against it.
        const ReadResult lent = readPlist(doc.bytes);
        for (const Room room : {Room::Exact, Room::OneMore}) {
            const ReadResult given = readInPlace(doc.bytes, room);
            const std::string name = doc.name + std::string(room == Room::Exact ? "" : ", room");
            // An assertion, since the branches below rely on both reads having ended the same way.
            ASSERT_EQ(static_cast<bool>(given.value), static_cast<bool>(lent.value))
                << name << ": " << given.description() << lent.description();
            if (lent.value) {
                EXPECT_EQ(difference(lent.value.get(), given.value.get()), "") << name;
                EXPECT_EQ(given.format, lent.format) << name;
            } else {
                // The whole texts must agree, so a position or line number that differs between
                // the two ways of reading fails as well.
                EXPECT_EQ(given.description(), lent.description()) << name;
            }
        }
    }
}

TEST_F(InPlaceRead, ReadsEveryByteOfTextThatEndsWithoutAZero) {
    // The expected values are spelled out here and not taken from the lent read, so a mistake
    // common to both ways of reading would still show.
    const std::vector<std::pair<std::string, OwnedCF>> cases = {
        {"<string> x </string>", str(" x ")},
        {"<string> x </string>\n", str(" x ")},
        {"<string>  </string>", str("  ")},
        {"<integer>12</integer>", num(12)},
        {"<plist><string>a</string></plist>", str("a")},
        {utf16("<string>ab</string>", false, true), str("ab")},
        {"\xEF\xBB\xBF<string>\xC3\xA9</string>", str("\xC3\xA9")},
    };
    for (const auto& [text, expected] : cases) {
        // Exact room is the hard case: no byte after the text is there to be overwritten with a
        // zero.
        const ReadResult read = readInPlace(text, Room::Exact);
        ASSERT_TRUE(read.value) << text << ": " << read.description();
        EXPECT_EQ(difference(expected.get(), read.value.get()), "") << text;
    }
    // The last byte is read too: text after the root is refused, also a lone bracket.
    for (const std::string text : {"<string/>x", "<string/> >", "<string/>\nx"}) {
        EXPECT_FALSE(readInPlace(text, Room::Exact).value) << text;
    }
}

// The parser ends a name with a zero written over the byte after it, which may be a line feed;
// base64 text is decoded over itself. Lines are still those of the text as read.
TEST_F(InPlaceRead, ErrorsNameTheLineOfTheTextAsRead) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<plist\n><dict\n><key\n>a</key\n><foo/></dict></plist>", "line 5"},
        {"<plist\nversion=\"1.0\"\n><array\n>\n<true\n/>\n<bad/></array></plist>", "line 7"},
        {"<plist><array><data>\n" + base64Of(3 << 20) + "\n</data>\n<bad/></array></plist>",
         "line " + std::to_string(3 + (1 << 20) / 19 + 1)},
        {"<plist><array><string>a\nb\nc</string>\n<bad/></array></plist>", "line 4"},
    };
    for (const auto& [text, line] : cases) {
        for (const Room room : {Room::Exact, Room::OneMore}) {
            const ReadResult given = readInPlace(text, room);
            EXPECT_FALSE(given.value);
            EXPECT_THAT(given.description(), testing::HasSubstr("on " + line))
                << text.substr(0, 60);
        }
        // A lent data must name the same line, which ties the expected numbers to the text and not
        // to the way it was read.
        EXPECT_THAT(readPlist(text).description(), testing::HasSubstr("on " + line))
            << text.substr(0, 60);
    }
}

TEST_F(InPlaceRead, LargeDataHonoursTheMutabilityAsked) {
    const std::string text = "<plist><data>" + base64Of(3 << 20) + "</data></plist>";
    // Data is a leaf, so only the level that includes leaves makes it mutable. It is also the root
    // here, which means the level has to reach a value that no container holds.
    for (const CFOptionFlags mutability :
         {CFOptionFlags{kCFPropertyListImmutable},
          CFOptionFlags{kCFPropertyListMutableContainersAndLeaves}}) {
        const ReadResult read = readInPlace(text, Room::OneMore, mutability);
        ASSERT_TRUE(read.value) << read.description();
        EXPECT_EQ(isMutable(read.value.get()), mutability != kCFPropertyListImmutable);
        // The base64 is all "AAAA", so the decoded bytes are all zero, and a single character left
        // over from the text would show as a difference.
        EXPECT_EQ(difference(blob(std::string(3 << 20, '\0')).get(), read.value.get()), "");
    }
}

} // namespace
