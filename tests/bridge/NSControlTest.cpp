// The native control host: it makes, places and targets its native control when it opens, lets
// go of everything when it closes or goes, and stays empty when no class of its name exists.
#include "ControlFixture.h"
#include "bridge/NSControl.h"
#include "framework/DebugLogCapture.h"

#include <QTest>

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Cocoa::NSControl;
using objc::Id;

// Records the events that a host raises, in order. Class name and subview requests are answered
// but not recorded, so the expected lists hold only Open, Action and Close.
struct Owner : Cocoa::NSControlOwner {
    std::string className = "NSControl";
    std::vector<std::string> events;
    std::function<void()> onAction;
    std::function<Id(const Cocoa::NSRect32&)> createSubview;

    void Action() override {
        // Recorded before the hook runs, so the event is kept even when the hook throws.
        events.push_back("Action");
        if (onAction) {
            onAction();
        }
    }
    void Close() override { events.push_back("Close"); }
    // Null, the default, makes the host place the native control itself; a view returned here is
    // placed instead.
    Id CreateSubview(const Cocoa::NSRect32& frame) override {
        return createSubview ? createSubview(frame) : nullptr;
    }
    std::string NSClassName() override { return className; }
    void Open() override { events.push_back("Open"); }
};

class NSControlTest : public ControlFixture {
protected:
    // The host is a child of the window, which deletes it in TearDown unless the test did so
    // earlier. The host keeps using the given owner, so the owner must last as long as events can
    // come. A local owner may go before the window does, because a host raises no event when it is
    // destroyed.
    NSControl* MakeHost(Owner& owner) {
        auto* host = new NSControl(window.get(), &owner);
        host->setGeometry(10, 20, 150, 22);
        return host;
    }
    // What the native control's own "sendAction:to:" delivers to its target.
    static void Click(Id control) {
        // Action and target are read back from the control, so the click goes wherever the control
        // is aimed at that moment. With a nil target nothing reaches Action.
        const auto action = objc::Send<objc::Sel()>(control, "action");
        const Id target = objc::Send<Id()>(control, "target");
        objc::Send<objc::Bool(objc::Sel, Id)>(control, "sendAction:to:", action, target);
    }
    Owner owner;
};

TEST_F(NSControlTest, MissingClassLeavesTheHostEmptyAndSaysSoOnce) {
    owner.className = "NSNoSuchControl";
    NSControl* host = MakeHost(owner);
    // There is no native control yet to hold the text, so it is dropped without an error and
    // StringValue stays empty.
    host->SetStringValue("early");
    framework::DebugLogCapture log;
    host->Open();
    host->Open();
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_THAT(log.Lines()[0], ::testing::HasSubstr("NSNoSuchControl"));
    EXPECT_TRUE(owner.events.empty());
    EXPECT_EQ(host->id(), nullptr);
    EXPECT_TRUE(host->findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(host->StringValue(), "");
    EXPECT_EQ(host->Frame(), Cocoa::NSRect32{});
    // Compared with null the answer is 1 even when the host has no native control, so a host never
    // equals null.
    EXPECT_EQ(host->Operator_Compare(nullptr), 1);
    EXPECT_EQ(NSControl::ControlMap().Count(), 0u);
    // Close is announced although the opening failed and no Open was raised, so an owner can't
    // count on the two coming in pairs.
    host->Close();
    EXPECT_THAT(owner.events, ::testing::ElementsAre("Close"));
}

TEST_F(NSControlTest, OpenPlacesATargetedControlThatFollowsTheHost) {
    NSControl* host = MakeHost(owner);
    host->SetStringValue("set before opening");
    host->Open();
    ASSERT_NE(host->id(), nullptr);
    EXPECT_THAT(owner.events, ::testing::ElementsAre("Open"));
    EXPECT_EQ(host->NSClassName(), "NSControl");
    // Text set before the opening is not carried over to the native control.
    EXPECT_EQ(host->StringValue(), "");
    host->SetStringValue("now");
    EXPECT_EQ(host->StringValue(), "now");

    // Inside the host, its size, following it, and given the host's focus.
    QWidget* const native = NativeWidget(host->id());
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->parentWidget(), host);
    // The frame is in the host's own coordinates: the host sits at 10, 20 in the window, but the
    // control starts at 0, 0 and takes the size 150 by 22.
    EXPECT_EQ(native->geometry(), QRect(0, 0, 150, 22));
    EXPECT_EQ(host->Frame(), (Cocoa::NSRect32{0, 0, 150, 22}));
    EXPECT_EQ(objc::Send<unsigned long()>(host->id(), "autoresizingMask"), 18u);
    host->resize(200, 30); // hidden: the control catches up when the window shows
    window->show();
    EXPECT_EQ(native->geometry(), QRect(0, 0, 200, 30));
    // Now that the window is visible, the control follows the resize at once.
    host->resize(180, 26);
    EXPECT_EQ(native->geometry(), QRect(0, 0, 180, 26));
    EXPECT_EQ(host->focusProxy(), native);

    // The target turns the control's action into Action.
    EXPECT_EQ(NSControl::FindByID(host->id()), host);
    EXPECT_EQ(objc::Send<Id()>(host->id(), "target"), host->TargetID());
    EXPECT_STREQ(objc::SelectorName(objc::Send<objc::Sel()>(host->id(), "action")), "action:");
    Click(host->id());
    EXPECT_THAT(owner.events, ::testing::ElementsAre("Open", "Action"));
}

