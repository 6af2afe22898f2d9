/*
 * Hosts a native control inside a QWidget. Open makes the control by class name, places it in the
 * host's view and connects it to a small target object; the control's action then travels from
 * that target through DispatchHandleAction and TargetMap to HandleAction and Event_Action. Unless
 * overridden, the Event_ methods pass on to the NSControlOwner, if there is one. Two maps lead
 * from native objects back to the host, one keyed by control and one by target, and DetachControl
 * must clear both before the host goes away. A host opens once and closes once.
 */
#include "bridge/NSControl.h"

#include "bridge/FirstUse.h"
#include "bridge/NativeStrings.h"
#include "bridge/VellumarkException.h"
#include "framework/System.h"
#include "framework/ui/ExceptionGuard.h"
#include "platform/appkit/AppKit.h"
#include "platform/objc/Owned.h"
#include "platform/objc/Runtime.h"

#include <QPaintEvent>
#include <QPainter>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace Cocoa {

namespace {

constexpr unsigned long kWidthAndHeightSizable =
    appkit::kViewWidthSizable | appkit::kViewHeightSizable;

// Tells whether the object's class implements the selector, so that optional messages go only to
// controls that know them; a null object answers no.
bool Answers(objc::Id object, const char* selector) {
    return object != nullptr &&
           objc::ClassRespondsToSelector(objc::ObjectClass(object), objc::Selector(selector));
}

// The class's own name without its namespaces: "Cocoa::NSSearchField" gives "NSSearchField".
std::string OwnClassName(const std::type_info& type) {
    int status = 0;
    // The demangled name is allocated with malloc, hence std::free as the deleter. If demangling
    // fails, the raw type name is used instead.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    const auto scope = name.rfind("::");
    return scope == std::string::npos ? name : name.substr(scope + 2);
}

} // namespace

NSRect32 To32(const NSRect64& rect) {
    return {static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
            static_cast<float>(rect.height)};
}

