/*
 * Turns a property-list value into bplist00 bytes: add walks the value and fills the object,
 * reference, leaf and data tables, layOut derives widths and positions from them, and writeFile
 * emits everything into a buffer of exactly that size. An object's number is its place in
 * objects_, so the root, entered first, is object 0. Leaves are encoded during the walk and shared
 * when their encodings match. Data bytes are read from the caller's objects again at the end, so
 * the value must stay alive and unchanged throughout write. The tables are not cleared afterwards,
 * so one writer serves one write.
 */
#include "platform/plist/BinaryPlistWriter.h"

#include "platform/cf/CFBoolean.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDate.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFString.h"
#include "platform/plist/BinaryPlistFormat.h"
#include "platform/plist/ByteHash.h"
#include "platform/plist/PlistError.h"
#include "platform/plist/PlistValue.h"
#include "platform/plist/Utf.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace plist {

// Writes into the result's own bytes, sized beforehand.
class ByteSink {
public:
    // Does no bounds checking: the buffer must have the size layOut computed, and writeFile
    // compares the end positions.
    explicit ByteSink(UInt8* at) : at_(at) {}
    // Named as in std::string, so that appendBigEndian and appendMarker can write to either.
    void push_back(char c) { *at_++ = static_cast<UInt8>(c); }
    void append(const char* bytes, std::size_t count) {
        // memcpy must not be given a null pointer even for zero bytes, so an empty source is
        // skipped.
        if (count > 0) {
            std::memcpy(at_, bytes, count);
            at_ += count;
        }
    }
    void append(std::size_t count, char c) {
        std::memset(at_, c, count);
        at_ += count;
    }
    const UInt8* position() const { return at_; }

private:
    UInt8* at_;
};

namespace {

// The smallest of 1, 2, 4 and 8 bytes that holds value.
unsigned widthFor(std::uint64_t value) {
    // The limits are inclusive: 255 still takes one byte, 256 takes two and 65536 takes four.
    if (value <= 0xFF) {
        return 1;
    }
    if (value <= 0xFFFF) {
        return 2;
    }
    return value <= 0xFFFFFFFF ? 4 : 8;
}

// The format stores a width as its power of two, which the trailing zeros give: 1 becomes 0, 8
// becomes 3, 16 becomes 4. The width must be a power of two.
unsigned widthCode(unsigned width) {
    return static_cast<unsigned>(std::countr_zero(width));
}

// Emits the highest byte first: 0x1234 in two bytes gives 12, then 34. Bits above the width are
// dropped, so it must be chosen to fit the value, and it may not exceed 8, where the shift would
// be undefined.
template <class Out> void appendBigEndian(Out& out, std::uint64_t value, unsigned width) {
    for (unsigned i = width; i-- > 0;) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A small count shares the marker's byte; a larger one follows as an integer object of its own. An
// array of 300 elements gets its marker, an integer marker with width code 1, then 01 2C.
template <class Out> void appendMarker(Out& out, unsigned type, std::uint64_t count) {
    if (count < bplist::kCountFollows) {
        out.push_back(static_cast<char>((type << 4) | count));
        return;
    }
    out.push_back(static_cast<char>((type << 4) | bplist::kCountFollows));
    const unsigned width = widthFor(count);
    out.push_back(static_cast<char>((bplist::kInteger << 4) | widthCode(width)));
    appendBigEndian(out, count, width);
}

// Must match appendMarker byte for byte, since layOut places objects by it. The 2 covers the
// marker and the integer marker: a count of 300 gives 2 + 2 = 4.
std::uint64_t markerSize(std::uint64_t count) {
    return count < bplist::kCountFollows ? 1 : 2 + widthFor(count);
}

void encodeInteger(std::string& out, SInt64 value) {
    // Integers shorter than eight bytes are read as unsigned, so -1 in one byte would come back as
    // 255. A negative value therefore takes its full two's complement form.
    const unsigned width = value < 0 ? 8 : widthFor(static_cast<std::uint64_t>(value));
    out.push_back(static_cast<char>((bplist::kInteger << 4) | widthCode(width)));
    appendBigEndian(out, static_cast<std::uint64_t>(value), width);
}

// Eight-byte integers are read as signed, so 2^63 would turn negative there. The sixteen-byte form
// puts eight zero bytes before the value, in two calls because appendBigEndian handles at most
// eight bytes.
void encodeUnsigned(std::string& out, std::uint64_t value) {
    out.push_back(static_cast<char>((bplist::kInteger << 4) | widthCode(16)));
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, value, 8);
}

void encodeFixed(std::string& out, std::uint8_t marker, std::uint64_t bits, unsigned width) {
    out.push_back(static_cast<char>(marker));
    appendBigEndian(out, bits, width);
}

} // namespace