TEST_F(NSControlTest, CloseDetachesAndForgetsTheTarget) {
    NSControl* host = MakeHost(owner);
    host->Open();
    // Extra retains keep the control and its target alive past Close, so that both can still be
    // sent messages below.
    const objc::Owned native = objc::Owned::Retain(host->id());
    const objc::Owned target = objc::Owned::Retain(host->TargetID());
    host->Close();
    // The second Close has nothing left to undo and raises no second event.
    host->Close();
    EXPECT_THAT(owner.events, ::testing::ElementsAre("Open", "Close"));
    // The control outlives Close and could still send its action, so it must no longer point at
    // the target.
    EXPECT_EQ(objc::Send<Id()>(native.get(), "target"), nullptr);
    EXPECT_EQ(NSControl::FindByID(native.get()), nullptr);
    EXPECT_EQ(NSControl::TargetMap().Count(), 0u);
    EXPECT_EQ(host->id(), nullptr);
    EXPECT_EQ(host->TargetID(), nullptr);
    // A late action through the old target finds nothing.
    objc::Send<void(Id)>(target.get(), "action:", native.get());
    EXPECT_THAT(owner.events, ::testing::ElementsAre("Open", "Close"));
    // The native control stays in the host's view until the host goes.
    EXPECT_EQ(NativeWidget(native.get())->parentWidget(), host);
}

TEST_F(NSControlTest, DestroyedWithoutCloseLeavesNothingCallable) {
    NSControl* host = MakeHost(owner);
    host->Open();
    const objc::Owned native = objc::Owned::Retain(host->id());
    const objc::Owned target = objc::Owned::Retain(host->TargetID());
    // Qt takes a deleted child out of its parent, so the window won't delete the host again in
    // TearDown.
    delete host;
    EXPECT_EQ(NSControl::ControlMap().Count(), 0u);
    EXPECT_EQ(NSControl::TargetMap().Count(), 0u);
    EXPECT_EQ(objc::Send<Id()>(native.get(), "target"), nullptr);
    objc::Send<void(Id)>(target.get(), "action:", native.get());
    // Destruction detaches and unmaps as Close does, but the owner hears nothing of it.
    EXPECT_THAT(owner.events, ::testing::ElementsAre("Open"));
}

TEST_F(NSControlTest, RetainAndReleaseByHandKeepTheCountsRight) {
    NSControl* host = MakeHost(owner);
    // Before the opening there is nothing to retain, and null says so.
    EXPECT_EQ(host->Retain(), nullptr);
    host->Open();
    const Id native = host->id();
    // The checks are relative to this count. Starting from 2, Retain gives 3, Release gives 2 and
    // the release sent by hand gives 1, which is the host view's.
    const auto count = RetainCount(native); // the host's and the host view's
    EXPECT_EQ(host->Retain(), host);
    EXPECT_EQ(RetainCount(native), count + 1);
    // This gives back the retain made through the host; the host's own goes with the message
    // below, and the destructor must not release it a second time.
    host->Release(); // the host's own retain goes
    objc::Send<void()>(native, "release");
    EXPECT_EQ(RetainCount(native), count - 1);
    delete host; // releases nothing more; the host view's retain goes with the host
}

TEST_F(NSControlTest, ComparesByUnsignedAddressesAndNeverEqualsNil) {
    Owner other;
    NSControl* first = MakeHost(owner);
    NSControl* second = MakeHost(other);
    EXPECT_EQ(first->Operator_Compare(second), 0); // neither has a native control
    first->Open();
    second->Open();
    // Integers give a defined order, which the language doesn't promise for pointers to unrelated
    // objects; being unsigned, a high address doesn't turn negative. Two live controls have
    // different addresses, so 0 is not possible here.
    const auto a = reinterpret_cast<std::uintptr_t>(first->id());
    const auto b = reinterpret_cast<std::uintptr_t>(second->id());
    EXPECT_EQ(first->Operator_Compare(second), a < b ? -1 : 1);
    EXPECT_EQ(second->Operator_Compare(first), a < b ? 1 : -1);
    EXPECT_EQ(first->Operator_Compare(first), 0);
    EXPECT_EQ(first->Operator_Compare(nullptr), 1);
}

