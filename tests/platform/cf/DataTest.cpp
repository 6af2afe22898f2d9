// Data: exact bytes, checked ranges, immutability and fixed capacities.
#include "CFLiveObjects.h"
#include "CFTestSupport.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class DataTest : public CFLiveObjectsTest {};

// The length comes from the data, not from a terminator, so zero bytes are kept. The result is a
// snapshot that later edits of the data do not reach.
std::string bytesOf(CFDataRef data) {
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                       static_cast<size_t>(CFDataGetLength(data)));
}

// A capacity of 0 sets no limit, while a positive one is a hard maximum: with 4, a fifth byte is
// refused.
Owned<CFMutableDataRef> mutableData(const std::string& bytes, CFIndex capacity = 0) {
    Owned<CFMutableDataRef> data(CFDataCreateMutable(nullptr, capacity));
    CFDataAppendBytes(data.get(), reinterpret_cast<const UInt8*>(bytes.data()),
                      static_cast<CFIndex>(bytes.size()));
    return data;
}

TEST_F(DataTest, BytesRoundTripExactlyIncludingZeros) {
    // The explicit count is needed because the literal starts with a zero byte; without it the
    // string would be empty.
    const std::string bytes("\x00\xff\x0a\x00", 4);
    const Owned<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), 4));
    EXPECT_EQ(bytesOf(data.get()), bytes);
    UInt8 out[2] = {};
    // A range is a location and a length, so (1, 2) reads the second and third bytes, not the
    // bytes from 1 up to 2.
    CFDataGetBytes(data.get(), CFRangeMake(1, 2), out);
    EXPECT_EQ(out[0], 0xff);
    EXPECT_EQ(out[1], 0x0a);
    const Owned<CFDataRef> empty(CFDataCreate(nullptr, nullptr, 0));
    EXPECT_EQ(CFDataGetLength(empty.get()), 0);
    // Even data made from a null pointer hands out a usable, non-null byte pointer.
    EXPECT_NE(CFDataGetBytePtr(empty.get()), nullptr);
    // Mutable and immutable data with the same bytes are equal, so their hashes must agree as
    // well.
    EXPECT_TRUE(CFEqual(data.get(), mutableData(bytes).get()));
    EXPECT_EQ(CFHash(data.get()), CFHash(mutableData(bytes).get()));
}

// One edit of "abcde": the range is cut out and the replacement put in its place. An empty range
// only inserts, and an empty replacement only deletes.
struct Edit {
    const char* name;
    CFRange range;
    std::string replacement;
    std::string result;
};

TEST_F(DataTest, ReplaceAndDeleteEditTheRange) {
    const std::vector<Edit> cases = {
        {"shorter replacement shifts the tail", {1, 3}, "X", "aXe"},
        {"longer replacement", {1, 1}, "XYZ", "aXYZcde"},
        {"insert at the end", {5, 0}, "!", "abcde!"},
        {"delete everything", {0, 5}, "", ""},
        {"delete the middle", {2, 2}, "", "abe"},
    };
    for (const Edit& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from fresh data, so no edit builds on the one before.
        const auto data = mutableData("abcde");
        // For {1, 3} and "X", "bcd" goes and "e" moves from index 4 to index 2, giving "aXe". {5,
        // 0} is valid because an insertion may start exactly at the end.
        CFDataReplaceBytes(data.get(), c.range,
                           reinterpret_cast<const UInt8*>(c.replacement.data()),
                           static_cast<CFIndex>(c.replacement.size()));
        EXPECT_EQ(bytesOf(data.get()), c.result);
    }
}

TEST_F(DataTest, BytesFromInsideTheDataItselfCanBeAppended) {
    const auto data = mutableData("abc");
    for (int i = 0; i < 6; ++i) { // grows past the first allocation
        // Source and destination are the same buffer, so an append that moves it must still copy
        // from valid bytes. Each pass doubles the length: 3, 6, 12 and so on up to 192.
        CFDataAppendBytes(data.get(), CFDataGetBytePtr(data.get()), CFDataGetLength(data.get()));
    }
    EXPECT_EQ(CFDataGetLength(data.get()), 3 * 64);
    // The last three of the 192 bytes start at 189, so this looks at the end of the final copy.
    EXPECT_EQ(bytesOf(data.get()).substr(189), "abc");
}

