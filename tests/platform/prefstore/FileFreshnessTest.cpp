// A change of a domain's file from outside is never taken for the file that the domain read or
// wrote: where the file's times cannot tell its changes (a file system that steps by whole seconds,
// one whose times come from another machine's clock, this machine's clock set back), its bytes
// tell, read once and parsed only when they differ.
#include "StoreTestSupport.h"
#include "TestFileClock.h"

#include "platform/prefstore/DomainFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <sys/stat.h>

namespace {

using prefstore::DomainFile;
using prefstore::FileSignature;

constexpr std::int64_t kMillisecond = TestFileClock::kMillisecond;
constexpr std::int64_t kSecond = TestFileClock::kSecond;
constexpr std::int64_t kWholeSecond = TestFileClock::kWholeSecond;
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

TEST(FileSignatureTest, TimesTellFromAStepAfterTheLaterOfThemHeldAgainstThisMachinesClock) {
    constexpr std::int64_t kSeconds = kWholeSecond / kSecond;
    const struct {
        const char* what;
        std::int64_t modified_seconds, modified_nanoseconds;
        std::int64_t changed_seconds, changed_nanoseconds;
        bool stampedByThisClock;
        std::int64_t tellsFrom;
    } cases[] = {
        {"whole seconds, which may step by two", kSeconds, 0, kSeconds, 0, true,
         kWholeSecond + 2'050 * kMillisecond},
        {"steps of ten milliseconds", kSeconds, 370 * kMillisecond, kSeconds, 370 * kMillisecond,
         true, kWholeSecond + (370 + 10 + 50) * kMillisecond},
        {"steps of half a second", kSeconds, 500 * kMillisecond, kSeconds, 500 * kMillisecond, true,
         kWholeSecond + (500 + 500 + 50) * kMillisecond},
        {"nanoseconds", kSeconds, 123'456'789, kSeconds, 123'456'789, true,
         kWholeSecond + 123'456'789 + 1 + 50 * kMillisecond},
        {"FAT: modified in steps of two seconds, changed in steps of ten milliseconds", kSeconds, 0,
         kSeconds, 370 * kMillisecond, true, kWholeSecond + 2'050 * kMillisecond},
        {"modified later than changed, as a program may set it", kSeconds + 100, 0, kSeconds,
         123'456'789, true, kWholeSecond + 102'050 * kMillisecond},
        {"stamped by another machine's clock", kSeconds, 123'456'789, kSeconds, 123'456'789, false,
         kNever},
        {"too far ahead to count in nanoseconds", std::int64_t{1} << 40, 0, kSeconds, 0, true,
         kNever},
        {"long before the epoch", -(std::int64_t{1} << 40), 0, kSeconds, 0, true,
         kWholeSecond + 2'050 * kMillisecond},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileSignature signature;
        signature.modified_seconds = c.modified_seconds;
        signature.modified_nanoseconds = c.modified_nanoseconds;
        signature.changed_seconds = c.changed_seconds;
        signature.changed_nanoseconds = c.changed_nanoseconds;
        EXPECT_EQ(signature.TellsFrom(c.stampedByThisClock), c.tellsFrom);
    }
}

class FileFreshnessTest : public StoreTest {
protected:
    std::filesystem::path File() const { return mRoot.UserPreferences() / "com.example.App.plist"; }
    std::string Value(const char* key) const {
        const Owned<CFPropertyListRef> value = mDomain.Copy(key);
        return value ? text(static_cast<CFStringRef>(value.get())) : "(none)";
    }
    // How many times the file was read and parsed, and read only to be found unchanged, since the
    // last call.
    std::pair<std::uint64_t, std::uint64_t> Reads() {
        const std::pair<std::uint64_t, std::uint64_t> now{DomainFile::ReadCount(),
                                                          DomainFile::ConfirmCount()};
        const std::pair<std::uint64_t, std::uint64_t> since{now.first - mReads.first,
                                                            now.second - mReads.second};
        mReads = now;
        return since;
    }

    TestDomain mDomain{"com.example.App"};
    std::pair<std::uint64_t, std::uint64_t> mReads{DomainFile::ReadCount(),
                                                   DomainFile::ConfirmCount()};
};

// The values as another program writes them: in the binary format, where the file is (its inode
// kept), or in a new file renamed over it.
std::string BinaryBytes(CFDictionaryRef values) {
    const Owned<CFDataRef> data(
        CFPropertyListCreateData(nullptr, values, kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data.get())),
                       static_cast<std::size_t>(CFDataGetLength(data.get())));
}

void RewriteInPlace(const std::filesystem::path& file, CFDictionaryRef values) {
    std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << BinaryBytes(values);
}

void Replace(const std::filesystem::path& file, CFDictionaryRef values) {
    const std::filesystem::path other = file.string() + ".new";
    WriteBytes(other, BinaryBytes(values));
    std::filesystem::rename(other, file);
}

ino_t InodeOf(const std::filesystem::path& file) {
    struct stat info {};
    stat(file.c_str(), &info);
    return info.st_ino;
}

// The store reads {k: one, other: x}; another program writes {k: two, other: x}, the same size,
// and the file shows the status it had: the next synchronise answers two, and a write of this
// process keeps it.
TEST_F(FileFreshnessTest, AChangeThatKeepsTheFilesStatusIsSeenWhereTheTimesCannotTell) {
    const auto one = Dict({{"k", str("one").get()}, {"other", str("x").get()}});
    const auto two = Dict({{"k", str("two").get()}, {"other", str("x").get()}});
    const struct {
        const char* what;
        std::int64_t stamp;
        std::function<void(TestFileClock&)> situation; // before the read
        std::function<void(TestFileClock&)> beforeTheChange;
    } situations[] = {
        {"whole seconds, 150 ms after the write", kWholeSecond, [](TestFileClock&) {},
         [](TestFileClock&) {}},
        {"whole seconds, a nanosecond before the times tell", kWholeSecond,
         [](TestFileClock& clock) { clock.SetNow(TestFileClock::kWholeSecondTells - 1); },
         [](TestFileClock&) {}},
        {"nanoseconds, a nanosecond before the times tell", kWholeSecond + 123'456'789,
         [](TestFileClock& clock) { clock.SetNow(kWholeSecond + 173'456'789); },
         [](TestFileClock&) {}},
        {"stamped by another machine's clock, an hour after", kWholeSecond,
         [](TestFileClock& clock) {
             clock.StampByThisClock(false);
             clock.SetNow(kWholeSecond + 3600 * kSecond);
         },
         [](TestFileClock&) {}},
        {"this machine's clock set back after the times told", kWholeSecond,
         [](TestFileClock& clock) { clock.Settle(); },
         [](TestFileClock& clock) { clock.SetNow(kWholeSecond + kSecond); }},
    };
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&, CFDictionaryRef)> write;
        bool sameInode;
    } changes[] = {
        {"rewritten in place", RewriteInPlace, false},
        {"replaced by a file that got the inode number of the one it replaced", Replace, true},
    };
    for (const auto& situation : situations) {
        for (const auto& change : changes) {
            SCOPED_TRACE(std::string(situation.what) + "; " + change.what);
            _CFPreferencesResetForTests();
            TestFileClock clock;
            clock.Stamp(situation.stamp);
            WritePlistFile(File(), one.get());
            if (change.sameInode) {
                clock.ShowInode(InodeOf(File()));
            }
            situation.situation(clock);
            ASSERT_EQ(Value("k"), "one");
            ASSERT_TRUE(mDomain.Sync()); // the status taken again, unchanged
            situation.beforeTheChange(clock);
            const std::string before = BinaryBytes(one.get());
            change.write(File(), two.get());
            ASSERT_EQ(FileBytes(File()).size(), before.size());

            ASSERT_TRUE(mDomain.Sync());
            EXPECT_EQ(Value("k"), "two");
            mDomain.Set("mine", num(1).get());
            ASSERT_TRUE(mDomain.Sync());
            EXPECT_TRUE(_CFPropertyListEqualExactly(
                ReadPlistFile(File()).get(),
                Dict({{"k", str("two").get()}, {"other", str("x").get()}, {"mine", num(1).get()}})
                    .get()))
                << "the other program's two is kept";
        }
    }
}

TEST_F(FileFreshnessTest, ACatchUpSeesAChangeThatKeepsTheFilesStatus) {
    const TestFileClock clock;
    WritePlistFile(File(), Dict({{"k", str("one").get()}}).get());
    ASSERT_EQ(Value("k"), "one");
    const CFIndex seen =
        _CFPreferencesCatchUp(mDomain.Name().get(), mDomain.User(), mDomain.Host());
    RewriteInPlace(File(), Dict({{"k", str("two").get()}}).get());
    EXPECT_EQ(_CFPreferencesCatchUp(mDomain.Name().get(), mDomain.User(), mDomain.Host()),
              seen + 1);
    EXPECT_EQ(Value("k"), "two");
}

// Up to the moment from which the times tell, every synchronise reads the bytes (and parses none
// while they stay); from then on, once they were read again, nothing is read, until the clock is
// set back before that moment. A file written by this process is treated alike.
TEST_F(FileFreshnessTest, TheBytesAreReadExactlyUntilTheTimesTell) {
    const struct {
        const char* what;
        std::int64_t stamp;
        std::int64_t tellsFrom;
    } fileSystems[] = {
        {"whole seconds", kWholeSecond, TestFileClock::kWholeSecondTells},
        {"nanoseconds", kWholeSecond + 123'456'789, kWholeSecond + 173'456'790},
    };
    using Counts = std::pair<std::uint64_t, std::uint64_t>; // parsed, confirmed
    TestFileClock clock;
    for (const auto& fileSystem : fileSystems) {
        for (const bool written : {false, true}) {
            SCOPED_TRACE(std::string(fileSystem.what) +
                         (written ? ", written by this process" : ", read"));
            _CFPreferencesResetForTests();
            clock.Stamp(fileSystem.stamp);
            clock.SetNow(fileSystem.tellsFrom - 1);
            WritePlistFile(File(), Dict({{"k", str("one").get()}}).get());
            ASSERT_EQ(Value("k"), "one");
            if (written) {
                mDomain.Set("k", str("won").get());
                ASSERT_TRUE(mDomain.Sync());
            }
            Reads();
            ASSERT_TRUE(mDomain.Sync());
            EXPECT_EQ(Reads(), Counts(0, 1)) << "a nanosecond before";
            ASSERT_TRUE(mDomain.Sync());
            EXPECT_EQ(Reads(), Counts(0, 1));

            clock.SetNow(fileSystem.tellsFrom);
            ASSERT_TRUE(mDomain.Sync());
            EXPECT_EQ(Reads(), Counts(0, 1)) << "read once more at the moment they tell";
            ASSERT_TRUE(mDomain.Sync());
            EXPECT_EQ(_CFPreferencesCatchUp(mDomain.Name().get(), mDomain.User(), mDomain.Host()),
                      1);
            EXPECT_EQ(Reads(), Counts(0, 0)) << "then nothing";

            clock.SetNow(fileSystem.tellsFrom - 1);
            ASSERT_TRUE(mDomain.Sync());
            EXPECT_EQ(Reads(), Counts(0, 1)) << "the clock set back";
            EXPECT_EQ(Value("k"), written ? "won" : "one");
        }
    }
}

TEST_F(FileFreshnessTest, TimesFromAnotherMachinesClockNeverTell) {
    TestFileClock clock;
    clock.StampByThisClock(false);
    WritePlistFile(File(), Dict({{"k", str("one").get()}}).get());
    ASSERT_EQ(Value("k"), "one");
    Reads();
    for (int hours = 1; hours <= 3; ++hours) {
        clock.SetNow(kWholeSecond + hours * 3600 * kSecond);
        ASSERT_TRUE(mDomain.Sync());
        EXPECT_EQ(Reads(), std::make_pair(std::uint64_t{0}, std::uint64_t{1})) << hours;
    }
}

// A changed file is read once, and those bytes parsed; a file that holds the same bytes under
// another status is not parsed again.
TEST_F(FileFreshnessTest, AChangedFileIsReadOnceAndTheSameBytesAreNotParsedAgain) {
    TestFileClock clock;
    WritePlistFile(File(), Dict({{"k", str("one").get()}}).get());
    ASSERT_EQ(Value("k"), "one");
    Reads();
    RewriteInPlace(File(), Dict({{"k", str("two").get()}}).get());
    ASSERT_TRUE(mDomain.Sync());
    EXPECT_EQ(Reads(), std::make_pair(std::uint64_t{1}, std::uint64_t{0}));
    EXPECT_EQ(Value("k"), "two");

    clock.Settle();
    clock.Stamp(clock.Now());
    Replace(File(), Dict({{"k", str("two").get()}}).get());
    ASSERT_TRUE(mDomain.Sync());
    EXPECT_EQ(Reads(), std::make_pair(std::uint64_t{0}, std::uint64_t{1}));
    EXPECT_EQ(Value("k"), "two");
}

} // namespace
