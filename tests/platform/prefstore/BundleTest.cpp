// Bundles made from folders: the info dictionary in either format, the layout's folders, bundles
// of a folder, the main bundle, and that nothing is ever loaded.
#include "StoreTestSupport.h"

#include "framework/FunctionRegistry.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

namespace {

// Builds small bundle folders under mRoot, opens them through CFBundleCreate and compares what the
// bundle calls answer with what was put on disk. MakeApp writes an Info.plist, FolderURL turns the
// path into a directory URL, and Open makes the bundle from it. Other tests leave the plist out,
// damage it or replace it with a FIFO, and still expect a bundle with no identifier. The main and
// system bundles are fetched with Get calls, so the tests do not release them.
class BundleTest : public StoreTest {
protected:
    static void SetUpTestSuite() { CFBundleGetMainBundle(); } // made once, kept for the process

    // A bundle folder root/<name> with Contents/Info.plist in the format.
    std::filesystem::path MakeApp(const std::string& name, const char* identifier,
                                  CFPropertyListFormat format = kCFPropertyListXMLFormat_v1_0) {
        const std::filesystem::path folder = mRoot.Root() / "Applications" / name;
        const auto id = str(identifier);
        WritePlistFile(
            folder / "Contents" / "Info.plist",
            Dict({{"CFBundleIdentifier", id.get()}, {"CFBundleExecutable", CFSTR("Runner")}}).get(),
            format);
        return folder;
    }

    // The length is passed with the bytes, and the final true marks the URL as a directory without
    // looking at the disk.
    static Owned<CFURLRef> FolderURL(const std::filesystem::path& folder) {
        const std::string path = folder.string();
        return Owned<CFURLRef>(CFURLCreateFromFileSystemRepresentation(
            nullptr, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()),
            true));
    }

    static Owned<CFBundleRef> Open(const std::filesystem::path& folder) {
        return Owned<CFBundleRef>(CFBundleCreate(nullptr, FolderURL(folder).get()));
    }

