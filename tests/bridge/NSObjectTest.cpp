// The native object wrapper: ownership, comparison, the messages it sends, and notifications
// as framework dictionaries.
#include "ObjCTestSupport.h"
#include "bridge/Cocoa.h"
#include "bridge/NSCell.h"
#include "bridge/NSNotification.h"
#include "bridge/NSObject.h"
#include "corefoundation/CFMutableDictionary.h"
#include "corefoundation/CFString.h"
#include "framework/ui/Services.h"

#include <QCoreApplication>

#include <gmock/gmock.h>

#include <functional>
#include <memory>

namespace {

using Cocoa::NSObject;
using objc::Id;

// Checks the native object wrapper against live runtime objects: the retains it takes and gives
// back, how wrappers order, what an empty one answers, and how a notification becomes a
// dictionary. The second constructor argument says whether a retain is handed over (true) or must
// be taken (false). Tests that deal in autoreleased objects declare a pool first, so that it
// drains after the wrappers have gone. The last test runs the event loop to see where a queued
// failure ends up.
class NSObjectTest : public ObjCTest {};

// Retain counts relative to the count just before the wrapper is made (a handed-over retain
// already counted): while wrapped, and after the wrapper has gone and the pool has drained.
TEST_F(NSObjectTest, OwnershipTable) {
    struct Case {
        const char* what;
        bool handOver;
        std::function<void(NSObject&)> byHand;
        long whileWrapped;
        long afterwards;
    };
    // Releasing or autoreleasing by hand spends the wrapper's own retain, so its destructor must
    // not give up another: "released by hand" goes to +1 on wrapping, back to 0, and stays there.
    // A retain added by hand is not given back: +2 while wrapped, +1 left over.
    const Case cases[] = {
        {"wrapped, retain taken", false, nullptr, +1, 0},
        {"wrapped, retain handed over", true, nullptr, 0, -1},
        {"released by hand", false, [](NSObject& w) { w.Release(); }, 0, 0},
        {"autoreleased by hand", false, [](NSObject& w) { w.Autorelease(); }, +1, 0},
        {"handed-over retain released by hand", true, [](NSObject& w) { w.Release(); }, -1, -1},
        {"retained by hand", false, [](NSObject& w) { EXPECT_EQ(w.Retain(), &w); }, +2, +1},
    };
    for (const Case& c : cases) {
        const Id object = New("NSObject");
        objc::Send<Id()>(object, "retain"); // the test's own retain keeps it alive throughout
        if (c.handOver) {
            objc::Send<Id()>(object, "retain"); // the creator's retain, handed to the wrapper
        }
        const long before = static_cast<long>(RetainCount(object));
        {
            // Declared before the wrapper and so destroyed after it: the autoreleased case still
            // reads +1 inside the scope and falls to 0 when the pool drains.
            objc::AutoreleasePool pool;
            NSObject wrapper(object, c.handOver);
            EXPECT_EQ(wrapper.id(), object);
            if (c.byHand) {
                c.byHand(wrapper);
            }
            EXPECT_EQ(long(RetainCount(object)) - before, c.whileWrapped) << c.what;
        }
        EXPECT_EQ(long(RetainCount(object)) - before, c.afterwards) << c.what;
        // Brings the object down to one retain whatever the case left over, so that the release
        // after the loop is the last. Asking for the count after that one would touch a freed
        // object.
        while (RetainCount(object) > 1) {
            objc::Send<void()>(object, "release");
        }
        objc::Send<void()>(object, "release");
    }
}

TEST_F(NSObjectTest, ComparesByAddressAsUnsignedNumbers) {
    objc::Owned a(New("NSObject"));
    objc::Owned b(New("NSObject"));
    const auto wrap = [](Id object) { return std::make_shared<const NSObject>(object, false); };
    const auto empty = std::make_shared<const NSObject>();
    // Which object gets the lower address is up to the allocator, so the expected sign is worked
    // out at run time. With a at 0x1000 and b at 0x2000 it is -1, and the swapped case expects 1.
    const int aBeforeB =
        reinterpret_cast<std::uintptr_t>(a.get()) < reinterpret_cast<std::uintptr_t>(b.get()) ? -1
                                                                                              : 1;
    struct Case {
        std::shared_ptr<const NSObject> left, right;
        std::int64_t expected;
    };
    const Case cases[] = {
        {empty, nullptr, 0},
        {empty, empty, 0},
        {wrap(a.get()), nullptr, 1},
        {wrap(a.get()), empty, 1},
        {empty, wrap(a.get()), -1},
        {wrap(a.get()), wrap(a.get()), 0},
        {wrap(a.get()), wrap(b.get()), aBeforeB},
        {wrap(b.get()), wrap(a.get()), -aBeforeB},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].left->Operator_Compare(cases[i].right), cases[i].expected) << i;
    }
}

