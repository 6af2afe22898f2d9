// "NSView" and "NSWindow": the widgets and windows of the program as AppKit objects, and the
// registration of every class of the stand-in.

#include "platform/appkit/AppKitInternal.h"
#include "platform/objc/FoundationInternal.h"
#include "platform/objc/Runtime.h"

#include <QFileInfo>

#include <mutex>
#include <unordered_map>

namespace appkit {

namespace internal {

namespace {

using objc::Id;
using objc::Sel;

// Both classes are null until RegisterAppKit has run. The dealloc methods also use them to name
// the class whose superclass comes next.
objc::Class gViewClass = nullptr;
objc::Class gWindowClass = nullptr;

// The widget of a view that -initWithFrame: made.
class ViewWidget : public QWidget, private BackingWidget {
public:
    // Runs while the object is still a whole ViewWidget; QObject::destroyed is emitted later, from
    // the base destructor.
    ~ViewWidget() override { WidgetGoing(this); }
};

ViewState* View(Id self) {
    return StateOf<ViewState>(self);
}

// The true marks a widget that was made for this view; MakeViewOf passes false for a widget that
// already existed.
Id InitWithFrame(Id self, Sel, NSRect frame) {
    auto state = std::make_unique<ViewState>(self, MakePlainWidget(), true);
    state->SetFrame(frame);
    SetState(self, std::move(state));
    return self;
}

// Sent as a message rather than called directly, so a subclass with its own initWithFrame:, such
// as NSSearchField, builds its own state.
Id Init(Id self, Sel) {
    return objc::Send<Id(NSRect)>(self, "initWithFrame:", NSRect{});
}

void Dealloc(Id self, Sel selector) {
    DropState(self);
    // The search for the next dealloc starts above gViewClass, not above the object's own class.
    // For an instance of a subclass the latter could lead back to this function without end.
    objc::SendSuper<void()>(self, gViewClass, selector);
}

NSRect Frame(Id self, Sel) {
    const ViewState* view = View(self);
    return view ? view->Frame() : NSRect{};
}

void SetFrame(Id self, Sel, NSRect frame) {
    if (ViewState* view = View(self)) {
        view->SetFrame(frame);
    }
}

void AddSubview(Id self, Sel, Id subview) {
    if (ViewState* view = View(self)) {
        view->AddSubview(subview);
    }
}

void RemoveFromSuperview(Id self, Sel) {
    if (ViewState* view = View(self)) {
        if (ViewState* superview = View(view->Superview())) {
            superview->RemoveSubview(self);
        }
    }
}

Id Superview(Id self, Sel) {
    const ViewState* view = View(self);
    return view ? view->Superview() : nullptr;
}

Id ViewWindow(Id self, Sel) {
    const ViewState* view = View(self);
    // In Qt a widget without a parent is its own window, so without the InWindow test a detached
    // view would be answered a window object for itself.
    return view && view->InWindow() ? WindowOf(view->Widget()) : nullptr;
}

unsigned long GetAutoresizingMask(Id self, Sel) {
    const ViewState* view = View(self);
    return view ? view->AutoresizingMask() : 0;
}

void SetAutoresizingMask(Id self, Sel, unsigned long mask) {
    if (ViewState* view = View(self)) {
        view->SetAutoresizingMask(mask);
    }
}

void SetNeedsDisplay(Id self, Sel, objc::Bool) {
    if (const ViewState* view = View(self); view && view->Widget()) {
        // update() only schedules a repaint, and several calls before the next one are merged.
        view->Widget()->update();
    }
}

objc::Bool IsHidden(Id self, Sel) {
    const ViewState* view = View(self);
    // isHidden() rather than !isVisible(): a view that was not hidden itself answers no even while
    // its parent is hidden.
    return view && view->Widget() && view->Widget()->isHidden() ? objc::kYes : objc::kNo;
}

void SetHidden(Id self, Sel, objc::Bool hidden) {
    if (const ViewState* view = View(self); view && view->Widget()) {
        view->Widget()->setHidden(hidden != objc::kNo);
    }
}

objc::Bool AcceptsFirstResponder(Id self, Sel) {
    const ViewState* view = View(self);
    const QWidget* widget = view ? view->Widget() : nullptr;
    // A view without a widget, or one whose widget has the policy NoFocus, declines.
    return widget && widget->focusPolicy() != Qt::NoFocus ? objc::kYes : objc::kNo;
}

// Windows

class WindowState : public ObjectState {
public:
    explicit WindowState(QWidget* window) : window(window) {}
    // Becomes null by itself when the window is destroyed, and the methods below then answer their
    // empty values.
    QPointer<QWidget> window;
};

// One entry for each window that has an object. The keys are plain pointers, so ReleaseWithWidget
// erases the entry when the widget goes; otherwise a new window at the same address would find the
// old object.
std::unordered_map<const QWidget*, Id>& Windows() {
    static std::unordered_map<const QWidget*, Id> windows;
    return windows;
}

QWidget* WindowWidget(Id self) {
    const auto* state = StateOf<WindowState>(self);
    return state ? state->window.data() : nullptr;
}

void WindowDealloc(Id self, Sel selector) {
    DropState(self);
    objc::SendSuper<void()>(self, gWindowClass, selector);
}

// The window's own first responder is nil; a view must lie in the window and take the focus.
objc::Bool MakeFirstResponder(Id self, Sel, Id responder) {
    QWidget* const window = WindowWidget(self);
    if (window == nullptr) {
        return objc::kNo;
    }
    // Nil takes the focus away from whatever holds it, and succeeds even when nothing does.
    if (responder == nullptr) {
        if (QWidget* focused = window->focusWidget()) {
            focused->clearFocus();
        }
        return objc::kYes;
    }
    const ViewState* view = View(responder);
    QWidget* const widget = view ? view->Widget() : nullptr;
    // The widget must lie in this very window and be enabled. The last question is sent as a
    // message, so that a subclass's own acceptsFirstResponder decides.
    if (widget == nullptr || widget->window() != window || !widget->isEnabled() ||
        objc::Send<objc::Bool()>(responder, "acceptsFirstResponder") == objc::kNo) {
        return objc::kNo;
    }
    widget->setFocus(Qt::OtherFocusReason);
    return objc::kYes;
}

Id FirstResponder(Id self, Sel) {
    QWidget* const window = WindowWidget(self);
    if (window == nullptr) {
        return nullptr;
    }
    // MappedView only looks up and creates nothing. When the focused widget has no view object
    // yet, or nothing has the focus, the window itself is the answer.
    const Id view = window->focusWidget() ? MappedView(window->focusWidget()) : nullptr;
    return view ? view : self;
}

Id ContentView(Id self, Sel) {
    // The content view belongs to the window's own widget, so one QWidget can have both an
    // NSWindow and an NSView object.
    return ViewOf(WindowWidget(self));
}

CFStringRef Title(Id self, Sel) {
    QWidget* const window = WindowWidget(self);
    return TextString(window ? window->windowTitle().toStdString() : std::string());
}

void SetTitle(Id self, Sel, CFStringRef title) {
    if (QWidget* window = WindowWidget(self)) {
        window->setWindowTitle(QString::fromStdString(objc::internal::ReadString(title)));
    }
}

CFStringRef RepresentedFilename(Id self, Sel) {
    QWidget* const window = WindowWidget(self);
    return TextString(window ? window->windowFilePath().toStdString() : std::string());
}

// The file's path goes with the window and its name becomes the title.
void SetTitleWithRepresentedFilename(Id self, Sel, CFStringRef path) {
    if (QWidget* window = WindowWidget(self)) {
        const QString file = QString::fromStdString(objc::internal::ReadString(path));
        // For "/tmp/a.txt" the path is kept whole and the title becomes "a.txt". The title is set
        // explicitly because Qt derives one from the path only while no title is set.
        window->setWindowFilePath(file);
        window->setWindowTitle(QFileInfo(file).fileName());
    }
}

// Releases the object that a widget holds when the widget goes.
void ReleaseWithWidget(QWidget* widget, Id object, bool isView) {
    // destroyed comes from the QObject destructor, when the QWidget part is already gone, so the
    // pointer serves here only as a key for the lookups.
    QObject::connect(widget, &QObject::destroyed, [widget, object, isView] {
        ReportingFailures([&] {
            if (isView) {
                // The object may live on if others retain it, so its state is told to forget the
                // widget before the release.
                if (auto* view = StateOf<ViewState>(object)) {
                    view->ForgetWidget();
                }
                UnmapWidget(widget);
            } else {
                if (auto* window = StateOf<WindowState>(object)) {
                    window->window = nullptr;
                }
                Windows().erase(widget);
            }
            // Balances the "alloc" in MakeViewOf or MakeWindowOf. It comes last because it may
            // destroy the object, whose state is used above.
            objc::Send<void()>(object, "release");
        });
    });
}

} // namespace

QWidget* MakePlainWidget() {
    return new ViewWidget;
}

void MakeViewClasses() {
    // The rectangle's encoding goes in front where a frame is returned and at the end where one is
    // passed in.
    const std::string rect = kRectEncoding;
    gViewClass = objc::MakeClass({
        .name = "NSView",
        .instanceMethods =
            {
                {"initWithFrame:", objc::AsImp(&InitWithFrame), "@@:" + rect},
                {"init", objc::AsImp(&Init), "@@:"},
                {"dealloc", objc::AsImp(&Dealloc), "v@:"},
                {"frame", objc::AsImp(&Frame), rect + "@:"},
                {"setFrame:", objc::AsImp(&SetFrame), "v@:" + rect},
                {"addSubview:", objc::AsImp(&AddSubview), "v@:@"},
                {"removeFromSuperview", objc::AsImp(&RemoveFromSuperview), "v@:"},
                {"superview", objc::AsImp(&Superview), "@@:"},
                {"window", objc::AsImp(&ViewWindow), "@@:"},
                {"autoresizingMask", objc::AsImp(&GetAutoresizingMask), "Q@:"},
                {"setAutoresizingMask:", objc::AsImp(&SetAutoresizingMask), "v@:Q"},
                {"setNeedsDisplay:", objc::AsImp(&SetNeedsDisplay), "v@:C"},
                {"isHidden", objc::AsImp(&IsHidden), "C@:"},
                {"setHidden:", objc::AsImp(&SetHidden), "v@:C"},
                {"acceptsFirstResponder", objc::AsImp(&AcceptsFirstResponder), "C@:"},
            },
    });
}

void MakeWindowClass() {
    gWindowClass = objc::MakeClass({
        .name = "NSWindow",
        .instanceMethods =
            {
                {"dealloc", objc::AsImp(&WindowDealloc), "v@:"},
                {"makeFirstResponder:", objc::AsImp(&MakeFirstResponder), "C@:@"},
                {"firstResponder", objc::AsImp(&FirstResponder), "@@:"},
                {"contentView", objc::AsImp(&ContentView), "@@:"},
                {"title", objc::AsImp(&Title), "@@:"},
                {"setTitle:", objc::AsImp(&SetTitle), "v@:@"},
                {"representedFilename", objc::AsImp(&RepresentedFilename), "@@:"},
                {"setTitleWithRepresentedFilename:", objc::AsImp(&SetTitleWithRepresentedFilename),
                 "v@:@"},
            },
    });
}

Id MakeViewOf(QWidget* widget) {
    // A request for a view may be the first use of these classes, so registration is triggered
    // here; repeated calls do nothing more.
    RegisterAppKit();
    if (gViewClass == nullptr) {
        return nullptr;
    }
    // No "init" follows: it would make a fresh widget, while this view stands for an existing one.
    // The reference from "alloc" belongs to the widget and is released when the widget is
    // destroyed.
    const Id view = objc::Send<Id()>(gViewClass, "alloc");
    SetState(view, std::make_unique<ViewState>(view, widget, false));
    ReleaseWithWidget(widget, view, true);
    return view;
}

Id MakeWindowOf(QWidget* window) {
    RegisterAppKit();
    if (gWindowClass == nullptr) {
        return nullptr;
    }
    const Id object = objc::Send<Id()>(gWindowClass, "alloc");
    SetState(object, std::make_unique<WindowState>(window));
    // Entered in the table so that WindowOf answers the same object next time.
    Windows()[window] = object;
    ReleaseWithWidget(window, object, false);
    return object;
}

QWidget* WindowWidgetOf(Id object) {
    return WindowWidget(object);
}

} // namespace internal

// The order matters: the superclass of NSSearchField is NSControl and that of its cell is NSCell,
// so the control classes come before the search field. No step may call RegisterAppKit again, and
// so none may make a view for a widget, because call_once must not be entered anew from its own
// function.
void RegisterAppKit() {
    static std::once_flag once;
    std::call_once(once, [] {
        objc::RegisterFoundation();
        internal::MakeViewClasses();
        internal::MakeControlClasses();
        internal::MakeSearchFieldClasses();
        internal::MakeWindowClass();
    });
}

// A widget keeps the same view object for as long as it is mapped; the first request makes it.
objc::Id ViewOf(QWidget* widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    const objc::Id mapped = internal::MappedView(widget);
    return mapped ? mapped : internal::MakeViewOf(widget);
}

// Takes any widget, not only a window: a button deep in a dialog leads to the dialog's object,
// which is made on first request.
objc::Id WindowOf(QWidget* widget) {
    QWidget* const window = widget ? widget->window() : nullptr;
    if (window == nullptr) {
        return nullptr;
    }
    const auto found = internal::Windows().find(window);
    return found != internal::Windows().end() ? found->second : internal::MakeWindowOf(window);
}

// An object with a view's state answers its widget, which can be null; anything else is tried as a
// window.
QWidget* WidgetOf(objc::Id viewOrWindow) {
    if (const auto* view = internal::StateOf<internal::ViewState>(viewOrWindow)) {
        return view->Widget();
    }
    return internal::WindowWidgetOf(viewOrWindow);
}

} // namespace appkit
