/*
 * Edits an eight-byte MemoryBlock through HexBlockData and checks the bytes, the modified reports
 * and the beeps. Insert and Replace take the offset right after the text, while Delete takes the
 * count first and the offset second. Insert and Delete put up with some ranges that overrun the
 * end, whereas Replace refuses them whole.
 */
#include "hexedit/HexBlockData.h"

#include "framework/MemoryBlock.h"
#include "framework/RuntimeException.h"
#include "framework/ui/Services.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;
using hexedit::HexBlockData;

// The block belongs to the fixture and data works on it directly, so Bytes() shows an edit at
// once. Both counters are raised by callbacks that capture this.
struct HexBlockDataTest : testing::Test {
    HexBlockDataTest() {
        fake->beep = [this] { ++beeps; };
        data.SetBuffer(block);
    }

    std::string Bytes() const { return block.ToString(); }

    framework::ScopedServices fake;
    int beeps = 0;
    int modified = 0;
    framework::MemoryBlock block = framework::MemoryBlock::FromString("ABCDEFGH");
    HexBlockData data{[this] { ++modified; }};
};

TEST_F(HexBlockDataTest, EditsTheCallersBufferInPlace) {
    data.Insert("xy", 2);
    EXPECT_EQ(Bytes(), "ABxyCDEFGH");
    data.Delete(3, 1);
    EXPECT_EQ(Bytes(), "ACDEFGH");
    data.Insert("!", 7);
    EXPECT_EQ(Bytes(), "ACDEFGH!") << "inserting at the end appends";
    EXPECT_EQ(modified, 3);
}

TEST_F(HexBlockDataTest, GetBytesIsClippedToTheBuffer) {
    EXPECT_EQ(data.GetBytes(6, 10), "GH");
    // The range from -2 to 2 overlaps the buffer in 0 to 2 only.
    EXPECT_EQ(data.GetBytes(-2, 4), "AB");
    EXPECT_EQ(data.GetBytes(8, 4), "");
    EXPECT_EQ(data.GetBytes(20, 4), "");
    EXPECT_EQ(data.GetBytes(2, -1), "");
    HexBlockData none;
    EXPECT_EQ(none.GetBytes(0, 4), "");
    EXPECT_EQ(none.Size(), 0);
}

TEST_F(HexBlockDataTest, EmptyInsertChangesNothingEmptyDeleteStillReports) {
    data.Insert("", 3);
    EXPECT_EQ(modified, 0);
    data.Delete(0, 3);
    EXPECT_EQ(Bytes(), "ABCDEFGH");
    EXPECT_EQ(modified, 1);
}

TEST_F(HexBlockDataTest, DeletePastTheEndBeepsAndCutsAtTheOffset) {
    data.Delete(10, 5);
    EXPECT_EQ(Bytes(), "ABCDE");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(modified, 1);
}

TEST_F(HexBlockDataTest, OffsetsOutsideTheBufferAreRefused) {
    data.Delete(1, -1);
    // Offset 9 lies beyond the size of 8, so nothing is cut, unlike a count that overruns from a
    // valid offset.
    data.Delete(1, 9);
    data.Delete(-2, 1);
    data.Insert("z", -1);
    EXPECT_EQ(Bytes(), "ABCDEFGH");
    EXPECT_EQ(modified, 0);
    EXPECT_EQ(beeps, 4);
    data.Insert("z", 50);
    EXPECT_EQ(Bytes(), "ABCDEFGHz") << "beyond the end appends";
}

TEST_F(HexBlockDataTest, ReplaceReportsOnceOrTwice) {
    data.Replace("xy", 1, 2);
    EXPECT_EQ(Bytes(), "AxyDEFGH");
    EXPECT_EQ(modified, 1);
    // A change of length is done as a removal and an insertion, each with its own report: 1 + 2 =
    // 3. The equal lengths above needed just one.
    data.Replace("123", 0, 1);
    EXPECT_EQ(Bytes(), "123xyDEFGH");
    EXPECT_EQ(modified, 3);
    data.Replace("", 0, 3);
    EXPECT_EQ(Bytes(), "xyDEFGH");
    EXPECT_EQ(modified, 4) << "nothing to insert: only the removal reports";
}

TEST_F(HexBlockDataTest, ReplaceIsAllOrNothing) {
    // 7 + 2 ends at 9, one past the size; 9 is refused even with a count of 0, because the offset
    // itself is outside.
    for (const auto& [offset, count] : {std::pair{7, 2}, {8, 1}, {9, 0}, {-1, 1}, {2, -1}}) {
        data.Replace("0123", offset, count);
        EXPECT_EQ(Bytes(), "ABCDEFGH") << offset << "," << count;
    }
    EXPECT_EQ(modified, 0);
    data.Replace("0123", 8, 0);
    EXPECT_EQ(Bytes(), "ABCDEFGH0123") << "an empty range at the end is an append";
}

TEST_F(HexBlockDataTest, EditsWithoutABufferFail) {
    HexBlockData none;
    EXPECT_THROW(none.Insert("a", 0), framework::NilObjectException);
    EXPECT_THROW(none.Delete(1, 0), framework::NilObjectException);
    EXPECT_THROW(none.Replace("a", 0, 1), framework::NilObjectException);
    // Empty text returns before a buffer is needed.
    EXPECT_NO_THROW(none.Insert("", 0));
}

TEST_F(HexBlockDataTest, FixUTF16BETextReplacesUnprintableUnitsAndColons) {
    // The units are 0041, 003A, 20AC and 007E. The colon and 20AC each become 005F, yet the whole
    // pass reports once. The s suffix keeps the zero bytes, which would end a plain literal.
    block = framework::MemoryBlock::FromString("\x00\x41\x00\x3A\x20\xAC\x00\x7E"s);
    data.SetBuffer(block);
    EXPECT_TRUE(data.FixUTF16BEText(0, 8));
    EXPECT_EQ(Bytes(), "\x00\x41\x00\x5F\x00\x5F\x00\x7E"s);
    EXPECT_EQ(modified, 1);
    EXPECT_TRUE(block.LittleEndian()) << "the byte order is restored";
    EXPECT_FALSE(data.FixUTF16BEText(0, 8));
    EXPECT_EQ(modified, 1);
}

} // namespace
