/*
 * Turns a binary property list held in memory into objects made by a PlistBuilder. The trailer is
 * checked first, because later steps index the offset table on its word; then the reader descends
 * from the top object, with readObject handling sharing and cycles and readFresh choosing a
 * decoder by marker byte. Containers call back into readObject for their references and gather the
 * results on two stacks shared by all nesting levels, each using the part above its own starting
 * index. A running count of values limits how far shared references can expand. Malformed input
 * leaves through failAt, and read() then releases what the stacks hold.
 */
#include "platform/plist/BinaryPlistReader.h"

#include "platform/cf/AsciiBytes.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/plist/BinaryPlistFormat.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/plist/PlistError.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <type_traits>

namespace plist {

namespace {

// How far shared objects may expand the tree a document stands for, per byte of the document
// (plus a fixed allowance): far above what any writer produces, far below what exhausts memory.
constexpr std::uint64_t kExpansionPerByte = 8;
// With both, a document of 1,000 bytes may stand for 1,000 * 8 + 100,000 = 108,000 values.
constexpr std::uint64_t kExpansionAllowance = 100'000;

// Formats the low eight bits, with two digits even for small values: 5 gives "0x05".
std::string hex(unsigned value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[(value >> 4) & 0xF] + kDigits[value & 0xF];
}

} // namespace

BinaryPlistReader::BinaryPlistReader(const UInt8* bytes, std::size_t length, PlistBuilder& builder)
    : bytes_(bytes), length_(length), builder_(builder) {}

OwnedCF BinaryPlistReader::read() {
    readTrailer();
    // Sized only after the trailer's check has bounded the count by the table's room, so a forged
    // count cannot ask for a huge allocation.
    objects_.assign(static_cast<std::size_t>(trailer_.object_count), ObjectState{});
    // Kept below what an object's state can count.
    produced_limit_ = std::min<std::uint64_t>(length_ * kExpansionPerByte + kExpansionAllowance,
                                              (std::uint64_t{1} << 46) - 1);
    try {
        return readObject(trailer_.top_object, 0, false).value;
    } catch (...) {
        // What the unfinished containers had read is released with them.
        for (ReferenceStack* stack : {&keys_, &values_}) {
            // Each pointer on a stack carries the retain that push() took over from its OwnedCF,
            // so it is released exactly once here.
            for (const void* value : *stack) {
                CFRelease(value);
            }
            stack->clear();
        }
        throw;
    }
}

void BinaryPlistReader::readTrailer() {
    // The smallest document has a header, one marker byte, a one-byte table entry and the trailer:
    // 8 + 1 + 1 + 32 = 42 bytes. This also keeps the magic comparison in bounds and the
    // subtraction below from wrapping.
    if (length_ < bplist::kHeaderSize + bplist::kTrailerSize + 2) {
        failAt(0, "The binary property list is too short");
    }
    if (std::memcmp(bytes_, bplist::kMagic.data(), bplist::kMagic.size()) != 0) {
        failAt(0, "Unsupported binary property list version");
    }
    const std::uint64_t at = length_ - bplist::kTrailerSize;
    trailer_.offset_size = bytes_[at + 6];
    trailer_.ref_size = bytes_[at + 7];
    trailer_.object_count = readUnsigned(at + 8, 8);
    trailer_.top_object = readUnsigned(at + 16, 8);
    trailer_.offset_table = readUnsigned(at + 24, 8);
    if (trailer_.offset_size < 1 || trailer_.offset_size > 8) {
        failAt(at + 6, "Invalid offset size " + std::to_string(trailer_.offset_size));
    }
    if (trailer_.ref_size < 1 || trailer_.ref_size > 8) {
        failAt(at + 7, "Invalid object reference size " + std::to_string(trailer_.ref_size));
    }
    // At least one byte must lie between header and table, since an object needs its marker there.
    // The upper bound keeps the next subtraction from wrapping.
    if (trailer_.offset_table <= bplist::kHeaderSize || trailer_.offset_table > at) {
        failAt(at + 24, "Offset table at " + std::to_string(trailer_.offset_table) +
                            " lies outside the file");
    }
    // Dividing the room, instead of multiplying the count, cannot overflow: 10 bytes of table with
    // 2-byte entries hold at most 5 objects. The size was checked above, so it is not zero.
    const std::uint64_t table_room = (at - trailer_.offset_table) / trailer_.offset_size;
    if (trailer_.object_count == 0 || trailer_.object_count > table_room) {
        failAt(at + 8, "Object count " + std::to_string(trailer_.object_count) +
                           " does not fit the offset table");
    }
    if (trailer_.top_object >= trailer_.object_count) {
        failAt(at + 16, "Top object " + std::to_string(trailer_.top_object) + " is not among the " +
                            std::to_string(trailer_.object_count) + " objects");
    }
}

// Returns the object at index with its height: 0 for a leaf, one more than the tallest element for
// a container. depth is the number of containers around it, and as_key admits strings only.
BinaryPlistReader::Read BinaryPlistReader::readObject(std::uint64_t index, int depth, bool as_key) {
    const std::uint64_t offset = objectOffset(index);
    const unsigned type = bytes_[offset] >> 4;
    if (as_key && type != bplist::kAsciiString && type != bplist::kUtf16String) {
        failAt(offset, "A dictionary key is not a string (marker " + hex(bytes_[offset]) + ")");
    }
    // The reference stays valid through the recursion below because objects_ is not resized after
    // read() has set it up.
    ObjectState& state = objects_[static_cast<std::size_t>(index)];
    // With mutable leaves a key neither uses nor fills the cache. Otherwise the object built for a
    // key could be handed out where a separate mutable string is due.
    const bool use_cache = !(as_key && builder_.mutableLeaves());
    if (use_cache && state.cached != nullptr) {
        const auto height = static_cast<int>(state.height);
        // A cached subtree is not walked again, so its height stands in for the walk: height 2 met
        // at depth 3 is checked as 5, the same depth its innermost container would reach if read
        // afresh.
        checkNesting(offset, depth + height);
        // A leaf keeps no size: it stands for itself alone.
        countProduced(state.size == 0 ? 1 : state.size, offset);
        return {retain(state.cached), height};
    }
    if (type != bplist::kArray && type != bplist::kDictionary) {
        // No leaf contains anything, itself included: only its value is worth keeping.
        Read read = readFresh(offset, depth, as_key);
        if (use_cache && cacheable(type, as_key)) {
            // The cache borrows the pointer without a retain, so the entry is usable only while
            // the object is held elsewhere. A later hit takes its own retain.
            state.cached = read.value.get();
        }
        return read;
    }
    // active marks the containers on the path from the top object to here. Meeting one again means
    // a cycle, which would recurse until the depth limit; meeting a finished one is plain sharing
    // and is allowed.
    if (state.active) {
        failAt(offset, "Object " + std::to_string(index) + " contains itself (a reference cycle)");
    }
    state.active = true;
    const std::uint64_t before = produced_;
    Read read = readFresh(offset, depth, as_key);
    state.active = false;
    if (use_cache && cacheable(type, as_key)) {
        state.cached = read.value.get();
        // The difference includes the container itself, counted at the start of readFresh: an
        // array of three integers has size 4. Reusing it later adds the same 4.
        state.size = produced_ - before;
        state.height = static_cast<unsigned>(read.height);
    }
    return read;
}

// Tells whether one object may serve several references. Mutable ones may not, since a change made
// through one place would show in the others; numbers, dates and booleans are shared in every
// mode.
bool BinaryPlistReader::cacheable(unsigned type, bool as_key) const {
    const bool container = type == bplist::kArray || type == bplist::kDictionary;
    if (container) {
        return !builder_.mutableContainers();
    }
    const bool mutable_leaf =
        type == bplist::kData || type == bplist::kAsciiString || type == bplist::kUtf16String;
    return !mutable_leaf || !builder_.mutableLeaves() || as_key;
}

void BinaryPlistReader::checkNesting(std::uint64_t offset, int depth) const {
    // The limit itself is allowed. Only containers are checked, so a leaf inside the deepest
    // permitted container passes.
    if (depth > kCFPropertyListMaxDepth) {
        failAt(offset, tooDeepDescription());
    }
}

// Counts values as if shared objects were written out at each use. Twenty nested arrays, each
// referring twice to the next, stand for over a million values in a tiny file. The sum cannot
// wrap, as both the total so far and a stored size are within the limit.
void BinaryPlistReader::countProduced(std::uint64_t values, std::uint64_t offset) {
    produced_ += values;
    if (produced_ > produced_limit_) {
        failAt(offset, "Shared objects expand the property list beyond " +
                           std::to_string(produced_limit_) + " values");
    }
}

// Decodes the object without looking at the cache. The value is counted before anything is built,
// so an excess stops the read early. Containers get depth + 1, which counts themselves.
BinaryPlistReader::Read BinaryPlistReader::readFresh(std::uint64_t offset, int depth, bool as_key) {
    countProduced(1, offset);
    const unsigned marker = bytes_[offset];
    const unsigned type = marker >> 4;
    const unsigned info = marker & 0xF;
    switch (type) {
    case bplist::kSimple:
        if (marker == bplist::kNull) {
            return {builder_.null(), 0};
        }
        if (marker == bplist::kFalse || marker == bplist::kTrue) {
            return {builder_.boolean(marker == bplist::kTrue), 0};
        }
        // Other markers of this type, fill bytes included, leave the switch and are reported as
        // unknown.
        break;
    case bplist::kInteger:
        return readInteger(offset, info);
    case bplist::kReal:
        return readReal(offset, info);
    case bplist::kDate:
        if (marker == bplist::kDateMarker) {
            // readUnsigned alone checks against the whole file; this check also keeps the value
            // from running into the offset table.
            require(offset + 1, 8, trailer_.offset_table, "date");
            return {builder_.date(std::bit_cast<double>(readUnsigned(offset + 1, 8))), 0};
        }
        break;
    case bplist::kData: {
        std::uint64_t pos = 0;
        const std::uint64_t count = readCount(offset, info, 1, pos);
        return {builder_.data(bytes_ + pos, static_cast<std::size_t>(count)), 0};
    }
    case bplist::kAsciiString:
    case bplist::kUtf16String:
        return readString(offset, type, info, as_key);
    case bplist::kArray:
        return readArray(offset, info, depth + 1);
    case bplist::kDictionary:
        return readDictionary(offset, info, depth + 1);
    case bplist::kUid:
        failAt(offset, "Keyed-archive UID objects are not property-list values");
    case bplist::kSet:
    case bplist::kOrderedSet:
        failAt(offset, "Sets are not property-list values");
    default:
        break;
    }
    failAt(offset, "Unknown object marker " + hex(marker));
}

BinaryPlistReader::Read BinaryPlistReader::readInteger(std::uint64_t offset, unsigned info) {
    if (info > 4) {
        failAt(offset, "Invalid integer width (marker " + hex(0x10 | info) + ")");
    }
    const unsigned width = 1U << info;
    require(offset + 1, width, trailer_.offset_table, "integer");
    // Narrow integers are zero-extended: one byte 0xFF is 255, while eight bytes of 0xFF are -1.
    if (width < 8) {
        return {builder_.integer(static_cast<SInt64>(readUnsigned(offset + 1, width))), 0};
    }
    if (width == 8) {
        return {builder_.integer(static_cast<SInt64>(readUnsigned(offset + 1, 8))), 0};
    }
    // 16 bytes: the writers' form for the unsigned 64-bit range; the high half only extends it.
    const std::uint64_t high = readUnsigned(offset + 1, 8);
    const std::uint64_t low = readUnsigned(offset + 9, 8);
    const bool negative = (low >> 63) != 0;
    // A low half of 2^63 or more under a zero high half is too large for a signed integer and
    // takes the unsigned path.
    if (high == 0 && negative) {
        return {builder_.unsignedInteger(low), 0};
    }
    // What remains valid is a high half that repeats the low half's sign bit: all ones over all
    // ones is -1. A high half of 1 fails below.
    if ((high == 0 && !negative) || (high == ~std::uint64_t{0} && negative)) {
        return {builder_.integer(static_cast<SInt64>(low)), 0};
    }
    failAt(offset, "Integer does not fit in 64 bits");
}

BinaryPlistReader::Read BinaryPlistReader::readReal(std::uint64_t offset, unsigned info) {
    if (info == 2) {
        require(offset + 1, 4, trailer_.offset_table, "real");
        // The bits are reinterpreted, not converted, so the stored float reaches the builder
        // unchanged.
        const auto bits = static_cast<std::uint32_t>(readUnsigned(offset + 1, 4));
        return {builder_.real32(std::bit_cast<float>(bits)), 0};
    }
    if (info == 3) {
        require(offset + 1, 8, trailer_.offset_table, "real");
        return {builder_.real(std::bit_cast<double>(readUnsigned(offset + 1, 8))), 0};
    }
    failAt(offset, "Invalid real width (marker " + hex(0x20 | info) + ")");
}

// Keys go to the builder's key() and values to string(), so the builder can treat them
// differently. The count is in bytes for ASCII and in 16-bit units for UTF-16, hence the element
// sizes 1 and 2 given to readCount.
BinaryPlistReader::Read BinaryPlistReader::readString(std::uint64_t offset, unsigned type,
                                                      unsigned info, bool as_key) {
    std::uint64_t pos = 0;
    if (type == bplist::kAsciiString) {
        const std::uint64_t count = readCount(offset, info, 1, pos);
        const std::string_view text(reinterpret_cast<const char*>(bytes_ + pos),
                                    static_cast<std::size_t>(count));
        // The quick test covers the whole text; the slower search runs only after it fails, to
        // name the exact byte.
        if (!cf::isAsciiBytes(text.data(), text.size())) {
            const auto bad =
                std::find_if(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
            failAt(pos + static_cast<std::uint64_t>(bad - text.begin()),
                   "Byte above 0x7F in an ASCII string");
        }
        return {as_key ? builder_.key(text) : builder_.string(text), 0};
    }
    const std::uint64_t count = readCount(offset, info, 2, pos);
    // One buffer serves successive UTF-16 strings, so its contents last only until the next is
    // read. readCount has already bounded the count by the file's room.
    units_.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < units_.size(); ++i) {
        // Units are stored high byte first: 0x20 0xAC becomes 0x20AC. Surrogates are passed on
        // without a check.
        units_[i] = static_cast<UniChar>((bytes_[pos + 2 * i] << 8) | bytes_[pos + 2 * i + 1]);
    }
    return {as_key ? builder_.key(units_.data(), units_.size())
                   : builder_.string(units_.data(), units_.size()),
            0};
}

// depth already counts this array. Elements are gathered on values_ and handed to the builder in
// one go.
BinaryPlistReader::Read BinaryPlistReader::readArray(std::uint64_t offset, unsigned info,
                                                     int depth) {
    checkNesting(offset, depth);
    std::uint64_t pos = 0;
    const std::uint64_t count = readCount(offset, info, trailer_.ref_size, pos);
    makeRoom(values_, count);
    // An index, not a pointer, because nested containers may make the stack reallocate. arrayFrom
    // has to take what lies above it, or an enclosing array would find these elements among its
    // own.
    const std::size_t from = values_.size();
    int height = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        Read element = readObject(readRef(pos + i * trailer_.ref_size), depth, false);
        height = std::max(height, element.height);
        // Pushed only once the element is complete, so the elements of a nested container never
        // mix with this array's.
        push(values_, element.value);
    }
    return {builder_.arrayFrom(values_, from), height + 1};
}