TEST_F(NSControlTest, RectangleConversions) {
    struct Case {
        Cocoa::NSRect64 wide;
    };
    // 0.1, 0.2, -3.3 and a third lose precision as floats, while the last row passes through
    // exactly.
    const Case cases[] = {{{0.1, 0.2, 100.5, 22}}, {{-3.3, 1e10, 0, 1.0 / 3}}, {{1, 2, 3, 4}}};
    for (const Case& c : cases) {
        const Cocoa::NSRect32 narrow = Cocoa::To32(c.wide);
        EXPECT_EQ(narrow.x, static_cast<float>(c.wide.x));
        EXPECT_EQ(narrow.height, static_cast<float>(c.wide.height));
        const Cocoa::NSRect64 back = Cocoa::To64(narrow);
        // Every float fits a double exactly, so widening can be compared with plain equality.
        EXPECT_EQ(back.x, double(narrow.x));
        EXPECT_EQ(back.y, double(narrow.y));
        EXPECT_EQ(back.width, double(narrow.width));
        EXPECT_EQ(back.height, double(narrow.height));
    }
    // The precision lost by To32 stays lost: 0.1 comes back as about 0.1000000015.
    EXPECT_NE(Cocoa::To64(Cocoa::To32({0.1, 0, 0, 0})).x, 0.1);
}

TEST_F(NSControlTest, NativeControlIsEnabledLikeTheHostAtItsNextPaint) {
    NSControl* host = MakeHost(owner);
    host->Open();
    window->show();
    // A widget paints only when it is visible, and the enabled state is passed on while painting.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const auto nativeEnabled = [&] {
        return objc::Send<objc::Bool()>(host->id(), "isEnabled") != objc::kNo;
    };
    host->setEnabled(false);
    // Changing the host alone does not reach the control: no paint has run yet, so it still has
    // the old state.
    EXPECT_TRUE(nativeEnabled());
    // Paints at once, where an update would wait for the event loop.
    host->repaint();
    EXPECT_FALSE(nativeEnabled());
    host->setEnabled(true);
    host->repaint();
    EXPECT_TRUE(nativeEnabled());
    EXPECT_TRUE(NativeWidget(host->id())->isEnabled());
}

TEST_F(NSControlTest, CreatedSubviewIsPlacedInsteadOfTheControl) {
    objc::Owned container;
    owner.createSubview = [&](const Cocoa::NSRect32& frame) {
        EXPECT_EQ(frame, (Cocoa::NSRect32{0, 0, 150, 22}));
        // The test owns the new view through this variable and hands the host a bare id, so the
        // variable must outlive the opening.
        container = objc::Owned(
            objc::Send<Id(Cocoa::NSRect64)>(objc::Send<Id()>(objc::LookUpClass("NSView"), "alloc"),
                                            "initWithFrame:", Cocoa::To64(frame)));
        return container.get();
    };
    NSControl* host = MakeHost(owner);
    owner.onAction = [] {};
    host->Open();
    // The host has placed just the container; the test puts the control inside it.
    objc::Send<void(Id)>(container.get(), "addSubview:", host->id());
    EXPECT_EQ(NativeWidget(container.get())->parentWidget(), host);
    EXPECT_EQ(NativeWidget(host->id())->parentWidget(), NativeWidget(container.get()));
    EXPECT_EQ(objc::Send<unsigned long()>(container.get(), "autoresizingMask"), 18u);
    window->show();
    host->resize(300, 40);
    // The size travels in two steps, from the host to the container and from there to the control.
    EXPECT_EQ(NativeWidget(host->id())->size(), QSize(300, 40));
}

TEST_F(NSControlTest, ActionHandlerFailureGoesToTheApplication) {
    owner.onAction = [] { throw framework::RuntimeException("the handler failed"); };
    NSControl* host = MakeHost(owner);
    host->Open();
    Click(host->id());
    // The exception must not escape through the native call that delivers the action: Click
    // returns normally and the application gets the message.
    EXPECT_THAT(app.failures, ::testing::ElementsAre("the handler failed"));
}

// What a native control of the class "RecordingControl" received: each message's selector, with
// "YES" or "NO" after it for a flag, and its object argument.
using Received = std::vector<std::pair<std::string, Id>>;
// The methods of a run-time class are plain functions with no access to the fixture, so what they
// record goes into globals.
Received gReceived;
Id gRecordedCell = nullptr;

void Receive(Id, objc::Sel selector) {
    gReceived.emplace_back(objc::SelectorName(selector), nullptr);
}
void ReceiveObject(Id, objc::Sel selector, Id object) {
    gReceived.emplace_back(objc::SelectorName(selector), object);
}
void ReceiveFlag(Id, objc::Sel selector, objc::Bool flag) {
    gReceived.emplace_back(
        objc::SelectorName(selector) + std::string(flag != objc::kNo ? "YES" : "NO"), nullptr);
}
// Records nothing itself, so asking the control for its cell never shows up in the received lists.
Id AnswerCell(Id, objc::Sel) {
    return gRecordedCell;
}

