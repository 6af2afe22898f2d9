/*
 * Hosts AppKit's search field and turns its text, Tab key and focus events into calls of the
 * owner. Opening makes a delegate object, sets it on the native field and enters it in
 * CocoaDelegateMap, where the static Dispatch functions later find the field that an event belongs
 * to. Focus takes another path, through an event filter on the native field's Qt widget. Closing
 * and destruction undo both links before the base lets the native control go, because detaching
 * still sends messages to it. Settings are not stored here but read from and written to the native
 * field or its cell.
 */
#include "bridge/NSSearchField.h"

#include "bridge/Cocoa.h"
#include "bridge/FirstUse.h"
#include "bridge/NSNotification.h"
#include "bridge/NativeStrings.h"
#include "corefoundation/ArrayFunctions.h"
#include "corefoundation/CFArray.h"
#include "framework/ui/ExceptionGuard.h"
#include "platform/appkit/AppKit.h"
#include "platform/appkit/RecentSearches.h"
#include "platform/objc/Runtime.h"

#include <QFocusEvent>

#include <algorithm>
#include <climits>

namespace Cocoa {

namespace {

constexpr const char* kDelegateClassName = "macoslibNSSearchFieldDelegate";

// The widget's place in its window's tab order; after every other place when it has none.
int TabIndex(const QWidget* widget) {
    // The focus chain is a ring, so the walk starts after the window and ends on coming back to
    // it. With window, A, B in the ring, A gets 0 and B gets 1; the window itself is never matched
    // and gets INT_MAX.
    const QWidget* const window = widget->window();
    int index = 0;
    for (const QWidget* next = window->nextInFocusChain(); next != nullptr && next != window;
         next = next->nextInFocusChain(), ++index) {
        if (next == widget) {
            return index;
        }
    }
    return INT_MAX;
}

std::shared_ptr<NSNotification> Wrapped(objc::Id notification) {
    // The wrapper takes its own retain, so a handler may keep the shared pointer after the native
    // callback has returned.
    return std::make_shared<NSNotification>(notification, false);
}

} // namespace

// The owner is held twice: the base reports the general control events to its copy, and
// mSearchOwner receives the search field's own events.
NSSearchField::NSSearchField(QWidget* parent, NSSearchFieldOwner* owner)
    : NSControl(parent, owner), mSearchOwner(owner) {}

// The base destructor cannot reach this class's Detach, so the same two steps run here while id()
// is still there. After a Close both find nothing left to do.
NSSearchField::~NSSearchField() {
    StopWatchingFocus();
    DetachDelegate();
}

void NSSearchField::StopWatchingFocus() {
    if (mNativeWidget != nullptr) {
        mNativeWidget->removeEventFilter(this);
    }
    mNativeWidget = nullptr;
}

// Both copies must change together, or the general events and the search events would go to
// different owners.
void NSSearchField::SetOwner(NSSearchFieldOwner* owner) {
    mSearchOwner = owner;
    NSControl::SetOwner(owner);
}

std::string NSSearchField::Event_NSClassName() {
    // The class is fixed here, so the owner's NSClassName is not asked.
    return "NSSearchField";
}

void NSSearchField::Event_Open() {
    // The delegate and the focus filter are set up before the owner's Open, so text or focus
    // changes made in that handler are already reported.
    SetDelegate();
    objc::Send<void(objc::Bool)>(Cell(), "setScrollable:", objc::kYes);
    mNativeWidget = appkit::WidgetOf(id());
    if (mNativeWidget != nullptr) {
        mNativeWidget->installEventFilter(this);
    }
    if (mSearchOwner != nullptr) {
        mSearchOwner->Open();
    }
}

void NSSearchField::Detach() {
    StopWatchingFocus();
    DetachDelegate();
    // This comes last because the base releases the native control, to which DetachDelegate still
    // sends messages.
    NSControl::Detach();
}

void NSSearchField::SetDelegate() {
    const objc::Class cls = DelegateClassID();
    // Messages to nil answer nil, so a missing delegate class ends in an empty instance. The
    // return then happens before DetachDelegate, and a delegate set earlier stays in use.
    objc::Owned instance(NSObject::Initialize(NSObject::Allocate(cls)));
    if (!instance) {
        return;
    }
    DetachDelegate();
    objc::Send<void(objc::Id)>(id(), "setDelegate:", instance.get());
    CocoaDelegateMap().Enter(instance.get(), this);
    // A native field does not retain its delegate, so mDelegate is what keeps it alive. The move
    // comes last because the lines above still read instance.
    mDelegate = std::move(instance);
}

// The native field hears from the delegate no more before the delegate goes.
void NSSearchField::DetachDelegate() noexcept {
    if (!mDelegate) {
        return;
    }
    // The function is noexcept, so an exception leaving it would end the process; the sends
    // therefore run under Guard.
    framework::Guard([this] {
        // A delegate that other code has set in the meantime is left in place; the map entry of
        // this one goes either way.
        if (objc::Send<objc::Id()>(id(), "delegate") == mDelegate.get()) {
            objc::Send<void(objc::Id)>(id(), "setDelegate:", nullptr);
        }
        CocoaDelegateMap().Remove(mDelegate.get(), this);
    });
    mDelegate = objc::Owned();
}

std::string NSSearchField::RecentsAutosaveName() const {
    return ReadAutoreleasedText(
        [this] { return objc::Send<CFStringRef()>(id(), "recentsAutosaveName"); });
}

void NSSearchField::SetRecentsAutosaveName(const std::string& name) {
    objc::Send<void(CFStringRef)>(
        id(), "setRecentsAutosaveName:", static_cast<CFStringRef>(NativeString(name)->Reference()));
}

std::vector<std::string> NSSearchField::RecentSearches() const {
    // The strings are copied into the result before the pool is destroyed on return, so none of
    // them depends on an autoreleased object.
    objc::AutoreleasePool pool;
    const CFTypeRef searches = objc::Send<CFTypeRef()>(id(), "recentSearches");
    if (searches == nullptr) {
        return {};
    }
    return CoreFoundation::StringValues(std::make_shared<CoreFoundation::CFArray>(searches, false));
}

void NSSearchField::SetRecentSearches(const std::vector<std::string>& searches) {
    std::vector<std::shared_ptr<CoreFoundation::CFType>> strings;
    for (const std::string& search : searches) {
        auto string = NativeString(search);
        // A text that gives no native string is skipped, so the array may be shorter than
        // searches. An empty list still sends an empty array, which clears the recent searches.
        if (!CoreFoundation::IsNil(string)) {
            strings.push_back(std::move(string));
        }
    }
    const CoreFoundation::CFArray array(strings);
    objc::Send<void(CFTypeRef)>(id(), "setRecentSearches:", array.Reference());
}

std::int64_t NSSearchField::MaxRecentSearches() const {
    // The limit belongs to the field's cell, not to the field. Without a native control the cell
    // is nil and the answer is 0.
    return objc::Send<std::int64_t()>(Cell(), "maximumRecents");
}

void NSSearchField::SetMaxRecentSearches(std::int64_t limit) {
    objc::Send<void(std::int64_t)>(Cell(), "setMaximumRecents:", limit);
}

std::string NSSearchField::PlaceholderText() const {
    return ReadAutoreleasedText(
        [this] { return objc::Send<CFStringRef()>(Cell(), "placeholderString"); });
}

void NSSearchField::SetPlaceholderText(const std::string& text) {
    objc::Send<void(CFStringRef)>(
        Cell(), "setPlaceholderString:", static_cast<CFStringRef>(NativeString(text)->Reference()));
}

bool NSSearchField::SendSearchStringImmediately() const {
    return CellFlag("sendsSearchStringImmediately");
}

void NSSearchField::SetSendSearchStringImmediately(bool flag) {
    SetCellFlag("setSendsSearchStringImmediately:", flag);
}

bool NSSearchField::SendWholeSearchString() const {
    return CellFlag("sendsWholeSearchString");
}

void NSSearchField::SetSendWholeSearchString(bool flag) {
    SetCellFlag("setSendsWholeSearchString:", flag);
}

bool NSSearchField::CellFlag(const char* getter) const {
    return objc::Send<objc::Bool()>(Cell(), getter) != objc::kNo;
}

// The setter's name must end in a colon, since it takes one argument; the getter passed to
// CellFlag has none.
void NSSearchField::SetCellFlag(const char* setter, bool flag) {
    objc::Send<void(objc::Bool)>(Cell(), setter, flag ? objc::kYes : objc::kNo);
}

void NSSearchField::SetFocus() {
    if (id() == nullptr) {
        return;
    }
    // Making the field first responder can deliver a FocusIn during the send. The flag tells
    // FocusGained not to call SetFocus again, so one request does not become two GotFocus calls.
    mSettingFocus = true;
    const objc::Bool made =
        objc::Send<objc::Bool(objc::Id)>(appkit::WindowOf(this), "makeFirstResponder:", id());
    // Cleared before the owner is told, so that the handler may itself call SetFocus or cause
    // focus changes.
    mSettingFocus = false;
    if (made != objc::kNo && mSearchOwner != nullptr) {
        mSearchOwner->GotFocus();
    }
}

void NSSearchField::SelectAll() {
    objc::Send<void(objc::Id)>(id(), "selectText:", id());
}

objc::Id NSSearchField::GetDelegate() const {
    return objc::Send<objc::Id()>(id(), "delegate");
}

std::vector<QWidget*> NSSearchField::RectControls() const {
    QWidget* const window = this->window();
    // A field that is its own window has no neighbours to list. Otherwise the search covers
    // descendants at every depth, this field included.
    if (window == this) {
        return {};
    }
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    return {widgets.begin(), widgets.end()};
}

std::vector<QWidget*> NSSearchField::TabList(const std::vector<QWidget*>& controls) {
    std::vector<std::pair<int, QWidget*>> stops;
    for (QWidget* control : controls) {
        // The policy is a set of bits: Qt::StrongFocus contains the TabFocus bit and passes,
        // Qt::ClickFocus alone does not.
        if (control != nullptr && (control->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            stops.emplace_back(TabIndex(control), control);
        }
    }
    // Places 4, INT_MAX and 1 come out as 1, 4, INT_MAX. The stable sort keeps controls without a
    // place in the order they were given.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QWidget*> sorted;
    for (const auto& stop : stops) {
        sorted.push_back(stop.second);
    }
    return sorted;
}

void NSSearchField::EditEnded(const std::shared_ptr<NSNotification>& notification) {
    if (mSearchOwner != nullptr) {
        mSearchOwner->EditEnded(notification);
    }
}

void NSSearchField::EditStarted(const std::shared_ptr<NSNotification>& notification) {
    if (mSearchOwner != nullptr) {
        mSearchOwner->EditStarted(notification);
    }
}

void NSSearchField::TextChanged(const std::shared_ptr<NSNotification>& notification) {
    if (mSearchOwner != nullptr) {
        mSearchOwner->TextChanged(notification);
    }
}

bool NSSearchField::InsertTab() {
    if (mSearchOwner != nullptr) {
        // True asks for the next control, false in InsertBackTab for the previous one. The
        // dispatcher ignores the returned false and gives AppKit its own answer.
        mSearchOwner->MoveFocus(true);
    }
    return false;
}

bool NSSearchField::InsertBackTab() {
    if (mSearchOwner != nullptr) {
        mSearchOwner->MoveFocus(false);
    }
    return false;
}

bool NSSearchField::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested before the cast below, which is valid for focus events alone. The event
    // is then passed on to the base, so watching does not swallow it.
    const bool focusEvent = event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut;
    // A menu that pops up over the field leaves the focus where it is.
    if (watched == mNativeWidget && focusEvent &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        framework::Guard([&] {
            if (event->type() == QEvent::FocusIn) {
                FocusGained();
            } else {
                FocusLost();
            }
        });
    }
    return NSControl::eventFilter(watched, event);
}

void NSSearchField::FocusGained() {
    // A repeated FocusIn changes nothing. For a new one outside SetFocus, as after a click,
    // SetFocus makes the native field first responder and raises GotFocus; inside SetFocus, that
    // call raises it itself.
    if (mHasFocus) {
        return;
    }
    mHasFocus = true;
    if (!mSettingFocus) {
        SetFocus();
    }
}

void NSSearchField::FocusLost() {
    // LostFocus is raised just for a focus that FocusGained has recorded, so a stray FocusOut
    // stays silent.
    if (!mHasFocus) {
        return;
    }
    mHasFocus = false;
    if (mSearchOwner != nullptr) {
        mSearchOwner->LostFocus();
    }
}

objc::OwnerMap<NSSearchField>& NSSearchField::CocoaDelegateMap() {
    static objc::OwnerMap<NSSearchField> map;
    return map;
}

objc::Class NSSearchField::DelegateClassID() {
    // A class name can be registered once in a process, so all fields share the class made by the
    // first call.
    static FirstUse<objc::Class> cls;
    return cls.Get([] { return MakeDelegateClass(kDelegateClassName, "NSObject"); });
}

objc::Class NSSearchField::MakeDelegateClass(const std::string& className,
                                             const std::string& superclassName) {
    // The type strings must match the C++ functions: "v@:@" is no result, receiver, selector and
    // one object; "c@:@@:" is a BOOL result, receiver, selector, two objects and the command's
    // selector.
    const MethodList methods = {
        MethodTuple("controlTextDidEndEditing:", objc::AsImp(&DispatchcontrolTextDidEndEditing),
                    "v@:@"),
        MethodTuple("controlTextDidChange:", objc::AsImp(&DispatchcontrolTextDidChange), "v@:@"),
        MethodTuple("controlTextDidBeginEditing:", objc::AsImp(&DispatchcontrolTextDidBeginEditing),
                    "v@:@"),
        MethodTuple("control:textView:doCommandBySelector:",
                    objc::AsImp(&DispatchcontrolDoCommandBySelector), "c@:@@:"),
    };
    // The qualifier is needed because this member hides the namespace function of the same name.
    return Cocoa::MakeDelegateClass(className, superclassName, methods, {});
}

NSSearchField* NSSearchField::FindObjectByID(objc::Id delegate) {
    return CocoaDelegateMap().Find(delegate);
}

template <class Event> void NSSearchField::Dispatch(objc::Id receiver, Event event) {
    // The four native callbacks run their work through here, under Guard because AppKit's frames
    // lie above them. A delegate whose field has closed is no longer in the map, so its event is
    // dropped.
    framework::Guard([&] {
        if (NSSearchField* field = FindObjectByID(receiver)) {
            event(*field);
        }
    });
}

void NSSearchField::DispatchcontrolTextDidBeginEditing(objc::Id receiver, objc::Sel,
                                                       objc::Id notification) {
    Dispatch(receiver, [&](NSSearchField& field) { field.EditStarted(Wrapped(notification)); });
}

void NSSearchField::DispatchcontrolTextDidChange(objc::Id receiver, objc::Sel,
                                                 objc::Id notification) {
    Dispatch(receiver, [&](NSSearchField& field) { field.TextChanged(Wrapped(notification)); });
}

void NSSearchField::DispatchcontrolTextDidEndEditing(objc::Id receiver, objc::Sel,
                                                     objc::Id notification) {
    Dispatch(receiver, [&](NSSearchField& field) { field.EditEnded(Wrapped(notification)); });
}

objc::Bool NSSearchField::DispatchcontrolDoCommandBySelector(objc::Id receiver, objc::Sel, objc::Id,
                                                             objc::Id, objc::Sel command) {
    Dispatch(receiver, [&](NSSearchField& field) {
        // Commands are told apart by name; others, such as "insertNewline:", reach no handler.
        const std::string name = objc::SelectorName(command);
        if (name == "insertTab:") {
            field.InsertTab();
        } else if (name == "insertBacktab:") {
            field.InsertBackTab();
        }
    });
    // NO tells AppKit that the command was not handled, so the text view carries it out itself,
    // Tab and back-tab included.
    return objc::kNo;
}

// The three menu texts share one lookup and differ in the RecentsMenuText value alone; language is
// passed on unchanged.
std::string NSSearchField::ClearSearchesLocalizedText(const std::string& language) {
    return appkit::LocalizedRecentsMenuText(appkit::RecentsMenuText::ClearSearches, language);
}

std::string NSSearchField::NoRecentSearchesLocalizedText(const std::string& language) {
    return appkit::LocalizedRecentsMenuText(appkit::RecentsMenuText::NoRecentSearches, language);
}

std::string NSSearchField::RecentSearchesLocalizedText(const std::string& language) {
    return appkit::LocalizedRecentsMenuText(appkit::RecentsMenuText::RecentSearches, language);
}

} // namespace Cocoa
