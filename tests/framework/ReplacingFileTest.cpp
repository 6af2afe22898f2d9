/*
 * Checks writing a file beside its target and renaming it into place, so the target changes in one
 * step or not at all. Write comes first, then Replace; an object destroyed without Replace takes
 * its temporary file with it. Sweeping clears leftovers with a given prefix while sparing those
 * still locked. Each test works in its own temporary folder and compares the sorted list of names
 * in it.
 */
#include "framework/ReplacingFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using framework::ReplacingFile;
namespace fs = std::filesystem;

constexpr char kPrefix[] = ".test-";

class ReplacingFileTest : public testing::Test {
protected:
    ReplacingFileTest() {
        std::string pattern = (fs::temp_directory_path() / "replacingXXXXXX").string();
        mFolder = mkdtemp(pattern.data());
    }
    ~ReplacingFileTest() override { fs::remove_all(mFolder); }

    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(mFolder)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration order is unspecified, so names are sorted before comparison. Names
        // starting with a dot are included, which makes the temporary files visible here.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Contents(const char* name) const {
        std::ifstream in(mFolder / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path mFolder;
};

TEST_F(ReplacingFileTest, ReplacesTheTargetWholeWithTheModeAsked) {
    std::ofstream(mFolder / "target") << "old";
    {
        ReplacingFile file(mFolder / "target", kPrefix);
        ASSERT_TRUE(file.Write("new bytes", 9, 0640)) << file.Failure();
        EXPECT_EQ(Contents("target"), "old") << "nothing changes before the rename";
        // The two entries are the old target and the temporary file waiting to replace it.
        EXPECT_EQ(Entries().size(), 2U);
        ASSERT_TRUE(file.Replace()) << file.Failure();
    }
    EXPECT_EQ(Contents("target"), "new bytes");
    EXPECT_EQ(fs::status(mFolder / "target").permissions(), fs::perms(0640));
    EXPECT_EQ(Entries(), std::vector<std::string>{"target"});
}

TEST_F(ReplacingFileTest, AFileNeverReplacedLeavesNothingAndAFailureSaysWhy) {
    {
        ReplacingFile file(mFolder / "target", kPrefix);
        ASSERT_TRUE(file.Write("x", 1, 0600));
    }
    EXPECT_TRUE(Entries().empty());
    ReplacingFile nowhere(mFolder / "missing" / "target", kPrefix);
    EXPECT_FALSE(nowhere.Write("x", 1, 0600));
    // Replace fails too after a failed Write, and the reason reported is still the missing folder.
    EXPECT_FALSE(nowhere.Replace());
    EXPECT_EQ(nowhere.Failure(), "No such file or directory");
}

TEST_F(ReplacingFileTest, SweepingRemovesOnlyTheAbandonedFilesOfItsPrefix) {
    for (const char* name :
         {".test-gone01", ".test-alive1", ".test-toolong", ".other-gone01", "plain"}) {
        std::ofstream(mFolder / name) << "x";
    }
    fs::create_directory(mFolder / ".test-folder");
    const int alive = open((mFolder / ".test-alive1").c_str(), O_RDONLY | O_CLOEXEC);
    // A flock lock belongs to the open file description, so a separate open of the same file
    // conflicts with it even within this process.
    ASSERT_EQ(flock(alive, LOCK_EX), 0);
    {
        // A writer at work in the same folder keeps its file too.
        ReplacingFile writing(mFolder / "target", kPrefix);
        // Only .test-gone01 qualifies: .test-alive1 is locked, .test-toolong has seven characters
        // after the prefix instead of six, .test-folder is a folder, and the others lack the
        // prefix.
        EXPECT_EQ(ReplacingFile::SweepAbandoned(mFolder, kPrefix), 1);
        // Five survivors plus the writer's own temporary file.
        EXPECT_EQ(Entries().size(), 6U);
    }
    // Closing releases the lock, but no sweep follows, so .test-alive1 is still listed.
    close(alive);
    EXPECT_EQ(Entries(), (std::vector<std::string>{".other-gone01", ".test-alive1", ".test-folder",
                                                   ".test-toolong", "plain"}));
}

} // namespace
