#pragma once
// What a native search field tells the window that holds it, besides the control host's events
// (of which a window uses Action). Open comes once the field has its delegate and scrolls its
// text. Every call has a default for a window that does not care.

#include "bridge/NSControlOwner.h"

#include <memory>

namespace Cocoa {

class NSNotification;

class NSSearchFieldOwner : public NSControlOwner {
public:
    // The user ended an edit (the focus left the field after a change).
    virtual void EditEnded(const std::shared_ptr<NSNotification>& /*notification*/) {}
    // The user began an edit.
    virtual void EditStarted(const std::shared_ptr<NSNotification>& /*notification*/) {}
    // SetFocus put the keyboard focus into the field.
    virtual void GotFocus() {}
    // The field lost the keyboard focus.
    virtual void LostFocus() {}
    // The user changed the text; text set by code is not reported.
    virtual void TextChanged(const std::shared_ptr<NSNotification>& /*notification*/) {}
    // Tab (forward) or Shift-Tab was typed in the field. When the handler moves the focus, the
    // field leaves it there; otherwise the field moves it on along the window's tab order.
    virtual void MoveFocus(bool /*forward*/) {}
};

} // namespace Cocoa