NSRect64 To64(const NSRect32& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

// The AppKit classes are registered here because Open later looks the control's class up by name.
NSControl::NSControl(QWidget* parent, NSControlOwner* owner) : QWidget(parent), mOwner(owner) {
    appkit::RegisterAppKit();
}

NSControl::~NSControl() {
    // Only the native side is taken down here; Event_Close is raised by Close alone, so a host
    // destroyed without Close does not raise it.
    DetachControl();
}

// Kept apart from the constructor because NSClassName may use typeid(*this), which names the
// subclass only once the whole object has been constructed.
void NSControl::Open() {
    if (mOpened || mClosed) {
        return;
    }
    // Set before the work starts, so a failed attempt is not repeated and an Open called from one
    // of the events below returns at once.
    mOpened = true;
    // The frame starts at 0,0 because it is relative to the host, which the control fills.
    const NSRect64 frame{0, 0, double(width()), double(height())};
    const std::string className = NSClassName();
    const objc::Id native =
        objc::Send<objc::Id(NSRect64)>(Allocate(className), "initWithFrame:", frame);
    if (native == nullptr) {
        framework::System::DebugLog("No native control of the class \"" + className +
                                    "\" could be made; its place stays empty");
        return;
    }
    m_id = native;
    // From here on the host holds the retain that came with the allocation; DetachControl gives it
    // back unless Release has done so already.
    mOwnsRetain = true;
    const objc::Id created = Event_CreateSubview(To32(frame));
    // A view returned by Event_CreateSubview goes into the host in place of the control itself;
    // null places the control directly. The resizing mask is set on both, so that the control also
    // follows a view put around it.
    const objc::Id placed = created ? created : m_id;
    objc::Send<void(objc::Id)>(appkit::ViewOf(this), "addSubview:", placed);
    objc::Send<void(unsigned long)>(placed, "setAutoresizingMask:", kWidthAndHeightSizable);
    objc::Send<void(unsigned long)>(m_id, "setAutoresizingMask:", kWidthAndHeightSizable);
    if (QWidget* nativeWidget = appkit::WidgetOf(m_id)) {
        // The native control takes the host's place in the window's tab order, and the host
        // passes its focus on to it; a host that takes the focus can be put in a tab order.
        setFocusPolicy(nativeWidget->focusPolicy());
        QWidget::setTabOrder(this, nativeWidget);
        setFocusProxy(nativeWidget);
    }

    // Each host has its own target instance, and that is how an incoming action is traced to one
    // host.
    mTargetID = NSObject::Initialize(Allocate(TargetClass()));
    objc::Send<void(objc::Sel)>(m_id, "setAction:", SelectorFromName("action:"));
    objc::Send<void(objc::Id)>(m_id, "setTarget:", mTargetID);
    TargetMap().Enter(mTargetID, this);
    ControlMap().Enter(m_id, this);
    // Comes last, so the handler finds the control placed, connected and present in both maps.
    Event_Open();
}

void NSControl::Close() {
    if (mClosed) {
        return;
    }
    // Set before the event, so a Close called from within Event_Close returns at once instead of
    // raising the event again.
    mClosed = true;
    try {
        // Raised before the detaching, while the handler can still read the control. If it throws,
        // the control is detached all the same and the exception goes on to the caller.
        Event_Close();
    } catch (...) {
        Detach();
        throw;
    }
    Detach();
}

void NSControl::Detach() {
    DetachControl();
}

void NSControl::DetachControl() noexcept {
    // The function is noexcept and runs from the destructor, so an exception leaving it would end
    // the program; the work therefore runs inside Guard.
    framework::Guard([this] {
        if (Answers(m_id, "setTarget:")) {
            // The control does not keep its target alive, so it must forget the target before the
            // target is released below.
            objc::Send<void(objc::Id)>(m_id, "setTarget:", nullptr);
        }
        // Both removals need the old ids as keys and so come before the members are cleared.
        ControlMap().Remove(m_id, this);
        TargetMap().Remove(mTargetID, this);
        const objc::Owned target(std::exchange(mTargetID, nullptr));
        // The two locals are destroyed in reverse order, the control before its target, and only
        // after the members have been cleared. If Release already gave up the host's retain, null
        // is held here and the control is not released a second time. A second call finds
        // everything null.
        const objc::Owned control(mOwnsRetain ? m_id : nullptr);
        mOwnsRetain = false;
        m_id = nullptr;
    });
}

// Orders hosts by the address of their native control, with null below everything: 0x10 against
// 0x20 gives -1. Two hosts without a control compare as equal.
std::int64_t NSControl::Operator_Compare(const NSControl* other) const {
    if (other == nullptr) {
        return 1;
    }
    const auto mine = reinterpret_cast<std::uintptr_t>(m_id);
    const auto theirs = reinterpret_cast<std::uintptr_t>(other->m_id);
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

std::string NSControl::StringValue() const {
    if (m_id == nullptr) {
        return {};
    }
    return ReadAutoreleasedText([this] { return objc::Send<CFStringRef()>(m_id, "stringValue"); });
}

void NSControl::SetStringValue(const std::string& text) {
    if (m_id != nullptr) {
        objc::Send<void(CFStringRef)>(
            m_id, "setStringValue:", static_cast<CFStringRef>(NativeString(text)->Reference()));
    }
}

NSRect32 NSControl::Frame() const {
    return m_id ? To32(objc::Send<NSRect64()>(m_id, "frame")) : NSRect32{};
}

void NSControl::SetFrame(const NSRect32& frame) {
    objc::Send<void(NSRect64)>(m_id, "setFrame:", To64(frame));
}

std::string NSControl::Description() const {
    if (m_id == nullptr) {
        return {};
    }
    return ReadAutoreleasedText([this] { return objc::Send<CFStringRef()>(m_id, "description"); });
}

objc::Id NSControl::Cell() const {
    return objc::Send<objc::Id()>(m_id, "cell");
}

void NSControl::CalcSize() {
    objc::Send<void()>(m_id, "calcSize");
}

void NSControl::SizeToFit() {
    objc::Send<void()>(m_id, "sizeToFit");
}

void NSControl::NeedsDisplay() {
    objc::Send<void(objc::Bool)>(m_id, "setNeedsDisplay:", objc::kYes);
}

NSControl* NSControl::Retain() {
    // Null tells the caller that there was no control to retain; otherwise the host itself is
    // returned, although the retain is counted on the native control.
    if (m_id == nullptr) {
        return nullptr;
    }
    objc::Send<objc::Id()>(m_id, "retain");
    return this;
}

void NSControl::Release() {
    objc::Send<void()>(m_id, "release");
    // Records that the host's own retain is gone, so DetachControl will not release the control
    // again.
    mOwnsRetain = false;
}

void NSControl::SendToCell(const char* selector, const std::shared_ptr<NSCell>& cell) {
    // A missing cell is an error at the caller's end and raises an exception before any message is
    // sent.
    if (!cell) {
        throw framework::NilObjectException();
    }
    objc::Send<void(objc::Id)>(m_id, selector, cell->id());
}

void NSControl::UpdateCell(const std::shared_ptr<NSCell>& cell) {
    SendToCell("updateCell:", cell);
}

void NSControl::UpdateCellInside(const std::shared_ptr<NSCell>& cell) {
    SendToCell("updateCellInside:", cell);
}

void NSControl::SelectCell(const std::shared_ptr<NSCell>& cell) {
    SendToCell("selectCell:", cell);
}

void NSControl::DrawCellInside(const std::shared_ptr<NSCell>& cell) {
    SendToCell("drawCellInside:", cell);
}

void NSControl::DrawCell(const std::shared_ptr<NSCell>& cell) {
    SendToCell("drawCell:", cell);
}

std::string NSControl::NSClassName() {
    const std::string named = Event_NSClassName();
    // A name given by the event wins; otherwise the C++ class name is used, so a subclass that
    // bears the name of a native class needs no override.
    return named.empty() ? OwnClassName(typeid(*this)) : named;
}

void NSControl::HandleAction() {
    Event_Action();
}

void NSControl::Event_Action() {
    if (mOwner != nullptr) {
        mOwner->Action();
    }
}

void NSControl::Event_Close() {
    if (mOwner != nullptr) {
        mOwner->Close();
    }
}

objc::Id NSControl::Event_CreateSubview(const NSRect32& frame) {
    return mOwner ? mOwner->CreateSubview(frame) : nullptr;
}

std::string NSControl::Event_NSClassName() {
    return mOwner ? mOwner->NSClassName() : std::string();
}

void NSControl::Event_Open() {
    if (mOwner != nullptr) {
        mOwner->Open();
    }
}

void NSControl::Event_Paint(QPainter& g, const QRegion& areas) {
    if (mOwner != nullptr) {
        mOwner->Paint(g, areas);
    }
}

// The native control's enabled state follows the host's at each paint.
void NSControl::paintEvent(QPaintEvent* event) {
    framework::Guard([&] {
        if (Answers(m_id, "isEnabled")) {
            const bool nativeEnabled = objc::Send<objc::Bool()>(m_id, "isEnabled") != objc::kNo;
            // The message is sent only on a difference, so an ordinary paint leaves the control's
            // state alone.
            if (nativeEnabled != isEnabled()) {
                objc::Send<void(objc::Bool)>(m_id,
                                             "setEnabled:", isEnabled() ? objc::kYes : objc::kNo);
            }
        }
        QPainter painter(this);
        Event_Paint(painter, event->region());
    });
}

NSControl* NSControl::FindByID(objc::Id nativeControl) {
    return ControlMap().Find(nativeControl);
}

objc::OwnerMap<NSControl>& NSControl::ControlMap() {
    static objc::OwnerMap<NSControl> map;
    return map;
}

objc::OwnerMap<NSControl>& NSControl::TargetMap() {
    static objc::OwnerMap<NSControl> map;
    return map;
}

objc::Class NSControl::TargetClass() {
    static FirstUse<objc::Class> cls;
    // The class is made once and shared by all hosts. If making it throws, the exception reaches
    // the first caller only, and later calls get a null class.
    return cls.Get([] { return MakeTargetClass("NSControlTarget", "NSObject"); });
}

objc::Class NSControl::MakeTargetClass(const std::string& className,
                                       const std::string& superclassName) {
    const objc::Class cls =
        objc::AllocateClassPair(ClassFromName(superclassName), className.c_str());
    // Happens when the class name is already taken or the superclass is unknown.
    if (cls == nullptr) {
        throw VellumarkException("Unable to create ObjC subclass " + className + " from " +
                                 superclassName);
    }
    objc::RegisterClassPair(cls);
    // A refused method gives null, but the class registered above remains and keeps its name.
    if (!AddInstanceMethod(cls, "action:", objc::AsImp(&DispatchHandleAction), "v@:@")) {
        return nullptr;
    }
    return cls;
}

bool NSControl::AddInstanceMethod(objc::Class cls, const std::string& selectorName,
                                  objc::Imp implementation, const std::string& types) {
    return objc::AddMethod(cls, SelectorFromName(selectorName), implementation, types.c_str());
}

objc::Id NSControl::Allocate(objc::Class cls) {
    return objc::Send<objc::Id()>(cls, "alloc");
}

objc::Id NSControl::Allocate(const std::string& className) {
    return Allocate(ClassFromName(className));
}

void NSControl::DispatchHandleAction(objc::Id receiver, objc::Sel, objc::Id) {
    // Called from native code with the target as receiver. A target whose host has detached is no
    // longer in the map, so a late action is dropped.
    framework::Guard([receiver] {
        if (NSControl* control = TargetMap().Find(receiver)) {
            control->HandleAction();
        }
    });
}

} // namespace Cocoa