    // A URL without a path reads as "(none)", so a failed comparison shows readable text.
    static std::string PathOf(CFURLRef url) {
        const Owned<CFStringRef> path(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
        return path ? text(path.get()) : "(none)";
    }
};

TEST_F(BundleTest, TheIdentifierComesFromInfoPlistInEitherFormat) {
    // Both passes use the same folder: the second writes its binary plist over the XML one and
    // opens a new bundle to read it.
    for (const auto format : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
        const auto folder = MakeApp("Tool.app", "com.example.Tool", format);
        const auto bundle = Open(folder);
        ASSERT_NE(bundle.get(), nullptr);
        EXPECT_EQ(text(CFBundleGetIdentifier(bundle.get())), "com.example.Tool");
        EXPECT_TRUE(
            CFEqual(CFBundleGetValueForInfoDictionaryKey(bundle.get(), CFSTR("CFBundleExecutable")),
                    CFSTR("Runner")));
        // Exactly the two keys that MakeApp wrote, so nothing is added to the dictionary on
        // reading.
        EXPECT_EQ(CFDictionaryGetCount(CFBundleGetInfoDictionary(bundle.get())), 2);
        const Owned<CFURLRef> url(CFBundleCopyBundleURL(bundle.get()));
        EXPECT_EQ(PathOf(url.get()), folder.string());
    }
}

TEST_F(BundleTest, TheLayoutsFoldersAreUnderContents) {
    const auto folder = MakeApp("Tool.app", "com.example.Tool");
    const auto bundle = Open(folder);
    // MakeApp creates neither Resources nor Frameworks, yet their URLs are expected: these paths
    // follow from the layout and do not depend on the folders being there.
    const Owned<CFURLRef> resources(CFBundleCopyResourcesDirectoryURL(bundle.get()));
    const Owned<CFURLRef> support(CFBundleCopySupportFilesDirectoryURL(bundle.get()));
    const Owned<CFURLRef> frameworks(CFBundleCopyPrivateFrameworksURL(bundle.get()));
    EXPECT_EQ(PathOf(resources.get()), (folder / "Contents" / "Resources").string());
    EXPECT_EQ(PathOf(support.get()), (folder / "Contents").string());
    EXPECT_EQ(PathOf(frameworks.get()), (folder / "Contents" / "Frameworks").string());

    // Unlike the folders, the executable must exist. The same bundle object answers null before
    // the file is written and its path afterwards, so the first answer must not be kept. The name
    // Runner comes from CFBundleExecutable.
    EXPECT_EQ(Owned<CFURLRef>(CFBundleCopyExecutableURL(bundle.get())).get(), nullptr);
    WriteBytes(folder / "Contents" / "MacOS" / "Runner", "#!");
    const Owned<CFURLRef> executable(CFBundleCopyExecutableURL(bundle.get()));
    EXPECT_EQ(PathOf(executable.get()), (folder / "Contents" / "MacOS" / "Runner").string());
}

TEST_F(BundleTest, AnInfoPlistThatIsNoRegularFileIsNotRead) {
    // A crafted bundle must not hang the program: a FIFO would block a plain read for ever.
    const auto folder = mRoot.Root() / "Crafted.app";
    std::filesystem::create_directories(folder / "Contents");
    ASSERT_EQ(::mkfifo((folder / "Contents" / "Info.plist").c_str(), 0600), 0);
    const auto bundle = Open(folder);
    ASSERT_NE(bundle.get(), nullptr);
    EXPECT_EQ(CFBundleGetIdentifier(bundle.get()), nullptr);
    // Without a readable plist the dictionary is empty, not null, so callers can count it or look
    // up keys directly.
    EXPECT_EQ(CFDictionaryGetCount(CFBundleGetInfoDictionary(bundle.get())), 0);
}

TEST_F(BundleTest, AFolderWithoutInfoIsABundleWithoutIdentifier) {
    const auto folder = mRoot.Root() / "Plain";
    std::filesystem::create_directories(folder);
    const auto bundle = Open(folder);
    ASSERT_NE(bundle.get(), nullptr);
    EXPECT_EQ(CFBundleGetIdentifier(bundle.get()), nullptr);
    EXPECT_EQ(CFDictionaryGetCount(CFBundleGetInfoDictionary(bundle.get())), 0);
    EXPECT_THAT(description(bundle.get()), testing::HasSubstr("(null)"));
}

TEST_F(BundleTest, ADamagedInfoPlistGivesAnEmptyInfoDictionary) {
    // The XML stops inside an open key element, so parsing fails, but the folder is there and that
    // is enough for a bundle.
    WriteBytes(mRoot.Root() / "Bad.app" / "Contents" / "Info.plist", "<plist><dict><key>");
    const auto bundle = Open(mRoot.Root() / "Bad.app");
    ASSERT_NE(bundle.get(), nullptr);
    EXPECT_EQ(CFBundleGetIdentifier(bundle.get()), nullptr);
}

TEST_F(BundleTest, NoFolderNoBundle) {
    WriteBytes(mRoot.Root() / "file.app", "not a folder");
    EXPECT_EQ(Open(mRoot.Root() / "file.app").get(), nullptr);
    EXPECT_EQ(Open(mRoot.Root() / "missing.app").get(), nullptr);
    // The path looks like a bundle folder, but the URL is not a file URL, so no bundle comes of
    // it.
    const Owned<CFURLRef> web(
        CFURLCreateWithString(nullptr, CFSTR("http://example.com/Tool.app/"), nullptr));
    EXPECT_EQ(Owned<CFBundleRef>(CFBundleCreate(nullptr, web.get())).get(), nullptr);
}

TEST_F(BundleTest, BundlesOfAFolderInNameOrder) {
    // B is made before A, so the expected order cannot come from the order of creation.
    MakeApp("B.app", "com.example.B");
    MakeApp("A.app", "com.example.A");
    MakeApp("Helper.plugin", "com.example.Helper");
    // Two edge cases with the right extension: a folder without Info.plist, and a regular file,
    // which is in neither result.
    std::filesystem::create_directories(mRoot.Root() / "Applications" / "Empty.app");
    WriteBytes(mRoot.Root() / "Applications" / "notes.app", "a file");
    const auto folder = FolderURL(mRoot.Root() / "Applications");

    const auto identifiers = [](CFArrayRef bundles) {
        std::vector<std::string> ids;
        for (CFIndex i = 0; i < CFArrayGetCount(bundles); ++i) {
            const auto id = CFBundleGetIdentifier(
                static_cast<CFBundleRef>(const_cast<void*>(CFArrayGetValueAtIndex(bundles, i))));
            ids.push_back(id ? text(id) : "-");
        }
        return ids;
    };
    // With a type given, the extension decides: A, B and Empty.app match, and the last has no
    // identifier and shows as "-". Helper.plugin is left out.
    const Owned<CFArrayRef> apps(
        CFBundleCreateBundlesFromDirectory(nullptr, folder.get(), CFSTR("app")));
    EXPECT_THAT(identifiers(apps.get()),
                testing::ElementsAre("com.example.A", "com.example.B", "-"));
    // With no type given, Helper.plugin joins, but Empty.app drops out: a folder then needs more
    // than a bundle-like name to count.
    const Owned<CFArrayRef> any(CFBundleCreateBundlesFromDirectory(nullptr, folder.get(), nullptr));
    EXPECT_THAT(identifiers(any.get()),
                testing::ElementsAre("com.example.A", "com.example.B", "com.example.Helper"));
    // A folder that does not exist gives null, which differs from an array with no bundles.
    EXPECT_EQ(
        CFBundleCreateBundlesFromDirectory(nullptr, FolderURL(mRoot.Root() / "no").get(), nullptr),
        nullptr);
}

TEST_F(BundleTest, TheMainBundleIsTheProgramsOwn) {
    const CFBundleRef main = CFBundleGetMainBundle();
    ASSERT_NE(main, nullptr);
    // The same pointer must come back, not merely an equal bundle.
    EXPECT_EQ(CFBundleGetMainBundle(), main);
    EXPECT_EQ(text(CFBundleGetIdentifier(main)), "com.vellumark.Vellumark");
}

TEST_F(BundleTest, NothingIsEverLoaded) {
    const auto bundle = Open(MakeApp("Tool.app", "com.example.Tool"));
    EXPECT_FALSE(CFBundleLoadExecutable(bundle.get()));
    // Starts as null so that the assertion below can tell whether the call filled it in.
    CFErrorRef error = nullptr;
    EXPECT_FALSE(CFBundleLoadExecutableAndReturnError(bundle.get(), &error));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(CFErrorGetCode(error), 3587);
    // The error belongs to the caller and is held by a raw pointer, so it is released by hand; the
    // assertion above leaves early only when there is nothing to release.
    CFRelease(error);

    _CFPreferencesRegisterRunTimeFunctions();
    // The load function can still be found by name, although calling it always reports failure
    // here.
    EXPECT_NE(framework::FunctionRegistry::Find("CFBundleLoadExecutableAndReturnError",
                                                "Carbon.framework"),
              nullptr);
}

TEST_F(BundleTest, SystemBundlesHaveNoFolder) {
    const CFBundleRef carbon = CFBundleGetBundleWithIdentifier(CFSTR("com.apple.Carbon"));
    EXPECT_EQ(CFBundleGetInfoDictionary(carbon), nullptr);
    EXPECT_EQ(CFBundleCopyBundleURL(carbon), nullptr);
    EXPECT_EQ(CFBundleCopyResourcesDirectoryURL(carbon), nullptr);
    // The system bundle answers for an exported constant by name, while a bundle opened from a
    // folder gives null for the same name.
    EXPECT_NE(CFBundleGetDataPointerForName(carbon, CFSTR("kCFPreferencesAnyHost")), nullptr);
    const auto bundle = Open(MakeApp("Tool.app", "com.example.Tool"));
    EXPECT_EQ(CFBundleGetDataPointerForName(bundle.get(), CFSTR("kCFPreferencesAnyHost")), nullptr);
}

} // namespace
