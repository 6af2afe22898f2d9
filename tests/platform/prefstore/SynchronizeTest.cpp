// What synchronise does with the file: other writers' keys survive, a file that does not parse is
// never touched, an interrupted write leaves the old file, and format and mode are kept.
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class SynchronizeTest : public StoreTest {
protected:
    std::filesystem::path File() const { return mRoot.UserPreferences() / "com.example.App.plist"; }

    TestDomain mDomain{"com.example.App"};
};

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
    ASSERT_NE(stored.get(), nullptr);
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(stored.get(), str("k").get()), str("v").get()));
}

TEST_F(SynchronizeTest, KeysOtherWritersStoredMeanwhileSurvive) {
    WritePlistFile(File(), Dict({{"mine", num(1).get()}, {"theirs", num(1).get()}}).get());
    EXPECT_NE(mDomain.Copy("mine").get(), nullptr); // loaded now
    // Another process changes a key of its own and adds one.
    WritePlistFile(
        File(),
        Dict({{"mine", num(1).get()}, {"theirs", num(2).get()}, {"added", num(3).get()}}).get());
    mDomain.Set("mine", num(10).get());
    ASSERT_TRUE(mDomain.Sync());
    const auto stored = ReadPlistFile(File());
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(stored.get(), str("mine").get()), num(10).get()));
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(stored.get(), str("theirs").get()), num(2).get()));
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(stored.get(), str("added").get()), num(3).get()));
    // And this process now reads what the others stored.
    EXPECT_TRUE(CFEqual(mDomain.Copy("theirs").get(), num(2).get()));
}

TEST_F(SynchronizeTest, ARemovalIsWrittenAndOtherKeysStay) {
    WritePlistFile(File(), Dict({{"gone", num(1).get()}, {"kept", num(2).get()}}).get());
    mDomain.Set("gone", nullptr);
    EXPECT_EQ(mDomain.Copy("gone").get(), nullptr);
    ASSERT_TRUE(mDomain.Sync());
    const auto stored = ReadPlistFile(File());
    EXPECT_FALSE(HasKey(stored.get(), "gone"));
    EXPECT_TRUE(HasKey(stored.get(), "kept"));
}

TEST_F(SynchronizeTest, SynchroniseWithoutChangesRereadsTheFile) {
    EXPECT_EQ(mDomain.Copy("k").get(), nullptr);
    WritePlistFile(File(), Dict({{"k", num(1).get()}}).get());
    EXPECT_EQ(mDomain.Copy("k").get(), nullptr); // not seen before synchronise
    const std::string before = FileBytes(File());
    ASSERT_TRUE(mDomain.Sync());
    EXPECT_NE(mDomain.Copy("k").get(), nullptr);
    EXPECT_EQ(FileBytes(File()), before);
}

TEST_F(SynchronizeTest, OnlyRemovalsInADomainWithoutFileMakeNoFile) {
    mDomain.Set("k", nullptr);
    EXPECT_TRUE(mDomain.Sync());
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(SynchronizeTest, RemovingTheLastKeyRemovesTheFile) {
    WritePlistFile(File(), Dict({{"k", num(1).get()}}).get());
    mDomain.Set("k", nullptr);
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
    const std::string binary = [&] {
        WritePlistFile(File(), Dict({{"a", str("b").get()}}).get());
        return FileBytes(File());
    }();
    const std::vector<std::pair<const char*, std::string>> files = {
        {"garbage", "this is no property list"},
        {"empty", ""},
        {"truncated XML", xml.substr(0, xml.size() / 2)},
        {"truncated binary", binary.substr(0, binary.size() - 5)},
        {"an array at the top", "<plist><array><string>x</string></array></plist>"},
    };
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        _CFPreferencesResetForTests();
        WriteBytes(File(), bytes);
        EXPECT_EQ(mDomain.Keys().get(), nullptr);
        EXPECT_EQ(mDomain.Copy("a").get(), nullptr);
        mDomain.Set("new", num(1).get());
        EXPECT_TRUE(CFEqual(mDomain.Copy("new").get(), num(1).get())); // still visible here
        EXPECT_FALSE(mDomain.Sync());
        EXPECT_EQ(FileBytes(File()), bytes);
        EXPECT_EQ(FolderEntries(mRoot.UserPreferences()),
                  std::vector<std::string>{File().filename()});
    }
}

TEST_F(SynchronizeTest, ChangesWaitUntilTheFileParsesAgain) {
    WriteBytes(File(), "broken");
    mDomain.Set("k", num(1).get());
    EXPECT_FALSE(mDomain.Sync());
    WritePlistFile(File(), Dict({{"other", num(2).get()}}).get());
    ASSERT_TRUE(mDomain.Sync());
    const auto stored = ReadPlistFile(File());
    EXPECT_TRUE(HasKey(stored.get(), "k"));
    EXPECT_TRUE(HasKey(stored.get(), "other"));
}

