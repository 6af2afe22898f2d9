// plistconv converts between the formats and refuses bad input and bad usage.

#include "ToolRunner.h"

#include "platform/cf/CoreFoundation.h"
#include "platform/plist/OwnedCF.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The source has no DOCTYPE line, so one found in a converted file was put there by the writer and
// not copied. The string holds a two-byte UTF-8 letter, which shows that text outside ASCII
// survives both directions.
constexpr char kXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<plist version=\"1.0\"><dict><key>a</key><array><integer>1</integer>"
                        "<string>caf\xC3\xA9</string><data>AAE=</data></array></dict></plist>\n";

// Gives each test an empty directory of its own, so a check that an output does not exist cannot
// be upset by another test. The helpers take plain file names and resolve them inside that
// directory.
class Plistconv : public ::testing::Test {
protected:
    // mkdtemp overwrites the six X's in the buffer it is given, so the pattern has to be a
    // writable string. dir_ is set after it succeeded; if it fails, dir_ stays empty and TearDown,
    // which still runs, has nothing to remove.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "plistconvXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const char* name) const { return (dir_ / name).string(); }
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // tool started next finds the whole file. Binary mode and std::string keep zero bytes intact.
    void write(const char* name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as an empty string, so a comparison with expected content
    // fails instead of stopping the test.
    std::string read(const char* name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    ToolResult run(const std::vector<std::string>& arguments, const std::string& input = {}) const {
        return runTool(PLISTCONV_PATH, arguments, input);
    }
    // Parses with CoreFoundation in the test process, independently of the tool's own run. The
    // encoding found is reported through format, and a null result means the bytes were no
    // property list.
    plist::OwnedCF parse(const char* name, CFPropertyListFormat* format) const {
        const std::string bytes = read(name);
        const plist::OwnedCF data =
            plist::adopt(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                      static_cast<CFIndex>(bytes.size())));
        return plist::adopt(CFPropertyListCreateWithData(
            nullptr, static_cast<CFDataRef>(data.get()), 0, format, nullptr));
    }

    fs::path dir_;
};

// Goes from XML to binary and from that binary back to XML, so the second run also proves that the
// tool reads what it wrote.
TEST_F(Plistconv, ConvertsBothWays) {
    write("in.xml", kXml);
    ASSERT_EQ(run({path("in.xml"), path("out.bin"), "--format", "binary"}).exit_code, 0);
    ASSERT_EQ(run({path("out.bin"), path("back.xml"), "--format", "xml"}).exit_code, 0);
    // Zero is none of the formats checked below, so those checks pass only if parse really stored
    // one. The variable is reused, which is why each check directly follows its parse.
    CFPropertyListFormat format = 0;
    const plist::OwnedCF original = parse("in.xml", &format);
    const plist::OwnedCF binary = parse("out.bin", &format);
    EXPECT_EQ(format, kCFPropertyListBinaryFormat_v1_0);
    const plist::OwnedCF back = parse("back.xml", &format);
    EXPECT_EQ(format, kCFPropertyListXMLFormat_v1_0);
    // Stops here if the source itself did not parse, since the comparisons would then have nothing
    // to compare with.
    ASSERT_TRUE(original);
    EXPECT_TRUE(CFEqual(original.get(), binary.get()));
    EXPECT_TRUE(CFEqual(original.get(), back.get()));
    // rfind with start position 0 can match only at the very beginning, which makes this a "starts
    // with" test.
    EXPECT_EQ(read("back.xml").rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE", 0),
              0U);
}

// One input per kind of failure: a key without a value, binary data cut off after its header, text
// with an open brace, a file that was never made and a directory.
TEST_F(Plistconv, BadInputExitsOneWithOneLineWithoutWritingTheOutput) {
    write("bad.xml", "<plist><dict><key>a</key></dict></plist>");
    // The length 10 is given because the last byte is zero: 8 header bytes plus 2. Without it the
    // string would end at that zero and hold 9 bytes.
    write("bad.bin", std::string("bplist00\xA1\x00", 10));
    write("bad.txt", "{ a = b");
    fs::create_directory(path("folder.plist"));
    for (const char* input : {"bad.xml", "bad.bin", "bad.txt", "missing.plist", "folder.plist"}) {
        const ToolResult result = run({path(input), path("out"), "--format", "binary"});
        EXPECT_EQ(result.exit_code, 1) << input;
        EXPECT_NE(result.error_output.find(input), std::string::npos) << result.error_output;
        // Exactly one newline means one complete line: neither a missing line end nor a second
        // message.
        EXPECT_EQ(std::count(result.error_output.begin(), result.error_output.end(), '\n'), 1)
            << result.error_output;
        EXPECT_FALSE(fs::exists(path("out"))) << input;
    }
    EXPECT_NE(
        run({path("folder.plist"), path("out"), "--format", "xml"}).error_output.find("folder"),
        std::string::npos);
}

// The literal is cut into pieces because a hex escape takes as many hex digits as follow: "\x01b"
// in one piece would be the single character 0x1B, not 0x01 and then a b.
TEST_F(Plistconv, XmlOutputOfWhatXmlCannotCarryFailsNamingTheKeyPath) {
    // Every XML parser would refuse such a file whole; the binary format carries it.
    const plist::OwnedCF text = plist::adopt(CFStringCreateWithCString(nullptr,
                                                                       "a\x01"
                                                                       "b\x1B"
                                                                       "c",
                                                                       kCFStringEncodingUTF8));
    // The unfit text sits at index 1 of the list and also under "zeta". The expected message names
    // the path through "list", although "zeta" is handed to the dictionary first, and U+0001, the
    // earlier of the two control characters.
    const void* elements[] = {CFSTR("fine"), text.get()};
    const plist::OwnedCF list =
        plist::adopt(CFArrayCreate(nullptr, elements, 2, &kCFTypeArrayCallBacks));
    const void* keys[] = {CFSTR("zeta"), CFSTR("list")};
    const void* values[] = {text.get(), list.get()};
    const plist::OwnedCF value =
        plist::adopt(CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks,
                                        &kCFTypeDictionaryValueCallBacks));
    const plist::OwnedCF binary = plist::adopt(CFPropertyListCreateData(
        nullptr, value.get(), kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
    const auto bytes = static_cast<CFDataRef>(binary.get());
    // The length is passed explicitly because binary property lists contain zero bytes.
    write("in.bin", std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(bytes)),
                                static_cast<std::size_t>(CFDataGetLength(bytes))));
    // The second round writes to standard output, where nothing can be taken back: the empty
    // output shows that the refusal comes before the first byte is written.
    for (const char* out : {"out.xml", "-"}) {
        const ToolResult result =
            run({path("in.bin"), out == std::string("-") ? out : path(out), "--format", "xml"});
        EXPECT_EQ(result.exit_code, 1) << out;
        EXPECT_EQ(result.output, "") << out;
        EXPECT_NE(result.error_output.find("key path \"list\" \xE2\x80\xBA 1 holds U+0001"),
                  std::string::npos)
            << result.error_output;
        EXPECT_EQ(std::count(result.error_output.begin(), result.error_output.end(), '\n'), 1)
            << result.error_output;
    }
    EXPECT_FALSE(fs::exists(path("out.xml")));
    ASSERT_EQ(run({path("in.bin"), path("out.bin"), "--format", "binary"}).exit_code, 0);
    CFPropertyListFormat format = 0;
    // The parsed object is a temporary that lives until the end of this statement, long enough for
    // the comparison.
    EXPECT_TRUE(CFEqual(parse("out.bin", &format).get(), value.get()));
}

