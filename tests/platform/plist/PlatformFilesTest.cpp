// Preference files written by the platform itself read, write back and read again unchanged.

#include "PlistTestValues.h"

#include "CFLiveObjects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace plisttest;

namespace {

TEST(PlatformFiles, ReadWriteAndReadAgainToEqualValues) {
    const char* root = std::getenv("VELLUMARK_TESTDATA");
    const std::filesystem::path folder =
        std::filesystem::path(root != nullptr ? root : "") / "macos-prefs";
    if (root == nullptr || !std::filesystem::is_directory(folder)) {
        GTEST_SKIP() << "no platform preference files at " << folder;
    }
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".plist") {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        const CFLiveObjectsChecker live;
        const ReadResult original = readPlist(readFile(entry.path()));
        ASSERT_TRUE(original.value) << original.description();
        EXPECT_EQ(original.format, kCFPropertyListBinaryFormat_v1_0);
        for (const CFPropertyListFormat format :
             {kCFPropertyListBinaryFormat_v1_0, kCFPropertyListXMLFormat_v1_0}) {
            const ReadResult again = readPlist(writePlist(original.value.get(), format));
            ASSERT_TRUE(again.value) << again.description();
            // XML has one kind of real: 32-bit reals of the platform's files come back as 64-bit;
            // and it keeps dates in whole seconds.
            const bool xml = format == kCFPropertyListXMLFormat_v1_0;
            const OwnedCF expected =
                xml ? withWholeSecondDates(original.value.get()) : original.value;
            EXPECT_EQ(difference(expected.get(), again.value.get(),
                                 xml ? RealWidth::Any : RealWidth::Same),
                      "");
            EXPECT_TRUE(CFEqual(expected.get(), again.value.get()));
        }
        ++files;
    }
    EXPECT_GT(files, 0);
}

} // namespace
