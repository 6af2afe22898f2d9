// The state table, the map from widgets to views, and what views do with their widgets.

#include "platform/appkit/AppKitInternal.h"
#include "platform/appkit/Autoresizing.h"
#include "platform/objc/FoundationInternal.h"
#include "platform/objc/Runtime.h"

#include <QEvent>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace appkit::internal {

namespace {

// The states by object. The states still held at exit go one by one while the table stays whole:
// a state's destructor may release another object, whose state it drops from the table.
class StateTable {
public:
    StateTable() = default;
    StateTable(const StateTable&) = delete;
    StateTable& operator=(const StateTable&) = delete;
    ~StateTable() {
        while (!states.empty()) {
            // The node leaves the map before its state is destroyed, so a nested DropState works
            // on a consistent map. The loop asks for begin() afresh because such nested calls may
            // remove further entries.
            auto node = states.extract(states.begin());
            node.mapped().reset();
        }
    }

    std::unordered_map<objc::Id, std::unique_ptr<ObjectState>> states;
};

std::unordered_map<objc::Id, std::unique_ptr<ObjectState>>& States() {
    static StateTable table;
    return table.states;
}

std::unordered_map<const QWidget*, objc::Id>& Views() {
    static std::unordered_map<const QWidget*, objc::Id> views;
    return views;
}

// Rounds to the nearest pixel, halves away from zero: 10.5 gives 11 and -0.5 gives -1.
int Pixels(double value) {
    return static_cast<int>(std::lround(value));
}

// Tells a view that its widget changed size.
class ResizeWatcher : public QObject {
public:
    explicit ResizeWatcher(ViewState& view) : mView(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == mView.Widget()) {
            ReportingFailures([this] { mView.FollowResize(); });
        }
        // False lets the event go on to the widget, which still does its own resize handling.
        return false;
    }

private:
    ViewState& mView;
};

} // namespace

void SetState(objc::Id object, std::unique_ptr<ObjectState> state) {
    States()[object] = std::move(state);
}

// The table keeps ownership. The pointer stays good while other entries come and go, until this
// object's state is replaced or dropped.
ObjectState* FindState(objc::Id object) {
    const auto found = States().find(object);
    return found != States().end() ? found->second.get() : nullptr;
}

void DropState(objc::Id object) {
    auto node = States().extract(object);
    node.mapped().reset();
}

void MapWidget(const QWidget* widget, objc::Id view) {
    Views()[widget] = view;
}

void UnmapWidget(const QWidget* widget) {
    Views().erase(widget);
}

objc::Id MappedView(const QWidget* widget) {
    const auto found = Views().find(widget);
    return found != Views().end() ? found->second : nullptr;
}

// Works from the address alone, since the widget is already being destroyed. The view is looked up
// before the mapping goes, as the mapping is the way to find it.
void BackingWidget::WidgetGoing(const QWidget* widget) {
    if (auto* view = StateOf<ViewState>(MappedView(widget))) {
        view->ForgetWidget();
    }
    UnmapWidget(widget);
}

CFStringRef TextString(const std::string& text) {
    return objc::internal::AutoreleasedString(text);
}

ViewState::ViewState(objc::Id self, QWidget* widget, bool ownsWidget)
    : mSelf(self), mWidget(widget), mOwnsWidget(ownsWidget) {
    if (widget != nullptr) {
        MapWidget(widget, self);
    }
}

ViewState::~ViewState() {
    // The watcher refers to this state, so it goes first and no resize can reach a view that is
    // half torn down.
    mResizeWatcher.reset();
    for (objc::Owned& subview : mSubviews) {
        if (auto* state = StateOf<ViewState>(subview.get())) {
            // A subview that someone else retains outlives this view, so its unretained back
            // pointer is cleared before the retains are given up.
            state->mSuperview = nullptr;
        }
    }
    mSubviews.clear();
    if (mWidget == nullptr) {
        return;
    }
    // The mapping is removed only while it still names this view; a later view may have been
    // mapped to the same widget.
    if (MappedView(mWidget) == mSelf) {
        UnmapWidget(mWidget);
    }
    // A widget with a parent belongs to that parent, which deletes it. Deleting it here as well
    // would take it from a superview's widget that still shows it.
    if (mOwnsWidget && mWidget->parent() == nullptr) {
        delete mWidget.data();
    }
}