TEST_F(DataTest, BadRangesThrowAndChangeNothing) {
    const auto data = mutableData("abcde");
    UInt8 out[8];
    // Each range breaks a different bound of the five bytes. {6, 0} is empty but starts past the
    // end, unlike the valid {5, 0}. In the last one, location plus length overflows CFIndex, so a
    // check that simply adds the two could be fooled.
    const std::vector<CFRange> bad = {{-1, 1}, {0, 6},  {5, 1},
                                      {6, 0},  {2, -1}, {1, std::numeric_limits<CFIndex>::max()}};
    for (const CFRange& r : bad) {
        SCOPED_TRACE(std::to_string(r.location) + "," + std::to_string(r.length));
        EXPECT_THROW(CFDataGetBytes(data.get(), r, out), std::out_of_range);
        EXPECT_THROW(CFDataDeleteBytes(data.get(), r), std::out_of_range);
        EXPECT_THROW(CFDataReplaceBytes(data.get(), r, out, 1), std::out_of_range);
    }
    // One look after all eighteen calls is enough, since a partial edit by any of them would still
    // show here.
    EXPECT_EQ(bytesOf(data.get()), "abcde");
}

TEST_F(DataTest, ImmutableDataRefusesChanges) {
    const Owned<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("ab"), 2));
    // The casts only get past the type system. The object itself still knows it is immutable, and
    // that is what the calls must check.
    auto* as_mutable =
        reinterpret_cast<CFMutableDataRef>(const_cast<void*>(static_cast<const void*>(data.get())));
    EXPECT_THROW(CFDataAppendBytes(as_mutable, reinterpret_cast<const UInt8*>("c"), 1),
                 std::logic_error);
    EXPECT_THROW(CFDataSetLength(as_mutable, 0), std::logic_error);
    // Writes through a raw pointer cannot be checked later, so the refusal has to come when the
    // pointer is asked for.
    EXPECT_THROW(CFDataGetMutableBytePtr(as_mutable), std::logic_error);
    EXPECT_EQ(bytesOf(data.get()), "ab");
}

TEST_F(DataTest, FixedCapacityIsNeverExceeded) {
    const auto data = mutableData("abc", 4);
    // The fourth byte fills the capacity exactly and is still accepted; the limit itself is a
    // valid length.
    CFDataAppendBytes(data.get(), reinterpret_cast<const UInt8*>("d"), 1);
    EXPECT_THROW(CFDataAppendBytes(data.get(), reinterpret_cast<const UInt8*>("e"), 1),
                 std::length_error);
    EXPECT_THROW(CFDataIncreaseLength(data.get(), 1), std::length_error);
    EXPECT_THROW(CFDataSetLength(data.get(), 5), std::length_error);
    EXPECT_EQ(bytesOf(data.get()), "abcd");
    const Owned<CFDataRef> source(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("xyz"), 3));
    // A copy is held to its own capacity: three source bytes do not fit in two, and the call
    // throws instead of cutting them short.
    EXPECT_THROW(CFDataCreateMutableCopy(nullptr, 2, source.get()), std::length_error);
}

TEST_F(DataTest, LengthChangesZeroFillAndCopiesAreIndependent) {
    const auto data = mutableData("ab");
    // This call takes the number of bytes to add, while CFDataSetLength takes the new total.
    CFDataIncreaseLength(data.get(), 2);
    EXPECT_EQ(bytesOf(data.get()), std::string("ab\0\0", 4));
    CFDataSetLength(data.get(), 1);
    EXPECT_EQ(bytesOf(data.get()), "a");
    const Owned<CFDataRef> copy(CFDataCreateCopy(nullptr, data.get()));
    // The write comes after the copy was made, so shared bytes would turn the copy into "z".
    CFDataGetMutableBytePtr(data.get())[0] = 'z';
    EXPECT_EQ(bytesOf(copy.get()), "a");
}

