#pragma once
// What a native control host tells the window that holds it. Every call has a default for a
// window that does not care.

#include "bridge/NSRect.h"
#include "platform/objc/ObjCTypes.h"

#include <string>

class QPainter;
class QRegion;

namespace Cocoa {

class NSControlOwner {
public:
    virtual ~NSControlOwner() = default;

    // The native control sent its action.
    virtual void Action() {}
    // The control is closing; its native control is still there.
    virtual void Close() {}
    // Right after the native control was made: a view to place instead of it (one that holds
    // it); nil places the native control itself.
    virtual objc::Id CreateSubview(const NSRect32& /*frame*/) { return nullptr; }
    // The AppKit class of the native control; "" lets the control's own class name it.
    virtual std::string NSClassName() { return {}; }
    // The native control is in place and reports its action.
    virtual void Open() {}
    // The control paints, after it brought the native control's enabled state in step.
    virtual void Paint(QPainter& /*g*/, const QRegion& /*areas*/) {}
};

} // namespace Cocoa
