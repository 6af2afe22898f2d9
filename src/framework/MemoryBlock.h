#pragma once
// The framework's byte buffer.
//
// MemoryBlock is a handle: copying a MemoryBlock copies the reference, not the bytes, so every copy
// sees every change (a control that edits "the caller's buffer" simply keeps a copy of the handle).
// Clone() makes an independent buffer. A default-constructed MemoryBlock is nil: it holds no
// buffer, IsNil() answers true, and every access raises NilObjectException.
//
// All offsets and lengths are checked: a range outside the buffer raises OutOfBoundsException and
// changes nothing. Multi-byte values are read and written in the buffer's byte order
// (LittleEndian(), true at creation, shared by all handles of the buffer).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

class MemoryBlock {
public:
    MemoryBlock() = default; // nil
    // A new buffer of size bytes, all zero. A negative size raises OutOfBoundsException.
    explicit MemoryBlock(int64_t size);
    // A new buffer holding a copy of the bytes.
    static MemoryBlock FromBytes(const void* bytes, int64_t length);
    static MemoryBlock FromString(std::string_view bytes);

    bool IsNil() const { return !mBuffer; }
    explicit operator bool() const { return !IsNil(); }
    // True when both handles refer to the same buffer (or both are nil).
    bool SameBuffer(const MemoryBlock& other) const { return mBuffer == other.mBuffer; }
    MemoryBlock Clone() const;

    int64_t Size() const;
    // Grows with zero bytes or cuts at the end. A negative size raises OutOfBoundsException.
    void SetSize(int64_t size);
    uint8_t* Data();
    const uint8_t* Data() const;

    bool LittleEndian() const;
    void SetLittleEndian(bool littleEndian);

    uint8_t Byte(int64_t offset) const;
    void SetByte(int64_t offset, uint8_t value);
    int16_t Int16Value(int64_t offset) const;
    void SetInt16Value(int64_t offset, int16_t value);
    uint16_t UInt16Value(int64_t offset) const;
    void SetUInt16Value(int64_t offset, uint16_t value);
    // The framework's "Long": a signed 32-bit integer.
    int32_t Long(int64_t offset) const;
    void SetLong(int64_t offset, int32_t value);
    uint32_t UInt32Value(int64_t offset) const;
    void SetUInt32Value(int64_t offset, uint32_t value);
    int64_t Int64Value(int64_t offset) const;
    void SetInt64Value(int64_t offset, int64_t value);
    uint64_t UInt64Value(int64_t offset) const;
    void SetUInt64Value(int64_t offset, uint64_t value);
    float SingleValue(int64_t offset) const;
    void SetSingleValue(int64_t offset, float value);
    double DoubleValue(int64_t offset) const;
    void SetDoubleValue(int64_t offset, double value);

    // The bytes of the range as a byte string.
    std::string StringValue(int64_t offset, int64_t length) const;
    // Overwrites bytes.size() bytes from offset; the size does not change.
    void SetStringValue(int64_t offset, std::string_view bytes);
    // The bytes from offset up to the first zero byte, or to the end.
    std::string CString(int64_t offset) const;
    // All bytes as a byte string.
    std::string ToString() const;

    // Inserts the bytes before offset (0..Size()); the tail moves once.
    void Insert(int64_t offset, std::string_view bytes);
    // Removes length bytes at offset; the tail moves once.
    void Remove(int64_t offset, int64_t length);
    // Replaces length bytes at offset by the bytes; the tail moves at most once.
    void Replace(int64_t offset, int64_t length, std::string_view bytes);

    // Equal sizes and equal bytes (nil equals only nil).
    friend bool operator==(const MemoryBlock& a, const MemoryBlock& b);
    // A new buffer holding a's bytes followed by b's; the byte order is a's.
    friend MemoryBlock operator+(const MemoryBlock& a, const MemoryBlock& b);

private:
    struct Buffer {
        std::vector<uint8_t> bytes;
        bool littleEndian = true;
    };

    Buffer& Checked() const;
    void CheckRange(int64_t offset, int64_t length) const;
    uint64_t ReadUnsigned(int64_t offset, int width) const;
    void WriteUnsigned(int64_t offset, int width, uint64_t value);

    std::shared_ptr<Buffer> mBuffer;
};

} // namespace framework
