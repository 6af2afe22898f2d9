// Bundle wrappers of application folders: identifiers from Info.plist in either format, the nil
// answers, the main bundle and loading.
#include "StoreTest.h"

#include "framework/FunctionRegistry.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CoreFoundation.h"

#include <gmock/gmock.h>

using namespace CoreFoundation;

namespace {

// Lays out application folders under the temporary root, so the bundles read real files.
class BundleTest : public StoreTest {
protected:
    // Writes only Contents/Info.plist, with no executable and no resources, and returns the
    // folder's URL. The text is taken as bytes, so a binary property list can be passed as well.
    std::shared_ptr<CFURL> MakeApp(const std::string& name, const std::string& plistText) {
        const auto folder = mRoot.Root() / "Applications" / name;
        WriteFile(folder / "Contents" / "Info.plist", plistText);
        return std::make_shared<CFURL>(
            std::optional<framework::FolderItem>(framework::FolderItem(folder)));
    }

    // Two keys, which is the count InformationAndFolders expects. The identifier goes in
    // unescaped, so it must hold no XML markup characters.
    static std::string InfoXML(const std::string& identifier) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>" +
               identifier +
               "</string><key>CFBundleExecutable</key><string>Tool</string>"
               "</dict></plist>\n";
    }
};

TEST_F(BundleTest, AnApplicationsIdentifierComesFromItsInfoPlist) {
    const auto xml = CFBundle::NewCFBundleFromURL(MakeApp("Xml.app", InfoXML("com.example.Xml")));
    EXPECT_EQ(xml->Identifier(), "com.example.Xml");

    // The binary case starts from the XML text, parses it and writes the resulting property list
    // in binary form, so both files carry the same keys.
    const std::string xmlText = InfoXML("com.example.Binary");
    const cf::Owned<CFDataRef> xmlData(CFDataCreate(nullptr,
                                                    reinterpret_cast<const UInt8*>(xmlText.data()),
                                                    static_cast<CFIndex>(xmlText.size())));
    const cf::Owned<CFPropertyListRef> info(
        CFPropertyListCreateWithData(nullptr, xmlData.get(), 0, nullptr, nullptr));
    const cf::Owned<CFDataRef> binary(CFPropertyListCreateData(
        nullptr, info.get(), kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
    // Built with an explicit length because binary property lists can contain zero bytes, at which
    // a plain C string would end.
    const std::string bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(binary.get())),
                            static_cast<size_t>(CFDataGetLength(binary.get())));
    const auto fromBinary = CFBundle::NewCFBundleFromURL(MakeApp("Binary.app", bytes));
    EXPECT_EQ(fromBinary->Identifier(), "com.example.Binary");
}

TEST_F(BundleTest, InformationAndFolders) {
    const auto url = MakeApp("Tool.app", InfoXML("com.example.Tool"));
    const auto bundle = CFBundle::NewCFBundleFromURL(url);
    EXPECT_EQ(bundle->URL()->Path(true), url->Path(true));
    EXPECT_EQ(bundle->InfoDictionary()->Count(), 2);
    const auto executable =
        std::dynamic_pointer_cast<CFString>(bundle->InfoDictionaryValue("CFBundleExecutable"));
    ASSERT_NE(executable, nullptr);
    EXPECT_EQ(executable->StringValue(), "Tool");
    EXPECT_EQ(bundle->InfoDictionaryValue("Missing"), nullptr);
    // These folders are worked out from the bundle's path: MakeApp creates neither Resources nor
    // Frameworks, and the answers come all the same. The executable below is different and must
    // exist.
    EXPECT_EQ(bundle->ResourcesDirectory()->Path(true), url->Path(true) + "/Contents/Resources");
    EXPECT_EQ(bundle->SupportFilesDirectory()->Path(true), url->Path(true) + "/Contents");
    EXPECT_EQ(bundle->FrameworksDirectory()->Path(true), url->Path(true) + "/Contents/Frameworks");
    EXPECT_EQ(bundle->ExecutableFile(), nullptr); // Contents/MacOS/Tool does not exist
    EXPECT_THROW(bundle->Resource("a", "b", "c"), framework::RuntimeException);
}

