// What synchronise does with the file: other writers' keys survive, a file that does not parse is
// never touched, an interrupted write leaves the old file, and format and mode are kept.
#include "FilePermissionsBind.h"
#include "StoreTestSupport.h"
#include "TestFileClock.h"

#include "framework/DebugLogCapture.h"
#include "platform/prefstore/DomainFile.h"

#include <gmock/gmock.h>

#include <array>
#include <fstream>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks what one domain's synchronise does when memory and disk disagree. A test lays down the
// file with the codec alone, as another program would, changes the domain through mDomain,
// synchronises, and reads the file back without the store. The first read loads the file, and
// later reads answer from memory until a synchronise, so the order of Copy, outside write, Set and
// Sync decides which case is tested. Loops that need a fresh domain reset the store first, since
// it keeps values and pending changes between rounds.
class SynchronizeTest : public StoreTest {
protected:
    // Must stay in step with mDomain: its name, and its default scope of current user on any host,
    // which is why the user's folder is used.
    std::filesystem::path File() const { return mRoot.UserPreferences() / "com.example.App.plist"; }

    TestDomain mDomain{"com.example.App"};
};

// Drops the file type and keeps the permission bits: a regular file's 0100640 becomes 0640. If
// stat fails the zeroed struct gives 0, which matches no mode expected here.
mode_t ModeOf(const std::filesystem::path& file) {
    struct stat info {};
    stat(file.c_str(), &info);
    return info.st_mode & 07777;
}

TEST_F(SynchronizeTest, ASetIsVisibleAtOnceAndInTheFileAfterSynchronise) {
    mDomain.Set("k", str("v").get());
    EXPECT_TRUE(CFEqual(mDomain.Copy("k").get(), str("v").get()));
    EXPECT_FALSE(std::filesystem::exists(File()));
    ASSERT_TRUE(mDomain.Sync());
    const auto stored = ReadPlistFile(File());
    // Asserted, because CFDictionaryGetValue below must not be given NULL.
    ASSERT_NE(stored.get(), nullptr);
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(stored.get(), str("k").get()), str("v").get()));
}

TEST_F(SynchronizeTest, KeysOtherWritersStoredMeanwhileSurvive) {
    WritePlistFile(File(), Dict({{"mine", num(1).get()}, {"theirs", num(1).get()}}).get());
    // From here memory holds theirs = 1 and knows nothing of "added". Writing memory out whole
    // would put back the 1 and lose the new key.
    EXPECT_NE(mDomain.Copy("mine").get(), nullptr); // loaded now
    // Another process changes a key of its own and adds one.
    WritePlistFile(
        File(),
        Dict({{"mine", num(1).get()}, {"theirs", num(2).get()}, {"added", num(3).get()}}).get());
    // The one change is laid over the file as it is now: {1, 2, 3} becomes {10, 2, 3} for mine,
    // theirs and added.
    mDomain.Set("mine", num(10).get());
    ASSERT_TRUE(mDomain.Sync());
    const auto stored = ReadPlistFile(File());
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(stored.get(), str("mine").get()), num(10).get()));
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(stored.get(), str("theirs").get()), num(2).get()));
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(stored.get(), str("added").get()), num(3).get()));
    // And this process now reads what the others stored.
    EXPECT_TRUE(CFEqual(mDomain.Copy("theirs").get(), num(2).get()));
}