TEST_F(Plistconv, HalfASurrogatePairIsKeptInBinaryAndRefusedInXml) {
    // A string of the one UTF-16 unit 0xD800, as another writer made it: header, the string,
    // a one-entry offset table and the trailer.
    const std::string lone = "bplist00"s + "\x61\xD8\x00"s + "\x08"s + std::string(6, '\0') +
                             "\x01\x01"s + std::string(7, '\0') + "\x01"s + std::string(8, '\0') +
                             std::string(7, '\0') + "\x0B"s;
    // The s suffix keeps the zero bytes inside the literals. The last byte, 0x0B, is where the
    // offset table starts: 8 header bytes and 3 for the string make 11. Change the string and this
    // number has to change too.
    write("lone.bin", lone);
    const ToolResult xml = run({path("lone.bin"), path("lone.xml"), "--format", "xml"});
    EXPECT_EQ(xml.exit_code, 1);
    // This message names the output file, not the input: the input is readable, and it is the
    // requested format that cannot hold the string.
    EXPECT_NE(xml.error_output.find("lone.xml: The string at the top level holds U+D800"),
              std::string::npos)
        << xml.error_output;
    EXPECT_EQ(std::count(xml.error_output.begin(), xml.error_output.end(), '\n'), 1);
    EXPECT_FALSE(fs::exists(path("lone.xml")));

    ASSERT_EQ(run({path("lone.bin"), path("again.bin"), "--format", "binary"}).exit_code, 0);
    // Compares bytes instead of values, so the lone unit may not be replaced or dropped on the
    // way, and the layout written must match the one built by hand.
    EXPECT_EQ(read("again.bin"), lone);
    // The other way: this program's clipboard text, which carries the unit as a reference.
    write("reference.xml", "<plist><string>&#55296;</string></plist>");
    // 55296 is 0xD800 in decimal, so the reference stands for the same single unit and the result
    // must equal the hand-made file.
    ASSERT_EQ(run({path("reference.xml"), path("from-xml.bin"), "--format", "binary"}).exit_code,
              0);
    EXPECT_EQ(read("from-xml.bin"), lone);
}

