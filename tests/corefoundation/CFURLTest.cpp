// The URL wrapper: nil answers, relative URLs and their base, files and folder items, ports,
// components and the variant value.
#include "StoreTest.h"

#include <gmock/gmock.h>

using namespace CoreFoundation;

namespace {

TEST_F(StoreTest, AURLOfNoItemHoldsNilAndAnswersEmpty) {
    const CFURL url{std::optional<framework::FolderItem>()};
    EXPECT_TRUE(IsNil(url));
    EXPECT_EQ(url.StringValue(), "");
    EXPECT_EQ(url.RelativeURL(), "");
    EXPECT_EQ(url.Path(true), "");
    EXPECT_EQ(url.Item(), std::nullopt);
    EXPECT_EQ(url.BaseURL(), nullptr);
    EXPECT_EQ(url.Port(), -1);
    EXPECT_FALSE(url.IsDecomposable());
    for (const std::string& component : {url.Scheme(), url.HostName(), url.UserName(),
                                         url.Password(), url.NetLocation(), url.QueryString()}) {
        EXPECT_EQ(component, "");
    }
    const auto absolute = url.AbsoluteURL();
    ASSERT_NE(absolute, nullptr);
    EXPECT_TRUE(IsNil(absolute));
    EXPECT_TRUE(IsNil(url.AppendComponent("x", false)));
}

TEST_F(StoreTest, ARelativeURLKeepsItsTextAndItsBase) {
    const auto base = std::make_shared<CFURL>("http://example.com/dir/page");
    const CFURL relative(base, "../other?q=1");
    EXPECT_EQ(relative.RelativeURL(), "../other?q=1");
    EXPECT_EQ(relative.StringValue(), "http://example.com/other?q=1");
    ASSERT_NE(relative.BaseURL(), nullptr);
    EXPECT_EQ(relative.BaseURL()->Reference(), base->Reference());
    EXPECT_EQ(relative.QueryString("ignored"), "q=1");
    EXPECT_EQ(relative.VariantValue().StringValue(), "http://example.com/other?q=1");
}

TEST_F(StoreTest, TextThatIsNoURLHoldsNil) {
    EXPECT_TRUE(IsNil(CFURL("two words")));
    EXPECT_FALSE(IsNil(CFURL("relative/path")));
}

TEST_F(StoreTest, APreferenceFileIsReachedFromItsPOSIXPath) {
    const auto file = mRoot.UserPreferences() / "com.example app.plist";
    WriteFile(file, "x");
    const auto url = CFURL::CreateFromPOSIXPath(file.string(), false);
    const auto item = url->Item();
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->NativePath(), file.string());
    EXPECT_TRUE(item->Exists());
    EXPECT_EQ(url->Path(true), file.string());
    EXPECT_EQ(url->Scheme(), "file");
    EXPECT_EQ(url->HostName(), "");
}

TEST_F(StoreTest, AFolderItemBecomesAFileURL) {
    const CFURL url{std::optional<framework::FolderItem>(framework::FolderItem(mRoot.Root()))};
    EXPECT_EQ(url.Path(true), mRoot.Root().string());
    const auto child = url.AppendComponent("Tool.app", true);
    EXPECT_EQ(child->Path(true), (mRoot.Root() / "Tool.app").string());
}

TEST_F(StoreTest, PortsAndComponents) {
    const CFURL url("https://user:secret@example.com:8080/a/b?x=%41#f");
    EXPECT_EQ(url.Port(), 8080);
    EXPECT_EQ(url.UserName(), "user");
    EXPECT_EQ(url.Password(), "secret");
    EXPECT_EQ(url.HostName(), "example.com");
    EXPECT_EQ(url.NetLocation(), "user:secret@example.com:8080");
    EXPECT_EQ(url.Path(true), "");
    EXPECT_TRUE(url.IsDecomposable());
    EXPECT_EQ(CFURL("https://example.com/").Port(), -1);
    EXPECT_FALSE(CFURL("mailto:someone@example.com").IsDecomposable());
}

TEST_F(StoreTest, LongPathsGrowTheBufferUpToItsLimit) {
    const std::string longPath = "/" + std::string(5000, 'a');
    EXPECT_EQ(CFURL::CreateFromPOSIXPath(longPath, false)->Path(true), longPath);
    const std::string tooLong = "/" + std::string(70000, 'a');
    EXPECT_EQ(CFURL::CreateFromPOSIXPath(tooLong, false)->Path(true), "");
}

TEST_F(StoreTest, HFSPathsAndFSRefs) {
    EXPECT_EQ(CFURL::CreateFromHFSPath("Disk:Users:me", true)->Path(true), "/Users/me");
    EXPECT_THROW(CFURL::CreateFromFSRef(nullptr), framework::NilObjectException);
    EXPECT_TRUE(IsNil(CFURL::CreateFromFSRef(std::make_shared<framework::MemoryBlock>(80))));
}

TEST_F(StoreTest, TheFactoryWrapsURLsInTheirClass) {
    const CFURLRef ref = CFURLCreateWithString(nullptr, CFSTR("http://example.com/"), nullptr);
    const auto wrapped = CFType::NewObject(ref, true, kImmutable);
    EXPECT_NE(std::dynamic_pointer_cast<CFURL>(wrapped), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<CFPropertyList>(wrapped), nullptr);
}

TEST_F(StoreTest, AComponentCopyThatIsNoStringIsATypeMismatch) {
    const CFURL url("http://example.com/");
    const auto notAString = [](const CFURL&) -> CFStringRef {
        return reinterpret_cast<CFStringRef>(const_cast<void*>(
            static_cast<const void*>(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks))));
    };
    EXPECT_THROW(url.StringValue(+notAString), framework::TypeMismatchException);
}

} // namespace
