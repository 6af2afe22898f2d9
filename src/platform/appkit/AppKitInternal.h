#pragma once
// Shared by the AppKit stand-in's source files: the C++ state behind each object, the map from
// widgets to their views, and the helpers the classes' methods use.
//
// Each object's state is made by its init method and dropped by its dealloc; a method finds its
// object's state with StateOf. Dropping a state may release other objects (a view's subviews, a
// field's cell), whose deallocs drop their own states: DropState takes the state out of the table
// before it destroys it.

#include "platform/appkit/AppKit.h"
#include "platform/cf/CFBase.h"
#include "platform/objc/Foundation.h"
#include "platform/objc/Owned.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace appkit::internal {

class ObjectState {
public:
    virtual ~ObjectState() = default;
};

void SetState(objc::Id object, std::unique_ptr<ObjectState> state);
ObjectState* FindState(objc::Id object);
void DropState(objc::Id object);
template <class S> S* StateOf(objc::Id object) {
    return dynamic_cast<S*>(FindState(object));
}

// A view: its widget, its place among other views and how it follows its superview's size.
class ViewState : public ObjectState {
public:
    // With ownsWidget the view deletes its widget when it goes while the widget has no parent.
    ViewState(objc::Id self, QWidget* widget, bool ownsWidget);
    ~ViewState() override;

    objc::Id Self() const { return mSelf; }
    QWidget* Widget() const { return mWidget.data(); }
    // The widget has gone (its destructor or its destroyed signal says so).
    void ForgetWidget() { mWidget = nullptr; }
    // True while the view is part of a window: placed in a superview, or an existing widget's.
    bool InWindow() const;

    NSRect Frame() const;
    void SetFrame(const NSRect& frame);
    unsigned long AutoresizingMask() const { return mMask; }
    void SetAutoresizingMask(unsigned long mask) { mMask = mask; }

    objc::Id Superview() const { return mSuperview; }
    // Takes a retain of the view and puts its widget inside this view's widget, shown unless the
    // view was hidden. A view placed elsewhere leaves its old superview first.
    void AddSubview(objc::Id view);
    // Gives up the subview's retain; its widget leaves this view's widget.
    void RemoveSubview(objc::Id view);
    // This view's widget changed its size: subviews follow their masks.
    void FollowResize();

private:
    objc::Id mSelf;
    QPointer<QWidget> mWidget;
    bool mOwnsWidget;
    objc::Id mSuperview = nullptr; // not retained: the superview retains this view
    std::vector<objc::Owned> mSubviews;
    unsigned long mMask = kViewNotSizable;
    QSize mLastSize;
    std::unique_ptr<QObject> mResizeWatcher;
};

// A control: a view with a target and an action.
class ControlState : public ViewState {
public:
    using ViewState::ViewState;

    virtual std::string Text() const { return mText; }
    virtual void SetText(const std::string& text) { mText = text; }

    objc::Id Target() const { return mTarget; }
    void SetTarget(objc::Id target) { mTarget = target; }
    objc::Sel Action() const { return mAction; }
    void SetAction(objc::Sel action) { mAction = action; }
    objc::Id Cell() const { return mCell.get(); }
    void SetCell(objc::Owned cell) { mCell = std::move(cell); }

    // Sends the action to the target with the control as sender; nothing without either.
    void SendAction() const;
    // Sends the action to another target; answers whether one received it.
    bool SendActionTo(objc::Sel action, objc::Id target) const;

private:
    std::string mText;
    objc::Id mTarget = nullptr; // not retained
    objc::Sel mAction = nullptr;
    objc::Owned mCell;
};

// A cell: drawn inside its control, which it does not retain.
class CellState : public ObjectState {
public:
    objc::Id controlView = nullptr;
    bool scrollable = false;
};

// A plain widget for a view that -initWithFrame: makes.
QWidget* MakePlainWidget();

// The views of widgets, including the widgets that views made themselves.
void MapWidget(const QWidget* widget, objc::Id view);
void UnmapWidget(const QWidget* widget);
objc::Id MappedView(const QWidget* widget);

// A widget made by a view: it tells its view when it goes.
class BackingWidget {
public:
    BackingWidget() = default;
    BackingWidget(const BackingWidget&) = delete;
    BackingWidget& operator=(const BackingWidget&) = delete;

protected:
    // Called by the widget's destructor.
    static void WidgetGoing(const QWidget* widget);
};

// Runs work that a Qt event starts; an exception goes to the Foundation's handler instead of
// unwinding through Qt.
template <class F> void ReportingFailures(F&& work) noexcept {
    try {
        work();
    } catch (...) {
        objc::ReportUncaughtException(std::current_exception());
    }
}

// The text of a string that a method answers without a retain.
CFStringRef TextString(const std::string& text);

// A Boolean property of an object's state: its getter and setter as method implementations.
template <class State, bool State::*Flag> objc::Bool FlagGetter(objc::Id self, objc::Sel) {
    const State* state = StateOf<State>(self);
    return state && state->*Flag ? objc::kYes : objc::kNo;
}
template <class State, bool State::*Flag>
void FlagSetter(objc::Id self, objc::Sel, objc::Bool flag) {
    if (State* state = StateOf<State>(self)) {
        state->*Flag = flag != objc::kNo;
    }
}

void MakeViewClasses();
void MakeControlClasses();
void MakeSearchFieldClasses();
void MakeWindowClass();

} // namespace appkit::internal