TEST_F(NSObjectTest, MessagesToTheHeldObject) {
    const NSObject empty;
    EXPECT_EQ(empty.Description(), "");
    EXPECT_EQ(const_cast<NSObject&>(empty).Retain(), nullptr);
    EXPECT_EQ(empty.ClassObjectID(), nullptr);
    EXPECT_FALSE(empty.RespondsToSelector("retain"));
    EXPECT_EQ(static_cast<Id>(empty), nullptr);

    // Allocating leaves one retain, and true hands it to the wrapper, so the count below is
    // exactly 1; with false the wrapper would add its own.
    const auto object =
        std::make_shared<NSObject>(NSObject::Initialize(NSObject::Allocate("NSObject")), true);
    EXPECT_EQ(RetainCount(*object), 1u);
    EXPECT_THAT(object->Description(), ::testing::MatchesRegex("<NSObject: 0x[0-9a-f]+>"));
    EXPECT_EQ(object->ClassObjectID(), objc::LookUpClass("NSObject"));
    EXPECT_EQ(object->Superclass(), nullptr);
    EXPECT_TRUE(
        object->RespondsToSelector("performSelectorOnMainThread:withObject:waitUntilDone:"));
    EXPECT_FALSE(object->RespondsToSelector("setDelegate:"));
    EXPECT_FALSE(object->RespondsToSelector(""));
    // The variant gives back this same shared wrapper, not a new one around the same id.
    EXPECT_EQ(object->VariantValue().ObjectAs<NSObject>(), object);
    EXPECT_TRUE(NSObject(*object, false).VariantValue().IsNil()); // not shared: no object to give
    EXPECT_THROW(object->PerformSelectorOnMainThread("description", nullptr, true),
                 framework::NilObjectException);
    EXPECT_THROW(object->Copy_(), objc::UnrecognizedSelectorException);
    EXPECT_EQ(NSObject::Allocate("NoSuchClass"), nullptr);
    EXPECT_EQ(NSObject::Allocate(objc::Class{}), nullptr);

    const Cocoa::NSCell cell(*object, false);
    EXPECT_EQ(cell.id(), object->id());
}

// The result is autoreleased, by Cocoa's naming convention, so callers need an open pool and wrap
// it with false to take a retain of their own.
Id MakeNotification(const char* name, Id object, CFTypeRef userInfo) {
    CFStringRef string = MakeString(name);
    const Id notification = objc::Send<Id(CFStringRef, Id, CFTypeRef)>(
        Cocoa::NSNotification::ClassRef(), "notificationWithName:object:userInfo:", string, object,
        userInfo);
    CFRelease(string);
    return notification;
}

TEST_F(NSObjectTest, NotificationAsDictionary) {
    objc::AutoreleasePool pool;
    objc::Owned sender(New("NSObject"));
    const Cocoa::NSNotification bare(MakeNotification("Bare", nullptr, nullptr), false);
    const auto two = bare.DictionaryValue();
    // A missing sender still gets its key, with a nil value, while missing user info gets no key:
    // hence 2 entries here and 3 below.
    EXPECT_EQ(two->Count(), 2);
    EXPECT_EQ(two->Value("Name").StringValue(), "Bare");
    EXPECT_TRUE(two->HasKey("AssociatedObject"));
    EXPECT_TRUE(two->Value("AssociatedObject").IsNil());

    CoreFoundation::CFMutableDictionary info;
    info.SetCFValue(CoreFoundation::MakeCFString("searchString"),
                    CoreFoundation::MakeCFString("plist"));
    const Cocoa::NSNotification full(MakeNotification("Full", sender.get(), info.Reference()),
                                     false);
    const auto three = full.VariantValue().DictionaryValue();
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->Count(), 3);
    EXPECT_EQ(three->Value("Name").StringValue(), "Full");
    const auto associated = three->Value("AssociatedObject").ObjectAs<NSObject>();
    ASSERT_NE(associated, nullptr);
    EXPECT_EQ(associated->id(), sender.get());
    EXPECT_EQ(three->Value("UserInfo").DictionaryValue()->Value("searchString").StringValue(),
              "plist");
    EXPECT_EQ(full.UserInfo()->Count(), 1);
}

TEST_F(NSObjectTest, NotificationUserInfoThatIsNoDictionaryIsATypeError) {
    objc::AutoreleasePool pool;
    CFStringRef notADictionary = MakeString("not a dictionary");
    const Cocoa::NSNotification odd(MakeNotification("Odd", nullptr, notADictionary), false);
    CFRelease(notADictionary);
    // The wrong type is noticed when the user info is read, not when the notification is wrapped.
    // DictionaryValue fails in the same way.
    EXPECT_THROW(odd.UserInfo(), framework::TypeMismatchException);
    EXPECT_THROW(odd.DictionaryValue(), framework::TypeMismatchException);
    EXPECT_EQ(Cocoa::NSNotification::ClassRef(), objc::LookUpClass("NSNotification"));
}

// Its parameters must match the encoding v@:@ given in the test below: no result, then receiver,
// selector and one object.
void FailToPerform(Id, objc::Sel, Id) {
    throw framework::UnsupportedOperationException("cannot perform that");
}

// After start-up, a failure of work queued for the main thread reaches the application like any
// other failure, not the terminal.
TEST_F(NSObjectTest, QueuedFailureReachesTheApplication) {
    Cocoa::StartBridge();
    const objc::Class cls = Cocoa::MakeDelegateClass(
        "Failing", "NSObject",
        {Cocoa::MethodTuple("failToPerform:", objc::AsImp(&FailToPerform), "v@:@")});
    NSObject failing(NSObject::Initialize(NSObject::Allocate(cls)), true);
    const auto argument = std::make_shared<NSObject>(New("NSObject"), true);

    framework::ScopedServices services;
    QStringList log;
    services->systemLog = [&log](const QString& line) { log << line; };
    // With false the call does not wait, so the work stays queued and the log stays empty until
    // processEvents runs it. The log handler has to be in place by then.
    failing.PerformSelectorOnMainThread("failToPerform:", argument, false);
    EXPECT_TRUE(log.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains("cannot perform that")) << log[0].toStdString();
}

} // namespace
