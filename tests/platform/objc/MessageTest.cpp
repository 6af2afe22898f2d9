// Typed sends through the run time: nil receivers, unknown selectors, classes made from a
// method table and methods that reach C++ with their receiver, selector and arguments.
#include "ObjCTestSupport.h"
#include "platform/objc/Owned.h"
#include "platform/objc/SystemInfo.h"

#include <gmock/gmock.h>

#include <vector>

namespace {

using objc::Id;
using objc::Sel;

// Checks typed sends from the call down to the C++ function that implements the method, including
// nil receivers and selectors nobody answers. Classes are built from tables of selector, function
// and type text, then used through ordinary sends. Their methods are free functions, so they leave
// what they received in globals that the tests read afterwards. The Holder functions also need
// gHolder and gHeldOffset to be set before the first instance is initialised.
class MessageTest : public ObjCTest {};

TEST_F(MessageTest, NilReceiverAnswersZeroAndSendsNothing) {
    const Id nil = nullptr;
    EXPECT_EQ(objc::Send<Id()>(nil, "description"), nullptr);
    EXPECT_EQ(objc::Send<unsigned long()>(nil, "retainCount"), 0u);
    EXPECT_EQ(objc::Send<double()>(nil, "systemUptime"), 0.0);
    EXPECT_EQ(objc::Send<objc::Bool(Sel)>(nil, "respondsToSelector:", objc::Selector("init")),
              objc::kNo);
    // A structure result must come back with all its fields zero as well, not just results that
    // fit a register.
    const auto version = objc::Send<objc::OperatingSystemVersion()>(nil, "operatingSystemVersion");
    EXPECT_EQ(version.majorVersion, 0);
    EXPECT_EQ(version.minorVersion, 0);
    EXPECT_EQ(version.patchVersion, 0);
    objc::Send<void()>(nil, "noSuchMessage"); // nothing to crash on either
}

TEST_F(MessageTest, UnknownSelectorRaisesInsteadOfCrashing) {
    objc::Owned object(New("NSObject"));
    const objc::Class cls = objc::LookUpClass("NSNotification");
    struct Case {
        // The receiver may be an object or a class, and the expected text tells them apart: it
        // starts with - for an instance and + for a class.
        objc::Receiver receiver;
        const char* selector;
        const char* message;
    };
    const Case cases[] = {
        {object.get(), "frobnicate:", "-[NSObject frobnicate:]: unrecognized selector"},
        {object.get(), "alloc", "-[NSObject alloc]: unrecognized selector"},
        {cls, "frobnicate", "+[NSNotification frobnicate]: unrecognized selector"},
        {cls, "name", "+[NSNotification name]: unrecognized selector"},
    };
    for (const Case& c : cases) {
        // The exception is caught by hand because its text is compared; the failure line is
        // reached only if the send returns.
        try {
            objc::Send<void(Id)>(c.receiver, c.selector, nullptr);
            ADD_FAILURE() << c.selector << " was answered";
        } catch (const objc::UnrecognizedSelectorException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The object is as it was.
    EXPECT_EQ(RetainCount(object.get()), 1u);
}

// What the method of a class made at run time received.
struct Received {
    Id receiver = nullptr;
    Sel selector = nullptr;
    Id object = nullptr;
    long number = 0;
};
Received gReceived;

// Stores the arguments exactly as they arrived and returns the object without retaining it, so the
// test can compare the answer by pointer and owes no release.
Id Take(Id self, Sel selector, Id object, long number) {
    gReceived = {self, selector, object, number};
    return object;
}

TEST_F(MessageTest, MethodOfClassMadeAtRunTimeReachesCxx) {
    // In "@@:@q" the first @ is the result, then come receiver, selector, object and a 64-bit
    // integer, which is what long is on 64-bit Linux.
    const objc::Class cls = objc::MakeClass({
        .name = "TakingObject",
        .instanceMethods = {{"take:number:", objc::AsImp(&Take), "@@:@q"}},
    });
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(objc::LookUpClass("TakingObject"), cls);
    // The definition names no superclass, and the class still lands under NSObject.
    EXPECT_EQ(objc::Superclass(cls), objc::LookUpClass("NSObject"));

    objc::Owned taker(objc::Send<Id()>(cls, "new"));
    objc::Owned argument(New("NSObject"));
    // The number does not fit in 32 bits, so an argument cut short on the way would show.
    const Id answer =
        objc::Send<Id(Id, long)>(taker.get(), "take:number:", argument.get(), -1234567890123L);
    EXPECT_EQ(answer, argument.get());
    EXPECT_EQ(gReceived.receiver, taker.get());
    EXPECT_STREQ(objc::SelectorName(gReceived.selector), "take:number:");
    EXPECT_EQ(gReceived.object, argument.get());
    EXPECT_EQ(gReceived.number, -1234567890123L);
    // The subclass still answers its root's messages.
    EXPECT_EQ(objc::Send<objc::Class()>(taker.get(), "class"), cls);
}

TEST_F(MessageTest, MakeClassRefusesAndLeavesTheNameFree) {
    const objc::MethodEntry take{"take:number:", objc::AsImp(&Take), "@@:@q"};
    struct Case {
        const char* what;
        objc::ClassDefinition definition;
    };
    // An empty superclass name is refused like an unknown one; it does not mean the default root
    // that leaving the field out gives. The last case uses a name that is already registered.
    const Case refused[] = {
        {"unknown superclass", {.name = "Refused", .superclass = "NoSuchClass"}},
        {"empty superclass", {.name = "Refused", .superclass = ""}},
        {"selector twice", {.name = "Refused", .instanceMethods = {take, take}}},
        {"name taken", {.name = "NSNotification"}},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(objc::MakeClass(c.definition), nullptr) << c.what;
    }
    // Three of the refused definitions share this name, so a half-made class left by any of them
    // would be found here.
    EXPECT_EQ(objc::LookUpClass("Refused"), nullptr);
    // A refused class was disposed of, so the name can still be made.
    const objc::Class made = objc::MakeClass({.name = "Refused", .instanceMethods = {take}});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(objc::LookUpClass("Refused"), made);
}

// A subclass with instance variables whose dealloc gives back what it holds and passes on.
objc::Class gHolder = nullptr;
// Stays -1 until the class exists; HolderInit and HolderDealloc use it to reach the instance
// variable.
std::ptrdiff_t gHeldOffset = -1;
int gHolderDeallocs = 0;

// The retain is the holder's own reference, which HolderDealloc gives back.
Id HolderInit(Id self, Sel, Id held) {
    objc::IvarAt<Id>(self, gHeldOffset) = objc::Send<Id()>(held, "retain");
    return self;
}

// The held object is released before passing on, because the superclass's dealloc ends the
// object's life and the variable goes with it. gHolder tells SendSuper which class's superclass to
// use; starting at Holder itself would enter this function again.
void HolderDealloc(Id self, Sel selector) {
    ++gHolderDeallocs;
    objc::Send<void()>(objc::IvarAt<Id>(self, gHeldOffset), "release");
    objc::SendSuper<void()>(self, gHolder, selector);
}

TEST_F(MessageTest, SubclassDeallocPassesOnToItsSuperclass) {
    gHolder = objc::MakeClass({
        .name = "Holder",
        .instanceMethods = {{"initWithHeld:", objc::AsImp(&HolderInit), "@@:@"},
                            {"dealloc", objc::AsImp(&HolderDealloc), "v@:"}},
        .ivars = {{"_held", sizeof(Id), alignof(Id), "@"}},
    });
    ASSERT_NE(gHolder, nullptr);
    // The offset is known only once the class is made, and must be stored before initWithHeld: is
    // sent.
    gHeldOffset = objc::IvarOffset(gHolder, "_held");
    EXPECT_GE(gHeldOffset, 16); // after the isa slot and the retain count

    objc::Owned held(New("NSObject"));
    {
        const Id holder = objc::Send<Id()>(gHolder, "alloc");
        // Owned takes over the reference that alloc created, so the end of the scope drops the
        // count to zero and triggers dealloc.
        objc::Owned owned(objc::Send<Id(Id)>(holder, "initWithHeld:", held.get()));
        EXPECT_EQ(RetainCount(held.get()), 2u);
    }
    EXPECT_EQ(gHolderDeallocs, 1);
    EXPECT_EQ(RetainCount(held.get()), 1u);
}

TEST_F(MessageTest, ProtocolsAreUnknownToThisRunTime) {
    // The class is allocated but not registered, so it has to be disposed of by hand; afterwards
    // its name must not be found.
    const objc::Class cls = objc::AllocateClassPair(objc::LookUpClass("NSObject"), "Adopting");
    ASSERT_NE(cls, nullptr);
    EXPECT_FALSE(objc::AddProtocol(cls, "NSSearchFieldDelegate"));
    EXPECT_FALSE(objc::AddProtocol(cls, nullptr));
    objc::DisposeClassPair(cls);
    EXPECT_EQ(objc::LookUpClass("Adopting"), nullptr);
}

} // namespace
