// Our output parses in libplist (plistutil) and in Python's plistlib to the same values, and what
// they write parses in ours. libplist 2.2 gets negative integers and dates outside 1932..2069
// wrong, so those are compared with plistlib only.

#include "PlistTestValues.h"

#include "CFLiveObjects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>

using namespace plisttest;

namespace {

// Seconds are counted from the start of 2001, as dates are in Core Foundation. This is Unix time
// 1234567890 less the 978307200 seconds from 1970 to 2001.
constexpr double kUnixBillennium = 256260690.0; // 2009-02-13T23:31:30Z
// The first day of year 1: the 2000 years before 2001 have 730,485 days of 86,400 seconds. Year
// 4001 lies equally far on the other side.
constexpr double kYear1 = -63113904000.0;
constexpr double kYear4001 = 63113904000.0;

// Asks the shell whether it can find the command and discards what it prints. The name goes in
// unquoted, so it must be a plain word.
bool haveCommand(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Each test gets its own folder for the files it trades with the other tools, and the folder goes
// with all its contents when the test ends.
class Interop : public CFLiveObjectsTest {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "plistinteropXXXXXX").string();
        // mkdtemp writes the name it chose over the X's, so it needs a buffer it can change, and
        // the folder is known only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        CFLiveObjectsTest::TearDown();
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

// What both tools read and write correctly.
OwnedCF commonValue() {
    // Has to stay equal, entry by entry, to the Python text below. The first string mixes
    // characters XML must escape with two- and four-byte UTF-8, and the data is given its length
    // because it starts with a zero byte.
    return dict("text", str("plain <&> caf\xC3\xA9 \xF0\x9F\x98\x80"), "ascii", str("abc"), "int",
                num(42), "wide", num(std::numeric_limits<SInt64>::max()), "byte", num(255), "real",
                real(0.1), "tiny", real(1e-300), "whole", real(3.0), "yes", boolean(true), "no",
                boolean(false), "when", date(kUnixBillennium), "data",
                blob(std::string_view("\0\1\xFF", 3)), "empty", blob(""), "list",
                array(num(1), array(), dict(), str("")), "nested", dict("inner", array(str("x"))));
}

// The outer brace is left open on purpose: plistlibPython adds its own entries and closes it.
// Backslashes are doubled so that Python, not the C++ compiler, turns the escapes into characters.
constexpr char kCommonPython[] =
    "{'text': 'plain <&> caf\\u00e9 \\U0001F600', 'ascii': 'abc', 'int': 42, "
    "'wide': 9223372036854775807, 'byte': 255, 'real': 0.1, 'tiny': 1e-300, 'whole': 3.0, "
    "'yes': True, 'no': False, 'when': datetime.datetime(2009, 2, 13, 23, 31, 30), "
    "'data': b'\\x00\\x01\\xff', 'empty': b'', 'list': [1, [], {}, ''], "
    "'nested': {'inner': ['x']}";

// plistlib also handles negative and unsigned 64-bit integers and every year from 1 to 9999.
OwnedCF plistlibValue(bool with_fractions) {
    const OwnedCF common = commonValue();
    // The common value may be immutable, so the further entries go into a mutable copy.
    const OwnedCF building(
        CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(common.get())));
    const auto dict = static_cast<CFMutableDictionaryRef>(const_cast<void*>(building.get()));
    CFDictionarySetValue(dict, CFSTR("negative"), num(-5).get());
    CFDictionarySetValue(dict, CFSTR("min"), num(std::numeric_limits<SInt64>::min()).get());
    CFDictionarySetValue(dict, CFSTR("unsigned"), unum(std::numeric_limits<UInt64>::max()).get());
    // Half and quarter seconds have an exact binary form, so they equal 500000 and 250000
    // microseconds in Python with no rounding on either side.
    CFDictionarySetValue(dict, CFSTR("first"), date(kYear1 + (with_fractions ? 0.5 : 0)).get());
    CFDictionarySetValue(dict, CFSTR("far"), date(kYear4001 + (with_fractions ? 0.25 : 0)).get());
    return OwnedCF(CFDictionaryCreateCopy(nullptr, dict));
}

std::string plistlibPython(bool with_fractions) {
    // Must match plistlibValue called with the same flag, or the comparison in Python fails
    // although both formats are right.
    return std::string(kCommonPython) +
           ", 'negative': -5, 'min': -9223372036854775808, 'unsigned': 18446744073709551615, "
           "'first': datetime.datetime(1, 1, 1, 0, 0, 0, " +
           (with_fractions ? "500000" : "0") + "), 'far': datetime.datetime(4001, 1, 1, 0, 0, 0, " +
           (with_fractions ? "250000" : "0") + ")}";
}

// Loads IN with plistlib, checks it against EXPECTED, and writes EXPECTED as XML and binary.
constexpr char kPlistlibScript[] = R"(
import datetime, plistlib, sys
expected = eval(sys.argv[1])
with open(sys.argv[2], 'rb') as f:
    got = plistlib.load(f)
if got != expected:
    print('plistlib read', repr(got))
    sys.exit(1)
with open(sys.argv[3], 'wb') as f:
    plistlib.dump(expected, f, fmt=plistlib.FMT_XML)
with open(sys.argv[4], 'wb') as f:
    plistlib.dump(expected, f, fmt=plistlib.FMT_BINARY)
)";

