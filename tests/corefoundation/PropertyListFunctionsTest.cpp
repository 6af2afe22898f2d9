#include "ValueTest.h"

#include "platform/cf/CoreFoundation.h"

#include <string>
#include <typeinfo>

using namespace CoreFoundation;
using Values = std::vector<std::shared_ptr<CFType>>;

namespace {

std::shared_ptr<CFString> Key(const char* text) {
    return MakeCFString(text);
}

// {"text": "abc", "list": ["x"], "inner": {"k": "v"}, "bytes": <01>} with mutable containers,
// strings and data throughout.
std::shared_ptr<CFMutableDictionary> Sample() {
    auto inner = std::make_shared<CFMutableDictionary>();
    inner->SetCFValue(Key("k"), std::make_shared<CFMutableString>("v"));
    auto list = std::make_shared<CFMutableArray>();
    list->Append(std::make_shared<CFMutableString>("x"));
    auto bytes = std::make_shared<CFMutableData>();
    bytes->Append("\x01", 1);
    auto root = std::make_shared<CFMutableDictionary>();
    root->SetCFValue(Key("text"), std::make_shared<CFMutableString>("abc"));
    root->SetCFValue(Key("list"), list);
    root->SetCFValue(Key("inner"), inner);
    root->SetCFValue(Key("bytes"), bytes);
    return root;
}

template <class T>
std::shared_ptr<T> Get(const std::shared_ptr<CFPropertyList>& dictionary, const char* key) {
    return std::dynamic_pointer_cast<T>(std::dynamic_pointer_cast<CFDictionary>(dictionary)
                                            ->CFValue(Key(key), kMutableContainersAndLeaves));
}

std::string Text(const std::shared_ptr<CFPropertyList>& dictionary, const char* key) {
    return Get<CFString>(dictionary, key)->StringValue();
}

TEST_F(ValueTest, CloneWrapsTheCopyToMatchTheMutability) {
    const auto source = Sample();
    const auto frozen = Clone(source, kImmutable);
    const CFType& frozenObject = *std::dynamic_pointer_cast<CFType>(frozen);
    EXPECT_EQ(typeid(frozenObject), typeid(CFDictionary));
    const auto editable = Clone(source, kMutableContainersAndLeaves);
    const CFType& editableObject = *std::dynamic_pointer_cast<CFType>(editable);
    EXPECT_EQ(typeid(editableObject), typeid(CFMutableDictionary));
    EXPECT_TRUE(std::dynamic_pointer_cast<CFType>(editable)->Equals(source));
    EXPECT_NE(std::dynamic_pointer_cast<CFType>(editable)->Operator_Compare(source), 0);
}

TEST_F(ValueTest, CloneSharesNothingWithItsSourceAtEveryMutability) {
    for (Mutability mutability = 0; mutability <= 2; ++mutability) {
        SCOPED_TRACE("mutability " + std::to_string(mutability));
        const auto source = Sample();
        const auto copy = Clone(source, mutability);
        ASSERT_NE(copy, nullptr);

        // Changing the source reaches no level of the copy ...
        Get<CFMutableString>(source, "text")->Append("!");
        std::dynamic_pointer_cast<CFMutableArray>(source->CFValue(Key("list"), 2))
            ->Append(Key("y"));
        std::dynamic_pointer_cast<CFMutableDictionary>(source->CFValue(Key("inner"), 2))->Clear();
        std::dynamic_pointer_cast<CFMutableData>(source->CFValue(Key("bytes"), 2))
            ->Append("\x02", 1);
        source->SetCFValue(Key("added"), Key("1"));
        EXPECT_EQ(Text(copy, "text"), "abc");
        EXPECT_EQ(Get<CFArray>(copy, "list")->Count(), 1);
        EXPECT_EQ(Get<CFDictionary>(copy, "inner")->Count(), 1);
        EXPECT_EQ(Get<CFData>(copy, "bytes")->Data().Size(), 1);
        EXPECT_EQ(std::dynamic_pointer_cast<CFDictionary>(copy)->Count(), 4);

        // ... and whatever the copy lets change leaves a second copy alone.
        const auto second = Clone(copy, mutability);
        if (mutability >= kMutableContainers) {
            Get<CFMutableArray>(copy, "list")->Append(Key("z"));
            EXPECT_EQ(Get<CFArray>(second, "list")->Count(), 1);
        }
        if (mutability == kMutableContainersAndLeaves) {
            Get<CFMutableString>(copy, "text")->Append("?");
            EXPECT_EQ(Text(copy, "text"), "abc?");
            EXPECT_EQ(Text(second, "text"), "abc");
        }
    }
}

TEST_F(ValueTest, CloneOfNilIsNil) {
    EXPECT_EQ(Clone(nullptr, 0), nullptr);
    EXPECT_EQ(Clone(std::make_shared<CFString>(nullptr, true), 2), nullptr);
}

TEST_F(ValueTest, XmlTextParsesBackToAnEqualValue) {
    const auto text = MakeCFString("a < b & c");
    const std::string xml = XMLValue(text);
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u) << xml;
    EXPECT_NE(xml.find("<string>a &lt; b &amp; c</string>"), std::string::npos) << xml;