// A collision costs only time: the map still compares the bytes themselves.
std::size_t BinaryPlistWriter::DataHash::operator()(std::string_view bytes) const {
    return static_cast<std::size_t>(hashBytes(bytes));
}

OwnedCF BinaryPlistWriter::write(CFTypeRef root) {
    add(root, 0);
    layOut();
    // Written once, straight into the result's own bytes.
    const auto fill = [](UInt8* bytes, void* writer) -> CFIndex {
        return static_cast<const BinaryPlistWriter*>(writer)->writeFile(bytes);
    };
    return adopt(_CFDataCreateFilled(static_cast<CFIndex>(layout_.total), fill, this));
}

void BinaryPlistWriter::layOut() {
    // The width follows the highest object number, not the count: 256 objects end at number 255
    // and need one byte, 257 need two. add has entered at least one object, so the subtraction
    // cannot wrap. This comes first because container sizes depend on it.
    layout_.ref_size = widthFor(objects_.size() - 1);
    std::uint64_t at = bplist::kHeaderSize;
    std::uint64_t last = at;
    for (const Object& object : objects_) {
        // Keeps the start of the final object, the largest offset the table holds. If that object
        // runs from 250 to 300, one-byte entries are still enough.
        last = at;
        at += objectSize(object, layout_.ref_size);
    }
    layout_.offset_table = at;
    layout_.offset_size = widthFor(last);
    layout_.total = at + objects_.size() * layout_.offset_size + bplist::kTrailerSize;
}

CFIndex BinaryPlistWriter::writeFile(UInt8* start) const {
    ByteSink out(start);
    // Each object's entry of the offset table is written as the object is.
    ByteSink table(start + layout_.offset_table);
    out.append(bplist::kMagic.data(), bplist::kMagic.size());
    for (const Object& object : objects_) {
        // The position is taken before writeObject advances it, so the entry points at the
        // object's marker.
        appendBigEndian(table, static_cast<std::uint64_t>(out.position() - start),
                        layout_.offset_size);
        writeObject(out, object, layout_.ref_size);
    }
    // objectSize and writeObject must agree to the byte; a difference shows here as a gap before
    // the table or an overlap with it.
    if (out.position() != start + layout_.offset_table) {
        throwUnwritable("Internal error: the binary layout came out at the wrong size");
    }
    // The trailer takes 6 + 1 + 1 + 8 + 8 + 8 = 32 bytes. Its fields have fixed widths, so a
    // reader can find them from the end of the file.
    table.append(6, '\0'); // unused, sort version
    table.push_back(static_cast<char>(layout_.offset_size));
    table.push_back(static_cast<char>(layout_.ref_size));
    appendBigEndian(table, objects_.size(), 8);
    appendBigEndian(table, 0, 8); // the top object is the first one
    appendBigEndian(table, layout_.offset_table, 8);
    if (table.position() != start + layout_.total) {
        throwUnwritable("Internal error: the binary layout came out at the wrong size");
    }
    return static_cast<CFIndex>(layout_.total);
}

// Objects and pending leaves keep sizes in 32 bits; a plain cast would silently shorten a larger
// one.
std::uint32_t BinaryPlistWriter::checkedSize(std::size_t size) {
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        throwUnwritable("A value is too large for the binary format");
    }
    return static_cast<std::uint32_t>(size);
}

std::uint32_t BinaryPlistWriter::newObject(Object object) {
    // The highest number handed out is one below the 32-bit maximum, so that number + 1 still fits
    // in Slot::object and 0 stays free to mean an empty slot.
    if (objects_.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throwUnwritable("The property list has too many objects for the binary format");
    }
    objects_.push_back(object);
    return static_cast<std::uint32_t>(objects_.size() - 1);
}

std::uint32_t BinaryPlistWriter::add(CFTypeRef value, int depth) {
    switch (const PlistKind kind = kindOf(value)) {
    case PlistKind::Array:
        return addContainer(value, false, depth + 1);
    case PlistKind::Dictionary:
        return addContainer(value, true, depth + 1);
    case PlistKind::Data:
        return addData(value);
    case PlistKind::Other:
        throwUnwritable("A value of type " + typeName(value) +
                        " cannot be part of a property list");
    default: {
        // Only a root that is itself a leaf arrives here, since addContainer queues its own.
        // Nothing is pending then, and the buffer can be borrowed.
        pending_bytes_.clear();
        encodeLeaf(value, kind, pending_bytes_);
        return placeLeaf(pending_bytes_, static_cast<std::uint32_t>(hashBytes(pending_bytes_)));
    }
    }
}