BinaryPlistReader::Read BinaryPlistReader::readDictionary(std::uint64_t offset, unsigned info,
                                                          int depth) {
    checkNesting(offset, depth);
    std::uint64_t pos = 0;
    // A dictionary stores its key references first, then as many value references. Checking pairs
    // covers both runs at once: with 3 entries and 1-byte references from byte 20, keys take 20 to
    // 22 and values 23 to 25.
    const std::uint64_t count = readCount(offset, info, 2ULL * trailer_.ref_size, pos);
    const std::uint64_t values_at = pos + count * trailer_.ref_size;
    makeRoom(keys_, count);
    makeRoom(values_, count);
    const std::size_t keys_from = keys_.size();
    const std::size_t values_from = values_.size();
    int height = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        Read key = readObject(readRef(pos + i * trailer_.ref_size), depth, true);
        push(keys_, key.value);
        Read value = readObject(readRef(values_at + i * trailer_.ref_size), depth, false);
        // Keys are strings of height 0, so only values can raise the height.
        height = std::max(height, value.height);
        push(values_, value.value);
    }
    return {builder_.dictionaryFrom(keys_, keys_from, values_, values_from), height + 1};
}

void BinaryPlistReader::makeRoom(ReferenceStack& stack, std::uint64_t count) const {
    // The count is known before the first element: a large container grows its stack once, and
    // nested ones do not make it grow each time by a little. A count is only checked against the
    // file's room, so no more is made than there are objects.
    const std::size_t wanted =
        stack.size() + static_cast<std::size_t>(std::min(count, trailer_.object_count));
    if (wanted > stack.capacity()) {
        // At least doubling keeps repeated small requests cheap: with capacity 64, a need of 70
        // reserves 128.
        stack.reserve(std::max(wanted, 2 * stack.capacity()));
    }
}

