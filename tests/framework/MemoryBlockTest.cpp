/*
 * Covers a byte buffer that copies share and Clone separates: typed reads and writes in either
 * byte order, range checks, edits that shift the tail, joining and comparing. Contents are mostly
 * checked by turning the whole block into a byte string. A table of small accesses drives the
 * range checks against a ten-byte block, and the last test repeats the shifting at a size where
 * its cost would show.
 */
#include "framework/MemoryBlock.h"

#include "framework/RuntimeException.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using framework::MemoryBlock;
using namespace std::string_literals;

TEST(MemoryBlock, NewBlockIsZeroFilledAndNilIsNotABlock) {
    const MemoryBlock block(5);
    EXPECT_EQ(block.Size(), 5);
    EXPECT_EQ(block.ToString(), std::string(5, '\0'));
    EXPECT_EQ(MemoryBlock(0).Size(), 0);

    // A default-constructed block is nil, which differs from a block of size 0: asking nil for its
    // size throws.
    const MemoryBlock nil;
    EXPECT_TRUE(nil.IsNil());
    EXPECT_THROW(nil.Size(), framework::NilObjectException);
    EXPECT_THROW(MemoryBlock(-1), framework::OutOfBoundsException);
}

TEST(MemoryBlock, CopiesShareTheBufferAndCloneDoesNot) {
    MemoryBlock original = MemoryBlock::FromString("abc");
    MemoryBlock shared = original;
    const MemoryBlock clone = original.Clone();
    shared.SetByte(0, 'X');
    shared.SetSize(4);
    // Both the write and the growth made through the copy show up here, and the added byte is
    // zero. The s suffix keeps that trailing zero in the expected text.
    EXPECT_EQ(original.ToString(), "Xbc\0"s);
    EXPECT_TRUE(original.SameBuffer(shared));
    EXPECT_EQ(clone.ToString(), "abc");
    EXPECT_FALSE(original.SameBuffer(clone));
}

TEST(MemoryBlock, BytesSurviveTheTripThroughAByteString) {
    // Without the s suffix the literal would end at its leading zero byte and the string would be
    // empty.
    const std::string bytes = "\x00\xFF\x0A\x80"s;
    EXPECT_EQ(MemoryBlock::FromString(bytes).ToString(), bytes);
    EXPECT_EQ(MemoryBlock::FromString(bytes).StringValue(1, 2), "\xFF\x0A"s);
    // CString stops at the first zero byte, or at the end of the block when there is none.
    EXPECT_EQ(MemoryBlock::FromString("ab\0cd"s).CString(0), "ab");
    EXPECT_EQ(MemoryBlock::FromString("abcd").CString(2), "cd");
}

TEST(MemoryBlock, LongIsLittleEndianUnlessTheBlockSaysOtherwise) {
    MemoryBlock block(8);
    block.SetLong(0, 0x11223344);
    // The low byte comes first: 0x11223344 is stored as 44 33 22 11.
    EXPECT_EQ(block.StringValue(0, 4), "\x44\x33\x22\x11");
    block.SetLong(4, -2);
    EXPECT_EQ(block.Long(4), -2);
    EXPECT_EQ(block.UInt32Value(4), 0xFFFFFFFEu);

    // Changing the order leaves the stored bytes alone and only affects how they are read, so 44
    // 33 22 11 now gives 0x44332211.
    block.SetLittleEndian(false);
    EXPECT_EQ(block.Long(0), 0x44332211);
    block.SetInt16Value(0, 0x005F);
    EXPECT_EQ(block.StringValue(0, 2), "\x00\x5F"s);
    EXPECT_EQ(block.Int16Value(0), 95);

    block.SetLittleEndian(true);
    block.SetDoubleValue(0, 2.5);
    EXPECT_EQ(block.DoubleValue(0), 2.5);
    // As a double, 2.5 is 0x4004000000000000, so in little-endian order byte 7 holds 0x40.
    EXPECT_EQ(block.Byte(7), 0x40); // the sign and exponent byte comes last
    block.SetSingleValue(0, 1.5f);
    EXPECT_EQ(block.SingleValue(0), 1.5f);
    block.SetInt64Value(0, -7);
    EXPECT_EQ(block.Int64Value(0), -7);
    // The same eight bytes read unsigned give 2^64 - 7.
    EXPECT_EQ(block.UInt64Value(0), 0xFFFFFFFFFFFFFFF9u);
}

// One row of the table: a label for failure messages, the access to try, and whether it must
// throw. The block is passed by reference, so the test can see what a refused write left behind.
struct BoundsCase {
    const char* what;
    std::function<void(MemoryBlock&)> access;
    bool outOfBounds;
};

class MemoryBlockBounds : public testing::TestWithParam<BoundsCase> {};

TEST_P(MemoryBlockBounds, BadRangesRaiseAndChangeNothing) {
    MemoryBlock block = MemoryBlock::FromString("0123456789"); // 10 bytes
    const BoundsCase& c = GetParam();
    if (c.outOfBounds) {
        EXPECT_THROW(c.access(block), framework::OutOfBoundsException) << c.what;
        // A refused access must leave all ten bytes as they were, so the range has to be checked
        // before anything is moved or written.
        EXPECT_EQ(block.ToString(), "0123456789") << c.what;
    } else {
        EXPECT_NO_THROW(c.access(block)) << c.what;
    }
}

