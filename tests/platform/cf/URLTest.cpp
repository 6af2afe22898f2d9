// URLs: validity, relative references and their base, components, file-system paths.
#include "CFLiveObjects.h"
#include "CFTestSupport.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

class URLTest : public CFLiveObjectsTest {};

Owned<CFURLRef> url(const char* text, CFURLRef base = nullptr) {
    return Owned<CFURLRef>(CFURLCreateWithString(nullptr, str(text).get(), base));
}

Owned<CFURLRef> pathURL(const std::string& path, bool directory,
                        CFURLPathStyle style = kCFURLPOSIXPathStyle) {
    return Owned<CFURLRef>(
        CFURLCreateWithFileSystemPath(nullptr, str(path.c_str()).get(), style, directory));
}

// The text of an owned string, or nothing for NULL.
std::optional<std::string> take(CFStringRef copied) {
    const Owned<CFStringRef> owned(copied);
    return copied ? std::optional<std::string>(text(copied)) : std::nullopt;
}

std::string absoluteText(CFURLRef u) {
    const Owned<CFURLRef> absolute(CFURLCopyAbsoluteURL(u));
    return text(CFURLGetString(absolute.get()));
}

std::optional<std::string> representation(CFURLRef u, bool resolve = true, CFIndex size = 1024) {
    std::vector<UInt8> buffer(static_cast<size_t>(size));
    if (!CFURLGetFileSystemRepresentation(u, resolve, buffer.data(), size)) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(buffer.data()));
}

TEST_F(URLTest, TextsThatAreNoURLGiveNull) {
    for (const char* bad : {"has space", "caf\xc3\xa9", "100%", "%zz", "a\"b", "a<b>", "a#b#c",
                            "back\\slash", "tab\there"}) {
        EXPECT_EQ(url(bad).get(), nullptr) << bad;
    }
    for (const char* good : {"http://example.com/", "mailto:someone@example.com", "relative/path",
                             "", "file:///tmp/a%20b", "?q=1#top"}) {
        EXPECT_NE(url(good).get(), nullptr) << good;
    }
}

TEST_F(URLTest, RelativeURLKeepsItsTextAndResolvesAgainstItsBase) {
    const auto base = url("http://example.com/dir/page.html?x=1");
    const auto relative = url("../other/./file.txt", base.get());
    EXPECT_EQ(text(CFURLGetString(relative.get())), "../other/./file.txt");
    EXPECT_EQ(CFURLGetBaseURL(relative.get()), base.get());
    EXPECT_EQ(absoluteText(relative.get()), "http://example.com/other/file.txt");
    EXPECT_EQ(CFURLGetBaseURL(base.get()), nullptr);
}

TEST_F(URLTest, ResolutionFollowsTheGenericRules) {
    const auto base = url("http://a/b/c/d;p?q");
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"", "http://a/b/c/d;p?q"},
        {"..", "http://a/b/"},
        {"../../../g", "http://a/g"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"https://other/x/../y", "https://other/y"},
    };
    for (const auto& [reference, expected] : cases) {
        EXPECT_EQ(absoluteText(url(reference, base.get()).get()), expected) << reference;
    }
}

TEST_F(URLTest, ComponentsOfAFullURL) {
    const auto u = url("https://us%20er:p%40ss@Example.COM:8080/a%20b/c?x=1%262&y#frag");
    EXPECT_EQ(take(CFURLCopyScheme(u.get())), "https");
    EXPECT_EQ(take(CFURLCopyNetLocation(u.get())), "us%20er:p%40ss@Example.COM:8080");
    EXPECT_EQ(take(CFURLCopyHostName(u.get())), "Example.COM");
    EXPECT_EQ(take(CFURLCopyUserName(u.get())), "us er");
    EXPECT_EQ(take(CFURLCopyPassword(u.get())), "p@ss");
    EXPECT_EQ(take(CFURLCopyPath(u.get())), "/a%20b/c");
    EXPECT_EQ(take(CFURLCopyLastPathComponent(u.get())), "c");
    EXPECT_EQ(take(CFURLCopyQueryString(u.get(), nullptr)), "x=1%262&y");
    EXPECT_EQ(take(CFURLCopyQueryString(u.get(), str("").get())), "x=1&2&y");
    EXPECT_EQ(take(CFURLCopyQueryString(u.get(), str("&").get())), "x=1%262&y");
    EXPECT_EQ(CFURLGetPortNumber(u.get()), 8080);
    EXPECT_TRUE(CFURLCanBeDecomposed(u.get()));
}

TEST_F(URLTest, MissingComponentsAreNullAndNoPortIsMinusOne) {
    const auto u = url("file:///tmp/x");
    EXPECT_EQ(take(CFURLCopyHostName(u.get())), std::nullopt);
    EXPECT_EQ(take(CFURLCopyUserName(u.get())), std::nullopt);
    EXPECT_EQ(take(CFURLCopyPassword(u.get())), std::nullopt);
    EXPECT_EQ(take(CFURLCopyQueryString(u.get(), nullptr)), std::nullopt);
    EXPECT_EQ(take(CFURLCopyNetLocation(u.get())), "");
    EXPECT_EQ(CFURLGetPortNumber(u.get()), -1);
    EXPECT_EQ(CFURLGetPortNumber(url("http://[::1]/").get()), -1);
    EXPECT_EQ(CFURLGetPortNumber(url("http://[::1]:81/").get()), 81);
    EXPECT_EQ(take(CFURLCopyHostName(url("http://[::1]:81/").get())), "::1");
}