// Appends the encoding to the shared buffer and remembers its start rather than a pointer, because
// later leaves may make the buffer reallocate.
void BinaryPlistWriter::queueLeaf(CFTypeRef value, PlistKind kind, std::size_t ref) {
    const std::size_t start = pending_bytes_.size();
    encodeLeaf(value, kind, pending_bytes_);
    const std::string_view encoded = std::string_view(pending_bytes_).substr(start);
    const auto hash = static_cast<std::uint32_t>(hashBytes(encoded));
    // Looked up a little later, so that fetching the slot overlaps encoding the next leaves.
    __builtin_prefetch(&index_[hash & (index_.size() - 1)]);
    pending_.push_back({start, checkedSize(encoded.size()), hash, ref});
    if (pending_.size() == kLeafBatch) {
        placePending();
    }
}

// Works in queue order, so new leaves are numbered in the order they were met, and a repeat within
// the batch finds the one placed just before it. The views stay valid because placeLeaf copies
// what it keeps and leaves the buffer alone.
void BinaryPlistWriter::placePending() {
    const std::string_view bytes(pending_bytes_);
    for (const PendingLeaf& leaf : pending_) {
        refs_[leaf.ref] = placeLeaf(bytes.substr(leaf.start, leaf.size), leaf.hash);
    }
    pending_.clear();
    pending_bytes_.clear();
}

std::uint32_t BinaryPlistWriter::placeLeaf(std::string_view encoded, std::uint32_t hash) {
    const std::size_t slot = findSlot(hash, encoded);
    if (index_[slot].object != 0) {
        return index_[slot].object - 1; // written before
    }
    const std::uint32_t index =
        newObject({keep(encoded), checkedSize(encoded.size()), ObjectKind::Leaf});
    // The slot is filled before any rebuild, which moves entries and would make this position
    // stale.
    index_[slot] = {index + 1, hash};
    // At least half the slots stay free, so a probe in findSlot always ends. With 1024 slots, the
    // 513th leaf doubles the table.
    if (++leaf_count_ * 2 > index_.size()) {
        rebuildIndex(index_.size() * 2);
    }
    return index;
}

std::uint64_t BinaryPlistWriter::keep(std::string_view encoded) {
    // In chunks that never move, so that growing costs no copies.
    constexpr std::size_t kChunkSize = std::size_t{1} << 20;
    // An encoding is never split: when it does not fit, the rest of the chunk is left unused. One
    // above 1 MiB gets a chunk of its own size.
    if (encoded.size() > chunk_left_) {
        const std::size_t size = std::max(kChunkSize, encoded.size());
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        chunk_at_ = chunks_.back().get();
        chunk_left_ = size;
    }
    char* const at = chunk_at_;
    std::copy(encoded.begin(), encoded.end(), at);
    chunk_at_ += encoded.size();
    chunk_left_ -= encoded.size();
    // The address is stored as an integer because Object::begin holds an index for the other
    // kinds; leafBytes turns it back.
    return reinterpret_cast<std::uintptr_t>(at);
}

std::string_view BinaryPlistWriter::leafBytes(const Object& leaf) {
    return {reinterpret_cast<const char*>(static_cast<std::uintptr_t>(leaf.begin)), leaf.size};
}

// Returns the slot of an equal leaf or the free slot where it belongs. Probing is linear and
// wraps: with 1024 slots, a taken slot 1023 leads on to slot 0. The mask requires a power-of-two
// size.
std::size_t BinaryPlistWriter::findSlot(std::uint32_t hash, std::string_view encoded) const {
    const std::size_t mask = index_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot& entry = index_[slot];
        if (entry.object == 0) {
            return slot;
        }
        // Comparing hashes first avoids fetching most unequal objects, but only the bytes decide.
        // Just placeLeaf adds entries, so each leads to a leaf and leafBytes applies.
        if (entry.hash == hash) {
            const Object& other = objects_[entry.object - 1];
            if (leafBytes(other) == encoded) {
                return slot;
            }
        }
    }
}

// The entries are already distinct, so each moves to the first free slot from its stored hash
// without comparing encodings. The new size must be a power of two with room to spare.
void BinaryPlistWriter::rebuildIndex(std::size_t size) {
    auto old = std::move(index_);
    index_.assign(size, Slot{});
    const std::size_t mask = index_.size() - 1;
    for (const Slot& entry : old) {
        if (entry.object == 0) {
            continue;
        }
        std::size_t slot = entry.hash & mask;
        while (index_[slot].object != 0) {
            slot = (slot + 1) & mask;
        }
        index_[slot] = entry;
    }
}