TEST_F(SynchronizeTest, ReplacingAllValuesChangesTheDifferenceAndSynchronisesExactlyThem) {
    WritePlistFile(File(), Dict({{"same", str("s").get()},
                                 {"changed", num(1).get()},
                                 {"gone", num(2).get()},
                                 {"retyped", num(1).get()}})
                               .get());
    // Kept so that the pointers can be compared below. Holding the object also stops its address
    // from being reused by a new one that would then pass as the same.
    const auto same = mDomain.Copy("same");
    const auto wanted = Dict({{"same", str("s").get()},
                              {"changed", num(5).get()},
                              {"added", num(3).get()},
                              {"retyped", real(1).get()}});
    _CFPreferencesReplaceAllValues(wanted.get(), mDomain.Name().get(), mDomain.User(),
                                   mDomain.Host());
    EXPECT_EQ(mDomain.Copy("same").get(), same.get()) << "an equal value is left untouched";
    EXPECT_EQ(mDomain.Copy("gone").get(), nullptr);
    EXPECT_TRUE(CFNumberIsFloatType((CFNumberRef)mDomain.Copy("retyped").get()))
        << "an integer and a real of one value differ";
    // same, changed, added and retyped; "gone" no longer counts.
    EXPECT_EQ(CFArrayGetCount(mDomain.Keys().get()), 4);

    // Another process writes before this one synchronises: the domain still ends as replaced.
    WritePlistFile(
        File(),
        Dict({{"same", str("theirs").get()}, {"changed", num(1).get()}, {"theirs", num(9).get()}})
            .get());
    // A plain set would have kept the foreign key "theirs". A replacement stands for the whole
    // content, so that key goes, "same" returns to "s" and "changed" becomes 5.
    ASSERT_TRUE(mDomain.Sync());
    // The exact comparison also tells a real from an integer, so "retyped" must have reached the
    // file as a real.
    EXPECT_TRUE(_CFPropertyListEqualExactly(ReadPlistFile(File()).get(), wanted.get()));
    EXPECT_EQ(CFArrayGetCount(mDomain.Keys().get()), 4);

    // Later synchronises merge with other writers again.
    WritePlistFile(File(), Dict({{"theirs", num(9).get()}}).get());
    // The replacement must end with the synchronise that carried it out. If it still applied,
    // "theirs" would be deleted here.
    mDomain.Set("mine", num(1).get());
    ASSERT_TRUE(mDomain.Sync());
    EXPECT_TRUE(HasKey(ReadPlistFile(File()).get(), "theirs"));
    EXPECT_TRUE(HasKey(ReadPlistFile(File()).get(), "mine"));
}

TEST_F(SynchronizeTest, ARemovalIsWrittenAndOtherKeysStay) {
    WritePlistFile(File(), Dict({{"gone", num(1).get()}, {"kept", num(2).get()}}).get());
    // A NULL value removes the key. The removal has to be remembered as a change of its own: if
    // the key were merely absent from memory, the merge would bring it back from the file.
    mDomain.Set("gone", nullptr);
    EXPECT_EQ(mDomain.Copy("gone").get(), nullptr);
    ASSERT_TRUE(mDomain.Sync());
    const auto stored = ReadPlistFile(File());
    EXPECT_FALSE(HasKey(stored.get(), "gone"));
    EXPECT_TRUE(HasKey(stored.get(), "kept"));
}

TEST_F(SynchronizeTest, SynchroniseWithoutChangesRereadsTheFile) {
    // Reading a domain without a file loads it as empty, and that answer is kept until the next
    // synchronise.
    EXPECT_EQ(mDomain.Copy("k").get(), nullptr);
    WritePlistFile(File(), Dict({{"k", num(1).get()}}).get());
    EXPECT_EQ(mDomain.Copy("k").get(), nullptr); // not seen before synchronise
    const std::string before = FileBytes(File());
    ASSERT_TRUE(mDomain.Sync());
    EXPECT_NE(mDomain.Copy("k").get(), nullptr);
    // With no change pending the file must stay as it was, byte for byte, and not be encoded anew.
    EXPECT_EQ(FileBytes(File()), before);
}

