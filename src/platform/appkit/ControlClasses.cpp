// "NSControl" and "NSCell": a view with a text, a target and an action, and the cell a control
// draws with. A plain control is an empty widget; its text is kept, not shown.

#include "platform/appkit/AppKitInternal.h"
#include "platform/objc/FoundationInternal.h"
#include "platform/objc/Runtime.h"

namespace appkit::internal {

namespace {

using objc::Id;
using objc::Sel;

// Set by MakeControlClasses. CellDealloc passes it to SendSuper to name the class whose method is
// running; the object's own class may be a subclass, from which the search could lead back to
// CellDealloc.
objc::Class gCellClass = nullptr;

// Null when the object has no state or one that is not a ControlState. The methods below rely on
// this: getters then answer nil, NO or an empty string, and setters do nothing.
ControlState* Control(Id self) {
    return StateOf<ControlState>(self);
}

QWidget* ControlWidget(Id self) {
    const ControlState* control = Control(self);
    return control ? control->Widget() : nullptr;
}

// Makes the widget and state together. The state owns the widget (the true argument) as long as it
// has no parent, and the frame is applied before the state enters the table.
Id InitWithFrame(Id self, Sel, NSRect frame) {
    auto state = std::make_unique<ControlState>(self, MakePlainWidget(), true);
    state->SetFrame(frame);
    SetState(self, std::move(state));
    return self;
}

CFStringRef StringValue(Id self, Sel) {
    const ControlState* control = Control(self);
    // The string is autoreleased, so the caller keeps it with a retain of its own. Without a
    // control state the answer is an empty string, not nil.
    return TextString(control ? control->Text() : std::string());
}

void SetStringValue(Id self, Sel, CFStringRef text) {
    if (ControlState* control = Control(self)) {
        control->SetText(objc::internal::ReadString(text));
    }
}

Id Cell(Id self, Sel) {
    const ControlState* control = Control(self);
    return control ? control->Cell() : nullptr;
}

// Enabled unless disabled itself; a disabled parent widget greys it without changing this.
objc::Bool IsEnabled(Id self, Sel) {
    // Qt sets WA_ForceDisabled when setEnabled(false) is called on the widget itself, whereas
    // isEnabled() would also be false under a disabled parent.
    const QWidget* widget = ControlWidget(self);
    return widget && !widget->testAttribute(Qt::WA_ForceDisabled) ? objc::kYes : objc::kNo;
}

void SetEnabled(Id self, Sel, objc::Bool enabled) {
    if (QWidget* widget = ControlWidget(self)) {
        widget->setEnabled(enabled != objc::kNo);
    }
}

Id Target(Id self, Sel) {
    const ControlState* control = Control(self);
    return control ? control->Target() : nullptr;
}

void SetTarget(Id self, Sel, Id target) {
    if (ControlState* control = Control(self)) {
        control->SetTarget(target);
    }
}

Sel Action(Id self, Sel) {
    const ControlState* control = Control(self);
    return control ? control->Action() : nullptr;
}

void SetAction(Id self, Sel, Sel action) {
    if (ControlState* control = Control(self)) {
        control->SetAction(action);
    }
}

objc::Bool SendActionTo(Id self, Sel, Sel action, Id target) {
    // The target's method may release the control that sent the action. This retain keeps the
    // object and its state alive until the answer has been worked out.
    objc::Owned kept = objc::Owned::Retain(self);
    const ControlState* control = Control(self);
    return control && control->SendActionTo(action, target) ? objc::kYes : objc::kNo;
}

void Nothing(Id, Sel) {}

void SizeToFit(Id self, Sel) {
    // A plain QWidget without a layout has an invalid size hint of -1 by -1. Such a control keeps
    // its size; otherwise the size changes and the position stays.
    if (QWidget* widget = ControlWidget(self); widget && widget->sizeHint().isValid()) {
        widget->resize(widget->sizeHint());
    }
}

// The cell messages redraw the control.
void RedrawWithCell(Id self, Sel, Id) {
    if (QWidget* widget = ControlWidget(self)) {
        widget->update();
    }
}

// Cells

Id CellInit(Id self, Sel) {
    // The new cell has no control view and is not scrollable until the setters say otherwise.
    SetState(self, std::make_unique<CellState>());
    return self;
}

void CellDealloc(Id self, Sel selector) {
    // The state goes before the superclass frees the object. The table is keyed by address, so an
    // entry left behind could be found by a later object at the same address.
    DropState(self);
    objc::SendSuper<void()>(self, gCellClass, selector);
}

Id ControlView(Id self, Sel) {
    const auto* cell = StateOf<CellState>(self);
    return cell ? cell->controlView : nullptr;
}

void SetControlView(Id self, Sel, Id view) {
    if (auto* cell = StateOf<CellState>(self)) {
        // Stored without a retain: a control holds its cell through an owning reference, and a
        // retain in the other direction would keep both alive for good.
        cell->controlView = view;
    }
}

} // namespace

// Registers both classes. NSControl replaces initWithFrame: so that its objects get a
// ControlState, and it adds no dealloc, leaving that to the one it inherits. Each encoding must
// agree with the C++ signature beside it: "C@::@" is a Boolean result, then self, the selector, an
// action selector and a target object.
void MakeControlClasses() {
    objc::MakeClass({
        .name = "NSControl",
        .superclass = "NSView",
        .instanceMethods =
            {
                {"initWithFrame:", objc::AsImp(&InitWithFrame), std::string("@@:") + kRectEncoding},
                {"stringValue", objc::AsImp(&StringValue), "@@:"},
                {"setStringValue:", objc::AsImp(&SetStringValue), "v@:@"},
                {"cell", objc::AsImp(&Cell), "@@:"},
                {"isEnabled", objc::AsImp(&IsEnabled), "C@:"},
                {"setEnabled:", objc::AsImp(&SetEnabled), "v@:C"},
                {"target", objc::AsImp(&Target), "@@:"},
                {"setTarget:", objc::AsImp(&SetTarget), "v@:@"},
                {"action", objc::AsImp(&Action), ":@:"},
                {"setAction:", objc::AsImp(&SetAction), "v@::"},
                {"sendAction:to:", objc::AsImp(&SendActionTo), "C@::@"},
                {"calcSize", objc::AsImp(&Nothing), "v@:"},
                {"sizeToFit", objc::AsImp(&SizeToFit), "v@:"},
                {"updateCell:", objc::AsImp(&RedrawWithCell), "v@:@"},
                {"updateCellInside:", objc::AsImp(&RedrawWithCell), "v@:@"},
                {"selectCell:", objc::AsImp(&RedrawWithCell), "v@:@"},
                {"drawCell:", objc::AsImp(&RedrawWithCell), "v@:@"},
                {"drawCellInside:", objc::AsImp(&RedrawWithCell), "v@:@"},
            },
    });
    gCellClass = objc::MakeClass({
        .name = "NSCell",
        .instanceMethods =
            {
                {"init", objc::AsImp(&CellInit), "@@:"},
                {"dealloc", objc::AsImp(&CellDealloc), "v@:"},
                {"controlView", objc::AsImp(&ControlView), "@@:"},
                {"setControlView:", objc::AsImp(&SetControlView), "v@:@"},
                {"isScrollable", objc::AsImp(&FlagGetter<CellState, &CellState::scrollable>),
                 "C@:"},
                {"setScrollable:", objc::AsImp(&FlagSetter<CellState, &CellState::scrollable>),
                 "v@:C"},
            },
    });
}

} // namespace appkit::internal