void BinaryPlistWriter::expectLeaves(std::size_t count) {
    objects_.reserve(objects_.size() + count);
    std::size_t size = index_.size();
    // Sized so that this many new leaves cause no rebuild: 1000 leaves need 2002 slots and get
    // 2048. Leaves already held are not counted, which suits the one call, made before any are
    // placed.
    while (size < (count + 1) * 2) {
        size *= 2;
    }
    if (size > index_.size()) {
        rebuildIndex(size);
    }
}

// Data is neither copied nor retained: the map's key views the object's own bytes, and the pointer
// is kept for writeObject.
std::uint32_t BinaryPlistWriter::addData(CFTypeRef data) {
    const auto ref = static_cast<CFDataRef>(data);
    const std::string_view bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(ref)),
                                 static_cast<std::size_t>(CFDataGetLength(ref)));
    const auto found = data_.find(bytes);
    if (found != data_.end()) {
        return found->second;
    }
    // The size stays 0 because the length is asked of the data object itself, and so is not bound
    // to 32 bits.
    const std::uint32_t index = newObject({data_values_.size(), 0, ObjectKind::Data});
    data_values_.push_back(data);
    data_.emplace(bytes, index);
    return index;
}

// Enters the container before its contents, then fills its block of refs_. For {"a": 1, "b":
// ["a"]}, taken in that order, the dictionary is object 0, the keys 1 and 2, the integer 3 and the
// array 4. refs_ becomes 1, 2, 3, 4 for the dictionary and 1 for the array, whose "a" is shared
// with the key.
std::uint32_t BinaryPlistWriter::addContainer(CFTypeRef value, bool is_dictionary, int depth) {
    // Checked before anything is collected, which bounds the recursion. Containers are not
    // recognised when met again, so one that holds itself is stopped here as well.
    checkWriteDepth(depth);
    std::vector<CFTypeRef> keys;
    std::vector<CFTypeRef> values;
    if (is_dictionary) {
        dictionaryEntries(value, keys, values);
    } else {
        arrayValues(value, values);
    }
    const std::size_t first_ref = refs_.size();
    const std::uint32_t index =
        newObject({first_ref, checkedSize(values.size()),
                   is_dictionary ? ObjectKind::Dictionary : ObjectKind::Array});
    if (depth == 1) {
        expectLeaves(keys.size() + values.size());
    }
    // The whole block is claimed now, so nested containers put theirs behind it and this one stays
    // contiguous. Positions are kept as indices because refs_ may reallocate.
    refs_.resize(first_ref + keys.size() + values.size());
    std::size_t ref = first_ref;
    // Objects are numbered in this order: the keys, then each value (a container with everything
    // inside it) in turn. Leaves wait in a short queue, placed before the next container.
    // The values lie all over memory: fetching a few ahead overlaps the waits.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i + kAhead < keys.size()) {
            __builtin_prefetch(keys[i + kAhead]);
        }
        const CFTypeRef key = keys[i];
        if (kindOf(key) != PlistKind::String) {
            throwUnwritable("A dictionary key of type " + typeName(key) +
                            " cannot be part of a property list; keys must be strings");
        }
        queueLeaf(key, PlistKind::String, ref++);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i + kAhead < values.size()) {
            __builtin_prefetch(values[i + kAhead]);
        }
        const CFTypeRef element = values[i];
        const PlistKind kind = kindOf(element);
        if (isLeaf(kind)) {
            queueLeaf(element, kind, ref++);
            continue;
        }
        // The nested container uses the same queue, and leaves met before it must get lower
        // numbers.
        placePending();
        const std::uint32_t placed = add(element, depth);
        // refs_ is indexed only after add has returned, since the nested container may have moved
        // it.
        refs_[ref++] = placed;
    }
    // Fills the last references and leaves the queue empty for the enclosing container.
    placePending();
    return index;
}

// Data is left out because its bytes are not copied into an encoding; addData shares it by its own
// map. What passes here must have a case in encodeLeaf.
bool BinaryPlistWriter::isLeaf(PlistKind kind) {
    return kind != PlistKind::Array && kind != PlistKind::Dictionary && kind != PlistKind::Data &&
           kind != PlistKind::Other;
}

