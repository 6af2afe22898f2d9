/*
 * Implements the test owner and the widgetless canvas. BufferOwner links a memory block to the
 * data logic and counts its change reports; TestCanvas sets fixed metrics, opens the control and
 * turns scripts into key presses and edit commands.
 */
#include "HexTestCanvas.h"

#include "hexedit/HexKeyCodes.h"

#include <map>
#include <stdexcept>

namespace hexedit::test {

std::string CountingBytes(int n) {
    std::string bytes;
    for (int i = 0; i < n; ++i) {
        bytes.push_back(static_cast<char>(i % 256));
    }
    return bytes;
}

// The callback captures this, so the owner must stay at one address.
BufferOwner::BufferOwner() : block(0), data([this] { ++modified; }) {
    data.SetBuffer(block);
}

void BufferOwner::SetBytes(const std::string& bytes) {
    // Writes to the block directly, not through data, so loading bytes does not count as a
    // modification.
    block.SetSize(0);
    block.Insert(0, bytes);
}

TestCanvas::TestCanvas(HexEditOwner& owner, int width, int height) {
    SetOwner(&owner);
    Geometry().width = width;
    Geometry().height = height;
    Geometry().cell = 7.0;
    Geometry().rowHeight = 14;
    Open();
    // The offset digits take width from the bytes, so the layout comes after them.
    SetNumberOfCharactersForOffset(4);
    CalculateDisplayedText();
}

namespace {

struct NamedKey {
    char32_t code;
    bool shift;
};

const std::map<std::string, NamedKey>& Keys() {
    using namespace HexKeyCodes;
    static const std::map<std::string, NamedKey> keys{
        {"Left", {kLeft, false}},    {"Right", {kRight, false}}, {"Up", {kUp, false}},
        {"Down", {kDown, false}},    {"Home", {kHome, false}},   {"End", {kEnd, false}},
        {"BS", {kBackspace, false}}, {"Del", {kDelete, false}},  {"Zero", {kInsertZero, false}},
        {"Tab", {kTab, false}},      {"PgUp", {kPageUp, false}}, {"PgDn", {kPageDown, false}},
    };
    return keys;
}

} // namespace

void TestCanvas::Type(const std::string& script) {
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '{') {
            std::size_t len = 1;
            const auto b = static_cast<unsigned char>(script[i]);
            // The lead byte gives the UTF-8 length, so a multi-byte character arrives as one key:
            // E2 82 AC is sent whole.
            if (b >= 0xC0) {
                len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            }
            KeyDown(script.substr(i, len), false, false);
            i += len - 1;
            continue;
        }
        const std::size_t close = script.find('}', i);
        std::string name = script.substr(i + 1, close - i - 1);
        i = close;
        // Commands bypass KeyDown.
        if (name == "SelectAll") {
            EditSelectAll();
            continue;
        }
        if (name == "Clear") {
            EditClear();
            continue;
        }
        const bool shift = name.rfind("S-", 0) == 0;
        if (shift) {
            name = name.substr(2);
        }
        const auto key = Keys().find(name);
        if (key == Keys().end()) {
            // A misspelt key fails the test instead of being skipped.
            throw std::invalid_argument("unknown key " + name);
        }
        KeyDown(std::string(1, static_cast<char>(key->second.code)), shift, false);
    }
}

} // namespace hexedit::test
