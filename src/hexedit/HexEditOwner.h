#pragma once
// What the hex edit control asks of and tells its owner. The control holds no bytes: it asks for
// the length and for the bytes of the rows it shows, and hands every edit over as an insert,
// delete or replace. Every call has a default that stands for an owner that does not care: 0, the
// empty string or false.

#include <cstdint>
#include <string>

namespace hexedit {

class HexEditOwner {
public:
    virtual ~HexEditOwner() = default;

    // Data. Bytes travel as byte strings.
    virtual std::int64_t GetTotalDataLength() { return 0; }
    // Up to count bytes from offset; shorter at the end of the data.
    virtual std::string GetData(std::int64_t /*count*/, std::int64_t /*offset*/) { return {}; }
    virtual void InsertData(const std::string& /*bytes*/, std::int64_t /*offset*/) {}
    virtual void DeleteData(std::int64_t /*count*/, std::int64_t /*offset*/) {}
    virtual void ReplaceData(const std::string& /*bytes*/, std::int64_t /*offset*/,
                             std::int64_t /*count*/) {}

    // Font wishes: empty or 0 keep the current choice.
    virtual std::string GetFont() { return {}; }
    virtual std::int64_t GetFontSize() { return 0; }

    // Input, offered first; true means the owner handled it. The key is its text in UTF-8.
    virtual bool KeyDown(const std::string& /*key*/) { return false; }
    virtual bool MouseDown(std::int64_t /*x*/, std::int64_t /*y*/) { return false; }
    // An edit while read-only; its answer becomes the edit's (false beeps a key press).
    virtual bool ReadOnlyModificationAttempt() { return false; }

    // Mouse events that reach the owner as they are.
    virtual void MouseEnter() {}
    virtual void MouseMove(std::int64_t /*x*/, std::int64_t /*y*/) {}
    virtual void MouseExit() {}
    virtual bool MouseWheel(std::int64_t /*x*/, std::int64_t /*y*/, std::int64_t /*deltaX*/,
                            std::int64_t /*deltaY*/) {
        return false;
    }

    // Notifications.
    virtual void Open() {}
    virtual void SelectionChanged() {}
    virtual void SetScrollMaximum(std::int64_t /*rows*/) {}
    virtual void SetScrollPageIncrement(std::int64_t /*rows*/) {}
    virtual void SetScrollPosition(std::int64_t /*row*/) {}
    virtual void ViewChanged() {}
};

} // namespace hexedit
