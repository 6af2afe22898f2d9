#pragma once
// The byte buffer behind a hex block viewer: answers the control's data requests and applies its
// edits to the caller's MemoryBlock in place, checking every offset and length it is given.
// Each change of the bytes or the size is reported through the modified callback.

#include "framework/MemoryBlock.h"

#include <cstdint>
#include <functional>
#include <string>

namespace hexedit {

class HexBlockData {
public:
    explicit HexBlockData(std::function<void()> modified = {}) : mModified(std::move(modified)) {}

    // The buffer (a handle: the caller sees every change); a nil one shows nothing.
    void SetBuffer(framework::MemoryBlock buffer) { mData = std::move(buffer); }
    const framework::MemoryBlock& Buffer() const { return mData; }

    // 0 for a nil buffer.
    std::int64_t Size() const;
    // The bytes of the range, clipped to the buffer.
    std::string GetBytes(std::int64_t offset, std::int64_t count) const;
    // Inserts before offset; an offset past the end appends, a negative one is refused (beep).
    void Insert(const std::string& bytes, std::int64_t offset);
    // Removes count bytes at offset; a range past the end beeps and cuts the buffer at offset.
    void Delete(std::int64_t count, std::int64_t offset);
    // Replaces count bytes at offset by the bytes, all or nothing: a range outside the buffer
    // changes nothing. Reports one change when the lengths agree, else one for the removal and
    // one for the insertion (when there is something to insert).
    void Replace(const std::string& bytes, std::int64_t offset, std::int64_t count);
    // Writes an underscore over every big-endian 16-bit unit of the range that is not printable
    // ASCII or is a colon; answers whether anything changed (and then reports one change).
    bool FixUTF16BEText(std::int64_t start, std::int64_t length);

private:
    framework::MemoryBlock& Checked();
    void Modified() const;

    framework::MemoryBlock mData;
    std::function<void()> mModified;
};

} // namespace hexedit