TEST_F(NSControlTest, CellAndDisplayCallsSendTheirMessagesAndANilCellNone) {
    // Static, so the class is registered once even when the test is repeated in one process.
    static const objc::Class recording = objc::MakeClass({
        .name = "RecordingControl",
        .superclass = "NSControl",
        .instanceMethods =
            {
                {"cell", objc::AsImp(&AnswerCell), "@@:"},
                {"updateCell:", objc::AsImp(&ReceiveObject), "v@:@"},
                {"updateCellInside:", objc::AsImp(&ReceiveObject), "v@:@"},
                {"selectCell:", objc::AsImp(&ReceiveObject), "v@:@"},
                {"drawCellInside:", objc::AsImp(&ReceiveObject), "v@:@"},
                {"drawCell:", objc::AsImp(&ReceiveObject), "v@:@"},
                {"calcSize", objc::AsImp(&Receive), "v@:"},
                {"sizeToFit", objc::AsImp(&Receive), "v@:"},
                {"setNeedsDisplay:", objc::AsImp(&ReceiveFlag), "v@:C"},
            },
    });
    ASSERT_NE(recording, nullptr);
    owner.className = "RecordingControl";
    NSControl* host = MakeHost(owner);
    host->Open();
    ASSERT_NE(host->id(), nullptr);
    EXPECT_THAT(host->Description(), ::testing::StartsWith("<RecordingControl: 0x"));
    const auto cell = std::make_shared<Cocoa::NSCell>(New("NSCell"), true);
    gRecordedCell = cell->id();
    EXPECT_EQ(host->Cell(), cell->id()) << "the control's own cell";
    // From here the control answers nil for its cell, so a cell id recorded below can only come
    // from the argument of the call.
    gRecordedCell = nullptr;

    using Call = void (NSControl::*)(const std::shared_ptr<Cocoa::NSCell>&);
    const std::pair<Call, const char*> cellCalls[] = {
        {&NSControl::UpdateCell, "updateCell:"},
        {&NSControl::UpdateCellInside, "updateCellInside:"},
        {&NSControl::SelectCell, "selectCell:"},
        {&NSControl::DrawCellInside, "drawCellInside:"},
        {&NSControl::DrawCell, "drawCell:"},
    };
    for (const auto& [call, selector] : cellCalls) {
        SCOPED_TRACE(selector);
        gReceived.clear();
        (host->*call)(cell);
        EXPECT_EQ(gReceived, (Received{{selector, cell->id()}}));
        gReceived.clear();
        // The null cell must be noticed before the message goes out, so the list stays empty after
        // the exception.
        EXPECT_THROW((host->*call)(nullptr), framework::NilObjectException);
        EXPECT_TRUE(gReceived.empty()) << "nothing is sent without a cell";
    }

    gReceived.clear();
    host->CalcSize();
    host->SizeToFit();
    host->NeedsDisplay();
    // Comparing the whole list shows that each call sends exactly one message, and that
    // NeedsDisplay, which takes no argument, passes YES.
    EXPECT_EQ(gReceived, (Received{{"calcSize", nullptr},
                                   {"sizeToFit", nullptr},
                                   {"setNeedsDisplay:YES", nullptr}}));
}

TEST_F(NSControlTest, TakenTargetClassNameFailsTheFirstOpeningOnly) {
    // Takes the name that the host needs for its target class, so making that class fails.
    ASSERT_NE(objc::MakeClass({.name = "NSControlTarget"}), nullptr);
    NSControl* first = MakeHost(owner);
    EXPECT_EQ(BridgeFailureOf([&] { first->Open(); }),
              "Unable to create ObjC subclass NSControlTarget from NSObject");
    // Placed, but without a target, unmapped and unannounced.
    ASSERT_NE(first->id(), nullptr);
    EXPECT_EQ(NativeWidget(first->id())->parentWidget(), first);
    EXPECT_EQ(NSControl::FindByID(first->id()), nullptr);
    EXPECT_TRUE(owner.events.empty());

    Owner laterOwner;
    NSControl* later = MakeHost(laterOwner);
    // A later host opens without an exception: it is mapped and announced, but has no target, so
    // the click below goes nowhere.
    later->Open();
    EXPECT_THAT(laterOwner.events, ::testing::ElementsAre("Open"));
    EXPECT_EQ(later->TargetID(), nullptr);
    EXPECT_EQ(NSControl::FindByID(later->id()), later);
    Click(later->id());
    EXPECT_THAT(laterOwner.events, ::testing::ElementsAre("Open"));
}

} // namespace