bool ViewState::InWindow() const {
    return mWidget != nullptr && (!mOwnsWidget || mWidget->parent() != nullptr);
}

NSRect ViewState::Frame() const {
    if (mWidget == nullptr) {
        return {};
    }
    const QRect geometry = mWidget->geometry();
    return {double(geometry.x()), double(geometry.y()), double(geometry.width()),
            double(geometry.height())};
}

void ViewState::SetFrame(const NSRect& frame) {
    if (mWidget != nullptr) {
        mWidget->setGeometry(Pixels(frame.x), Pixels(frame.y), std::max(Pixels(frame.width), 0),
                             std::max(Pixels(frame.height), 0));
    }
}

void ViewState::AddSubview(objc::Id view) {
    auto* subview = StateOf<ViewState>(view);
    QWidget* const child = subview ? subview->Widget() : nullptr;
    // Putting a widget inside itself or inside one of its own descendants would make a cycle in
    // the widget tree, so such a request is ignored, as is a view without a widget.
    if (mWidget == nullptr || child == nullptr || child == mWidget ||
        child->isAncestorOf(mWidget)) {
        return;
    }
    // The old superview may hold the last retain, so the view is retained before it is removed
    // there. Adding a view again to the same superview moves it to the end of the list.
    objc::Owned kept = objc::Owned::Retain(view);
    if (auto* old = StateOf<ViewState>(subview->mSuperview)) {
        old->RemoveSubview(view);
    }
    const bool hidden = child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide);
    child->setParent(mWidget);
    // QWidget::setParent hides the widget, so its visibility is set after the move.
    child->setVisible(!hidden);
    subview->mSuperview = mSelf;
    mSubviews.push_back(std::move(kept));
    if (!mResizeWatcher) {
        mResizeWatcher = std::make_unique<ResizeWatcher>(*this);
        mWidget->installEventFilter(mResizeWatcher.get());
    }
    // The next resize is measured from this size: placed at a width of 200 and later widened to
    // 260, the subview follows a change of 60.
    mLastSize = mWidget->size();
}

void ViewState::RemoveSubview(objc::Id view) {
    const auto found = std::find_if(mSubviews.begin(), mSubviews.end(),
                                    [view](const objc::Owned& kept) { return kept.get() == view; });
    if (found == mSubviews.end()) {
        return;
    }
    // Moving the retain out keeps the view alive through the erase and the widget work below. It
    // is released on return, and if it was the last one, the view then deletes its widget, which
    // has no parent any more.
    objc::Owned kept = std::move(*found);
    mSubviews.erase(found);
    if (auto* subview = StateOf<ViewState>(view)) {
        subview->mSuperview = nullptr;
        if (QWidget* child = subview->Widget()) {
            child->hide();
            child->setParent(nullptr);
        }
    }
}

void ViewState::FollowResize() {
    if (mWidget == nullptr) {
        return;
    }
    const QSize size = mWidget->size();
    if (size == mLastSize) {
        return;
    }
    const Size2D before{double(mLastSize.width()), double(mLastSize.height())};
    const Size2D after{double(size.width()), double(size.height())};
    // Stored before the subviews move, so a resize that arrives during the loop is measured from
    // the new size and the same change is not applied twice.
    mLastSize = size;
    // A copy: a subview's own resize may add or remove views.
    std::vector<objc::Id> subviews;
    for (const objc::Owned& subview : mSubviews) {
        subviews.push_back(subview.get());
    }
    for (objc::Id view : subviews) {
        // The copied ids are not retained. The state is looked up just before use, so a view
        // released during the loop has none and is passed over.
        if (auto* subview = StateOf<ViewState>(view); subview && subview->mMask != 0) {
            subview->SetFrame(Autoresized(subview->Frame(), subview->mMask, before, after));
        }
    }
}

void ControlState::SendAction() const {
    SendActionTo(mAction, mTarget);
}

bool ControlState::SendActionTo(objc::Sel action, objc::Id target) const {
    if (action == nullptr || target == nullptr ||
        !objc::ClassRespondsToSelector(objc::ObjectClass(target), action)) {
        return false;
    }
    // No member is read after the message, since the target may have released this control.
    objc::Send<void(objc::Id)>(target, action, Self());
    return true;
}

} // namespace appkit::internal
