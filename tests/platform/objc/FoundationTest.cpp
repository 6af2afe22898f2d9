// The Foundation's classes as other code sees them: the root's answers, the look-up functions
// over strings, notifications and performing a selector on the main thread.
#include "ObjCTestSupport.h"
#include "platform/cf/CFDictionary.h"
#include "platform/objc/Owned.h"

#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <stdexcept>
#include <thread>

namespace {

using objc::Id;
using objc::Sel;
using ::testing::MatchesRegex;

// Sends messages to the Foundation classes and checks three things: the answers, the retain counts
// left behind, and the thread a method runs on. Selectors and class names go in as C strings and
// are compared with what the string look-up functions find. The main-thread tests build a small
// class whose methods are plain C++ functions, so what they saw comes back through gPerformed and
// gUncaught. Queued work runs only when a test runs the event loop, so the order of send, check
// and processEvents matters.
class FoundationTest : public ObjCTest {};

TEST_F(FoundationTest, RootAnswersForInstancesAndClasses) {
    objc::AutoreleasePool pool;
    const objc::Class root = objc::LookUpClass("NSObject");
    const objc::Class notification = objc::LookUpClass("NSNotification");
    objc::Owned object(New("NSObject"));
    // Taking a Receiver lets the same question go to an object and to a class: an object is asked
    // about instance methods, a class about its class methods.
    const auto responds = [](objc::Receiver receiver, const char* name) {
        return objc::Send<objc::Bool(Sel)>(receiver, "respondsToSelector:", objc::Selector(name));
    };

    EXPECT_EQ(objc::Send<objc::Class()>(object.get(), "class"), root);
    EXPECT_EQ(objc::Send<objc::Class()>(object.get(), "superclass"), nullptr);
    EXPECT_EQ(objc::Send<objc::Class()>(notification, "class"), notification);
    EXPECT_EQ(objc::Send<objc::Class()>(notification, "superclass"), root);
    // The description of an instance holds its address, which differs from run to run, so only its
    // form is matched.
    EXPECT_THAT(Text(objc::Send<CFStringRef()>(object.get(), "description")),
                MatchesRegex("<NSObject: 0x[0-9a-f]+>"));
    EXPECT_EQ(Text(objc::Send<CFStringRef()>(notification, "description")), "NSNotification");

    EXPECT_EQ(responds(object.get(), "retain"), objc::kYes);
    // alloc is a class method, so the instance denies it while the class two lines below affirms
    // it; name is the reverse case.
    EXPECT_EQ(responds(object.get(), "alloc"), objc::kNo);
    EXPECT_EQ(responds(object.get(), "frobnicate"), objc::kNo);
    EXPECT_EQ(responds(notification, "alloc"), objc::kYes);
    EXPECT_EQ(responds(notification, "name"), objc::kNo);
    // This asks the class about its instances, so name is found here although respondsToSelector:
    // on the same class has just said no.
    EXPECT_EQ(objc::Send<objc::Bool(Sel)>(notification,
                                          "instancesRespondToSelector:", objc::Selector("name")),
              objc::kYes);
    EXPECT_EQ(objc::Send<objc::Bool(Id)>(object.get(), "isEqual:", object.get()), objc::kYes);
    // The root has no copying of its own: it asks for copyWithZone:, which it lacks.
    EXPECT_THROW(objc::Send<Id()>(object.get(), "copy"), objc::UnrecognizedSelectorException);
}

TEST_F(FoundationTest, LookUpByName) {
    objc::AutoreleasePool pool;
    struct ClassCase {
        const char* name;
        bool found;
    };
    for (const ClassCase& c :
         {ClassCase{"NSObject", true}, ClassCase{"NSNotification", true},
          ClassCase{"NSProcessInfo", true}, ClassCase{"NSWindow", false}, ClassCase{"", false}}) {
        CFStringRef name = MakeString(c.name);
        EXPECT_EQ(objc::NSClassFromString(name), objc::LookUpClass(c.name)) << c.name;
        // The comparison above would also hold if both look-ups wrongly gave null, so the expected
        // presence is checked on its own.
        EXPECT_EQ(objc::NSClassFromString(name) != nullptr, c.found) << c.name;
        CFRelease(name);
    }
    EXPECT_EQ(objc::NSClassFromString(nullptr), nullptr);

    for (const char* name :
         {"init", "controlTextDidChange:", "control:textView:doCommandBySelector:"}) {
        CFStringRef string = MakeString(name);
        const Sel selector = objc::NSSelectorFromString(string);
        EXPECT_EQ(selector, objc::Selector(name));
        // The selector is turned back into text, so the colons have to survive the round trip too.
        EXPECT_EQ(Text(objc::NSStringFromSelector(selector)), name);
        CFRelease(string);
    }
    CFStringRef empty = MakeString("");
    // The length of 3 is passed explicitly, so the string really contains the NUL. Read as a C
    // string it would end after 'a' and yield the selector "a"; null is expected instead.
    const UniChar withNul[] = {'a', 0, 'b'};
    CFStringRef nul = CFStringCreateWithCharacters(nullptr, withNul, 3);
    EXPECT_EQ(objc::NSSelectorFromString(empty), nullptr);
    EXPECT_EQ(objc::NSSelectorFromString(nul), nullptr);
    EXPECT_EQ(objc::NSSelectorFromString(nullptr), nullptr);
    EXPECT_EQ(objc::NSStringFromSelector(nullptr), nullptr);
    CFRelease(empty);
    CFRelease(nul);
}

TEST_F(FoundationTest, NotificationHoldsItsPartsForItsLife) {
    CFStringRef name = MakeString("NSControlTextDidChangeNotification");
    CFMutableDictionaryRef info = CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    objc::Owned sender(New("NSObject"));
    {
        // The notifications made here are not released by hand: the pool's end lets them go, and
        // the counts after the scope depend on that.
        objc::AutoreleasePool pool;
        const Id notification = objc::Send<Id(CFStringRef, Id, CFDictionaryRef)>(
            objc::LookUpClass("NSNotification"), "notificationWithName:object:userInfo:", name,
            sender.get(), info);
        // These compare pointers, so the very objects handed in must come back, not equal copies.
        EXPECT_EQ(objc::Send<CFStringRef()>(notification, "name"), name);
        EXPECT_EQ(objc::Send<Id()>(notification, "object"), sender.get());
        EXPECT_EQ(objc::Send<CFDictionaryRef()>(notification, "userInfo"), info);
        // One count is the test's own and the other is held by the notification.
        EXPECT_EQ(RetainCount(sender.get()), 2u);
        EXPECT_EQ(CFGetRetainCount(info), 2);
        EXPECT_THAT(Text(objc::Send<CFStringRef()>(notification, "description")),
                    ::testing::HasSubstr("{name = NSControlTextDidChangeNotification}"));

        const Id bare = objc::Send<Id(CFStringRef, Id)>(
            objc::LookUpClass("NSNotification"), "notificationWithName:object:", name, nullptr);
        EXPECT_EQ(objc::Send<Id()>(bare, "object"), nullptr);
        EXPECT_EQ(objc::Send<CFDictionaryRef()>(bare, "userInfo"), nullptr);
    }
    // With the pool gone both notifications are gone, and each part is back to the single
    // reference the test owns. The name was held by both of them, the sender and the dictionary by
    // the first only.
    EXPECT_EQ(RetainCount(sender.get()), 1u);
    EXPECT_EQ(CFGetRetainCount(info), 1);
    EXPECT_EQ(CFGetRetainCount(name), 1);
    CFRelease(info);
    CFRelease(name);
}

// The method that the tests below perform on the main thread.
struct Performed {
    Id receiver = nullptr;
    Id argument = nullptr;
    // A default thread id stands for no thread, so it equals no running thread's id until Perform
    // has stored one.
    std::thread::id thread;
    int calls = 0;
};
// A method here is a plain function without captures, so it can report to the test only through a
// global.
Performed gPerformed;

void Perform(Id self, Sel, Id argument) {
    gPerformed.receiver = self;
    gPerformed.argument = argument;
    gPerformed.thread = std::this_thread::get_id();
    ++gPerformed.calls;
}

// The exception leaves through the run time's perform call; where it ends up depends on whether
// the sender waits.
void PerformAndFail(Id, Sel, Id) {
    throw std::runtime_error("performed and failed");
}

std::exception_ptr gUncaught;
void KeepUncaught(std::exception_ptr error) {
    gUncaught = error;
}

// In the type text "v@:@", v is the void result, @ the receiver, : the selector and the last @ the
// object argument. It has to match the C++ signature.
objc::Class MakePerformer() {
    return objc::MakeClass({
        .name = "Performer",
        .instanceMethods = {{"perform:", objc::AsImp(&Perform), "v@:@"},
                            {"performAndFail:", objc::AsImp(&PerformAndFail), "v@:@"}},
    });
}

// Two selectors are in play: the fixed one that is sent, and the one named by the caller, which
// travels as its first argument.
void PerformOnMainThread(Id target, const char* selector, Id argument, objc::Bool wait) {
    objc::Send<void(Sel, Id, objc::Bool)>(
        target, "performSelectorOnMainThread:withObject:waitUntilDone:", objc::Selector(selector),
        argument, wait);
}

TEST_F(FoundationTest, PerformOnMainThreadWaitsOrQueues) {
    objc::Owned performer(objc::Send<Id()>(MakePerformer(), "new"));
    objc::Owned argument(New("NSObject"));

    // The sender is already on the main thread, so waiting means the call is made before the send
    // returns; no pass of the loop is needed.
    PerformOnMainThread(performer.get(), "perform:", argument.get(), objc::kYes);
    EXPECT_EQ(gPerformed.calls, 1);
    EXPECT_EQ(gPerformed.argument, argument.get());

    // Not waiting: it runs at the next pass of the loop, holding both objects until then.
    PerformOnMainThread(performer.get(), "perform:", argument.get(), objc::kNo);
    EXPECT_EQ(gPerformed.calls, 1);
    // Each count is the test's own reference plus one held for the queued call; both drop back to
    // 1 once it has run.
    EXPECT_EQ(RetainCount(argument.get()), 2u);
    EXPECT_EQ(RetainCount(performer.get()), 2u);
    QCoreApplication::processEvents();
    EXPECT_EQ(gPerformed.calls, 2);
    EXPECT_EQ(gPerformed.receiver, performer.get());
    EXPECT_EQ(RetainCount(argument.get()), 1u);
    EXPECT_EQ(RetainCount(performer.get()), 1u);

    // An unknown selector is refused at the send itself, even without waiting, so the caller
    // learns of it and not the event loop.
    EXPECT_THROW(PerformOnMainThread(performer.get(), "frobnicate:", nullptr, objc::kNo),
                 objc::UnrecognizedSelectorException);
}

TEST_F(FoundationTest, PerformFromAnotherThreadRunsOnTheMainThread) {
    objc::Owned performer(objc::Send<Id()>(MakePerformer(), "new"));
    QEventLoop loop;
    std::thread worker;
    // The worker starts from a timer, so the loop is already running when it blocks waiting for
    // the main thread.
    QTimer::singleShot(0, [&] {
        worker = std::thread([&] {
            PerformOnMainThread(performer.get(), "perform:", nullptr, objc::kYes);
            // The loop belongs to the main thread, so quit is queued to it rather than called from
            // the worker.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    });
    loop.exec();
    // Joining before exec would deadlock: the worker waits for a call that only the running loop
    // can make.
    worker.join();
    EXPECT_EQ(gPerformed.calls, 1);
    EXPECT_EQ(gPerformed.thread, std::this_thread::get_id());
}

TEST_F(FoundationTest, QueuedFailureGoesToTheUncaughtHandler) {
    objc::Owned performer(objc::Send<Id()>(MakePerformer(), "new"));
    objc::SetUncaughtExceptionHandler(&KeepUncaught);
    PerformOnMainThread(performer.get(), "performAndFail:", nullptr, objc::kNo);
    QCoreApplication::processEvents();
    // The handler is removed before the assertion, which returns from the test when it fails and
    // would otherwise leave it installed.
    objc::SetUncaughtExceptionHandler(nullptr);
    // Rethrowing a null exception_ptr is undefined, so the test must stop here if nothing was
    // kept.
    ASSERT_TRUE(gUncaught);
    EXPECT_THROW(std::rethrow_exception(gUncaught), std::runtime_error);
    gUncaught = nullptr;
    // Waiting on the main thread, the failure goes to the sender.
    EXPECT_THROW(PerformOnMainThread(performer.get(), "performAndFail:", nullptr, objc::kYes),
                 std::runtime_error);
}

} // namespace