// push_back comes before release: if growing the stack throws, value still owns the object and
// frees it. Afterwards value is empty and must not be used.
void BinaryPlistReader::push(ReferenceStack& stack, OwnedCF& value) {
    stack.push_back(value.get());
    (void)value.release(); // the stack holds the retain now
}

// index must be below object_count, as readTrailer ensures for the top object. The result lies
// between header and table, so the marker byte can be read; bytes after it need their own check.
std::uint64_t BinaryPlistReader::objectOffset(std::uint64_t index) const {
    // The trailer's check put every entry of the table inside the file.
    const std::uint64_t entry = trailer_.offset_table + index * trailer_.offset_size;
    const std::uint64_t offset = readInside(entry, trailer_.offset_size);
    if (offset < bplist::kHeaderSize || offset >= trailer_.offset_table) {
        failOffset(entry, index, offset);
    }
    return offset;
}

// Names the position of the table entry, where the bad number is stored, not the place it points
// to.
void BinaryPlistReader::failOffset(std::uint64_t entry, std::uint64_t index,
                                   std::uint64_t offset) const {
    failAt(entry, "Object " + std::to_string(index) + " has an offset (" + std::to_string(offset) +
                      ") outside the object area");
}

// Sets pos to the first byte after the count. Marker 0xA3 gives 3 and offset + 1; 0xAF 0x11 0x01
// 0x00 gives 256 and offset + 4.
std::uint64_t BinaryPlistReader::readCount(std::uint64_t offset, unsigned info,
                                           std::uint64_t element_size, std::uint64_t& pos) const {
    std::uint64_t count = info;
    pos = offset + 1;
    if (info == bplist::kCountFollows) {
        require(pos, 1, trailer_.offset_table, "count");
        const unsigned marker = bytes_[pos];
        const unsigned width_code = marker & 0xF;
        // Counts of up to eight bytes are accepted; the 16-byte integer form is refused.
        if ((marker >> 4) != bplist::kInteger || width_code > 3) {
            failCountMarker(pos, marker);
        }
        const unsigned width = 1U << width_code;
        require(pos + 1, width, trailer_.offset_table, "count");
        count = readUnsigned(pos + 1, width);
        pos += 1 + width;
    }
    // pos is at most the table's start here, so the room may be zero but cannot wrap. An empty
    // container at the very end still passes.
    const std::uint64_t room = trailer_.offset_table - pos;
    std::uint64_t size = 0;
    // Without the overflow check, a count of 2^63 with 2-byte elements would wrap to size 0 and
    // pass.
    if (__builtin_mul_overflow(count, element_size, &size) || size > room) {
        failRunsPast(offset, count);
    }
    return count;
}