// Within single quotes the shell changes nothing, so only the quote itself needs care: it ends the
// quoting, adds an escaped quote and starts again. For example, a'b becomes 'a'\''b'. The Python
// text passed through here is full of such quotes.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

TEST_F(Interop, LibplistReadsOursAndWeReadLibplists) {
    if (!haveCommand("plistutil")) {
        GTEST_SKIP() << "plistutil is not installed (scripts/install-deps.sh installs it)";
    }
    const OwnedCF value = commonValue();
    for (const CFPropertyListFormat format :
         {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
        SCOPED_TRACE(format);
        writeFile(path("ours"), writePlist(value.get(), format));
        // Each of our two formats is converted to both of theirs, which makes four round trips.
        for (const char* target : {"xml", "bin"}) {
            const std::string command = "plistutil -i " + shellQuoted(path("ours")) + " -o " +
                                        shellQuoted(path("theirs")) + " -f " + target;
            // If the tool failed and the test went on, it would read the file left by the round
            // before and could pass without reason.
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            const ReadResult read = readPlist(readFile(path("theirs")));
            ASSERT_TRUE(read.value) << read.description();
            // libplist stores reals that fit in single precision that way.
            EXPECT_EQ(difference(value.get(), read.value.get(), RealWidth::Any), "") << target;
        }
    }
}

TEST_F(Interop, PlistlibReadsOursAndWeReadPlistlibs) {
    if (!haveCommand("python3")) {
        GTEST_SKIP() << "python3 is not installed (scripts/install-deps.sh installs it)";
    }
    writeFile(path("check.py"), kPlistlibScript);
    for (const CFPropertyListFormat format :
         {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
        SCOPED_TRACE(format);
        // XML dates of other writers hold whole seconds only.
        const bool fractions = format == kCFPropertyListBinaryFormat_v1_0;
        // Value and expected text are made with the same flag, since the script compares them for
        // equality.
        const OwnedCF value = plistlibValue(fractions);
        writeFile(path("ours"), writePlist(value.get(), format));
        // The order is the one the script reads its arguments in: the expected value, our file,
        // then the places for its XML and its binary output.
        const std::string command = "python3 " + shellQuoted(path("check.py")) + " " +
                                    shellQuoted(plistlibPython(fractions)) + " " +
                                    shellQuoted(path("ours")) + " " + shellQuoted(path("xml")) +
                                    " " + shellQuoted(path("bin"));
        // The script ends with a nonzero status when what plistlib read from our file differs, so
        // this line is the check of our writer; the loop below checks our reader.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        for (const char* theirs : {"xml", "bin"}) {
            if (fractions && std::string(theirs) == "xml") {
                continue; // plistlib drops the fractions of seconds in XML
            }
            const ReadResult read = readPlist(readFile(path(theirs)));
            ASSERT_TRUE(read.value) << read.description();
            EXPECT_EQ(difference(value.get(), read.value.get()), "") << theirs;
        }
    }
}

TEST_F(Interop, PlistlibReadsOurXmlDatesAndBinaryNulls) {
    // plistlib reads XML dates in whole seconds only, and the binary null as None.
    if (!haveCommand("python3")) {
        GTEST_SKIP() << "python3 is not installed (scripts/install-deps.sh installs it)";
    }
    constexpr double kWithFraction = 480612590.770199; // 2016-03-25T15:29:50.770199Z
    const OwnedCF dates =
        dict("recent", date(kWithFraction), "before2001", date(-0.25), "year1", date(kYear1 + 0.5));
    writeFile(path("dates.xml"), writePlist(dates.get(), kCFPropertyListXMLFormat_v1_0));
    const OwnedCF nulls =
        dict("n", plist::retain(kCFNull), "list", array(str("x"), plist::retain(kCFNull)));
    writeFile(path("nulls.bin"), writePlist(nulls.get(), kCFPropertyListBinaryFormat_v1_0));
    // Fractions go towards the earlier second, not towards zero: a quarter of a second before 2001
    // is 23:59:59 on the last day of 2000. Cutting it towards zero would give the first second of
    // 2001.
    const struct {
        const char* file;
        const char* expected;
    } cases[] = {
        {"dates.xml", "{'recent': datetime.datetime(2016, 3, 25, 15, 29, 50), "
                      "'before2001': datetime.datetime(2000, 12, 31, 23, 59, 59), "
                      "'year1': datetime.datetime(1, 1, 1, 0, 0)}"},
        {"nulls.bin", "{'n': None, 'list': ['x', None]}"},
    };
    for (const auto& c : cases) {
        // Python turns the result of the comparison into the exit status: unequal is true and
        // gives 1, equal gives 0. The script uses double quotes inside because the shell has it in
        // single ones.
        const std::string command =
            "python3 -c 'import datetime, plistlib, sys; "
            "sys.exit(plistlib.load(open(sys.argv[1], \"rb\")) != eval(sys.argv[2]))' " +
            shellQuoted(path(c.file)) + " " + shellQuoted(c.expected);
        // Not an assertion, so a failure with the dates does not hide the result for the nulls.
        EXPECT_EQ(std::system(command.c_str()), 0) << c.file;
    }
}

TEST_F(Interop, PlistlibReadsEveryCharacterOfOurXmlTextAsItWas) {
    // An XML parser reads a raw carriage return as a line feed; what XML 1.0 cannot carry makes
    // it refuse the whole file, so the binary format carries that (see XmlWriter's tests).
    if (!haveCommand("python3")) {
        GTEST_SKIP() << "python3 is not installed (scripts/install-deps.sh installs it)";
    }
    // Carriage returns stand in a key as well as in a value, alone and before a line feed. Written
    // raw, they would come back as line feeds and the comparison would fail. The other characters
    // lie at the edges of what XML allows or count as line breaks elsewhere.
    const OwnedCF value =
        dict("cr\r", str("a\rb\r\nc\n\td"), "edges", str("\x7F \xC2\x85 \xEF\xBF\xBD \xEE\x80\x80"),
             "far", str("\xF0\x9F\x98\x80 \xE2\x80\xA8 \xEF\xBF\xBD"));
    writeFile(path("text.xml"), writePlist(value.get(), kCFPropertyListXMLFormat_v1_0));
    const std::string command =
        "python3 -c 'import plistlib, sys; "
        "sys.exit(plistlib.load(open(sys.argv[1], \"rb\")) != eval(sys.argv[2]))' " +
        shellQuoted(path("text.xml")) + " " +
        shellQuoted("{'cr\\r': 'a\\rb\\r\\nc\\n\\td', "
                    "'edges': '\\x7f \\x85 \\ufffd \\ue000', "
                    "'far': '\\U0001F600 \\u2028 \\ufffd'}");
    // A failure prints the XML itself, since the exit status does not say which character was
    // lost.
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(path("text.xml"));
}

TEST_F(Interop, OurXmlIsTheTextPlistlibWritesForTheSameValue) {
    // plistlib copies the platform's layout (header, tabs, key order, base64 line widths); reals
    // are left out since it writes them in its own shortest form.
    if (!haveCommand("python3")) {
        GTEST_SKIP() << "python3 is not installed (scripts/install-deps.sh installs it)";
    }
    // The data lies at three depths and is long enough to be broken into lines, as the line width
    // depends on the indentation. The keys are given out of order, so their sorting is compared
    // too, and the empty containers test their short form.
    const OwnedCF value = dict(
        "b", array(blob(std::string(100, 'x')), dict("deep", array(blob(std::string(200, 'y'))))),
        "a", blob(std::string(1000, 'z')), "c <&>", str("x > y & z"), "d", num(-7), "e",
        date(kUnixBillennium), "f", array(), "g", dict(), "h", boolean(true));
    writeFile(path("ours.xml"), writePlist(value.get(), kCFPropertyListXMLFormat_v1_0));
    // plistlib reads our file and writes the value again, so a difference lies in the layout or in
    // what it read. The output goes through the byte stream to keep Python from encoding it as
    // text.
    const std::string command =
        "python3 -c 'import plistlib, sys; f = open(sys.argv[1], \"rb\"); v = plistlib.load(f); "
        "sys.stdout.buffer.write(plistlib.dumps(v))' " +
        shellQuoted(path("ours.xml")) + " > " + shellQuoted(path("theirs.xml"));
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The files must agree byte for byte, including the header and the final line feed.
    EXPECT_EQ(readFile(path("ours.xml")), readFile(path("theirs.xml")));
}

} // namespace