// Large data lives in memory that comes zero-filled; every way of lengthening it must still show
// zeros, whatever was there before.
TEST_F(DataTest, LargeDataShowsZerosWhereverItGrows) {
    constexpr CFIndex kLarge = CFIndex{6} << 20;
    const auto data = mutableData("");
    // The pointer and length are fetched again on each call, because growing may move the bytes
    // and leave an earlier pointer dangling.
    const auto zeroFrom = [&](CFIndex from) {
        const UInt8* bytes = CFDataGetBytePtr(data.get());
        const CFIndex length = CFDataGetLength(data.get());
        return std::all_of(bytes + from, bytes + length, [](UInt8 b) { return b == 0; });
    };
    CFDataSetLength(data.get(), kLarge);
    EXPECT_TRUE(zeroFrom(0));
    // Filling the whole block with a nonzero value makes stale bytes visible if shrinking and
    // growing again merely brings them back.
    std::fill_n(CFDataGetMutableBytePtr(data.get()), kLarge, UInt8{0xAB});
    CFDataSetLength(data.get(), 10);
    CFDataSetLength(data.get(), kLarge);
    // Index 9 is the last byte kept by the shrink to 10, so the old value must end here and the
    // zeros start right after it.
    EXPECT_EQ(CFDataGetBytePtr(data.get())[9], 0xAB);
    EXPECT_TRUE(zeroFrom(10));
    std::fill_n(CFDataGetMutableBytePtr(data.get()), kLarge, UInt8{0xCD});
    // Cuts out the middle and leaves the first 100 and the last 100 bytes, 200 in all. The old
    // 0xCD bytes beyond them must not reappear when the data grows.
    CFDataDeleteBytes(data.get(), CFRangeMake(100, kLarge - 200));
    EXPECT_EQ(CFDataGetLength(data.get()), 200);
    CFDataIncreaseLength(data.get(), kLarge);
    EXPECT_EQ(CFDataGetBytePtr(data.get())[199], 0xCD);
    EXPECT_TRUE(zeroFrom(200));
    // Growing past the room moves the bytes to a larger one.
    const std::string tail(1000, 'x');
    CFDataAppendBytes(data.get(), reinterpret_cast<const UInt8*>(tail.data()),
                      static_cast<CFIndex>(tail.size()));
    CFDataIncreaseLength(data.get(), 4 * kLarge);
    // The tail was appended at 200 + kLarge and must survive the move to a larger block, with
    // zeros only after its 1000 bytes.
    EXPECT_EQ(bytesOf(data.get()).substr(static_cast<size_t>(200 + kLarge), 1000), tail);
    EXPECT_TRUE(zeroFrom(200 + kLarge + 1000));
}

TEST_F(DataTest, BytesHandedOverWithoutCopyGoBackOnceThroughTheirDeallocator) {
    static const UInt8 bytes[] = {1, 2, 3};
    // Records what the deallocator was given and how often it ran. It is declared outside the
    // inner scope because it must still exist when the data is released at the end of that scope.
    struct Returned {
        const UInt8* bytes = nullptr;
        int times = 0;
    } returned;
    // Captures nothing, so it converts to a plain function pointer; the record has to travel
    // through the context argument.
    const auto give_back = [](void* context, const UInt8* given) {
        auto* r = static_cast<Returned*>(context);
        r->bytes = given;
        ++r->times;
    };
    {
        const Owned<CFDataRef> data(_CFDataCreateWithBytesNoCopy(bytes, 3, give_back, &returned));
        // The same address shows that the caller's bytes are used directly, so they must stay
        // valid until the deallocator runs.
        EXPECT_EQ(CFDataGetBytePtr(data.get()), bytes);
        EXPECT_EQ(CFDataGetLength(data.get()), 3);
        // Whether or not a copy shares the bytes, it must not cause an early or a second return of
        // them.
        const Owned<CFDataRef> copy(CFDataCreateCopy(nullptr, data.get()));
        EXPECT_TRUE(CFEqual(copy.get(), data.get()));
        EXPECT_EQ(returned.times, 0);
    }
    EXPECT_EQ(returned.times, 1);
    EXPECT_EQ(returned.bytes, bytes);
    // Empty data needs neither bytes nor a deallocator, and it still has a non-null byte pointer.
    const Owned<CFDataRef> empty(_CFDataCreateWithBytesNoCopy(nullptr, 0, nullptr, nullptr));
    EXPECT_NE(CFDataGetBytePtr(empty.get()), nullptr);
    EXPECT_EQ(CFDataGetLength(empty.get()), 0);
}

TEST_F(DataTest, SharedRangesShareOnlyWhatCannotChange) {
    const std::string text = "0123456789";
    const Owned<CFDataRef> fixed(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                              static_cast<CFIndex>(text.size())));
    {
        const Owned<CFDataRef> part(_CFDataCreateSharingRange(fixed.get(), CFRangeMake(2, 5)));
        EXPECT_EQ(bytesOf(part.get()), "23456");
        // An address two bytes into the whole proves that the part has no bytes of its own.
        EXPECT_EQ(CFDataGetBytePtr(part.get()), CFDataGetBytePtr(fixed.get()) + 2);
        EXPECT_EQ(CFGetRetainCount(fixed.get()), 2); // the part keeps the whole alive
    }
    EXPECT_EQ(CFGetRetainCount(fixed.get()), 1);
    const auto changing = mutableData(text);
    const Owned<CFDataRef> part(_CFDataCreateSharingRange(changing.get(), CFRangeMake(2, 5)));
    // Index 3 of the source is index 1 of the part, so shared bytes would read "2x456".
    CFDataGetMutableBytePtr(changing.get())[3] = 'x';
    EXPECT_EQ(bytesOf(part.get()), "23456");
    // The part of mutable data holds its own copy and therefore does not retain the source.
    EXPECT_EQ(CFGetRetainCount(changing.get()), 1);
    // 8 + 5 is 13, past the ten bytes, and the range is refused rather than shortened.
    EXPECT_THROW(_CFDataCreateSharingRange(fixed.get(), CFRangeMake(8, 5)), std::out_of_range);
}

