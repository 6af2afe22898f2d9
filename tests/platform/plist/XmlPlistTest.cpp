// The XML form: the exact text the platform writes, what the reader accepts, and what it refuses.

#include "PlistTestValues.h"

#include "CFLiveObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace plisttest;
using namespace std::string_literals;

namespace {

// Checks how property list values become XML text and how XML text becomes values again. Writer
// tests build Core Foundation values, turn them into text with xml or fragment, and compare that
// with literal text or read it back through readPlist. Reader tests go the other way: they hand
// text to readPlist and compare its value with an expected one through difference, where an empty
// answer means the two agree. Refusals are checked by a null result together with words from the
// error's description, and malformed input runs through one table-driven test.
constexpr char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                         "<plist version=\"1.0\">\n";
// The closing tag starts right after the body, so a body passed to document must end with its own
// line feed.
constexpr char kTail[] = "</plist>\n";

// Asks for the XML format explicitly, so the writer tests compare text and never meet the binary
// form.
std::string xml(CFTypeRef value) {
    return writePlist(value, kCFPropertyListXMLFormat_v1_0);
}
// Wraps a body in the prolog and the plist element that each full document carries. The body is
// the root element at indentation zero: the plist element adds no tab of its own.
std::string document(const std::string& body) {
    return kHead + body + kTail;
}

class XmlWriter : public CFLiveObjectsTest {};

// The keys go in unsorted and come out sorted, so the expected text does not depend on the order
// of the arguments. Empty arrays and dictionaries collapse to one tag, while an empty string keeps
// an opening and a closing tag. Date 0 is the start of 2001 in UTC, the zero point of Core
// Foundation's absolute time.
TEST_F(XmlWriter, WritesThePlatformLayout) {
    const OwnedCF value = dict("name", str("Tom & <Jerry>"), "count", num(42), "on", boolean(true),
                               "off", boolean(false), "list", array(num(-1), array(), dict()),
                               "when", date(0), "empty", str(""), "nested", dict("x", real(0.5)));
    EXPECT_EQ(xml(value.get()), document("<dict>\n"
                                         "\t<key>count</key>\n"
                                         "\t<integer>42</integer>\n"
                                         "\t<key>empty</key>\n"
                                         "\t<string></string>\n"
                                         "\t<key>list</key>\n"
                                         "\t<array>\n"
                                         "\t\t<integer>-1</integer>\n"
                                         "\t\t<array/>\n"
                                         "\t\t<dict/>\n"
                                         "\t</array>\n"
                                         "\t<key>name</key>\n"
                                         "\t<string>Tom &amp; &lt;Jerry&gt;</string>\n"
                                         "\t<key>nested</key>\n"
                                         "\t<dict>\n"
                                         "\t\t<key>x</key>\n"
                                         "\t\t<real>0.5</real>\n"
                                         "\t</dict>\n"
                                         "\t<key>off</key>\n"
                                         "\t<false/>\n"
                                         "\t<key>on</key>\n"
                                         "\t<true/>\n"
                                         "\t<key>when</key>\n"
                                         "\t<date>2001-01-01T00:00:00Z</date>\n"
                                         "</dict>\n"));
}

// A root need not be a container: a lone string gets the same prolog and closing tag as a
// dictionary.
TEST_F(XmlWriter, WritesAStringRootAsACompleteDocument) {
    EXPECT_EQ(xml(str("hello").get()), document("<string>hello</string>\n"));
}

// The numbers tell which argument each line came from: they come out as 6, 4, 5, 3, 2, 1. The
// empty key sorts before all others. U+1F600 is the pair D83D DE00, and D83D is below FF01,
// whereas in UTF-8 its first byte F0 is above EF, so a byte comparison would swap the last two
// entries.
TEST_F(XmlWriter, SortsKeysByUtf16Units) {
    // U+FF01 is one unit above the surrogates that encode U+1F600, so the emoji sorts first,
    // unlike in code-point or UTF-8 order; upper case sorts before lower case.
    const OwnedCF value = dict("\xEF\xBC\x81", num(1), "\xF0\x9F\x98\x80", num(2), "b", num(3), "B",
                               num(4), "a", num(5), "", num(6));
    EXPECT_EQ(xml(value.get()), document("<dict>\n"
                                         "\t<key></key>\n\t<integer>6</integer>\n"
                                         "\t<key>B</key>\n\t<integer>4</integer>\n"
                                         "\t<key>a</key>\n\t<integer>5</integer>\n"
                                         "\t<key>b</key>\n\t<integer>3</integer>\n"
                                         "\t<key>\xF0\x9F\x98\x80</key>\n\t<integer>2</integer>\n"
                                         "\t<key>\xEF\xBC\x81</key>\n\t<integer>1</integer>\n"
                                         "</dict>\n"));
}

// Covers the edges of both integer types: the lowest signed value and the highest unsigned one,
// which a signed 64-bit integer cannot hold. Reals get up to 17 significant digits, enough to
// bring back the same double, so 0.1 shows as 0.10000000000000001. A whole real such as 1.0 loses
// its point, yet zero is written 0.0 and keeps its sign. The float 0.2f is widened to double
// first, which is why its digits differ from those of 0.2.
TEST_F(XmlWriter, WritesNumbersAsThePlatformDoes) {
    const OwnedCF value =
        array(num(std::numeric_limits<SInt64>::min()), unum(std::numeric_limits<UInt64>::max()),
              real(0.1), real(1.0), real(0.0), real(-0.0), real(1e-300),
              real(std::numeric_limits<double>::quiet_NaN()),
              real(std::numeric_limits<double>::infinity()),
              real(-std::numeric_limits<double>::infinity()), real32(0.2f));
    EXPECT_EQ(xml(value.get()), document("<array>\n"
                                         "\t<integer>-9223372036854775808</integer>\n"
                                         "\t<integer>18446744073709551615</integer>\n"
                                         "\t<real>0.10000000000000001</real>\n"
                                         "\t<real>1</real>\n"
                                         "\t<real>0.0</real>\n"
                                         "\t<real>-0.0</real>\n"
                                         "\t<real>1e-300</real>\n"
                                         "\t<real>nan</real>\n"
                                         "\t<real>+infinity</real>\n"
                                         "\t<real>-infinity</real>\n"
                                         "\t<real>0.20000000298023224</real>\n"
                                         "</array>\n"));
}

// The year takes at least four digits and grows when it must. 63113904000 seconds are 730485 days,
// the 2000 years from 0001 to 2001. Another 366 days back lies the start of year 0, a leap year in
// the proleptic Gregorian calendar. Minus 0.25 seconds belongs to the last second of 2000; cutting
// toward zero would wrongly give 2001.
TEST_F(XmlWriter, WritesDatesInUtcInWholeSeconds) {
    // A fraction of a second is dropped toward the earlier second, as a clock shows it.
    const OwnedCF value = array(date(-63113904000.0), date(3124137600.5), date(-0.25),
                                date(-63113904000.0 - 86400.0 * 366), date(252423993600.0));
    EXPECT_EQ(xml(value.get()), document("<array>\n"
                                         "\t<date>0001-01-01T00:00:00Z</date>\n"
                                         "\t<date>2100-01-01T00:00:00Z</date>\n"
                                         "\t<date>2000-12-31T23:59:59Z</date>\n"
                                         "\t<date>0000-01-01T00:00:00Z</date>\n"
                                         "\t<date>10000-01-01T00:00:00Z</date>\n"
                                         "</array>\n"));
}

// Data lines carry the same indentation as their tag, and the closing tag stands on a line of its
// own even when there are no bytes. The three bytes "xxx" encode as eHh4, so 60 bytes give 20 such
// groups, 17 of them on the first line. The two bytes "ab" need one padding character.
TEST_F(XmlWriter, WritesDataInLinesThatNarrowWithIndentation) {
    const std::string bytes(60, 'x');
    const OwnedCF value = array(blob(bytes), dict("d", blob("")), blob("ab"));
    const std::string line68(68, '?');
    const std::string out = xml(value.get());
    // 60 bytes are 80 base64 characters: 68 on the first line at one tab, 12 on the next.
    EXPECT_EQ(out, document("<array>\n"
                            "\t<data>\n"
                            "\teHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4"
                            "eHh4\n"
                            "\teHh4eHh4eHh4\n"
                            "\t</data>\n"
                            "\t<dict>\n"
                            "\t\t<key>d</key>\n"
                            "\t\t<data>\n"
                            "\t\t</data>\n"
                            "\t</dict>\n"
                            "\t<data>\n"
                            "\tYWI=\n"
                            "\t</data>\n"
                            "</array>\n"));
}

// 57 bytes are 19 groups of three, thus 76 characters, exactly one line without indentation. The
// value must not start a second, empty line when it ends at the limit. Bytes of 0xFF make each
// six-bit group 63, which base64 writes as a slash.
TEST_F(XmlWriter, DataAtTheTopUsesFullWidthLines) {
    const std::string out = xml(blob(std::string(57, '\xFF')).get());
    EXPECT_EQ(out, document("<data>\n" + std::string(76, '/') + "\n</data>\n"));
}

// Three causes of refusal: a null inside a container, a dictionary key that is not a string, and a
// date that no calendar can show. The null lies inside an array, so the writer has to look at
// members and not just at the root.
TEST_F(XmlWriter, RefusesWhatIsNoPropertyList) {
    const OwnedCF with_null = array(plist::retain(kCFNull));
    const OwnedCF numeric_key = numberKeyedDictionary();
    const OwnedCF endless_date = date(std::numeric_limits<double>::infinity());
    // The loop holds bare references. The OwnedCF variables above keep the objects alive until the
    // test ends.
    for (const CFTypeRef value : {with_null.get(), numeric_key.get(), endless_date.get()}) {
        CFErrorRef error = nullptr;
        EXPECT_EQ(
            CFPropertyListCreateData(nullptr, value, kCFPropertyListXMLFormat_v1_0, 0, &error),
            nullptr);
        // A failing call hands its error to the caller, who must release it. Wrapping it at once
        // does so however the checks below turn out.
        const OwnedCF owned(error);
        EXPECT_NE(errorText(error), "");
        // The older call takes no error argument, so null is its only sign of failure.
        EXPECT_EQ(CFPropertyListCreateXMLData(nullptr, value), nullptr);
    }
}

// Joins the given number of copies; zero or a negative count gives an empty string. Writer tests
// use it for long base64 text, the table of bad input for deep nesting.
std::string repeat(std::string_view text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

// Writes a value as a bare element, without prolog or plist element, and copies the bytes into a
// string. A failure is recorded with the error's text and gives an empty string. It uses
// ADD_FAILURE because the fatal assertions need a function that returns void.
std::string fragment(CFTypeRef value) {
    CFErrorRef error = nullptr;
    const OwnedCF data(_CFPropertyListCreateXMLFragment(nullptr, value, &error));
    // Must come after the call that fills in error; wrapped earlier, it would hold the initial
    // null and the real error would leak.
    const OwnedCF owned(error);
    if (!data) {
        ADD_FAILURE() << errorText(error);
        return {};
    }
    const auto bytes = static_cast<CFDataRef>(data.get());
    // The length is passed along, so the copy does not depend on a closing zero, which CFData does
    // not promise. The string is built before data goes out of scope and releases the bytes.
    return {reinterpret_cast<const char*>(CFDataGetBytePtr(bytes)),
            static_cast<std::size_t>(CFDataGetLength(bytes))};
}

// One line refers to the layout: no indentation, no breaks in base64 and no line feed at the end.
// A line feed inside a string is content and stays as it is. Sorted keys, escaping, the form of
// reals and the dropped fraction of a second match the full document.
TEST_F(XmlWriter, WritesAFragmentOnOneLine) {
    const OwnedCF value =
        dict("b", array(num(1), real(3.0), boolean(false), array(), dict()), "a",
             blob(std::string(60, 'x')), "when", date(0.75), "s", str("two\nlines & <tags>"));
    EXPECT_EQ(fragment(value.get()),
              "<dict><key>a</key><data>" + repeat("eHh4", 20) +
                  "</data><key>b</key><array><integer>1</integer><real>3</real><false/><array/>"
                  "<dict/></array><key>s</key><string>two\nlines &amp; &lt;tags&gt;</string>"
                  "<key>when</key><date>2001-01-01T00:00:00Z</date></dict>");
    EXPECT_EQ(fragment(str("x").get()), "<string>x</string>");
}

// Reading a fragment shows that the reader needs neither prolog nor plist element. The values are
// those most easily damaged: control characters, blanks at both ends of a string, an empty key,
// each of the 256 byte values, the integer limits and negative zero. The dates are whole seconds,
// since the writer drops fractions and the comparison would then fail.
TEST_F(XmlWriter, AFragmentReadsBackAsTheValue) {
    std::string every_byte;
    for (int byte = 0; byte < 256; ++byte) {
        every_byte += static_cast<char>(byte);
    }
    const OwnedCF value =
        dict("text", array(str("\r\n\t \x1B[201~"), str(" lead and trail "), str("")), "numbers",
             array(num(std::numeric_limits<SInt64>::min()),
                   unum(std::numeric_limits<UInt64>::max()), real(0.1), real(-0.0), real(1e-300)),
             "bytes", blob(every_byte), "empty", dict("", array()), "dates",
             array(date(-63113904000.0), date(63113904000.0)));
    const ReadResult read = readPlist(fragment(value.get()));
    ASSERT_TRUE(read.value) << read.description();
    EXPECT_EQ(read.format, kCFPropertyListXMLFormat_v1_0);
    EXPECT_EQ(difference(value.get(), read.value.get()), "");
}

// Besides the null inside an array, this passes no value at all, and no place for an error; that
// too must simply answer null.
TEST_F(XmlWriter, AFragmentRefusesWhatADocumentRefuses) {
    const OwnedCF with_null = array(plist::retain(kCFNull));
    CFErrorRef error = nullptr;
    EXPECT_EQ(_CFPropertyListCreateXMLFragment(nullptr, with_null.get(), &error), nullptr);
    const OwnedCF owned(error);
    EXPECT_NE(errorText(error), "");
    EXPECT_EQ(_CFPropertyListCreateXMLFragment(nullptr, nullptr, nullptr), nullptr);
}

// Holds for keys as well as strings, and for both the document and the fragment. Only the carriage
// return is replaced: in the pair "\r\n" the line feed stays raw.
TEST_F(XmlWriter, WritesACarriageReturnAsAReference) {
    // XML readers turn a raw carriage return into a line feed; a reference comes back as it was.
    EXPECT_EQ(xml(dict("a\rb", str("\r\n")).get()),
              document("<dict>\n\t<key>a&#13;b</key>\n\t<string>&#13;\n</string>\n</dict>\n"));
    EXPECT_EQ(fragment(str("x\ry").get()), "<string>x&#13;y</string>");
}

// CFPropertyListCreateData is strict: one character that XML 1.0 cannot hold fails the whole
// write, and the error leads to the place. The path names dictionary keys in quotes and array
// positions from zero, joined by U+203A. If a key itself is at fault, the path ends with that key.
// Tab and line feed are allowed, as the "fine" entry shows.
TEST_F(XmlWriter, RefusesWhatXmlCannotCarryAndNamesTheFirstKeyPath) {
    const struct {
        const char* what;
        OwnedCF value;
        // Matched as a part of the error text, so a case can give the whole sentence or just the
        // piece that matters to it. In the case for key order, "b" is passed first, but the error
        // must name "a", because keys are visited in sorted order.
        const char* says;
    } cases[] = {
        {"a control character in a string",
         dict("fine", str("ok\t\n"), "list", array(str("x"), str("a\x01z"))),
         "The string at key path \"list\" \xE2\x80\xBA 1 holds U+0001, which XML 1.0 cannot carry"},
        {"an escape in a key", dict("outer", dict("k\x1B[0m \"q\"", num(1))),
         "The key at key path \"outer\" \xE2\x80\xBA \"k\\u001B[0m \\\"q\\\"\" holds U+001B"},
        {"a null character", dict("n", str(std::string_view("a\0b", 3))),
         "key path \"n\" holds U+0000"},
        {"U+FFFE", array(str("\xEF\xBF\xBE")), "The string at key path 0 holds U+FFFE"},
        {"U+FFFF", array(str("x\xEF\xBF\xBF")), "at key path 0 holds U+FFFF"},
        {"half a pair, first", dict("s", str16(u"a\xD800")), "key path \"s\" holds U+D800"},
        {"half a pair, second", dict("s", str16(u"\xDC00z")), "key path \"s\" holds U+DC00"},
        {"a null", dict("list", array(num(1), num(2), plist::retain(kCFNull))),
         "The null value at key path \"list\" \xE2\x80\xBA 2 cannot be written as XML"},
        {"the first in key order", dict("b", str("\x02"), "a", array(str("ok"), str("\x03"))),
         "The string at key path \"a\" \xE2\x80\xBA 1 holds U+0003"},
        {"the value at the top", str("bell \x07"), "The string at the top level holds U+0007"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFErrorRef error = nullptr;
        EXPECT_EQ(CFPropertyListCreateData(nullptr, c.value.get(), kCFPropertyListXMLFormat_v1_0, 0,
                                           &error),
                  nullptr);
        const OwnedCF owned(error);
        const std::string text = errorText(error);
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        // Control characters in a key must appear escaped in the message, so the text stays on one
        // line even when the path quotes such a key.
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    }
}

// The counterpart of the strict write above: CFPropertyListCreateXMLData and the fragment writer
// accept the same characters and write each as a decimal reference. U+FFFE becomes 65534, the lone
// surrogate D800 becomes 55296. The explicit length 21 counts the zero inside the text and the
// three UTF-8 bytes of U+FFFE; without it the string would end after "nul".
TEST_F(XmlWriter, TheClipboardsTextWritesWhatXmlCannotCarryAsReferences) {
    // Meant for this program's own reader, which takes the references back: a copy never fails
    // for a character, and its text holds no control character to upset a terminal or a mail.
    const OwnedCF value =
        dict("k\x01", array(str(std::string_view("nul\0 esc\x1B cr\r fffe\xEF\xBF\xBE", 21)),
                            str16(u"half \xD800 pair")));
    const OwnedCF document_data(CFPropertyListCreateXMLData(nullptr, value.get()));
    ASSERT_TRUE(document_data);
    const auto bytes = static_cast<CFDataRef>(document_data.get());
    const std::string whole(reinterpret_cast<const char*>(CFDataGetBytePtr(bytes)),
                            static_cast<std::size_t>(CFDataGetLength(bytes)));
    // Document and fragment go through the same checks, so the two writers cannot drift apart in
    // how they escape. Reading back proves that the references restore the exact characters.
    for (const std::string& text : {whole, fragment(value.get())}) {
        EXPECT_NE(text.find("<key>k&#1;</key>"), std::string::npos) << text;
        EXPECT_NE(text.find("<string>nul&#0; esc&#27; cr&#13; fffe&#65534;</string>"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("<string>half &#55296; pair</string>"), std::string::npos) << text;
        const ReadResult read = readPlist(text);
        ASSERT_TRUE(read.value) << read.description();
        EXPECT_EQ(difference(value.get(), read.value.get()), "");
    }
}

class XmlReader : public CFLiveObjectsTest {};

// Gathers spellings the writer never produces but the reader must take: hexadecimal integers, a
// plus sign, blanks around numbers, short names for infinity and self-closed data and strings.
// 9223372036854775808 is one above the signed limit and comes back unsigned. The base64 text YW,
// blanks, Jj joins to YWJj, which is "abc". A fraction of a second is kept on reading, and the
// year -0001 ends one day before year 0, hence 367 days.
TEST_F(XmlReader, ReadsEveryFormOfEachTag) {
    const ReadResult read =
        readPlist("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>hex</key><integer>0x1F</integer>"
                  "<key>neghex</key><integer>-0x10</integer>"
                  "<key>plus</key><integer> +5\n</integer>"
                  "<key>big</key><integer>9223372036854775808</integer>"
                  "<key>nan</key><real>NaN</real>"
                  "<key>inf</key><real>+infinity</real>"
                  "<key>ninf</key><real>-inf</real>"
                  "<key>exp</key><real>1e3</real>"
                  "<key>half</key><real> .5 </real>"
                  "<key>frac</key><date>2001-01-01T00:00:01.5Z</date>"
                  "<key>old</key><date>-0001-12-31T00:00:00Z</date>"
                  "<key>data</key><data>\n\tYW\r\n Jj\n</data>"
                  "<key>nodata</key><data/>"
                  "<key>nostring</key><string/>"
                  "<key>yes</key><true></true>"
                  "<key>cdata</key><string><![CDATA[<&>]]>&amp;<!-- note -->x</string>"
                  "<key>refs</key><string>&#65;&#x263A;&#0;&quot;&apos;</string>"
                  "</dict></plist>");
    ASSERT_TRUE(read.value) << read.description();
    EXPECT_EQ(read.format, kCFPropertyListXMLFormat_v1_0);
    const OwnedCF expected =
        dict("hex", num(31), "neghex", num(-16), "plus", num(5), "big",
             unum(9223372036854775808ULL), "nan", real(std::numeric_limits<double>::quiet_NaN()),
             "inf", real(std::numeric_limits<double>::infinity()), "ninf",
             real(-std::numeric_limits<double>::infinity()), "exp", real(1000), "half", real(0.5),
             "frac", date(1.5), "old", date(-63113904000.0 - 86400.0 * 367), "data", blob("abc"),
             "nodata", blob(""), "nostring", str(""), "yes", boolean(true), "cdata", str("<&>&x"),
             "refs", str(std::string_view("A\xE2\x98\xBA\0\"'", 7)));
    EXPECT_EQ(difference(expected.get(), read.value.get()), "");
}

// Blank text is a string's text, also beside a comment, a CDATA section or a processing
// instruction, which split it in parts; blanks between elements are nothing.
TEST_F(XmlReader, KeepsBlankTextWholeBesideEverythingThatSplitsIt) {
    // Some cases carry a prolog and others start with the element or a comment, so blank text is
    // tried under each opening. In "<string> <!-- c --> </string>" the comment vanishes and one
    // blank from each side remains, giving two. The array case has line feeds and tabs between its
    // elements, which must leave no trace while its two blank strings survive.
    const std::string prolog = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist>\n";
    const std::vector<std::pair<std::string, OwnedCF>> cases = {
        {"<string> <![CDATA[x]]> </string>", str(" x ")},
        {"<string> <!-- c --> </string>", str("  ")},
        {"<string>\t<?pi x?>\n</string>", str("\t\n")},
        {prolog + "<plist><string> <!--c--> </string></plist>", str("  ")},
        {"<!-- c --><plist><dict><key> </key><string> <![CDATA[]]></string></dict></plist>",
         dict(" ", str(" "))},
        {prolog +
             "<plist>\n<array>\n\t<string>  </string>\n\t<string>\n</string>\n</array>\n</plist>",
         array(str("  "), str("\n"))},
        {prolog + "<plist><dict><key>\t</key><string> </string></dict><!-- c --></plist>",
         dict("\t", str(" "))},
    };
    for (const auto& [text, expected] : cases) {
        const ReadResult read = readPlist(text);
        ASSERT_TRUE(read.value) << text << ": " << read.description();
        EXPECT_EQ(difference(expected.get(), read.value.get()), "") << text;
    }
}

// Two large blobs and small neighbours on both sides show whether moving bytes disturbs other
// values. Each level is tried, since the result's mutability may change how the bytes are handed
// over.
TEST_F(XmlReader, LargeDataAmongOtherValuesComesBackWhole) {
    // Large enough that its bytes are decoded where the parser keeps the text, then moved out.
    std::string bytes(5u << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Multiplying by 31 alone repeats every 256 bytes, so a block copied to the wrong place
        // could pass unnoticed. The second term adds one for each 8192 bytes and makes such a
        // shift visible.
        bytes[i] = static_cast<char>(i * 31 + (i >> 13));
    }
    const OwnedCF value = dict("before", str("b"), "big", blob(bytes), "small", blob("xyz"), "tail",
                               array(str("after"), blob(bytes.substr(3, 2u << 20))));
    // The text is kept for two uses: reading it whole at each level, and damaging a copy of it
    // below.
    const std::string text = xml(value.get());
    for (const CFOptionFlags level : {0UL, 1UL, 2UL}) {
        const ReadResult read = readPlist(text, level);
        ASSERT_TRUE(read.value) << read.description();
        EXPECT_EQ(difference(value.get(), read.value.get()), "") << level;
    }
    std::string broken = text;
    // Looks for the data tag after the key "big" and goes 5000 characters further, far inside its
    // base64 lines. An exclamation mark belongs neither to the base64 alphabet nor to its blanks,
    // so it is wrong whatever character it replaces.
    broken[broken.find("<data>", broken.find("big")) + 5000] = '!';
    const ReadResult read = readPlist(broken);
    EXPECT_FALSE(read.value);
    EXPECT_NE(read.description().find("Invalid base64"), std::string::npos) << read.description();
}

// Line ends are not normalised: "\r\n" and a lone "\r" stay as written, where a general XML reader
// would make them line feeds. The s suffix on the literal matters, because it keeps the raw zero
// and all text after it; a plain literal would be cut there.
TEST_F(XmlReader, KeepsStringTextExactly) {
    const ReadResult read =
        readPlist("<plist><array><string>a\r\nb\rc</string><string> \t\r\n</string>"
                  "<string>raw\0nul</string></array></plist>"s);
    ASSERT_TRUE(read.value) << read.description();
    const OwnedCF expected =
        array(str("a\r\nb\rc"), str(" \t\r\n"), str(std::string_view("raw\0nul", 7)));
    EXPECT_EQ(difference(expected.get(), read.value.get()), "");
}

// DBFF, D800 and DC00 stand alone or in the wrong order here, and each must stay a single UTF-16
// unit. DC00 followed by D800 is no pair, since the high half has to come first, while D83D
// followed by DE00 is U+1F600.
TEST_F(XmlReader, ReferencesToSurrogatesGiveTheirUnits) {
    // The clipboard's text carries half of a pair so; two halves that make a pair are its
    // character.
    const ReadResult read = readPlist("<plist><dict><key>&#xDBFF;k</key><array>"
                                      "<string>a&#55296;</string><string>&#xDC00;&#xD800;</string>"
                                      "<string>&#xD83D;&#xDE00;</string></array></dict></plist>");
    ASSERT_TRUE(read.value) << read.description();
    const auto dictionary = static_cast<CFDictionaryRef>(read.value.get());
    // This has to stop the test on any other count: the call below writes one pointer for each
    // entry, and there is room for just one key and one value.
    ASSERT_EQ(CFDictionaryGetCount(dictionary), 1);
    CFTypeRef key = nullptr;
    CFTypeRef value = nullptr;
    // Both pointers are borrowed from the dictionary and stay valid only while read holds it.
    CFDictionaryGetKeysAndValues(dictionary, &key, &value);
    EXPECT_EQ(difference(str16(u"\xDBFFk").get(), key), "");
    const OwnedCF expected =
        array(str16(u"a\xD800"), str16(u"\xDC00\xD800"), str("\xF0\x9F\x98\x80"));
    EXPECT_EQ(difference(expected.get(), value), "");
}

// A byte order mark before the first tag is skipped and does not count as text outside the root.
// In the bare form, the line feed after the root element is accepted.
TEST_F(XmlReader, AcceptsARootWithoutPlistElementAndAByteOrderMark) {
    const ReadResult bare = readPlist("<string>x</string>\n");
    ASSERT_TRUE(bare.value) << bare.description();
    EXPECT_EQ(difference(str("x").get(), bare.value.get()), "");
    const ReadResult bom = readPlist("\xEF\xBB\xBF<plist><integer>1</integer></plist>");
    ASSERT_TRUE(bom.value) << bom.description();
    EXPECT_EQ(difference(num(1).get(), bom.value.get()), "");
}

// A repeated key is no error. The second value replaces the first, so one entry remains, with the
// value 2.
TEST_F(XmlReader, LaterDuplicateKeysWin) {
    const ReadResult read =
        readPlist("<plist><dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer>"
                  "</dict></plist>");
    ASSERT_TRUE(read.value) << read.description();
    EXPECT_EQ(difference(dict("a", num(2)).get(), read.value.get()), "");
}

// The levels are Core Foundation's mutability options: 0 leaves everything immutable, 1 makes
// arrays and dictionaries mutable, 2 strings and data too. The array inside the root and the
// string inside that array are checked as well, so the option must reach below the top level.
TEST_F(XmlReader, HonoursTheMutabilityLevel) {
    const std::string text = xml(dict("s", str("x"), "d", blob("y"), "a", array(str("z"))).get());
    for (const CFOptionFlags level : {0UL, 1UL, 2UL}) {
        const ReadResult read = readPlist(text, level);
        ASSERT_TRUE(read.value);
        const auto root = static_cast<CFDictionaryRef>(read.value.get());
        // Borrowed from root, like the other values fetched here, so nothing is released by hand.
        const auto inner = CFDictionaryGetValue(root, CFSTR("a"));
        EXPECT_EQ(isMutable(root), level >= 1) << level;
        EXPECT_EQ(isMutable(inner), level >= 1) << level;
        EXPECT_EQ(isMutable(CFDictionaryGetValue(root, CFSTR("s"))), level == 2) << level;
        EXPECT_EQ(isMutable(CFDictionaryGetValue(root, CFSTR("d"))), level == 2) << level;
        EXPECT_EQ(isMutable(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(inner), 0)), level == 2);
    }
}

// Builds the given number of elements inside one another, the innermost empty. Two levels give
// <plist><array><array></array></array></plist>; the plist element comes on top of the count.
std::string nested(int levels, std::string_view tag = "array") {
    std::string text = "<plist>";
    for (int i = 0; i < levels; ++i) {
        text += "<" + std::string(tag) + ">";
    }
    for (int i = 0; i < levels; ++i) {
        text += "</" + std::string(tag) + ">";
    }
    return text + "</plist>";
}

// The limit itself is still accepted. Its partner is OneLevelTooDeep in the table below, which
// adds a single level and must fail; together they pin the exact boundary.
TEST_F(XmlReader, AcceptsNestingUpToTheLimit) {
    const ReadResult read = readPlist(nested(kCFPropertyListMaxDepth));
    EXPECT_TRUE(read.value) << read.description();
}

// One malformed input and the words its error must contain.
struct BadXml {
    // Becomes the last part of the test's name, so GoogleTest needs it unique and made of letters,
    // digits or underscores.
    const char* name;
    // A std::string and not a literal, because several entries are put together by repeat and
    // nested.
    std::string text;
    const char* expected; // part of the description
};

// Numeric entries sit just past a limit: 18446744073709551616 is one above the unsigned maximum,
// -9223372036854775809 one below the signed minimum. In the quoted-text entry the leading "a" puts
// each two-byte character at an odd offset, so a cut after an even number of bytes falls inside
// one. The messages spell out 512, so they must change along with kCFPropertyListMaxDepth. The
// entries with 100000 levels check that extreme nesting ends in an error and not in an exhausted
// stack.
const BadXml kBadXml[] = {
    {"Empty", "", "empty"},
    {"Blank", " \n\t", "no property list"},
    {"NotAPropertyList", "hello world", "line 1"},
    {"UnknownTag", "<plist>\n<dict>\n<key>a</key>\n<foo/>\n</dict></plist>",
     "unknown tag <foo> on line 4"},
    {"TextAfterRoot", "<plist><string/></plist>junk", "outside the root"},
    {"SecondRoot", "<plist><string/></plist><plist/>", "after the root"},
    {"KeyWithoutValue", "<plist><dict><key>a</key></dict></plist>", "\"a\" has no value"},
    {"KeyFollowedByKey", "<plist><dict><key>a</key><key>b</key><true/></dict></plist>", "no value"},
    {"ValueWithoutKey", "<plist><dict><string>x</string></dict></plist>", "Expected <key>"},
    {"KeyOutsideDictionary", "<plist><array><key>a</key></array></plist>", "outside a dictionary"},
    {"TextInDictionary", "<plist><dict>x<key>a</key><true/></dict></plist>", "text inside <dict>"},
    {"TextInArray", "<plist><array><true/>x</array></plist>", "text inside <array>"},
    {"ElementInString", "<plist><string>a<b/></string></plist>", "<b>"},
    {"InvalidUtf8", "<plist><string>\xC3\x28</string></plist>", "UTF-8"},
    {"OverlongUtf8", "<plist><string>\xC0\xAF</string></plist>", "UTF-8"},
    {"EncodedSurrogate", "<plist><string>\xED\xA0\x80</string></plist>", "UTF-8"},
    {"InvalidBase64", "<plist><data>@@@@</data></plist>", "base64"},
    {"TruncatedBase64", "<plist><data>QUJD\nR</data></plist>", "base64"},
    {"MisplacedPadding", "<plist><data>QQ==QUJD</data></plist>", "base64"},
    {"NotAnInteger", "<plist><integer>12a</integer></plist>", "<integer>"},
    {"EmptyInteger", "<plist><integer/></plist>", "<integer>"},
    {"IntegerTooLarge", "<plist><integer>18446744073709551616</integer></plist>", "<integer>"},
    {"IntegerTooSmall", "<plist><integer>-9223372036854775809</integer></plist>", "<integer>"},
    {"DoubleSign", "<plist><integer>--1</integer></plist>", "<integer>"},
    {"QuotedTextCutBetweenBytesOfACharacter",
     "<plist><integer>a" + repeat("\xC3\xA9", 30) + "</integer></plist>",
     "Invalid <integer> \"a\xC3\xA9"},
    {"NotAReal", "<plist><real>1.2.3</real></plist>", "<real>"},
    {"EmptyReal", "<plist><real/></plist>", "<real>"},
    {"NoMonth13", "<plist><date>2001-13-01T00:00:00Z</date></plist>", "<date>"},
    {"NoFebruary29", "<plist><date>2001-02-29T00:00:00Z</date></plist>", "<date>"},
    {"DateWithoutZone", "<plist><date>2001-01-01T00:00:00</date></plist>", "<date>"},
    {"NotADate", "<plist><date>yesterday</date></plist>", "<date>"},
    {"TextInBoolean", "<plist><true>yes</true></plist>", "inside <true>"},
    {"UnknownEntity", "<plist><string>&nbsp;</string></plist>", "entity"},
    {"ReferenceTooLarge", "<plist><string>&#x110000;</string></plist>", "character reference"},
    {"UnterminatedEntity", "<plist><string>&amp</string></plist>", "entity"},
    {"MismatchedTags", "<plist><dict></plist>", "line 1"},
    {"Unclosed", "<plist><array>", "line 1"},
    {"EmptyPlist", "<plist/>", "empty <plist>"},
    {"TwoValues", "<plist><true/><false/></plist>", "after its value"},
    {"NestedPlist", "<plist><array><plist/></array></plist>", "unknown tag <plist>"},
    {"UnsupportedBinaryVersion", "bplist01xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "version"},
    {"OneLevelTooDeep", nested(kCFPropertyListMaxDepth + 1), "deeper than 512 levels"},
    {"HundredThousandLevels",
     repeat("<dict><key>k</key>", 100000) + "<true/>" + repeat("</dict>", 100000),
     "deeper than 512 levels"},
    {"HundredThousandUnclosedLevels", repeat("<array>", 100000), "line 1"},
};

// Derives from GoogleTest's parameter class and not from the fixture of the other tests, so the
// test body sets up its own CFLiveObjectsChecker.
class BadXmlInput : public ::testing::TestWithParam<BadXml> {};

TEST_P(BadXmlInput, AnswersNullAndADescriptiveError) {
    // Declared first and so destroyed last, after read has given up its value and its error.
    const CFLiveObjectsChecker live;
    const BadXml& bad = GetParam();
    const ReadResult read = readPlist(bad.text);
    EXPECT_FALSE(read.value);
    // Fatal on purpose: the lines below pass the error to functions that need a real object.
    ASSERT_TRUE(read.error);
    // The holder gives a pointer to const, while CFErrorRef points to a non-const type, so the
    // const has to be removed before the cast.
    const auto error = static_cast<CFErrorRef>(const_cast<void*>(read.error.get()));
    // Each entry must give the same code and domain, whatever is wrong with the text; only the
    // description tells the causes apart.
    EXPECT_EQ(CFErrorGetCode(error), kCFPropertyListReadCorruptError);
    EXPECT_TRUE(CFEqual(CFErrorGetDomain(error), kCFErrorDomainCocoa));
    EXPECT_NE(read.description().find(bad.expected), std::string::npos) << read.description();
}

// Makes one test from each table entry and names it after the entry, so a failure shows which
// input caused it.
INSTANTIATE_TEST_SUITE_P(Table, BadXmlInput, ::testing::ValuesIn(kBadXml),
                         [](const auto& info) { return std::string(info.param.name); });

// Format and error are both passed as null while the input is invalid, so the reader has an error
// to report and nowhere to put it. It must still answer null and leave nothing behind.
TEST(XmlReaderErrors, ErrorArgumentIsOptional) {
    const CFLiveObjectsChecker live;
    const OwnedCF input = blob("<plist><foo/></plist>");
    EXPECT_EQ(CFPropertyListCreateWithData(nullptr, static_cast<CFDataRef>(input.get()), 0, nullptr,
                                           nullptr),
              nullptr);
}

} // namespace
