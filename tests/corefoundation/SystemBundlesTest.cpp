#include "ValueTest.h"

#include "platform/cf/CoreFoundation.h"

#include <string>

using namespace CoreFoundation;

namespace {

// Hides an exported symbol for the length of a test.
class HiddenSymbol {
public:
    explicit HiddenSymbol(const char* name) : mName(name) { _CFBundleSetSymbolHidden(mName, true); }
    ~HiddenSymbol() { _CFBundleSetSymbolHidden(mName, false); }
    HiddenSymbol(const HiddenSymbol&) = delete;
    HiddenSymbol& operator=(const HiddenSymbol&) = delete;

private:
    const char* mName;
};

TEST_F(ValueTest, SystemBundlesAreFoundByIdentifierOnEveryCall) {
    const auto coreFoundation = Bundle();
    const auto carbon = Carbon::Bundle();
    EXPECT_FALSE(IsNil(coreFoundation));
    EXPECT_FALSE(IsNil(carbon));
    EXPECT_NE(Bundle(), coreFoundation);                      // a new wrapper each time ...
    EXPECT_EQ(Bundle()->Operator_Compare(coreFoundation), 0); // ... of the same bundle
    EXPECT_EQ(coreFoundation->TypeID(), CFBundleGetTypeID());
    EXPECT_TRUE(coreFoundation->VariantValue().IsNil());
    EXPECT_EQ(std::dynamic_pointer_cast<CFPropertyList>(coreFoundation), nullptr);
}

TEST_F(ValueTest, AnUnknownBundleIsAWrapperHoldingNil) {
    const auto bundle = CFBundle::NewCFBundleFromID("com.example.nothing-here");
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(IsNil(bundle));
    EXPECT_EQ(bundle->DataPointerNotRetained("kCFBooleanTrue"), nullptr);
    const auto text = bundle->StringPointerRetained("kCFNumberFormatterExponentSymbol");
    EXPECT_FALSE(IsNil(text));
    EXPECT_EQ(text->StringValue(), "");
}

TEST_F(ValueTest, ExportedDataIsFoundByName) {
    EXPECT_EQ(ExportedValue<CFBooleanRef>(Carbon::Bundle(), "kCFBooleanTrue"), kCFBooleanTrue);
    EXPECT_EQ(ExportedValue<double>(Carbon::Bundle(), "kCFAbsoluteTimeIntervalSince1904"),
              3061152000.0);
    EXPECT_EQ(Bundle()->DataPointerNotRetained("kCFTypeArrayCallBacks"), &kCFTypeArrayCallBacks);
    EXPECT_EQ(Bundle()->DataPointerNotRetained("kNoSuchSymbol"), nullptr);
    EXPECT_FALSE(ExportedValue<double>(Carbon::Bundle(), "kNoSuchSymbol").has_value());
}

TEST_F(ValueTest, ConstantStringsAreRetainedForTheCallerAndMissingOnesAreEmpty) {
    const auto symbol = CFConstant("kCFNumberFormatterExponentSymbol");
    EXPECT_EQ(symbol->Reference(), kCFNumberFormatterExponentSymbol);
    EXPECT_EQ(symbol->StringValue(), RetainedStringValue(kCFNumberFormatterExponentSymbol));
    const auto missing = CFConstant("kNoSuchSymbol");
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(IsNil(missing));
    EXPECT_EQ(missing->StringValue(), "");
}

TEST_F(ValueTest, AHiddenSymbolIsMissing) {
    const HiddenSymbol hidden("kCFNumberFormatterExponentSymbol");
    EXPECT_EQ(Bundle()->DataPointerNotRetained("kCFNumberFormatterExponentSymbol"), nullptr);
    EXPECT_EQ(CFConstant("kCFNumberFormatterExponentSymbol")->StringValue(), "");
}

TEST_F(ValueTest, ContainersAreRefusedWithoutTheStandardCallbacks) {
    {
        const HiddenSymbol hidden("kCFTypeArrayCallBacks");
        EXPECT_THROW(CFMutableArray(), framework::UnsupportedOperationException);
        EXPECT_THROW(CFArray(std::vector<std::shared_ptr<CFType>>{MakeCFString("a")}),
                     framework::UnsupportedOperationException);
    }
    {
        const HiddenSymbol hidden("kCFTypeDictionaryValueCallBacks");
        EXPECT_THROW(CFMutableDictionary(), framework::UnsupportedOperationException);
    }
    EXPECT_EQ(CFMutableArray().Count(), 0);
    EXPECT_EQ(CFMutableDictionary().Count(), 0);
}

TEST_F(ValueTest, RangesKeepTheirSignedValues) {
    const CFRange range = CoreFoundation::CFRangeMake(5, 3);
    EXPECT_EQ(range.location, 5);
    EXPECT_EQ(range.length, 3);
    EXPECT_EQ(CoreFoundation::CFRangeMake(-1, 2).location, -1);
}

} // namespace
