/*
 * Every handle reaches its bytes through one shared Buffer, and the typed accessors are thin
 * conversions around ReadUnsigned and WriteUnsigned, which check the range and apply the byte
 * order. CheckRange asks Size, which goes through Checked, so a single call rejects a nil handle
 * as well as a bad range; the code after it can use mBuffer directly. The editing methods make
 * that check before they touch the vector. Edits that change the size can move the storage, so
 * pointers taken earlier from Data may no longer be valid.
 */
#include "framework/MemoryBlock.h"

#include "framework/RuntimeException.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

namespace framework {

namespace {

size_t ToSize(int64_t n) {
    return static_cast<size_t>(n);
}

// Bytes handed in may be a view into the very buffer they are written to; a reallocation would
// leave such a view dangling, so they are copied first.
std::string_view Detached(std::string_view bytes, const std::vector<uint8_t>& buffer,
                          std::string& copy) {
    // std::less orders pointers from unrelated allocations consistently, which the built-in
    // comparison does not promise. The copy lives in the caller's string, so the returned view
    // stays valid as long as that string does.
    const auto* begin = reinterpret_cast<const char*>(buffer.data());
    const std::less<const char*> before;
    if (!bytes.empty() && !before(bytes.data(), begin) &&
        before(bytes.data(), begin + buffer.capacity())) {
        copy.assign(bytes);
        return copy;
    }
    return bytes;
}

} // namespace

MemoryBlock::MemoryBlock(int64_t size) : mBuffer(std::make_shared<Buffer>()) {
    if (size < 0) {
        throw OutOfBoundsException();
    }
    mBuffer->bytes.resize(ToSize(size));
}

// A negative length raises in the constructor before anything is copied. With a length of zero the
// source pointer is not read.
MemoryBlock MemoryBlock::FromBytes(const void* bytes, int64_t length) {
    MemoryBlock block(length);
    if (length > 0) {
        std::memcpy(block.mBuffer->bytes.data(), bytes, ToSize(length));
    }
    return block;
}

MemoryBlock MemoryBlock::FromString(std::string_view bytes) {
    return FromBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// Copies the byte order along with the bytes. A nil handle clones to nil instead of raising.
MemoryBlock MemoryBlock::Clone() const {
    if (IsNil()) {
        return {};
    }
    MemoryBlock copy;
    copy.mBuffer = std::make_shared<Buffer>(*mBuffer);
    return copy;
}

// The constness covers the handle, not the buffer it refers to, so const methods also get a
// mutable Buffer from here.
MemoryBlock::Buffer& MemoryBlock::Checked() const {
    if (!mBuffer) {
        throw NilObjectException();
    }
    return *mBuffer;
}

void MemoryBlock::CheckRange(int64_t offset, int64_t length) const {
    const int64_t size = Size();
    // Comparing length with size - offset avoids the sum offset + length, which could overflow;
    // the earlier tests already keep offset within 0..size. With size 10, offset 8 and length 3, 3
    // > 2 raises, while offset 10 with length 0 passes as the empty range at the end.
    if (offset < 0 || length < 0 || offset > size || length > size - offset) {
        throw OutOfBoundsException();
    }
}

int64_t MemoryBlock::Size() const {
    return static_cast<int64_t>(Checked().bytes.size());
}

void MemoryBlock::SetSize(int64_t size) {
    // Fetched before the size is tested, so a nil handle raises NilObjectException even when the
    // size is negative.
    Buffer& buffer = Checked();
    if (size < 0) {
        throw OutOfBoundsException();
    }
    buffer.bytes.resize(ToSize(size));
}

// The pointer goes straight into the vector and later accesses through it are not range-checked.
// It stays usable only until an edit reallocates the bytes or the last handle lets go of the
// buffer.
uint8_t* MemoryBlock::Data() {
    return Checked().bytes.data();
}
const uint8_t* MemoryBlock::Data() const {
    return Checked().bytes.data();
}

bool MemoryBlock::LittleEndian() const {
    return Checked().littleEndian;
}
// Stored bytes stay as they are; only later multi-byte reads and writes, through any handle of the
// buffer, use the new order.
void MemoryBlock::SetLittleEndian(bool littleEndian) {
    Checked().littleEndian = littleEndian;
}

// Builds the value from the most significant byte down, which sits last in little-endian order.
// For the bytes 34 12 (hex) and width 2, little-endian takes index 1 first and gives 0x1234;
// big-endian takes index 0 first and gives 0x3412. The width must not exceed 8, the bytes of the
// result.
uint64_t MemoryBlock::ReadUnsigned(int64_t offset, int width) const {
    CheckRange(offset, width);
    const uint8_t* p = mBuffer->bytes.data() + offset;
    uint64_t value = 0;
    for (int i = 0; i < width; ++i) {
        const int index = mBuffer->littleEndian ? width - 1 - i : i;
        value = (value << 8) | p[index];
    }
    return value;
}

// The mirror of ReadUnsigned, working from the least significant byte up: 0x1234 with width 2 is
// stored as 34 12 in little-endian order and 12 34 in big-endian. Bits of value above the width
// are dropped.
void MemoryBlock::WriteUnsigned(int64_t offset, int width, uint64_t value) {
    CheckRange(offset, width);
    uint8_t* p = mBuffer->bytes.data() + offset;
    for (int i = 0; i < width; ++i) {
        const int index = mBuffer->littleEndian ? i : width - 1 - i;
        p[index] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint8_t MemoryBlock::Byte(int64_t offset) const {
    return static_cast<uint8_t>(ReadUnsigned(offset, 1));
}
void MemoryBlock::SetByte(int64_t offset, uint8_t value) {
    WriteUnsigned(offset, 1, value);
}

// The narrowing cast restores the sign: stored 0xFFFE is read as 65534 and becomes -2.
int16_t MemoryBlock::Int16Value(int64_t offset) const {
    return static_cast<int16_t>(ReadUnsigned(offset, 2));
}
void MemoryBlock::SetInt16Value(int64_t offset, int16_t value) {
    WriteUnsigned(offset, 2, static_cast<uint16_t>(value));
}
uint16_t MemoryBlock::UInt16Value(int64_t offset) const {
    return static_cast<uint16_t>(ReadUnsigned(offset, 2));
}
void MemoryBlock::SetUInt16Value(int64_t offset, uint16_t value) {
    WriteUnsigned(offset, 2, value);
}

int32_t MemoryBlock::Long(int64_t offset) const {
    return static_cast<int32_t>(ReadUnsigned(offset, 4));
}
void MemoryBlock::SetLong(int64_t offset, int32_t value) {
    WriteUnsigned(offset, 4, static_cast<uint32_t>(value));
}
uint32_t MemoryBlock::UInt32Value(int64_t offset) const {
    return static_cast<uint32_t>(ReadUnsigned(offset, 4));
}
void MemoryBlock::SetUInt32Value(int64_t offset, uint32_t value) {
    WriteUnsigned(offset, 4, value);
}

int64_t MemoryBlock::Int64Value(int64_t offset) const {
    return static_cast<int64_t>(ReadUnsigned(offset, 8));
}
void MemoryBlock::SetInt64Value(int64_t offset, int64_t value) {
    WriteUnsigned(offset, 8, static_cast<uint64_t>(value));
}
uint64_t MemoryBlock::UInt64Value(int64_t offset) const {
    return ReadUnsigned(offset, 8);
}
void MemoryBlock::SetUInt64Value(int64_t offset, uint64_t value) {
    WriteUnsigned(offset, 8, value);
}

// The float's bit pattern travels as an unsigned integer, so the byte order applies to it as to
// any 4-byte value and no numeric conversion takes place.
float MemoryBlock::SingleValue(int64_t offset) const {
    return std::bit_cast<float>(static_cast<uint32_t>(ReadUnsigned(offset, 4)));
}
void MemoryBlock::SetSingleValue(int64_t offset, float value) {
    WriteUnsigned(offset, 4, std::bit_cast<uint32_t>(value));
}
double MemoryBlock::DoubleValue(int64_t offset) const {
    return std::bit_cast<double>(ReadUnsigned(offset, 8));
}
void MemoryBlock::SetDoubleValue(int64_t offset, double value) {
    WriteUnsigned(offset, 8, std::bit_cast<uint64_t>(value));
}

std::string MemoryBlock::StringValue(int64_t offset, int64_t length) const {
    CheckRange(offset, length);
    const auto* p = reinterpret_cast<const char*>(mBuffer->bytes.data()) + offset;
    return std::string(p, ToSize(length));
}

void MemoryBlock::SetStringValue(int64_t offset, std::string_view bytes) {
    CheckRange(offset, static_cast<int64_t>(bytes.size()));
    if (!bytes.empty()) {
        // memmove, because the view may overlap the destination within this same buffer. No
        // detached copy is needed, as the size stays the same and nothing is reallocated.
        std::memmove(mBuffer->bytes.data() + offset, bytes.data(), bytes.size());
    }
}

// An offset equal to the size is accepted and gives an empty string. The terminating zero is not
// part of the result.
std::string MemoryBlock::CString(int64_t offset) const {
    CheckRange(offset, 0);
    const auto begin = mBuffer->bytes.begin() + offset;
    const auto end = std::find(begin, mBuffer->bytes.end(), uint8_t{0});
    return std::string(begin, end);
}

std::string MemoryBlock::ToString() const {
    return StringValue(0, Size());
}

void MemoryBlock::Insert(int64_t offset, std::string_view bytes) {
    CheckRange(offset, 0);
    auto& v = mBuffer->bytes;
    std::string copy;
    // The vector's range insert must not be given iterators into itself, even when no reallocation
    // happens, since the tail is shifted.
    bytes = Detached(bytes, v, copy);
    v.insert(v.begin() + offset, bytes.begin(), bytes.end());
}

void MemoryBlock::Remove(int64_t offset, int64_t length) {
    CheckRange(offset, length);
    auto& v = mBuffer->bytes;
    v.erase(v.begin() + offset, v.begin() + offset + length);
}

// Changes the size by the difference only, then overwrites the part both lengths share. Replacing
// 3 bytes at offset 2 by 5 inserts the last 2 new bytes at offset 5 and copies the first 3 to
// offsets 2..4; replacing 5 by 2 erases offsets 4..6 and copies 2.
void MemoryBlock::Replace(int64_t offset, int64_t length, std::string_view bytes) {
    CheckRange(offset, length);
    auto& v = mBuffer->bytes;
    std::string copy;
    bytes = Detached(bytes, v, copy);
    const auto newLength = static_cast<int64_t>(bytes.size());
    const auto at = v.begin() + offset;
    if (newLength > length) {
        v.insert(at + length, bytes.begin() + length, bytes.end());
    } else if (newLength < length) {
        v.erase(at + newLength, at + length);
    }
    // The position is computed afresh from v.begin() because the insert above may have invalidated
    // the iterator at.
    const auto overlap = ToSize(std::min(length, newLength));
    std::copy(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(overlap), v.begin() + offset);
}

// The byte order is not compared, so buffers with the same bytes but different orders are equal.
// Two handles of one buffer are settled without looking at the bytes.
bool operator==(const MemoryBlock& a, const MemoryBlock& b) {
    if (a.IsNil() || b.IsNil()) {
        return a.IsNil() && b.IsNil();
    }
    return a.SameBuffer(b) || a.mBuffer->bytes == b.mBuffer->bytes;
}

MemoryBlock operator+(const MemoryBlock& a, const MemoryBlock& b) {
    // Both operands are checked before anything is allocated, so a nil on either side raises
    // NilObjectException.
    const MemoryBlock::Buffer& left = a.Checked();
    const MemoryBlock::Buffer& right = b.Checked();
    MemoryBlock joined;
    joined.mBuffer = std::make_shared<MemoryBlock::Buffer>();
    joined.mBuffer->littleEndian = left.littleEndian;
    joined.mBuffer->bytes.reserve(left.bytes.size() + right.bytes.size());
    joined.mBuffer->bytes = left.bytes;
    joined.mBuffer->bytes.insert(joined.mBuffer->bytes.end(), right.bytes.begin(),
                                 right.bytes.end());
    return joined;
}

} // namespace framework
