#pragma once
// A hex edit control without a widget for tests: fixed metrics (cells of 7 pixels, rows of 14,
// 526 x 140 pixels and four offset digits, so 16 bytes per row and ten whole rows), counted beeps
// and repaints, and an owner that edits a MemoryBlock as the block viewer does.

#include "hexedit/HexBlockData.h"
#include "hexedit/HexEditCore.h"

#include "framework/MemoryBlock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hexedit::test {

// Answers the control's data requests from a MemoryBlock through the block viewer's data logic
// and counts its Modified reports.
class BufferOwner : public HexEditOwner {
public:
    BufferOwner();

    void SetBytes(const std::string& bytes);
    std::string Bytes() const { return block.ToString(); }

    framework::MemoryBlock block;
    HexBlockData data;
    int modified = 0;
    int selectionChanged = 0;
    bool readOnlyAnswer = false;
    int readOnlyAttempts = 0;
    std::vector<std::string> keysOffered;
    bool takeKeys = false;
    std::int64_t scrollMaximum = -1;
    std::int64_t scrollPage = -1;
    std::int64_t scrollPosition = -1;
    int viewChanged = 0;

    std::int64_t GetTotalDataLength() override { return data.Size(); }
    std::string GetData(std::int64_t count, std::int64_t offset) override {
        return data.GetBytes(offset, count);
    }
    void InsertData(const std::string& bytes, std::int64_t offset) override {
        data.Insert(bytes, offset);
    }
    void DeleteData(std::int64_t count, std::int64_t offset) override {
        data.Delete(count, offset);
    }
    void ReplaceData(const std::string& bytes, std::int64_t offset, std::int64_t count) override {
        data.Replace(bytes, offset, count);
    }
    bool KeyDown(const std::string& key) override {
        keysOffered.push_back(key);
        return takeKeys;
    }
    bool ReadOnlyModificationAttempt() override {
        ++readOnlyAttempts;
        return readOnlyAnswer;
    }
    void SelectionChanged() override { ++selectionChanged; }
    void SetScrollMaximum(std::int64_t n) override { scrollMaximum = n; }
    void SetScrollPageIncrement(std::int64_t n) override { scrollPage = n; }
    void SetScrollPosition(std::int64_t n) override { scrollPosition = n; }
    void ViewChanged() override { ++viewChanged; }
};

// n bytes counting up from 0 and wrapping after 255.
std::string CountingBytes(int n);

class TestCanvas : public HexEditCore {
public:
    explicit TestCanvas(HexEditOwner& owner, int width = 526, int height = 140);

    int beeps = 0;
    int invalidations = 0;

    // Types a script: plain characters as they are, keys in braces: {Left} {Right} {Up} {Down}
    // {Home} {End} {BS} {Del} {Zero} {Tab} {PgUp} {PgDn}, with "S-" for Shift ({S-Left}), and
    // the commands {SelectAll} {Clear}.
    void Type(const std::string& script);
    // Runs a layout pass as a paint would.
    void Layout() { CalculateDisplayedText(); }

    using HexEditCore::HandleTyping;

protected:
    void Beep() override { ++beeps; }
    void Invalidate() override { ++invalidations; }
};

} // namespace hexedit::test
