/*
 * Serves reads and edits of a byte buffer whose handle is shared with the caller. Reads clip their
 * range and treat a nil buffer as empty, while edits go through Checked, which throws on a nil
 * one. An edit that is carried out ends in Modified, so the callback sees the bytes in their new
 * state.
 */
#include "hexedit/HexBlockData.h"

#include "framework/RuntimeException.h"
#include "framework/ui/Services.h"

#include <algorithm>

namespace hexedit {

std::int64_t HexBlockData::Size() const {
    return mData.IsNil() ? 0 : mData.Size();
}

framework::MemoryBlock& HexBlockData::Checked() {
    if (mData.IsNil()) {
        throw framework::NilObjectException();
    }
    return mData;
}

void HexBlockData::Modified() const {
    if (mModified) {
        mModified();
    }
}

std::string HexBlockData::GetBytes(std::int64_t offset, std::int64_t count) const {
    if (mData.IsNil()) {
        return {};
    }
    // A negative start shortens the range instead of shifting it: offset -3 with count 10 becomes
    // offset 0 with count 7.
    if (offset < 0) {
        count += offset;
        offset = 0;
    }
    const std::int64_t size = mData.Size();
    count = std::min(count, size - offset);
    if (count <= 0) {
        return {};
    }
    return mData.StringValue(offset, count);
}

void HexBlockData::Insert(const std::string& bytes, std::int64_t offset) {
    if (bytes.empty()) {
        return;
    }
    framework::MemoryBlock& data = Checked();
    if (offset < 0) {
        framework::Services::Beep();
        return;
    }
    data.Insert(std::min(offset, data.Size()), bytes);
    Modified();
}

void HexBlockData::Delete(std::int64_t count, std::int64_t offset) {
    framework::MemoryBlock& data = Checked();
    const std::int64_t size = data.Size();
    if (offset < 0 || offset > size || count < 0) {
        framework::Services::Beep();
        return;
    }
    if (offset + count > size) {
        framework::Services::Beep();
        count = size - offset;
    }
    data.Remove(offset, count);
    Modified();
}

void HexBlockData::Replace(const std::string& bytes, std::int64_t offset, std::int64_t count) {
    framework::MemoryBlock& data = Checked();
    // Comparing count with the space left after offset avoids the sum offset + count, which could
    // overflow.
    if (offset < 0 || count < 0 || offset > data.Size() || count > data.Size() - offset) {
        return;
    }
    data.Replace(offset, count, bytes);
    Modified();
    if (static_cast<std::int64_t>(bytes.size()) != count && !bytes.empty()) {
        Modified();
    }
}

bool HexBlockData::FixUTF16BEText(std::int64_t start, std::int64_t length) {
    framework::MemoryBlock& data = Checked();
    // The bound keeps both bytes of a unit inside the buffer: with 7 bytes and start 0, the last
    // unit begins at 4 and byte 6 stays as it is.
    const std::int64_t end = std::min(start + length, data.Size() - 1);
    const bool littleEndian = data.LittleEndian();
    // The byte order is a setting of the shared buffer, so it is switched for the scan only and
    // put back before Modified runs.
    data.SetLittleEndian(false);
    bool changed = false;
    for (std::int64_t at = std::max<std::int64_t>(start, 0); at < end; at += 2) {
        const std::int16_t unit = data.Int16Value(at);
        // Units from 0x8000 up are negative as int16, so the first test catches them.
        if (unit < 32 || unit > 126 || unit == ':') {
            data.SetInt16Value(at, '_');
            changed = true;
        }
    }
    data.SetLittleEndian(littleEndian);
    if (changed) {
        Modified();
    }
    return changed;
}

} // namespace hexedit