TEST_F(SynchronizeTest, OnlyRemovalsInADomainWithoutFileMakeNoFile) {
    mDomain.Set("k", nullptr);
    // Having nothing to store is a success, not a failure to find the file.
    EXPECT_TRUE(mDomain.Sync());
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(SynchronizeTest, RemovingTheLastKeyRemovesTheFile) {
    WritePlistFile(File(), Dict({{"k", num(1).get()}}).get());
    mDomain.Set("k", nullptr);
    // Deleting the file is subject to the same forced failure as writing it. The removal stays
    // pending, since the second Sync carries it out without another Set.
    _CFPreferencesSetSynchronizeFailure(_kCFPreferencesFailBeforeWriting);
    EXPECT_FALSE(mDomain.Sync());
    EXPECT_TRUE(std::filesystem::exists(File()));
    _CFPreferencesSetSynchronizeFailure(_kCFPreferencesNoFailure);
    ASSERT_TRUE(mDomain.Sync());
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(SynchronizeTest, AFileThatDoesNotParseIsNeverOverwritten) {
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                            "<dict><key>a</key><string>b</string></dict></plist>\n";
    // Writes a sound file just to obtain its bytes for cutting; the loop overwrites it.
    const std::string binary = [&] {
        WritePlistFile(File(), Dict({{"a", str("b").get()}}).get());
        return FileBytes(File());
    }();
    // A file of no bytes counts as damaged, not as missing. The array parses but is no dictionary,
    // so it is refused as well. Cutting 5 bytes off the binary file reaches into the 32-byte
    // trailer at its end.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"garbage", "this is no property list"},
        {"empty", ""},
        {"truncated XML", xml.substr(0, xml.size() / 2)},
        {"truncated binary", binary.substr(0, binary.size() - 5)},
        {"an array at the top", "<plist><array><string>x</string></array></plist>"},
    };
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        // Drops the values and the unsaved "new" of the round before, so the next kind of damage
        // is met by a domain that has read nothing.
        _CFPreferencesResetForTests();
        WriteBytes(File(), bytes);
        EXPECT_EQ(mDomain.Keys().get(), nullptr);
        EXPECT_EQ(mDomain.Copy("a").get(), nullptr);
        mDomain.Set("new", num(1).get());
        EXPECT_TRUE(CFEqual(mDomain.Copy("new").get(), num(1).get())); // still visible here
        EXPECT_FALSE(mDomain.Sync());
        EXPECT_EQ(FileBytes(File()), bytes);
        // The folder holds the damaged file alone, so the refused synchronise left no temporary
        // file.
        EXPECT_EQ(FolderEntries(mRoot.UserPreferences()),
                  std::vector<std::string>{File().filename()});
    }
}

TEST_F(SynchronizeTest, ChangesWaitUntilTheFileParsesAgain) {
    WriteBytes(File(), "broken");
    mDomain.Set("k", num(1).get());
    EXPECT_FALSE(mDomain.Sync());
    WritePlistFile(File(), Dict({{"other", num(2).get()}}).get());
    // No second Set comes before this, so the change kept by the failed synchronise is what gets
    // merged with "other".
    ASSERT_TRUE(mDomain.Sync());
    const auto stored = ReadPlistFile(File());
    EXPECT_TRUE(HasKey(stored.get(), "k"));
    EXPECT_TRUE(HasKey(stored.get(), "other"));
}

// A caller rewrites a key by removing it and then setting its new value. When the store refuses
// the new value (no property list, nested deeper than a file can hold), the key keeps the value it
// had, and the next synchronise says that a write failed, and why, instead of storing the removal.
TEST_F(SynchronizeTest, ARefusedValueLeavesTheKeyAsItWasAndFailsTheNextSynchronise) {
    Owned<CFTypeRef> deep(num(1).release());
    for (int level = 0; level < kCFPropertyListMaxDepth; ++level) {
        const void* element = deep.get();
        // The new array retains its element before the assignment releases the old owner, so the
        // chain stays alive while it grows.
        deep = Owned<CFTypeRef>(CFArrayCreate(nullptr, &element, 1, &kCFTypeArrayCallBacks));
    }
    // A valid Core Foundation object, but of a type that property lists do not have.
    const Owned<CFErrorRef> error(CFErrorCreate(nullptr, kCFErrorDomainPOSIX, 1, nullptr));
    const struct {
        const char* what;
        CFTypeRef value;
        CFPropertyListFormat format;
    } refused[] = {
        {"too deep for a file", deep.get(), kCFPropertyListBinaryFormat_v1_0},
        {"no property list", error.get(), kCFPropertyListBinaryFormat_v1_0},
    };
    // CFEqual must not be given NULL, so a missing key fails the check here instead of crashing
    // the test.
    const auto is = [](CFTypeRef value, long long expected) {
        return value != nullptr && CFEqual(value, num(expected).get());
    };
    for (const auto& [what, value, format] : refused) {
        SCOPED_TRACE(what);
        _CFPreferencesResetForTests();
        WritePlistFile(File(), Dict({{"K", num(1).get()}, {"other", num(2).get()}}).get(), format);
        // A good change made beside the refused one. It must be stored even though the synchronise
        // reports failure.
        mDomain.Set("other", num(3).get());
        mDomain.Set("K", nullptr);
        // The refusal has to undo the removal just before it too: K goes from 1 to removed and
        // back to 1.
        mDomain.Set("K", value);
        EXPECT_TRUE(is(mDomain.Copy("K").get(), 1));
        // False does not mean that nothing was written: "other" is 3 in the file afterwards, while
        // K is still 1.
        EXPECT_FALSE(mDomain.Sync());
        EXPECT_THAT(mDomain.Failure(), testing::HasSubstr("\"K\" is no property list"));
        auto stored = ReadPlistFile(File());
        EXPECT_TRUE(is(CFDictionaryGetValue(stored.get(), str("K").get()), 1));
        EXPECT_TRUE(is(CFDictionaryGetValue(stored.get(), str("other").get()), 3));
        EXPECT_TRUE(mDomain.Sync()) << "the failure is reported once";
        EXPECT_EQ(mDomain.Failure(), "");
        stored = ReadPlistFile(File());
        EXPECT_TRUE(is(CFDictionaryGetValue(stored.get(), str("K").get()), 1));
    }
}