TEST_F(URLTest, OpaqueURLsHaveOnlyAScheme) {
    const auto u = url("mailto:someone@example.com");
    EXPECT_FALSE(CFURLCanBeDecomposed(u.get()));
    EXPECT_EQ(take(CFURLCopyScheme(u.get())), "mailto");
    EXPECT_EQ(take(CFURLCopyHostName(u.get())), std::nullopt);
    EXPECT_EQ(take(CFURLCopyPath(u.get())), std::nullopt);
    EXPECT_EQ(representation(u.get()), std::nullopt);
}

TEST_F(URLTest, FileURLOfAPathEscapesAndComesBack) {
    const std::string path = "/tmp/a b/caf\xc3\xa9?#%:x";
    const auto u = pathURL(path, false);
    EXPECT_EQ(text(CFURLGetString(u.get())), "file:///tmp/a%20b/caf%C3%A9%3F%23%25:x");
    EXPECT_EQ(representation(u.get()), path);
    EXPECT_EQ(take(CFURLCopyFileSystemPath(u.get(), kCFURLPOSIXPathStyle)), path);
    EXPECT_FALSE(CFURLHasDirectoryPath(u.get()));
}

TEST_F(URLTest, DirectoryURLsEndInASlashAndTheirPathsDoNot) {
    const auto u = pathURL("/tmp/folder", true);
    EXPECT_EQ(text(CFURLGetString(u.get())), "file:///tmp/folder/");
    EXPECT_TRUE(CFURLHasDirectoryPath(u.get()));
    EXPECT_EQ(representation(u.get()), "/tmp/folder");
    EXPECT_EQ(representation(pathURL("/", true).get()), "/");
}

TEST_F(URLTest, RelativePathIsRelativeToTheCurrentFolder) {
    const auto u = pathURL("sub/file:1", false);
    ASSERT_NE(CFURLGetBaseURL(u.get()), nullptr);
    EXPECT_EQ(representation(u.get(), false), "sub/file:1");
    EXPECT_EQ(representation(u.get(), true),
              (std::filesystem::current_path() / "sub/file:1").string());
}

TEST_F(URLTest, HFSPathsNameThePOSIXPath) {
    EXPECT_EQ(representation(pathURL("Disk:Users:a/b:file", false, kCFURLHFSPathStyle).get()),
              "/Users/a:b/file");
    EXPECT_EQ(representation(pathURL("Disk:", true, kCFURLHFSPathStyle).get()), "/");
    EXPECT_EQ(pathURL("C:\\x", false, kCFURLWindowsPathStyle).get(), nullptr);
    EXPECT_EQ(pathURL("", false).get(), nullptr);
}

TEST_F(URLTest, NonFileURLsHaveNoFileSystemPath) {
    EXPECT_EQ(representation(url("http://example.com/x").get()), std::nullopt);
    EXPECT_EQ(representation(url("file://otherhost/x").get()), std::nullopt);
    EXPECT_EQ(representation(url("file://localhost/x").get()), "/x");
    EXPECT_EQ(representation(url("file:///nul%00inside").get()), std::nullopt);
}

TEST_F(URLTest, RepresentationNeedsRoomForTheTerminator) {
    const auto u = pathURL("/abc", false);
    EXPECT_EQ(representation(u.get(), true, 4), std::nullopt);
    EXPECT_EQ(representation(u.get(), true, 5), "/abc");
}

TEST_F(URLTest, AppendingAndDeletingPathComponents) {
    const auto folder = pathURL("/Applications", true);
    const Owned<CFURLRef> app(CFURLCreateCopyAppendingPathComponent(nullptr, folder.get(),
                                                                    str("My App.app").get(), true));
    EXPECT_EQ(text(CFURLGetString(app.get())), "file:///Applications/My%20App.app/");
    const Owned<CFURLRef> contents(
        CFURLCreateCopyAppendingPathComponent(nullptr, app.get(), str("Contents").get(), false));
    EXPECT_EQ(representation(contents.get()), "/Applications/My App.app/Contents");
    const Owned<CFURLRef> up(CFURLCreateCopyDeletingLastPathComponent(nullptr, contents.get()));
    EXPECT_TRUE(CFEqual(up.get(), app.get()));
}

TEST_F(URLTest, EqualityHashAndDescription) {
    const auto a = url("http://example.com/x");
    const auto b = url("http://example.com/x");
    const auto base = url("http://example.com/");
    const auto relative = url("x", base.get());
    EXPECT_TRUE(CFEqual(a.get(), b.get()));
    EXPECT_EQ(CFHash(a.get()), CFHash(b.get()));
    EXPECT_FALSE(CFEqual(a.get(), relative.get())); // same target, different URL
    EXPECT_EQ(CFGetTypeID(a.get()), CFURLGetTypeID());
    EXPECT_THAT(description(relative.get()), testing::HasSubstr("base = http://example.com/"));
}

TEST_F(URLTest, AbsoluteURLOfAnAbsoluteURLIsItself) {
    const auto a = url("http://example.com/x");
    const Owned<CFURLRef> absolute(CFURLCopyAbsoluteURL(a.get()));
    EXPECT_EQ(absolute.get(), a.get());
}

TEST_F(URLTest, MisuseThrows) {
    EXPECT_THROW(CFURLCreateWithString(nullptr, nullptr, nullptr), std::invalid_argument);
    EXPECT_THROW(CFURLGetString(reinterpret_cast<CFURLRef>(str("x").get())), std::invalid_argument);
    EXPECT_EQ(CFURLCreateFromFSRef(nullptr, nullptr), nullptr);
}

} // namespace
