#pragma once
// A native AppKit control hosted in a widget of a window. The window places the host like any
// widget, then calls Open once the host is in place: the host makes the native control of the
// class that NSClassName names, puts it inside itself (it follows the host's size, and the host
// passes the keyboard focus to it), and gives it a target that turns its action into the owner's
// Action. Close (or the host's destruction) takes the target and the native control away again.
//
//     auto* field = new Cocoa::NSSearchField(window, window);   // the window is its owner
//     field->setGeometry(433, 7, 153, 22);
//     field->Open();
//
// Before Open and after Close there is no native control: messages to it do nothing, the text
// reads "" and the frame zero.

#include "bridge/NSCell.h"
#include "bridge/NSControlOwner.h"
#include "bridge/NSRect.h"
#include "platform/objc/OwnerMap.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

namespace Cocoa {

class NSControl : public QWidget {
public:
    explicit NSControl(QWidget* parent = nullptr, NSControlOwner* owner = nullptr);
    ~NSControl() override;
    NSControl(const NSControl&) = delete;
    NSControl& operator=(const NSControl&) = delete;

    void SetOwner(NSControlOwner* owner) { mOwner = owner; }

    // Makes and places the native control, its target and its map entries, then raises Open.
    // Only the first call does anything. No class of the name: one line in the system log, and
    // the host stays empty for good (no Open). The first host of the process that finds the
    // target class's name taken raises VellumarkException ("Unable to create ObjC subclass
    // NSControlTarget from NSObject") after placing its control; later hosts open without a
    // target and never raise Action.
    void Open();
    // Raises Close, then detaches the target from the native control, forgets both map entries
    // and releases the target and the native control. Only the first call does anything.
    void Close();

    objc::Id id() const { return m_id; }
    operator objc::Id() const { return m_id; }
    objc::Id TargetID() const { return mTargetID; }
    // Against null: 1 (a control never equals nil). Against a control: -1, 0 or 1 by the native
    // controls' addresses taken as unsigned numbers (0 when both host the same one, or none).
    std::int64_t Operator_Compare(const NSControl* other) const;

    std::string StringValue() const;
    void SetStringValue(const std::string& text);
    NSRect32 Frame() const;
    void SetFrame(const NSRect32& frame);
    NSRect32 debugFrame() const { return Frame(); }
    std::string Description() const;
    objc::Id Cell() const;
    void CalcSize();
    void SizeToFit();
    void NeedsDisplay();
    // Sends "retain" for the caller, who owns that retain; answers this control, or null without
    // a native control (nothing is sent).
    NSControl* Retain();
    // Sends "release": the host's own retain is the one given up, so it releases no more.
    void Release();
    // Null cells raise NilObjectException.
    void UpdateCell(const std::shared_ptr<NSCell>& cell);
    void UpdateCellInside(const std::shared_ptr<NSCell>& cell);
    void SelectCell(const std::shared_ptr<NSCell>& cell);
    void DrawCellInside(const std::shared_ptr<NSCell>& cell);
    void DrawCell(const std::shared_ptr<NSCell>& cell);

    // The owner's answer, or else the name of the host's own class ("NSControl").
    std::string NSClassName();
    // Raises Action.
    void HandleAction();

    // Text attributes that a layout may set; kept, not applied to the native control.
    std::string TextFont = "System";
    double TextSize = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underlined = false;

    // The open host of a native control; null when there is none.
    static NSControl* FindByID(objc::Id nativeControl);
    // Native control to its open host, and target to the host whose action it raises.
    static objc::OwnerMap<NSControl>& ControlMap();
    static objc::OwnerMap<NSControl>& TargetMap();
    // "NSControlTarget", made by the first call; null from then on when that failed.
    static objc::Class TargetClass();
    // A class with "action:" ("v@:@", DispatchHandleAction). A taken name raises
    // VellumarkException; a refused method answers null (the class stays registered).
    static objc::Class MakeTargetClass(const std::string& className,
                                       const std::string& superclassName);
    static bool AddInstanceMethod(objc::Class cls, const std::string& selectorName,
                                  objc::Imp implementation, const std::string& types);
    // "alloc" sent to the class; nil for a nil class or a name that names none.
    static objc::Id Allocate(objc::Class cls);
    static objc::Id Allocate(const std::string& className);
    // "action:" of the targets: raises the Action of the target's host; a target whose host has
    // closed or gone finds nothing. An exception of the handler goes to the application.
    static void DispatchHandleAction(objc::Id receiver, objc::Sel selector, objc::Id sender);

protected:
    // The host's events; by default each goes to the owner.
    virtual void Event_Action();
    virtual void Event_Close();
    virtual objc::Id Event_CreateSubview(const NSRect32& frame);
    virtual std::string Event_NSClassName();
    virtual void Event_Open();
    virtual void Event_Paint(QPainter& g, const QRegion& areas);
    // Lets go of the native objects when the control closes. A subclass detaches its own first,
    // then calls this; its destructor detaches its own, since this destructor cannot reach it.
    virtual void Detach();

    void paintEvent(QPaintEvent* event) override;
    NSControlOwner* Owner() const { return mOwner; }

private:
    void DetachControl() noexcept;
    void SendToCell(const char* selector, const std::shared_ptr<NSCell>& cell);

    NSControlOwner* mOwner;
    objc::Id m_id = nullptr;
    bool mOwnsRetain = false;
    objc::Id mTargetID = nullptr;
    bool mOpened = false;
    bool mClosed = false;
};

} // namespace Cocoa