TEST_F(Plistconv, ReadsOldStyleTextAndTheStandardStreams) {
    const ToolResult result = run({"-", "-", "--format", "xml"}, "{ list = (a, \"b c\"); }");
    ASSERT_EQ(result.exit_code, 0) << result.error_output;
    write("from-stdout.xml", result.output);
    CFPropertyListFormat format = 0;
    const plist::OwnedCF value = parse("from-stdout.xml", &format);
    ASSERT_TRUE(value);
    EXPECT_EQ(format, kCFPropertyListXMLFormat_v1_0);
    // The array is borrowed from the dictionary and stays valid as long as value does, so it must
    // not be adopted.
    const auto list = static_cast<CFArrayRef>(
        CFDictionaryGetValue(static_cast<CFDictionaryRef>(value.get()), CFSTR("list")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(CFArrayGetCount(list), 2);
    const ToolResult bad = run({"-", path("out"), "--format", "xml"}, "{ a = ");
    EXPECT_EQ(bad.exit_code, 1);
    // With no file name to report, the message has to say in words where the bad text came from.
    EXPECT_NE(bad.error_output.find("standard input"), std::string::npos) << bad.error_output;
}

// Two names for one file make the difference visible: "old" and "out" start as hard links to the
// same content, and only a replaced "out" leaves "old" as it was.
TEST_F(Plistconv, ReplacesTheOutputInOneStep) {
    // Written in place, the old output's other name would see the new bytes (or half of them);
    // replaced by a rename, it keeps the old file whole.
    write("in.xml", kXml);
    write("old", "old contents");
    fs::create_hard_link(path("old"), path("out"));
    // A newly made file has a mode of its own, so the tool must carry the old one over. This mode,
    // 0640, is checked again after the run.
    fs::permissions(path("out"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(run({path("in.xml"), path("out"), "--format", "binary"}).exit_code, 0);
    EXPECT_EQ(read("old"), "old contents");
    EXPECT_EQ(read("out").substr(0, 8), "bplist00");
    EXPECT_EQ(fs::status(path("out")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The three entries are in.xml, old and out. A fourth would be a temporary file left behind by
    // the replacement.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);
}

// Status 2 sets a wrong command line apart from the status 1 of unusable input. in.xml is real and
// valid, so the arguments alone can be the reason for the refusal.
TEST_F(Plistconv, WrongUsageExitsTwoWithAUsageLine) {
    write("in.xml", kXml);
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {path("in.xml")},
        {path("in.xml"), path("out")},
        {path("in.xml"), path("out"), "--format"},
        {path("in.xml"), path("out"), "--format", "json"},
        {path("in.xml"), path("out"), "extra", "--format", "xml"},
        {path("in.xml"), path("out"), "--format", "xml", "--verbose"},
    };
    for (const auto& arguments : wrong) {
        const ToolResult result = run(arguments);
        EXPECT_EQ(result.exit_code, 2) << arguments.size();
        EXPECT_NE(result.error_output.find("usage: plistconv IN OUT --format xml|binary"),
                  std::string::npos);
        EXPECT_FALSE(fs::exists(path("out")));
    }
}

} // namespace
