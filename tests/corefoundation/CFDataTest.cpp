/*
 * Checks the data wrappers against plain byte strings. The tests build a CFData or CFMutableData,
 * act on it and read the content back through Bytes, which turns the wrapper's MemoryBlock into a
 * std::string so that zero bytes take part in the comparison. The parameterised DataRanges suite
 * sends one table of offsets and lengths through both Delete and Replace. The remaining tests
 * cover copying, nil references and refused arguments.
 */
#include "ValueTest.h"

#include "platform/cf/CoreFoundation.h"

#include <string>

using namespace CoreFoundation;
using namespace std::string_literals;

namespace {

std::string Bytes(const CFData& data) {
    return data.Data().ToString();
}

TEST_F(ValueTest, BytesSurviveTheTripThroughData) {
    // The samples hold zero bytes at the start, in the middle and at the end, so a length taken
    // with strlen on the way would shorten them. The s suffix keeps those zeros in the literals.
    for (const std::string& bytes :
         {""s, "\0"s, "\xFF\x00\x0A"s, "\x0A\xFF\x00\x00"s, std::string(1000, '\0')}) {
        const CFData data(framework::MemoryBlock::FromString(bytes));
        EXPECT_FALSE(IsNil(data));
        EXPECT_EQ(Bytes(data), bytes);
        EXPECT_EQ(data.VariantValue().MemoryBlockValue().ToString(), bytes);
    }
}

TEST_F(ValueTest, DataNeverSharesStorageWithABuffer) {
    framework::MemoryBlock buffer = framework::MemoryBlock::FromString("abc");
    const CFData data(buffer);
    // This write would show in data if the constructor kept the buffer's storage; the one to out
    // below would show if Data() handed out the wrapper's own.
    buffer.SetByte(0, 'X');
    EXPECT_EQ(Bytes(data), "abc");
    framework::MemoryBlock out = data.Data();
    out.SetByte(1, 'Y');
    EXPECT_EQ(Bytes(data), "abc");
}

TEST_F(ValueTest, ANilBufferGivesANilWrapperWhoseDataIsEmpty) {
    // A default MemoryBlock is nil, while MemoryBlock(0) is a block without bytes, and the wrapper
    // keeps that difference. Parentheses instead of braces would declare a function here.
    const CFData data{framework::MemoryBlock()};
    EXPECT_TRUE(IsNil(data));
    const framework::MemoryBlock out = data.Data();
    EXPECT_FALSE(out.IsNil());
    EXPECT_EQ(out.Size(), 0);
    const CFData empty{framework::MemoryBlock(0)};
    EXPECT_FALSE(IsNil(empty));
    EXPECT_EQ(empty.Data().Size(), 0);
}

TEST_F(ValueTest, MutableDataAppendsBytesAndTheStoredBytesOfText) {
    CFMutableData data;
    data.Append("\x01\x00", 2);
    data.Append("é"); // two stored bytes
    // A null pointer adds nothing whatever the count says, so the result stays at four bytes: 01
    // 00 C3 A9.
    data.Append(nullptr, 5);
    data.Append(std::string());
    EXPECT_EQ(Bytes(data), "\x01\x00\xC3\xA9"s);
}

TEST_F(ValueTest, MutableCopyIsIndependentOfItsSource) {
    const auto source = std::make_shared<CFData>(framework::MemoryBlock::FromString("abc"));
    CFMutableData copy(source);
    copy.Append("d");
    EXPECT_EQ(Bytes(copy), "abcd");
    EXPECT_EQ(Bytes(*source), "abc");
    // Unlike CFData, a mutable copy of a missing or nil source is not nil but starts empty.
    EXPECT_EQ(Bytes(CFMutableData(std::shared_ptr<CFData>())), "");
    EXPECT_FALSE(IsNil(CFMutableData(std::make_shared<CFData>(framework::MemoryBlock()))));
}

struct RangeCase {
    std::int64_t offset;
    std::int64_t length;
    const char* afterDelete;  // nullptr: out of bounds
    const char* afterReplace; // the range replaced by "XY"
};

class DataRanges : public ValueTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(DataRanges, DeleteAndReplaceChangeOnlyRangesInsideTheData) {
    const RangeCase& c = GetParam();
    CFMutableData deleted;
    deleted.Append("012345");
    CFMutableData replaced;
    replaced.Append("012345");
    if (c.afterDelete == nullptr) {
        EXPECT_THROW(deleted.Delete(c.offset, c.length), framework::OutOfBoundsException);
        EXPECT_THROW(replaced.Replace(c.offset, c.length, "XY", 2),
                     framework::OutOfBoundsException);
        // The range is checked even when there are no bytes to insert.
        EXPECT_THROW(replaced.Replace(c.offset, c.length, nullptr, 0),
                     framework::OutOfBoundsException);
        EXPECT_EQ(Bytes(deleted), "012345");
        EXPECT_EQ(Bytes(replaced), "012345");
    } else {
        deleted.Delete(c.offset, c.length);
        replaced.Replace(c.offset, c.length, "XY", 2);
        EXPECT_EQ(Bytes(deleted), c.afterDelete);
        EXPECT_EQ(Bytes(replaced), c.afterReplace);
    }
}

// The data has six bytes, so offset 6 with length 0 is still inside and Replace appends there,
// while {4, 3} would end at 7. In the INT64_MAX rows offset plus length exceeds the 64-bit range,
// so a check on the plain sum would not do.
INSTANTIATE_TEST_SUITE_P(
    Table, DataRanges,
    ::testing::Values(RangeCase{0, 0, "012345", "XY012345"}, RangeCase{0, 6, "", "XY"},
                      RangeCase{2, 2, "0145", "01XY45"}, RangeCase{6, 0, "012345", "012345XY"},
                      RangeCase{5, 1, "01234", "01234XY"}, RangeCase{-1, 1, nullptr, nullptr},
                      RangeCase{0, -1, nullptr, nullptr}, RangeCase{7, 0, nullptr, nullptr},
                      RangeCase{4, 3, nullptr, nullptr}, RangeCase{1, INT64_MAX, nullptr, nullptr},
                      RangeCase{INT64_MAX, 2, nullptr, nullptr}));

TEST_F(ValueTest, ReplaceWithoutBytesDeletesTheRange) {
    CFMutableData data;
    data.Append("012345");
    // Without a source the count of 7 is ignored: "123" goes and "045" stays.
    data.Replace(1, 3, nullptr, 7);
    EXPECT_EQ(Bytes(data), "045");
    EXPECT_THROW(data.Replace(0, 1, "x", -1), framework::OutOfBoundsException);
    EXPECT_THROW(data.Append("x", -1), framework::OutOfBoundsException);
    EXPECT_EQ(Bytes(data), "045");
}

TEST_F(ValueTest, MutableDataHoldingNilIgnoresChanges) {
    CFMutableData nil(nullptr, true);
    nil.Append("abc");
    // A range of 100 bytes would throw on empty data; a nil wrapper returns before any range
    // check.
    nil.Delete(0, 100);
    nil.Replace(0, 100, "x", 1);
    EXPECT_TRUE(IsNil(nil));
    EXPECT_EQ(nil.Data().Size(), 0);
}

} // namespace