TEST_F(SynchronizeTest, ABinaryFileHoldingANullStaysWritable) {
    // The binary format holds null, and a file the store read it must be able to write back.
    const Owned<CFArrayRef> list(
        CFArrayCreate(nullptr, std::array<const void*, 2>{kCFNull, num(1).get()}.data(), 2,
                      &kCFTypeArrayCallBacks));
    WritePlistFile(File(), Dict({{"n", kCFNull}, {"list", list.get()}, {"k", num(1).get()}}).get());
    mDomain.Set("k", num(2).get());
    ASSERT_TRUE(mDomain.Sync()) << mDomain.Failure();
    // An edit below the top level writes the whole value, null included, back.
    const Owned<CFMutableArrayRef> edited(
        CFArrayCreateMutableCopy(nullptr, 0, static_cast<CFArrayRef>(mDomain.Copy("list").get())));
    CFArrayAppendValue(edited.get(), str("added").get());
    mDomain.Set("list", edited.get());
    // kCFNull is a value and is stored; a NULL pointer would remove the key.
    mDomain.Set("new", kCFNull);
    ASSERT_TRUE(mDomain.Sync()) << mDomain.Failure();
    const auto stored = ReadPlistFile(File());
    // kCFNull is a single shared object, so comparing pointers is enough.
    EXPECT_EQ(CFDictionaryGetValue(stored.get(), str("n").get()), kCFNull);
    EXPECT_EQ(CFDictionaryGetValue(stored.get(), str("new").get()), kCFNull);
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(stored.get(), str("list").get()), edited.get()));
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(stored.get(), str("k").get()), num(2).get()));
}