TEST_F(DataTest, FilledDataHoldsWhatTheFillWroteOrIsNotMade) {
    // The callback returns how many bytes it wrote, which may be fewer than the room offered. A
    // negative result means that no data is to be made.
    const auto fill = [](UInt8* bytes, void* context) -> CFIndex {
        const auto& text = *static_cast<const std::string*>(context);
        if (text == "give up") {
            return -1;
        }
        if (text == "throw") {
            throw std::runtime_error("fill failed");
        }
        std::copy(text.begin(), text.end(), bytes);
        return static_cast<CFIndex>(text.size());
    };
    std::string text = "abc";
    // Eight bytes are offered and three written, so the length becomes 3, not 8.
    const Owned<CFDataRef> data(_CFDataCreateFilled(8, fill, &text));
    EXPECT_EQ(bytesOf(data.get()), "abc");
    text = "give up";
    EXPECT_EQ(_CFDataCreateFilled(8, fill, &text), nullptr);
    text = "throw";
    // The callback's own exception reaches the caller unchanged, whereas giving up is reported as
    // null.
    EXPECT_THROW(_CFDataCreateFilled(8, fill, &text), std::runtime_error);
    EXPECT_THROW(_CFDataCreateFilled(-1, fill, &text), std::invalid_argument);
}

TEST_F(DataTest, TakenRangesHoldTheBytesAndLeaveTheSourceUsable) {
    constexpr CFIndex kLarge = CFIndex{9} << 20;
    const auto source = mutableData("");
    CFDataSetLength(source.get(), kLarge);
    UInt8* bytes = CFDataGetMutableBytePtr(source.get());
    for (CFIndex i = 0; i < kLarge; ++i) {
        // The first term repeats every 256 bytes, so alone it would make all 4096-byte blocks
        // identical. The second adds the block number: byte 0 is 0 and byte 4096 is 1, which
        // exposes a block that ends up in the wrong place.
        bytes[i] = static_cast<UInt8>(i * 7 + (i >> 12));
    }
    const std::string before = bytesOf(source.get());
    // Large ranges at odd offsets (their pages move), and a small one (copied).
    for (const CFRange range :
         {CFRangeMake(4097 * 3 + 5, CFIndex{5} << 20),
          CFRangeMake(kLarge - (CFIndex{4} << 20), CFIndex{4} << 20), CFRangeMake(10, 100)}) {
        SCOPED_TRACE(range.location);
        // The expected bytes come from the snapshot, since the test makes no claim about what the
        // source holds in the range once it is taken.
        const std::string expected =
            before.substr(static_cast<size_t>(range.location), static_cast<size_t>(range.length));
        const Owned<CFDataRef> taken(_CFDataCreateTakingRange(source.get(), range));
        EXPECT_EQ(bytesOf(taken.get()), expected);
        // The source keeps its length, and all of it can still be read and written.
        EXPECT_EQ(CFDataGetLength(source.get()), kLarge);
        // Overwriting the entire source shows that it is writable throughout and that it shares no
        // memory with the taken data.
        std::fill_n(CFDataGetMutableBytePtr(source.get()), kLarge, UInt8{0x5A});
        EXPECT_EQ(bytesOf(taken.get()), expected);
        // The pointer is fetched anew, and the pattern is then restored because the next range is
        // compared with the same snapshot.
        bytes = CFDataGetMutableBytePtr(source.get());
        std::copy(before.begin(), before.end(), bytes);
    }
    const Owned<CFDataRef> fixed(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("ab"), 2));
    // The range fits the two bytes, so the refusal can only be about immutability.
    EXPECT_THROW(_CFDataCreateTakingRange(reinterpret_cast<CFMutableDataRef>(const_cast<void*>(
                                              static_cast<const void*>(fixed.get()))),
                                          CFRangeMake(0, 1)),
                 std::logic_error);
}

} // namespace