// A caller rewrites a key by removing it and then setting its new value. When the store refuses
// the new value (no property list, or nested deeper than a file can hold), the key keeps the value
// it had, and the next synchronise says that a write failed instead of storing the removal.
TEST_F(SynchronizeTest, ARefusedValueLeavesTheKeyAsItWasAndFailsTheNextSynchronise) {
    Owned<CFTypeRef> deep(num(1).release());
    for (int level = 0; level < kCFPropertyListMaxDepth; ++level) {
        const void* element = deep.get();
        deep = Owned<CFTypeRef>(CFArrayCreate(nullptr, &element, 1, &kCFTypeArrayCallBacks));
    }
    const auto withNull = Dict({{"inner", kCFNull}});
    const std::vector<std::pair<const char*, CFTypeRef>> refused = {
        {"a null inside", withNull.get()},
        {"too deep for a file", deep.get()},
    };
    const auto is = [](CFTypeRef value, long long expected) {
        return value != nullptr && CFEqual(value, num(expected).get());
    };
    for (const auto& [what, value] : refused) {
        SCOPED_TRACE(what);
        _CFPreferencesResetForTests();
        WritePlistFile(File(), Dict({{"K", num(1).get()}, {"other", num(2).get()}}).get());
        mDomain.Set("other", num(3).get());
        mDomain.Set("K", nullptr);
        mDomain.Set("K", value);
        EXPECT_TRUE(is(mDomain.Copy("K").get(), 1));
        EXPECT_FALSE(mDomain.Sync());
        auto stored = ReadPlistFile(File());
        EXPECT_TRUE(is(CFDictionaryGetValue(stored.get(), str("K").get()), 1));
        EXPECT_TRUE(is(CFDictionaryGetValue(stored.get(), str("other").get()), 3));
        EXPECT_TRUE(mDomain.Sync()) << "the failure is reported once";
        stored = ReadPlistFile(File());
        EXPECT_TRUE(is(CFDictionaryGetValue(stored.get(), str("K").get()), 1));
    }
}

TEST_F(SynchronizeTest, AnInterruptedWriteLeavesTheOldFileAndNoTemporaryFile) {
    WritePlistFile(File(), Dict({{"k", num(1).get()}}).get());
    const std::string before = FileBytes(File());
    mDomain.Set("k", num(2).get());
    for (const auto failure :
         {_kCFPreferencesFailAfterTemporaryFile, _kCFPreferencesFailBeforeWriting}) {
        _CFPreferencesSetSynchronizeFailure(failure);
        EXPECT_FALSE(mDomain.Sync());
        EXPECT_EQ(FileBytes(File()), before);
        EXPECT_EQ(FolderEntries(mRoot.UserPreferences()),
                  std::vector<std::string>{File().filename()});
        EXPECT_TRUE(CFEqual(mDomain.Copy("k").get(), num(2).get()));
    }
    _CFPreferencesSetSynchronizeFailure(_kCFPreferencesNoFailure);
    ASSERT_TRUE(mDomain.Sync()); // the change was kept for the next try
    EXPECT_TRUE(
        CFEqual(CFDictionaryGetValue(ReadPlistFile(File()).get(), str("k").get()), num(2).get()));
}

TEST_F(SynchronizeTest, TheFilesFormatAndModeAreKept) {
    for (const auto format : {kCFPropertyListBinaryFormat_v1_0, kCFPropertyListXMLFormat_v1_0}) {
        SCOPED_TRACE(format);
        _CFPreferencesResetForTests();
        WritePlistFile(File(), Dict({{"k", num(1).get()}}).get(), format);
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
    EXPECT_EQ(FileBytes(File()).substr(0, 8), "bplist00");
    EXPECT_EQ(ModeOf(File()), 0600u);
}

TEST_F(SynchronizeTest, ALinkedFileIsWrittenThroughTheLink) {
    const std::filesystem::path target = mRoot.Root() / "Shared" / "real.plist";
    WritePlistFile(target, Dict({{"k", num(1).get()}}).get());
    std::filesystem::create_directories(File().parent_path());
    std::filesystem::create_symlink(target, File());
    mDomain.Set("k", num(2).get());
    ASSERT_TRUE(mDomain.Sync());
    EXPECT_TRUE(std::filesystem::is_symlink(File()));
    EXPECT_TRUE(
        CFEqual(CFDictionaryGetValue(ReadPlistFile(target).get(), str("k").get()), num(2).get()));
}

TEST_F(SynchronizeTest, AFolderInThePlaceOfTheFileIsLeftAlone) {
    std::filesystem::create_directories(File() / "inside");
    mDomain.Set("k", num(1).get());
    EXPECT_FALSE(mDomain.Sync());
    EXPECT_TRUE(std::filesystem::is_directory(File() / "inside"));
    EXPECT_EQ(FolderEntries(mRoot.UserPreferences()), std::vector<std::string>{File().filename()});
}

} // namespace