// What XML 1.0 cannot carry would make every other reader refuse the whole file: such a domain is
// written in the binary format, which holds every value, and a log line says so.
TEST_F(SynchronizeTest, AnXmlFileWhoseValuesXmlCannotCarryBecomesBinary) {
    // The literal is split to end the hex escapes: "\x01b" would be read as one escape, 0x1B,
    // swallowing the letter.
    const auto controls = str("a\x01"
                              "b\x1B"
                              "c");
    // The length of 3 is given because the text has a null character inside.
    const Owned<CFStringRef> nul(CFStringCreateWithBytes(
        nullptr, reinterpret_cast<const UInt8*>("a\0b"), 3, kCFStringEncodingUTF8, false));
    const auto nonCharacter = str("\xEF\xBF\xBF");
    // 0xD800 opens a surrogate pair and nothing follows it. UTF-8 has no form for that, so the
    // string is made from UTF-16 units.
    const Owned<CFStringRef> halfAPair(
        CFStringCreateWithCharacters(nullptr, std::array<UniChar, 2>{u'a', 0xD800}.data(), 2));
    const auto controlInKey = Dict({{"k\x1B[0m", num(1).get()}});
    const auto nullInside = Dict({{"inner", kCFNull}});
    // path is the part of the log line that says where the obstacle sits. For a nested value it
    // runs from the top key inwards, with U+203A between the steps, and a control character in a
    // key is shown as an escape, not raw.
    const struct {
        const char* what;
        CFTypeRef value;
        const char* path;
    } cases[] = {
        {"control characters", controls.get(), "\"K\" holds U+0001"},
        {"a null character", nul.get(), "\"K\" holds U+0000"},
        {"U+FFFF", nonCharacter.get(), "\"K\" holds U+FFFF"},
        {"half a surrogate pair", halfAPair.get(), "\"K\" holds U+D800"},
        {"a control character in a key", controlInKey.get(), "\"K\" \xE2\x80\xBA \"k\\u001B[0m\""},
        {"a null", nullInside.get(), "\"K\" \xE2\x80\xBA \"inner\""},
    };
    for (const auto& [what, value, path] : cases) {
        SCOPED_TRACE(what);
        _CFPreferencesResetForTests();
        // Starts as XML, so that finding binary afterwards shows a change of format.
        WritePlistFile(File(), Dict({{"K", num(1).get()}, {"other", str("o").get()}}).get(),
                       kCFPropertyListXMLFormat_v1_0);
        const framework::DebugLogCapture log;
        mDomain.Set("K", value);
        ASSERT_TRUE(mDomain.Sync()) << mDomain.Failure();
        // Zero is no format's value, so what is compared below must come from the read.
        CFPropertyListFormat format = 0;
        const auto stored = ReadPlistFile(File(), &format);
        EXPECT_EQ(format, kCFPropertyListBinaryFormat_v1_0);
        // The value arrives whole: the offending characters are neither dropped nor replaced.
        EXPECT_TRUE(CFEqual(CFDictionaryGetValue(stored.get(), str("K").get()), value));
        EXPECT_TRUE(
            CFEqual(CFDictionaryGetValue(stored.get(), str("other").get()), str("o").get()));
        // Asserted before the line is indexed. The capture is made anew in each round, so the
        // count covers one case.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_THAT(log.Lines()[0],
                    testing::HasSubstr(File().string() + " is written in the binary format"));
        EXPECT_THAT(log.Lines()[0], testing::HasSubstr(path));
    }
}

// The file's bytes and everything its status says of it but when it was last read.
std::string FileState(const std::filesystem::path& file) {
    struct stat info {};
    stat(file.c_str(), &info);
    const auto time = [](const timespec& at) {
        return std::to_string(at.tv_sec) + "." + std::to_string(at.tv_nsec);
    };
    // The inode number shows a replacement even when the bytes are equal, and the change time
    // shows a rewrite. Compare the result for equality only: the nanoseconds are not padded, so
    // text order is not time order.
    return FileBytes(file) + "|" + std::to_string(info.st_ino) + "|" + time(info.st_mtim) + "|" +
           time(info.st_ctim);
}

TEST_F(SynchronizeTest, AFileThatStandsAsTheDomainReadOrWroteItIsNotReadAgain) {
    TestFileClock clock;
    WritePlistFile(File(), Dict({{"k", num(1).get()}, {"other", str("o").get()}}).get());
    clock.Settle();
    EXPECT_TRUE(CFEqual(mDomain.Copy("k").get(), num(1).get()));
    // Taken after the first Copy, so the load itself is part of the count.
    const std::uint64_t reads = prefstore::DomainFile::ReadCount();
    const std::string before = FileState(File());
    ASSERT_TRUE(mDomain.Sync());
    ASSERT_TRUE(mDomain.Sync());
    EXPECT_EQ(prefstore::DomainFile::ReadCount(), reads) << "nothing read";
    EXPECT_EQ(FileState(File()), before) << "nothing written";

    // A change goes on top of what the domain read, without reading it again.
    clock.Stamp(clock.Now()); // and is stamped now
    // Laid over the values read earlier: "other" must reach the new file although the count shows
    // no further read.
    mDomain.Set("k", num(2).get());
    ASSERT_TRUE(mDomain.Sync());
    EXPECT_EQ(prefstore::DomainFile::ReadCount(), reads);
    // ReadPlistFile does not go through DomainFile, so the test's own look at the file leaves the
    // count alone.
    const auto stored = ReadPlistFile(File());
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(stored.get(), str("k").get()), num(2).get()));
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(stored.get(), str("other").get()), str("o").get()));
    // Nor what it wrote, at once or later.
    ASSERT_TRUE(mDomain.Sync());
    clock.Settle();
    ASSERT_TRUE(mDomain.Sync());
    ASSERT_TRUE(mDomain.Sync());
    EXPECT_EQ(prefstore::DomainFile::ReadCount(), reads);
}

