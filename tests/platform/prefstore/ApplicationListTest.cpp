// The application list and map: which files count as domains, in which folders.
#include "StoreTestSupport.h"

#include "framework/FunctionRegistry.h"

#include <gmock/gmock.h>

namespace {

// Writes one-byte files into the preference folders under mRoot and checks what
// CFPreferencesCopyApplicationList and _CFPreferencesCopyApplicationMap make of them. The contents
// are no property list, so the results rest on file names and folders alone. The list gives domain
// names, while the map leads from a name to the folders that hold it. The last test reaches the
// map function through the registry and calls it by pointer.
class ApplicationListTest : public StoreTest {
protected:
    void Touch(const std::filesystem::path& file) { WriteBytes(file, "x"); }

    Owned<CFArrayRef> List(bool host = false) const {
        return Owned<CFArrayRef>(CFPreferencesCopyApplicationList(
            host ? kCFPreferencesAnyUser : kCFPreferencesCurrentUser,
            host ? kCFPreferencesCurrentHost : kCFPreferencesAnyHost));
    }
    Owned<CFDictionaryRef> Map() const {
        return Owned<CFDictionaryRef>(
            _CFPreferencesCopyApplicationMap(kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
    }
    // A name missing from the map gives a null array, which ends the loop at once, so the result
    // is empty and a comparison fails without a crash.
    std::vector<std::string> FoldersOf(CFDictionaryRef map, const char* name) const {
        std::vector<std::string> paths;
        const auto urls = static_cast<CFArrayRef>(CFDictionaryGetValue(map, str(name).get()));
        for (CFIndex i = 0; urls != nullptr && i < CFArrayGetCount(urls); ++i) {
            const auto url = static_cast<CFURLRef>(CFArrayGetValueAtIndex(urls, i));
            EXPECT_TRUE(CFURLHasDirectoryPath(url));
            const Owned<CFStringRef> path(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
            paths.push_back(text(path.get()));
        }
        return paths;
    }
};

// An empty store gives null rather than an empty array or map, so a caller has to test the result
// before counting.
TEST_F(ApplicationListTest, NoDomainsGiveNull) {
    EXPECT_EQ(List().get(), nullptr);
    EXPECT_EQ(Map().get(), nullptr);
}

TEST_F(ApplicationListTest, UserAndContainerDomainsAreListedOnce) {
    Touch(mRoot.UserPreferences() / "com.b.plist");
    Touch(mRoot.UserPreferences() / "com.a.plist");
    Touch(mRoot.UserPreferences() / ".GlobalPreferences.plist");
    Touch(mRoot.UserPreferences() / ".hidden.plist");
    Touch(mRoot.UserPreferences() / "com.c.plist.Xy12Ab"); // a temporary file
    Touch(mRoot.UserPreferences() / "notes.txt");
    Touch(mRoot.UserPreferences() / ".plist");
    std::filesystem::create_directories(mRoot.UserPreferences() / "folder.plist");
    // This container holds a second com.a, so the name exists in two folders but may appear only
    // once in the list.
    Touch(mRoot.ContainerPreferences("com.sand") / "com.sand.plist");
    Touch(mRoot.ContainerPreferences("com.sand") / "com.a.plist");
    Touch(mRoot.HostPreferences() / "com.host.plist");

    EXPECT_THAT(Texts(List().get()), testing::ElementsAre("com.a", "com.b", "com.sand"));
    EXPECT_THAT(Texts(List(true).get()), testing::ElementsAre("com.host"));

    const auto map = Map();
    EXPECT_EQ(CFDictionaryGetCount(map.get()), 3);
    // The map keeps both folders of com.a, the user's before the container's.
    EXPECT_THAT(FoldersOf(map.get(), "com.a"),
                testing::ElementsAre(mRoot.UserPreferences().string(),
                                     mRoot.ContainerPreferences("com.sand").string()));
    EXPECT_THAT(FoldersOf(map.get(), "com.sand"),
                testing::ElementsAre(mRoot.ContainerPreferences("com.sand").string()));
}

TEST_F(ApplicationListTest, TheMapIsFoundByNameInTheRegistry) {
    // Registration comes first, as the lookup below searches the registry by function and
    // framework name.
    _CFPreferencesRegisterRunTimeFunctions();
    using MapFunction = CFDictionaryRef(CFStringRef, CFStringRef);
    auto* function = framework::FunctionRegistry::Find<MapFunction>(
        "_CFPreferencesCopyApplicationMap", "Carbon.framework");
    ASSERT_NE(function, nullptr);
    Touch(mRoot.UserPreferences() / "com.a.plist");
    const Owned<CFDictionaryRef> map(function(kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
    EXPECT_EQ(CFDictionaryGetCount(map.get()), 1);

    // With this object in scope, the lookup that succeeded above gives null.
    const framework::FunctionRegistry::Hidden hidden("_CFPreferencesCopyApplicationMap");
    EXPECT_EQ(
        framework::FunctionRegistry::Find("_CFPreferencesCopyApplicationMap", "Carbon.framework"),
        nullptr);
}

} // namespace