// Appends without clearing, since a batch shares one buffer. The marker is part of the encoding,
// so integer 1 and real 1.0 stay separate objects even though sharing goes by bytes.
void BinaryPlistWriter::encodeLeaf(CFTypeRef value, PlistKind kind, std::string& out) {
    switch (kind) {
    case PlistKind::String:
        encodeString(value, out);
        return;
    case PlistKind::Integer:
        encodeInteger(out, integerValue(value));
        return;
    case PlistKind::Unsigned:
        encodeUnsigned(out, _CFNumberGetUInt64(static_cast<CFNumberRef>(value)));
        return;
    case PlistKind::Real32:
        encodeFixed(out, bplist::kReal32Marker, std::bit_cast<std::uint32_t>(real32Value(value)),
                    4);
        return;
    case PlistKind::Real64:
        encodeFixed(out, bplist::kReal64Marker, std::bit_cast<std::uint64_t>(realValue(value)), 8);
        return;
    case PlistKind::Date:
        encodeFixed(
            out, bplist::kDateMarker,
            std::bit_cast<std::uint64_t>(CFDateGetAbsoluteTime(static_cast<CFDateRef>(value))), 8);
        return;
    case PlistKind::Boolean:
        out.push_back(static_cast<char>(
            CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? bplist::kTrue : bplist::kFalse));
        return;
    case PlistKind::Null:
        out.push_back(static_cast<char>(bplist::kNull));
        return;
    default:
        throwUnwritable("A value of type " + typeName(value) + " is not a simple value");
    }
}

void BinaryPlistWriter::encodeString(CFTypeRef value, std::string& out) {
    const auto str = static_cast<CFStringRef>(value);
    // A direct pointer may be refused even for pure ASCII text, so null here only means the
    // characters must be examined. The length comes from the string, not from a terminator, which
    // keeps embedded zero characters.
    if (const char* ascii = CFStringGetCStringPtr(str, kCFStringEncodingASCII)) {
        const auto length = static_cast<std::size_t>(CFStringGetLength(str));
        appendMarker(out, bplist::kAsciiString, length);
        out.append(ascii, length);
        return;
    }
    copyCharacters(str, units_);
    if (isAscii(units_.data(), units_.size())) {
        appendMarker(out, bplist::kAsciiString, units_.size());
        // Each unit narrows to one char without loss, as ASCII stays below 128.
        out.append(units_.begin(), units_.end());
        return;
    }
    // The count is in UTF-16 units, not bytes or characters: a character outside the basic plane
    // counts as 2 and takes four bytes.
    appendMarker(out, bplist::kUtf16String, units_.size());
    for (const UniChar unit : units_) {
        out.push_back(static_cast<char>(unit >> 8));
        out.push_back(static_cast<char>(unit & 0xFF));
    }
}

std::uint64_t BinaryPlistWriter::refCount(const Object& object) const {
    // Widened before doubling, because twice a 32-bit count may not fit in 32 bits.
    return object.kind == ObjectKind::Dictionary ? 2ULL * object.size : object.size;
}

std::uint64_t BinaryPlistWriter::objectSize(const Object& object, unsigned ref_size) const {
    switch (object.kind) {
    case ObjectKind::Leaf:
        return object.size;
    case ObjectKind::Data: {
        const auto length = static_cast<std::uint64_t>(
            CFDataGetLength(static_cast<CFDataRef>(data_values_[object.begin])));
        return markerSize(length) + length;
    }
    default:
        // A dictionary of 20 pairs with one-byte references takes 3 bytes of marker and count plus
        // 40 of references, 43 in all.
        return markerSize(object.size) + refCount(object) * ref_size;
    }
}

void BinaryPlistWriter::writeObject(ByteSink& out, const Object& object, unsigned ref_size) const {
    switch (object.kind) {
    case ObjectKind::Leaf:
        // The kept encoding already begins with its marker.
        out.append(leafBytes(object).data(), object.size);
        return;
    case ObjectKind::Data: {
        const auto ref = static_cast<CFDataRef>(data_values_[object.begin]);
        const auto length = static_cast<std::size_t>(CFDataGetLength(ref));
        appendMarker(out, bplist::kData, length);
        out.append(reinterpret_cast<const char*>(CFDataGetBytePtr(ref)), length);
        return;
    }
    default:
        // A dictionary's marker counts pairs, while twice as many references follow: those of the
        // keys, then those of the values in the same order.
        appendMarker(out,
                     object.kind == ObjectKind::Dictionary ? bplist::kDictionary : bplist::kArray,
                     object.size);
        const std::uint64_t count = refCount(object);
        for (std::uint64_t i = 0; i < count; ++i) {
            appendBigEndian(out, refs_[object.begin + i], ref_size);
        }
    }
}

} // namespace plist