    std::string message = "unchanged";
    const auto parsed = NewCFPropertyList(
        std::make_shared<CFData>(framework::MemoryBlock::FromString(xml)), kImmutable, message);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(message, "");
    EXPECT_TRUE(std::dynamic_pointer_cast<CFType>(parsed)->Equals(text));
    EXPECT_EQ(XMLValue(nullptr), "");
}

TEST_F(ValueTest, ParsedDictionariesAreWrappedAtTheMutability) {
    const std::string xml = XMLValue(Sample());
    std::string message;
    const auto parsed = NewCFPropertyList(
        std::make_shared<CFData>(framework::MemoryBlock::FromString(xml)), 2, message);
    ASSERT_NE(std::dynamic_pointer_cast<CFMutableDictionary>(parsed), nullptr);
    EXPECT_EQ(Text(parsed, "text"), "abc");
    ASSERT_NE(Get<CFMutableString>(parsed, "text"), nullptr);
    Get<CFMutableString>(parsed, "text")->Append("d");
    EXPECT_EQ(Text(parsed, "text"), "abcd");
}

TEST_F(ValueTest, PastedDefaultsReadTextParsesAtTheMutability) {
    // What `defaults read` prints is old-style text: pasting it must work like pasting XML.
    const std::string printed = "{\n"
                                "    inner = {\n        k = v;\n    };\n"
                                "    list = (\n        x\n    );\n"
                                "    text = \"a b\";\n"
                                "    bytes = <01>;\n"
                                "}\n";
    std::string message = "unchanged";
    const auto parsed = NewCFPropertyList(
        std::make_shared<CFData>(framework::MemoryBlock::FromString(printed)), 2, message);
    ASSERT_NE(std::dynamic_pointer_cast<CFMutableDictionary>(parsed), nullptr) << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(Text(parsed, "text"), "a b");
    ASSERT_NE(Get<CFMutableString>(parsed, "text"), nullptr);
    ASSERT_NE(Get<CFMutableArray>(parsed, "list"), nullptr);
    ASSERT_NE(Get<CFMutableData>(parsed, "bytes"), nullptr);
    EXPECT_EQ(Text(Get<CFMutableDictionary>(parsed, "inner"), "k"), "v");
}

TEST_F(ValueTest, ParseErrorsAnswerNilWithADescription) {
    for (const char* text : {"this is no property list", "{unclosed = dictionary;",
                             "<?xml version=\"1.0\"?><plist><dict><key>a</key>"}) {
        std::string message;
        const auto parsed = NewCFPropertyList(
            std::make_shared<CFData>(framework::MemoryBlock::FromString(text)), 2, message);
        EXPECT_EQ(parsed, nullptr) << text;
        EXPECT_FALSE(message.empty()) << text;
    }
    std::string message;
    EXPECT_EQ(NewCFPropertyList(std::make_shared<CFData>(framework::MemoryBlock(0)), 0, message),
              nullptr);
}

} // namespace