TEST_F(SynchronizeTest, ASynchroniseSeesEveryChangeOfTheFileFromOutside) {
    const auto one = Dict({{"k", str("one").get()}});
    const auto two = Dict({{"k", str("two").get()}}); // the same size as a file
    // Opening for both reading and writing does not truncate, so the bytes are overwritten where
    // they stand. The file keeps its inode and its size, which leaves its times as the sign of a
    // change.
    const auto rewriteInPlace = [&] {
        const Owned<CFDataRef> data(CFPropertyListCreateData(
            nullptr, two.get(), kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
        std::ofstream out(File(), std::ios::binary | std::ios::in | std::ios::out);
        out.write(reinterpret_cast<const char*>(CFDataGetBytePtr(data.get())),
                  CFDataGetLength(data.get()));
    };
    const struct {
        const char* what;
        bool settled; // time passed before and after the read: the change is stamped later
        std::function<void()> change;
        const char* expected; // nullptr: no key
    } cases[] = {
        {"replaced by another file", true,
         [&] {
             // The rename puts a file with another inode in the place of the old one.
             const std::filesystem::path other = File().string() + ".new";
             WritePlistFile(other, two.get());
             std::filesystem::rename(other, File());
         },
         "two"},
        {"rewritten in place, the same size, long after it was read", true, rewriteInPlace, "two"},
        {"rewritten in place, the same size, at once after it was read", false, rewriteInPlace,
         "two"},
        {"rewritten in place, the same size, at once after the domain wrote it", false,
         [&] {
             // Three letters again, so the size gives nothing away. The domain has just written
             // the file itself, which is the state in which it could skip the read.
             mDomain.Set("k", str("won").get());
             // A failed assertion in here ends the lambda, not the test.
             ASSERT_TRUE(mDomain.Sync());
             rewriteInPlace();
         },
         "two"},
        {"removed", true, [&] { std::filesystem::remove(File()); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        _CFPreferencesResetForTests();
        // Else the file and its change have the same times, as within one whole second.
        TestFileClock clock;
        WritePlistFile(File(), one.get());
        if (c.settled) {
            clock.Settle();
        }
        // Loads "one", so that "two" below can come only from reading the file again.
        ASSERT_TRUE(CFEqual(mDomain.Copy("k").get(), str("one").get()));
        if (c.settled) {
            clock.Settle();
            clock.Stamp(clock.Now());
        }
        c.change();
        ASSERT_TRUE(mDomain.Sync());
        const Owned<CFPropertyListRef> now = mDomain.Copy("k");
        if (c.expected == nullptr) {
            EXPECT_EQ(now.get(), nullptr);
        } else {
            EXPECT_TRUE(now && CFEqual(now.get(), str(c.expected).get()));
        }
    }
    // A file made where there was none.
    _CFPreferencesResetForTests();
    std::filesystem::remove(File());
    // Here the remembered state is that there is no file, and the synchronise must notice that one
    // has appeared.
    EXPECT_EQ(mDomain.Copy("k").get(), nullptr);
    WritePlistFile(File(), two.get());
    ASSERT_TRUE(mDomain.Sync());
    EXPECT_TRUE(CFEqual(mDomain.Copy("k").get(), str("two").get()));
}

TEST_F(SynchronizeTest, AnInterruptedWriteLeavesTheOldFileAndNoTemporaryFile) {
    WritePlistFile(File(), Dict({{"k", num(1).get()}}).get());
    const std::string before = FileBytes(File());
    // Set once before the loop, so the change has to outlive both failures.
    mDomain.Set("k", num(2).get());
    for (const auto failure :
         {_kCFPreferencesFailAfterTemporaryFile, _kCFPreferencesFailBeforeWriting}) {
        _CFPreferencesSetSynchronizeFailure(failure);
        EXPECT_FALSE(mDomain.Sync());
        EXPECT_EQ(FileBytes(File()), before);
        // The first failure strikes when the temporary file already exists, so it must have been
        // cleaned up.
        EXPECT_EQ(FolderEntries(mRoot.UserPreferences()),
                  std::vector<std::string>{File().filename()});
        // Memory keeps the new 2 while the file still holds 1.
        EXPECT_TRUE(CFEqual(mDomain.Copy("k").get(), num(2).get()));
    }
    _CFPreferencesSetSynchronizeFailure(_kCFPreferencesNoFailure);
    ASSERT_TRUE(mDomain.Sync()); // the change was kept for the next try
    EXPECT_TRUE(
        CFEqual(CFDictionaryGetValue(ReadPlistFile(File()).get(), str("k").get()), num(2).get()));
}

TEST_F(SynchronizeTest, AFailedSynchroniseSaysWhy) {
    const std::filesystem::path outside = mRoot.Root().string() + "-outside.plist";
    WritePlistFile(outside, Dict({{"k", num(1).get()}}).get());
    // prepare is given the path the domain maps to and puts the obstacle there before the domain
    // is first used.
    struct Case {
        const char* what;
        std::string domain;
        std::function<void(const std::filesystem::path&)> prepare;
        std::string reason;
    };
    // The rows use different domains, so no reset is needed between them. 300 bytes and ".plist"
    // make 306, too long for a file name, so that row prepares nothing.
    const std::vector<Case> cases = {
        {"a damaged file", "com.example.Damaged",
         [](const std::filesystem::path& file) {
             // Begins like a binary property list. The NULs are added as counted runs because a
             // literal would be cut at the first one; the result is 8 + 24 + 2 + 22 = 56 bytes.
             WriteBytes(file,
                        "bplist00" + std::string(24, '\0') + "\x78\x01" + std::string(22, '\0'));
         },
         "is damaged: "},
        {"a link out of the root", "com.example.Link",
         [&](const std::filesystem::path& file) {
             std::filesystem::create_directories(file.parent_path());
             std::filesystem::create_symlink(outside, file);
         },
         "outside the store root"},
        {"a name too long for the file system", std::string(300, 'n'),
         [](const std::filesystem::path&) {}, "File name too long"},
        {"a folder in the file's place", "com.example.Folder",
         [](const std::filesystem::path& file) { std::filesystem::create_directories(file); },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = mRoot.UserPreferences() / (c.domain + ".plist");
        c.prepare(file);
        const TestDomain domain(c.domain);
        domain.Set("k", num(2).get());
        EXPECT_FALSE(domain.Sync());
        EXPECT_THAT(domain.Failure(), testing::HasSubstr(c.reason));
    }
    // Reasons are kept by domain, so the failures above must not show for this one.
    EXPECT_EQ(mDomain.Failure(), "") << "a domain that never failed";
}

TEST_F(SynchronizeTest, AReadOnlyFolderSaysSo) {
    const FilePermissionsBind bound;
    if (!bound.Binds()) {
        GTEST_SKIP()
            << "permissions do not bind the superuser, who could not lay down its override";
    }
    WritePlistFile(File(), Dict({{"k", num(1).get()}}).get());
    // The file itself stays writable. What is taken away is making or renaming entries in the
    // folder, which replacing a file through a temporary one needs.
    std::filesystem::permissions(mRoot.UserPreferences(), std::filesystem::perms(0555));
    mDomain.Set("k", num(2).get());
    EXPECT_FALSE(mDomain.Sync());
    // Given back before the root is cleaned up, which needs a writable folder. The reason is asked
    // for afterwards, so it must have been recorded when the write failed.
    std::filesystem::permissions(mRoot.UserPreferences(), std::filesystem::perms(0755));
    EXPECT_THAT(mDomain.Failure(), testing::HasSubstr("Permission denied"));
}

TEST_F(SynchronizeTest, DomainNamesUpToTheFileSystemsLimitAreWritten) {
    // The temporary file's name must not grow with the domain's: 249 bytes and ".plist" make 255.
    for (const size_t length : {240, 245, 249}) {
        const TestDomain domain(std::string(length, 'd'));
        domain.Set("k", num(1).get());
        EXPECT_TRUE(domain.Sync()) << length << ": " << domain.Failure();
    }
}

TEST_F(SynchronizeTest, WhatInterruptedWritesLeftIsSweptWhenTheirWriterIsGone) {
    const std::filesystem::path folder = mRoot.UserPreferences();
    WritePlistFile(File(), Dict({{"k", num(1).get()}}).get());
    const std::string whole = FileBytes(File());
    // Half a file, as a write broken off midway would leave it.
    const std::string cut = whole.substr(0, whole.size() / 2);
    WriteBytes(folder / ".vellumark-a1B2c3", cut);              // its writer was killed
    WriteBytes(folder / ".vellumark-LiVe99", cut);              // its writer still writes
    WriteBytes(folder / "com.example.App.plist.x9Y8z7", cut);   // left by an earlier version
    WriteBytes(folder / "com.example.App.plist.backup", whole); // someone's copy
    WriteBytes(folder / "notes.txt", "mine");
    const int live = open((folder / ".vellumark-LiVe99").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    // The lock alone marks this writer as alive, as both ".vellumark-" files hold the same bytes.
    // flock locks belong to the open file, so one taken here also holds against the store in the
    // same process.
    ASSERT_EQ(flock(live, LOCK_EX), 0);
    mDomain.Set("k", num(2).get());
    ASSERT_TRUE(mDomain.Sync()) << mDomain.Failure();
    // Closed after the synchronise, since closing gives up the lock and the file would then count
    // as abandoned.
    close(live);
    // ".backup" is as long as ".x9Y8z7", so the length of a suffix is no ground for deleting a
    // file.
    EXPECT_EQ(FolderEntries(folder),
              (std::vector<std::string>{".vellumark-LiVe99", "com.example.App.plist",
                                        "com.example.App.plist.backup", "notes.txt"}));
}

TEST_F(SynchronizeTest, TheFilesFormatAndModeAreKept) {
    for (const auto format : {kCFPropertyListBinaryFormat_v1_0, kCFPropertyListXMLFormat_v1_0}) {
        SCOPED_TRACE(format);
        _CFPreferencesResetForTests();
        WritePlistFile(File(), Dict({{"k", num(1).get()}}).get(), format);
        // Differs from the 0600 of a new file, so a mode lost when the file is replaced would
        // show.
        std::filesystem::permissions(File(), std::filesystem::perms(0640));
        mDomain.Set("k", num(2).get());
        ASSERT_TRUE(mDomain.Sync());
        CFPropertyListFormat written = 0;
        const auto stored = ReadPlistFile(File(), &written);
        EXPECT_EQ(written, format);
        EXPECT_TRUE(CFEqual(CFDictionaryGetValue(stored.get(), str("k").get()), num(2).get()));
        EXPECT_EQ(ModeOf(File()), 0640u);
    }
}

TEST_F(SynchronizeTest, ANewFileIsBinaryAndPrivate) {
    mDomain.Set("k", num(1).get());
    ASSERT_TRUE(mDomain.Sync());
    // The eight bytes that open a binary property list.
    EXPECT_EQ(FileBytes(File()).substr(0, 8), "bplist00");
    EXPECT_EQ(ModeOf(File()), 0600u);
}

TEST_F(SynchronizeTest, ALinkedFileIsWrittenThroughTheLink) {
    const std::filesystem::path target = mRoot.Root() / "Shared" / "real.plist";
    // The target lies inside the root; a link that leads out of it is refused.
    WritePlistFile(target, Dict({{"k", num(1).get()}}).get());
    std::filesystem::create_directories(File().parent_path());
    std::filesystem::create_symlink(target, File());
    mDomain.Set("k", num(2).get());
    ASSERT_TRUE(mDomain.Sync());
    // Renaming a new file over the link would have turned it into a plain file and left the target
    // at 1.
    EXPECT_TRUE(std::filesystem::is_symlink(File()));
    EXPECT_TRUE(
        CFEqual(CFDictionaryGetValue(ReadPlistFile(target).get(), str("k").get()), num(2).get()));
}

TEST_F(SynchronizeTest, AFolderInThePlaceOfTheFileIsLeftAlone) {
    // The folder is not empty, so its content shows whether the store cleared the place for its
    // file.
    std::filesystem::create_directories(File() / "inside");
    mDomain.Set("k", num(1).get());
    EXPECT_FALSE(mDomain.Sync());
    EXPECT_TRUE(std::filesystem::is_directory(File() / "inside"));
    // No temporary file is left beside the folder either.
    EXPECT_EQ(FolderEntries(mRoot.UserPreferences()), std::vector<std::string>{File().filename()});
}

} // namespace