TEST_F(BundleTest, WhatIsNoBundleHoldsNil) {
    // Without a URL there is no wrapper at all, while a URL to a missing folder gives a wrapper
    // that holds nil. Callers have to tell the two apart.
    EXPECT_EQ(CFBundle::NewCFBundleFromURL(nullptr), nullptr);
    const auto missing = CFBundle::NewCFBundleFromURL(
        CFURL::CreateFromPOSIXPath((mRoot.Root() / "Missing.app").string(), true));
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(IsNil(missing));
    // On a nil bundle, text answers are empty, objects and pointers are nullptr and loading is
    // false, so callers can ask without checking first.
    EXPECT_EQ(missing->Identifier(), "");
    EXPECT_EQ(missing->URL(), nullptr);
    EXPECT_EQ(missing->InfoDictionary(), nullptr);
    EXPECT_EQ(missing->InfoDictionaryValue("CFBundleIdentifier"), nullptr);
    EXPECT_EQ(missing->ExecutableFile(), nullptr);
    EXPECT_EQ(missing->FunctionPointerForName("anything"), nullptr);
    EXPECT_FALSE(missing->Load());
    // Resource is the exception among the nil answers: it raises here as it does for a real
    // bundle.
    EXPECT_THROW(missing->Resource("a", "b", "c"), framework::RuntimeException);
    // An unknown identifier also gives a wrapper and not nullptr, or this call would have nothing
    // to work on.
    EXPECT_EQ(CFBundle::NewCFBundleFromID("com.example.nothing-here")->Identifier(), "");
}

TEST_F(BundleTest, TheApplicationIsOneObject) {
    const auto application = CFBundle::Application();
    // Comparing shared pointers compares addresses, so this asks for the very same wrapper and not
    // just an equal bundle.
    EXPECT_EQ(CFBundle::Application(), application);
    EXPECT_EQ(application->Identifier(), "com.vellumark.Vellumark");
    EXPECT_FALSE(IsNil(CFBundle().URL()));
}

TEST_F(BundleTest, BundlesOfAFolder) {
    // B is created before A, so finding A first shows that the result does not follow the order of
    // creation.
    MakeApp("B.app", InfoXML("com.example.B"));
    MakeApp("A.app", InfoXML("com.example.A"));
    const auto folder = CFURL::CreateFromPOSIXPath((mRoot.Root() / "Applications").string(), true);
    const auto bundles = CFBundle::NewCFBundlesFromFolder(folder);
    ASSERT_NE(bundles, nullptr);
    ASSERT_EQ(bundles->Count(), 2);
    // CFValue picks the wrapper class from the element's type; the cast gives nullptr if that was
    // anything but a bundle.
    const auto first = std::dynamic_pointer_cast<CFBundle>(CFValue(bundles, 0, kImmutable));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Identifier(), "com.example.A");
    EXPECT_EQ(CFBundle::NewCFBundlesFromFolder(nullptr), nullptr);
}

// The loader is registered as a plain function pointer, which can capture nothing, so its answer
// and call count live in globals.
Boolean gLoaderAnswer = false;
int gLoaderCalls = 0;
// Creates an error on each call, even when it answers true, and hands it over with the caller as
// owner. Load therefore has an error to release on success too.
Boolean FakeLoader(CFBundleRef, CFErrorRef* error) {
    ++gLoaderCalls;
    *error = CFErrorCreate(nullptr, kCFErrorDomainCocoa, 1, nullptr);
    return gLoaderAnswer;
}

TEST_F(BundleTest, LoadUsesTheErrorReturningLoaderAndDropsItsError) {
    const auto bundle = CFBundle::NewCFBundleFromURL(MakeApp("Tool.app", InfoXML("com.example.T")));
    EXPECT_FALSE(bundle->Load()); // this platform loads no code
    gLoaderAnswer = true;
    // Registering under the same name replaces the function that Load looks up, so the next call
    // reaches the fake and returns its answer.
    framework::FunctionRegistry::Register("Carbon.framework",
                                          "CFBundleLoadExecutableAndReturnError", &FakeLoader);
    EXPECT_TRUE(bundle->Load());
    EXPECT_EQ(gLoaderCalls, 1);
    {
        // While this object lives, the lookup by name finds nothing and Load falls back. The count
        // staying at 1 shows that the fake was not called.
        const framework::FunctionRegistry::Hidden hidden("CFBundleLoadExecutableAndReturnError");
        EXPECT_FALSE(bundle->Load()); // the plain loader
        EXPECT_EQ(gLoaderCalls, 1);
    }
    // The registry outlives the test, so the real function is put back for tests that run later in
    // the same process.
    framework::FunctionRegistry::Register("Carbon.framework",
                                          "CFBundleLoadExecutableAndReturnError",
                                          &CFBundleLoadExecutableAndReturnError);
}

} // namespace