// Rows sit on either side of each limit. A four-byte long at 6 uses bytes 6 to 9 and fits; at 7 it
// would need byte 10. An empty range or insertion at offset 10 is allowed, but not at 11. In the
// huge length row 1 + INT64_MAX overflows, so the check cannot rely on a plain signed sum.
INSTANTIATE_TEST_SUITE_P(
    Table, MemoryBlockBounds,
    testing::Values(
        BoundsCase{"last byte", [](MemoryBlock& b) { b.Byte(9); }, false},
        BoundsCase{"byte at size", [](MemoryBlock& b) { b.Byte(10); }, true},
        BoundsCase{"negative byte", [](MemoryBlock& b) { b.SetByte(-1, 0); }, true},
        BoundsCase{"long at the end", [](MemoryBlock& b) { b.Long(6); }, false},
        BoundsCase{"long past the end", [](MemoryBlock& b) { b.SetLong(7, 1); }, true},
        BoundsCase{"double past the end", [](MemoryBlock& b) { b.DoubleValue(3); }, true},
        BoundsCase{"whole range", [](MemoryBlock& b) { b.StringValue(0, 10); }, false},
        BoundsCase{"empty range at end", [](MemoryBlock& b) { b.StringValue(10, 0); }, false},
        BoundsCase{"range past end", [](MemoryBlock& b) { b.StringValue(5, 6); }, true},
        BoundsCase{"negative length", [](MemoryBlock& b) { b.StringValue(5, -1); }, true},
        BoundsCase{"huge length", [](MemoryBlock& b) { b.StringValue(1, INT64_MAX); }, true},
        BoundsCase{"write past end", [](MemoryBlock& b) { b.SetStringValue(8, "abc"); }, true},
        BoundsCase{"insert at end", [](MemoryBlock& b) { b.Insert(10, ""); }, false},
        BoundsCase{"insert past end", [](MemoryBlock& b) { b.Insert(11, "x"); }, true},
        BoundsCase{"remove past end", [](MemoryBlock& b) { b.Remove(8, 3); }, true},
        BoundsCase{"replace past end", [](MemoryBlock& b) { b.Replace(9, 2, "x"); }, true},
        BoundsCase{"c string past end", [](MemoryBlock& b) { b.CString(11); }, true},
        BoundsCase{"negative size", [](MemoryBlock& b) { b.SetSize(-1); }, true}));

TEST(MemoryBlock, InsertRemoveAndReplaceMoveTheTail) {
    MemoryBlock block = MemoryBlock::FromString("abcdef");
    block.Insert(2, "XY");
    EXPECT_EQ(block.ToString(), "abXYcdef");
    block.Insert(8, "!");
    EXPECT_EQ(block.ToString(), "abXYcdef!");
    block.Remove(0, 2);
    EXPECT_EQ(block.ToString(), "XYcdef!");
    // The three replacements cover each direction of tail movement: two bytes by four moves it
    // right, four by one moves it left, and two by two leaves it in place.
    block.Replace(2, 2, "1234");
    EXPECT_EQ(block.ToString(), "XY1234ef!");
    block.Replace(2, 4, "z");
    EXPECT_EQ(block.ToString(), "XYzef!");
    block.Replace(0, 2, "AB");
    EXPECT_EQ(block.ToString(), "ABzef!");
    // Bytes taken from the block itself stay valid while it grows.
    const std::string_view own(reinterpret_cast<const char*>(block.Data()), 3);
    // The view covers "ABz" and must not be used after this call, since growing may move the
    // buffer it points into.
    block.Insert(0, own);
    EXPECT_EQ(block.ToString(), "ABzABzef!");
}

TEST(MemoryBlock, JoiningAndComparing) {
    MemoryBlock left = MemoryBlock::FromString("ab");
    left.SetLittleEndian(false);
    const MemoryBlock joined = left + MemoryBlock::FromString("cd");
    EXPECT_EQ(joined.ToString(), "abcd");
    // The joined block takes its byte order from the left operand, which itself stays unchanged at
    // two bytes.
    EXPECT_FALSE(joined.LittleEndian());
    EXPECT_EQ(left.Size(), 2);
    EXPECT_EQ(MemoryBlock::FromString("abcd"), joined);
    EXPECT_NE(MemoryBlock::FromString("abce"), joined);
    // Nil equals only nil when compared, but joining with it throws.
    EXPECT_NE(MemoryBlock(), joined);
    EXPECT_EQ(MemoryBlock(), MemoryBlock());
    EXPECT_THROW(left + MemoryBlock(), framework::NilObjectException);
}

TEST(MemoryBlock, HundredMegabytesInsertAndRemoveInPlace) {
    constexpr int64_t size = 100 * 1000 * 1000;
    MemoryBlock block(size);
    // This marker in the last byte tracks the tail: inserting three bytes moves it from size - 1
    // to size + 2, and removing four brings it to size - 2.
    block.SetByte(size - 1, 0x7F);
    block.Insert(1, "abc");
    EXPECT_EQ(block.Size(), size + 3);
    EXPECT_EQ(block.Byte(size + 2), 0x7F);
    block.Remove(0, 4);
    EXPECT_EQ(block.Size(), size - 1);
    EXPECT_EQ(block.Byte(size - 2), 0x7F);
}

} // namespace
