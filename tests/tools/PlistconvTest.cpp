// plistconv converts between the formats and refuses bad input and bad usage.

#include "ToolRunner.h"

#include "platform/cf/CoreFoundation.h"
#include "platform/plist/OwnedCF.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr char kXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<plist version=\"1.0\"><dict><key>a</key><array><integer>1</integer>"
                        "<string>caf\xC3\xA9</string><data>AAE=</data></array></dict></plist>\n";

class Plistconv : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "plistconvXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const char* name) const { return (dir_ / name).string(); }
    void write(const char* name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string read(const char* name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    ToolResult run(const std::vector<std::string>& arguments) const {
        return runTool(PLISTCONV_PATH, arguments);
    }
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

TEST_F(Plistconv, ConvertsBothWays) {
    write("in.xml", kXml);
    ASSERT_EQ(run({path("in.xml"), path("out.bin"), "--format", "binary"}).exit_code, 0);
    ASSERT_EQ(run({path("out.bin"), path("back.xml"), "--format", "xml"}).exit_code, 0);
    CFPropertyListFormat format = 0;
    const plist::OwnedCF original = parse("in.xml", &format);
    const plist::OwnedCF binary = parse("out.bin", &format);
    EXPECT_EQ(format, kCFPropertyListBinaryFormat_v1_0);
    const plist::OwnedCF back = parse("back.xml", &format);
    EXPECT_EQ(format, kCFPropertyListXMLFormat_v1_0);
    ASSERT_TRUE(original);
    EXPECT_TRUE(CFEqual(original.get(), binary.get()));
    EXPECT_TRUE(CFEqual(original.get(), back.get()));
    EXPECT_EQ(read("back.xml").rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE", 0),
              0U);
}

TEST_F(Plistconv, BadInputExitsOneWithoutWritingTheOutput) {
    write("bad.xml", "<plist><dict><key>a</key></dict></plist>");
    write("bad.bin", std::string("bplist00\xA1\x00", 10));
    for (const char* input : {"bad.xml", "bad.bin", "missing.plist"}) {
        const ToolResult result = run({path(input), path("out"), "--format", "binary"});
        EXPECT_EQ(result.exit_code, 1) << input;
        EXPECT_NE(result.error_output.find(input), std::string::npos) << result.error_output;
        EXPECT_FALSE(fs::exists(path("out"))) << input;
    }
}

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