void BinaryPlistReader::failCountMarker(std::uint64_t pos, unsigned marker) const {
    failAt(pos, "Invalid count (marker " + hex(marker) + ")");
}

void BinaryPlistReader::failRunsPast(std::uint64_t offset, std::uint64_t count) const {
    failAt(offset, "Object of " + std::to_string(count) + " elements runs past the object area");
}

void BinaryPlistReader::failReference(std::uint64_t pos, std::uint64_t ref) const {
    failAt(pos, "Object reference " + std::to_string(ref) + " is not among the " +
                    std::to_string(trailer_.object_count) + " objects");
}

// Checks against the end of the file, so it serves the trailer as well as objects. readInside is
// for positions already known to be in range.
std::uint64_t BinaryPlistReader::readUnsigned(std::uint64_t pos, unsigned width) const {
    require(pos, width, length_, "number");
    return readInside(pos, width);
}

void BinaryPlistReader::failTruncated(std::uint64_t pos, const char* what) const {
    failAt(pos, std::string("Truncated ") + what);
}

// Callers rely on this not returning: readReal, for one, has no value to give after it. The
// position is added here, so messages leave it out: "Truncated count" becomes "Truncated count at
// byte 57".
void BinaryPlistReader::failAt(std::uint64_t offset, const std::string& what) const {
    throwCorrupt(what + " at byte " + std::to_string(offset));
}

} // namespace plist
