#pragma once
// What a hex block viewer tells the window that holds it. Every call has a default for a window
// that does not care (false where an answer is asked).

#include <cstdint>
#include <string>

namespace hexedit {

class HexBlockViewerOwner {
public:
    virtual ~HexBlockViewerOwner() = default;

    // Offered first for every key that reaches the control; true means handled.
    virtual bool KeyDown(const std::string& /*key*/) { return false; }
    // A click in the control, after it took the focus; true makes it ignore the click and drag.
    virtual bool MouseDown(std::int64_t /*x*/, std::int64_t /*y*/) { return false; }
    // An edit while read-only; false makes the control beep.
    virtual bool ReadOnlyModificationAttempt() { return false; }
    // After every change of the buffer's bytes or size.
    virtual void Modified() {}
    // The byte under the mouse, -1 when the mouse left the control.
    virtual void MouseOver(std::int64_t /*offset*/) {}
    virtual void Selected(std::int64_t /*start*/, std::int64_t /*length*/) {}
};

} // namespace hexedit
