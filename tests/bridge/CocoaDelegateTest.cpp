// Delegates made at run time: one class per name, one native instance per delegate, and the map
// through which the class's methods find their C++ object.
#include "ObjCTestSupport.h"
#include "bridge/CocoaDelegate.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

using Cocoa::CocoaDelegate;
using objc::Id;
using objc::Sel;

class CocoaDelegateTest : public ObjCTest {};

// The event methods are const and so can't append to a plain member; they write to this global
// instead.
std::vector<std::string> gAsked; // the events in the order the constructor raised them

// The method implementation: finds its delegate through the map, or does nothing.
void DidFinish(Id self, Sel, Id updater);

// Being a separate object, it can answer while the CocoaDelegate constructor runs, when a virtual
// call would not yet reach an override in UpdaterDelegate. Name and methods are plain fields, so a
// test can change them before it builds a delegate.
struct UpdaterDescription : CocoaDelegate::Events {
    std::string name = "UpdaterDelegate";
    Cocoa::MethodList methods = {
        Cocoa::MethodTuple("updaterDidFinish:", objc::AsImp(&DidFinish), "v@:@")};

    std::string DelegateClassName() const override {
        gAsked.push_back("name");
        return name;
    }
    std::vector<std::string> DelegateProtocols() const override {
        gAsked.push_back("protocols");
        return {};
    }
    Cocoa::MethodList DelegateMethods() const override {
        gAsked.push_back("methods");
        return methods;
    }
};

class UpdaterDelegate : public CocoaDelegate {
public:
    // The default description is a temporary that ends with the expression building the delegate,
    // so it must not be used after construction.
    explicit UpdaterDelegate(const UpdaterDescription& description = {})
        : CocoaDelegate(description) {}
    UpdaterDelegate(Id instance, const std::string& superclassName)
        : CocoaDelegate(UpdaterDescription{}, instance, superclassName) {}

    int finished = 0;
    Id lastUpdater = nullptr;
};

void DidFinish(Id self, Sel, Id updater) {
    // A missing object gives null and the cast keeps it null, so a callback for an unmapped
    // instance or for another kind of delegate falls through.
    if (auto* owner = dynamic_cast<UpdaterDelegate*>(CocoaDelegate::ObjectForID(self))) {
        ++owner->finished;
        owner->lastUpdater = updater;
    }
}

// Goes through the run time by selector and not straight to DidFinish, so the registration of the
// method is tested as well.
void SendDidFinish(Id delegate, Id updater) {
    objc::Send<void(Id)>(delegate, "updaterDidFinish:", updater);
}

TEST_F(CocoaDelegateTest, CallbacksThroughTheRunTimeReachTheirOwnDelegate) {
    objc::Owned updater(New("NSObject"));
    UpdaterDelegate first;
    UpdaterDelegate second;
    // The second delegate asks all three questions again, although the class of that name already
    // exists.
    EXPECT_THAT(gAsked, ::testing::ElementsAre("name", "protocols", "methods", "name", "protocols",
                                               "methods"));
    EXPECT_EQ(first.ClassName(), "UpdaterDelegate");

    // One class, two instances, each mapped to its own delegate and owned by it.
    const objc::Class cls = objc::LookUpClass("UpdaterDelegate");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(objc::Superclass(cls), objc::LookUpClass("NSObject"));
    ASSERT_NE(first.id(), nullptr);
    EXPECT_NE(first.id(), second.id());
    EXPECT_EQ(objc::ObjectClass(first.id()), cls);
    EXPECT_EQ(objc::ObjectClass(second.id()), cls);
    // One retain, the delegate's: the map entry adds none.
    EXPECT_EQ(RetainCount(first.id()), 1u);
    EXPECT_EQ(CocoaDelegate::ObjectForID(first.id()), &first);
    EXPECT_EQ(CocoaDelegate::ObjectForID(second.id()), &second);

    SendDidFinish(second.id(), updater.get());
    EXPECT_EQ(first.finished, 0);
    EXPECT_EQ(second.finished, 1);
    EXPECT_EQ(second.lastUpdater, updater.get());
}

TEST_F(CocoaDelegateTest, GoneDelegateIsNotFoundAndItsInstanceIsReleased) {
    // Taken as a baseline, so objects that were already alive don't affect the comparison.
    const std::int64_t live = objc::LiveObjectCount();
    Id instance = nullptr;
    {
        UpdaterDelegate delegate;
        instance = delegate.id();
        objc::Send<Id()>(instance, "retain"); // kept past the delegate, as a native caller might
        EXPECT_EQ(objc::LiveObjectCount(), live + 1);
    }
    EXPECT_EQ(CocoaDelegate::ObjectForID(instance), nullptr);
    SendDidFinish(instance, nullptr); // a late callback finds nothing and does nothing
    // The instance had two retains, the delegate's and the one made above; the delegate's went
    // with it, which leaves 1. The release below drops the last and brings the live count back to
    // the baseline.
    EXPECT_EQ(RetainCount(instance), 1u);
    objc::Send<void()>(instance, "release");
    EXPECT_EQ(objc::LiveObjectCount(), live);
    EXPECT_EQ(CocoaDelegate::ObjectForID(nullptr), nullptr);
    EXPECT_EQ(CocoaDelegate::CocoaDelegateMap().Count(), 0u);
}

void Other(Id, Sel, Id) {}

TEST_F(CocoaDelegateTest, FailedRegistrationHoldsNilAndMapsNothing) {
    UpdaterDescription refused;
    refused.name = "RefusedDelegate";
    // A second implementation for a selector that the description already holds. The run time
    // refuses it, and the whole class is given up, not just this method.
    refused.methods.push_back(Cocoa::MethodTuple("updaterDidFinish:", objc::AsImp(&Other), "v@:@"));
    const UpdaterDelegate delegate(refused);
    EXPECT_EQ(delegate.ClassName(), "RefusedDelegate");
    EXPECT_EQ(delegate.id(), nullptr);
    EXPECT_EQ(objc::LookUpClass("RefusedDelegate"), nullptr);
    // A nil instance must not become a key in the map.
    EXPECT_EQ(CocoaDelegate::CocoaDelegateMap().Count(), 0u);
}

TEST_F(CocoaDelegateTest, AdoptsAGivenInstanceWithoutRetainingIt) {
    // The single retain that New gives passes to the delegate: the count stays at 1 inside the
    // block, and the test doesn't release the instance itself.
    const Id given = New("NSObject");
    {
        UpdaterDelegate delegate(given, "NSObject");
        EXPECT_EQ(delegate.id(), given);
        EXPECT_EQ(RetainCount(given), 1u);
        EXPECT_EQ(CocoaDelegate::ObjectForID(given), &delegate);
        // The class was registered all the same.
        EXPECT_NE(objc::LookUpClass("UpdaterDelegate"), nullptr);
    }
    EXPECT_EQ(CocoaDelegate::CocoaDelegateMap().Count(), 0u);
}

} // namespace
