// The two makers of classes at run time: the strict one raises the bridge's exception with its
// three messages, the lenient one reuses a class of the name or answers null.
#include "ObjCTestSupport.h"
#include "bridge/Cocoa.h"
#include "bridge/CocoaDelegate.h"
#include "bridge/VellumarkException.h"

#include <gmock/gmock.h>

namespace {

using Cocoa::MethodTuple;
using objc::Id;
using objc::Sel;

class ClassMakersTest : public ObjCTest {};

// What the delegate method received.
struct Received {
    Id receiver = nullptr;
    Sel selector = nullptr;
    Id control = nullptr;
    Id textView = nullptr;
    Sel command = nullptr;
};
Received gReceived;

objc::Bool DoCommand(Id self, Sel selector, Id control, Id textView, Sel command) {
    gReceived = {self, selector, control, textView, command};
    return objc::kYes;
}

void Nothing(Id, Sel, Id) {}
void Other(Id, Sel, Id) {}

std::shared_ptr<Tuple> TextDidChange() {
    return MethodTuple("controlTextDidChange:", objc::AsImp(&Nothing), "v@:@");
}

bool Responds(objc::Class cls, const char* selector) {
    return objc::ClassRespondsToSelector(cls, objc::Selector(selector));
}

// The message of the bridge exception that fn raises; "" when it raises none.
template <class F> std::string MessageOf(F fn) {
    try {
        fn();
    } catch (const VellumarkException& e) {
        EXPECT_EQ(e.ErrorNumber(), -1);
        return e.what();
    }
    return "";
}

TEST_F(ClassMakersTest, MethodOfMadeClassReachesCxxThroughTheRunTime) {
    // The description as the chain of pairs selector : implementation : types.
    const auto method = Tuple::FromPair(framework::MakePair(
        "control:textView:doCommandBySelector:",
        framework::MakePair(Cocoa::ImplementationValue(objc::AsImp(&DoCommand)), "C@:@@:")));
    const objc::Class cls = Cocoa::MakeDelegateClass("SearchDelegate", "NSObject", {method});
    ASSERT_EQ(objc::LookUpClass("SearchDelegate"), cls);

    objc::Owned delegate(objc::Send<Id()>(cls, "new"));
    objc::Owned control(New("NSObject"));
    const objc::Bool answer = objc::Send<objc::Bool(Id, Id, Sel)>(
        delegate.get(), "control:textView:doCommandBySelector:", control.get(), nullptr,
        objc::Selector("insertTab:"));
    EXPECT_EQ(answer, objc::kYes);
    EXPECT_EQ(gReceived.receiver, delegate.get());
    EXPECT_STREQ(objc::SelectorName(gReceived.selector), "control:textView:doCommandBySelector:");
    EXPECT_EQ(gReceived.control, control.get());
    EXPECT_EQ(gReceived.textView, nullptr);
    EXPECT_STREQ(objc::SelectorName(gReceived.command), "insertTab:");
}

TEST_F(ClassMakersTest, StrictMakerMessages) {
    const objc::Class made = Cocoa::MakeDelegateClass("Made", "NSObject", {TextDidChange()});
    EXPECT_EQ(MessageOf([] { Cocoa::MakeDelegateClass("Made", "NSObject", {}); }),
              "Could not create new class Made");
    EXPECT_EQ(MessageOf([] { Cocoa::MakeDelegateClass("NSNotification", "NSObject", {}); }),
              "Could not create new class NSNotification");
    EXPECT_TRUE(Responds(objc::LookUpClass("NSNotification"), "name")); // left as it was
    EXPECT_EQ(objc::LookUpClass("Made"), made);

    // No superclass of that name: no class (the run time would make a root without an isa slot).
    EXPECT_EQ(MessageOf([] { Cocoa::MakeDelegateClass("Orphan", "NSNoSuchObject", {}); }),
              "Could not create new class Orphan");
    EXPECT_EQ(objc::LookUpClass("Orphan"), nullptr);

    // This run time knows no protocols: the class stays registered, no method is added.
    EXPECT_EQ(MessageOf([] {
                  Cocoa::MakeDelegateClass("Adopting", "NSObject", {TextDidChange()},
                                           {"NSSearchFieldDelegate"});
              }),
              "Could not add protocol NSSearchFieldDelegate to class Adopting");
    ASSERT_NE(objc::LookUpClass("Adopting"), nullptr);
    EXPECT_FALSE(Responds(objc::LookUpClass("Adopting"), "controlTextDidChange:"));

    // A second method for one selector: the first stays, the class stays registered.
    EXPECT_EQ(MessageOf([] {
                  Cocoa::MakeDelegateClass(
                      "Twice", "NSObject",
                      {TextDidChange(),
                       MethodTuple("controlTextDidChange:", objc::AsImp(&Other), "v@:@"),
                       MethodTuple("controlTextDidEndEditing:", objc::AsImp(&Other), "v@:@")});
              }),
              "Could not add delegate method(s) to new class Twice");
    const objc::Class twice = objc::LookUpClass("Twice");
    ASSERT_NE(twice, nullptr);
    EXPECT_TRUE(Responds(twice, "controlTextDidChange:"));
    EXPECT_FALSE(Responds(twice, "controlTextDidEndEditing:"));
}

TEST_F(ClassMakersTest, StrictMakerWithNothingMakesAnEmptySubclass) {
    const objc::Class cls = Cocoa::MakeDelegateClass("Empty", "NSObject", {});
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(objc::Superclass(cls), objc::LookUpClass("NSObject"));
    objc::Owned instance(objc::Send<Id()>(cls, "new"));
    EXPECT_EQ(objc::ObjectClass(instance.get()), cls);
}

TEST_F(ClassMakersTest, BadMethodDescriptionsFailOnTheWay) {
    EXPECT_THROW(Cocoa::MakeDelegateClass("NilMethod", "NSObject", {nullptr}),
                 framework::NilObjectException);
    EXPECT_THROW(Cocoa::MakeDelegateClass("ShortMethod", "NSObject",
                                          {std::make_shared<Tuple>(std::vector<framework::Variant>{
                                              "controlTextDidChange:"})}),
                 framework::OutOfBoundsException);
    EXPECT_THROW(Cocoa::CocoaDelegate::RegisterClass("ShortLenient", "NSObject",
                                                     {std::make_shared<Tuple>()}, {}),
                 framework::OutOfBoundsException);
    EXPECT_EQ(objc::LookUpClass("ShortLenient"), nullptr);
}

TEST_F(ClassMakersTest, LenientMakerReusesOrAnswersNull) {
    using Cocoa::CocoaDelegate;
    const objc::Class cls =
        CocoaDelegate::RegisterClass("Lenient", "NSObject", {TextDidChange()}, {});
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(Responds(cls, "controlTextDidChange:"));

    // The name is taken: the existing class, unchanged.
    const auto more = MethodTuple("controlTextDidEndEditing:", objc::AsImp(&Other), "v@:@");
    EXPECT_EQ(CocoaDelegate::RegisterClass("Lenient", "NSObject", {more}, {}), cls);
    EXPECT_FALSE(Responds(cls, "controlTextDidEndEditing:"));
    EXPECT_EQ(CocoaDelegate::RegisterClass("NSNotification", "NSObject", {}, {}),
              objc::LookUpClass("NSNotification"));

    // A refused method: null, nothing registered, and the name stays free.
    const auto twice = MethodTuple("controlTextDidChange:", objc::AsImp(&Other), "v@:@");
    EXPECT_EQ(CocoaDelegate::RegisterClass("Refused", "NSObject", {TextDidChange(), twice}, {}),
              nullptr);
    EXPECT_EQ(objc::LookUpClass("Refused"), nullptr);
    EXPECT_NE(CocoaDelegate::RegisterClass("Refused", "NSObject", {TextDidChange()}, {}), nullptr);

    // Unknown protocols are skipped without a word; an unknown superclass is a failure.
    const objc::Class adopting = CocoaDelegate::RegisterClass(
        "LenientAdopting", "NSObject", {TextDidChange()}, {"NSSearchFieldDelegate"});
    EXPECT_NE(adopting, nullptr);
    EXPECT_EQ(CocoaDelegate::RegisterClass("Orphan", "NSNoSuchObject", {}, {}), nullptr);
    EXPECT_EQ(objc::LookUpClass("Orphan"), nullptr);
}

} // namespace
