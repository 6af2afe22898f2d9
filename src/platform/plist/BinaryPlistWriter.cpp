#include "platform/plist/BinaryPlistWriter.h"

#include "platform/cf/CFBoolean.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDate.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFString.h"
#include "platform/plist/BinaryPlistFormat.h"
#include "platform/plist/PlistError.h"
#include "platform/plist/PlistValue.h"
#include "platform/plist/Utf.h"

#include <bit>
#include <limits>

namespace plist {

namespace {

// The smallest of 1, 2, 4 and 8 bytes that holds value.
unsigned widthFor(std::uint64_t value) {
    if (value <= 0xFF) {
        return 1;
    }
    if (value <= 0xFFFF) {
        return 2;
    }
    return value <= 0xFFFFFFFF ? 4 : 8;
}

unsigned widthCode(unsigned width) {
    return static_cast<unsigned>(std::countr_zero(width));
}

void appendBigEndian(std::string& out, std::uint64_t value, unsigned width) {
    for (unsigned i = width; i-- > 0;) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

void appendMarker(std::string& out, unsigned type, std::uint64_t count) {
    if (count < bplist::kCountFollows) {
        out.push_back(static_cast<char>((type << 4) | count));
        return;
    }
    out.push_back(static_cast<char>((type << 4) | bplist::kCountFollows));
    const unsigned width = widthFor(count);
    out.push_back(static_cast<char>((bplist::kInteger << 4) | widthCode(width)));
    appendBigEndian(out, count, width);
}

std::uint64_t markerSize(std::uint64_t count) {
    return count < bplist::kCountFollows ? 1 : 2 + widthFor(count);
}

std::string encodeInteger(SInt64 value) {
    std::string out;
    const unsigned width = value < 0 ? 8 : widthFor(static_cast<std::uint64_t>(value));
    out.push_back(static_cast<char>((bplist::kInteger << 4) | widthCode(width)));
    appendBigEndian(out, static_cast<std::uint64_t>(value), width);
    return out;
}

std::string encodeUnsigned(std::uint64_t value) {
    std::string out;
    out.push_back(static_cast<char>((bplist::kInteger << 4) | widthCode(16)));
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, value, 8);
    return out;
}

std::string encodeFixed(std::uint8_t marker, std::uint64_t bits, unsigned width) {
    std::string out(1, static_cast<char>(marker));
    appendBigEndian(out, bits, width);
    return out;
}

} // namespace

std::string BinaryPlistWriter::write(CFTypeRef root) {
    add(root, 0);
    const std::uint64_t last_index = objects_.size() - 1;
    const unsigned ref_size = widthFor(last_index);

    std::uint64_t total = bplist::kHeaderSize;
    std::vector<std::uint64_t> offsets;
    offsets.reserve(objects_.size());
    for (const Object& object : objects_) {
        offsets.push_back(total);
        total += objectSize(object, ref_size);
    }
    const std::uint64_t offset_table = total;
    const unsigned offset_size = widthFor(offsets.back());

    std::string out;
    out.reserve(total + offsets.size() * offset_size + bplist::kTrailerSize);
    out += bplist::kMagic;
    for (const Object& object : objects_) {
        writeObject(out, object, ref_size);
    }
    for (const std::uint64_t offset : offsets) {
        appendBigEndian(out, offset, offset_size);
    }
    out.append(6, '\0'); // unused, sort version
    out.push_back(static_cast<char>(offset_size));
    out.push_back(static_cast<char>(ref_size));
    appendBigEndian(out, objects_.size(), 8);
    appendBigEndian(out, 0, 8); // the top object is the first one
    appendBigEndian(out, offset_table, 8);
    return out;
}

std::uint32_t BinaryPlistWriter::newObject(Object object) {
    if (objects_.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throwUnwritable("The property list has too many objects for the binary format");
    }
    objects_.push_back(object);
    return static_cast<std::uint32_t>(objects_.size() - 1);
}

std::uint32_t BinaryPlistWriter::add(CFTypeRef value, int depth) {
    switch (kindOf(value)) {
    case PlistKind::Array:
        return addContainer(value, false, depth + 1);
    case PlistKind::Dictionary:
        return addContainer(value, true, depth + 1);
    case PlistKind::Data:
        return addData(value);
    case PlistKind::Other:
        throwUnwritable("A value of type " + typeName(value) +
                        " cannot be part of a property list");
    default:
        return addLeaf(encodeLeaf(value));
    }
}

std::uint32_t BinaryPlistWriter::addLeaf(std::string&& encoded) {
    const auto found = leaves_.find(encoded);
    if (found != leaves_.end()) {
        return found->second;
    }
    const std::uint32_t index = newObject({});
    const auto inserted = leaves_.emplace(std::move(encoded), index).first;
    objects_[index].encoded = &inserted->first;
    return index;
}

std::uint32_t BinaryPlistWriter::addData(CFTypeRef data) {
    const auto ref = static_cast<CFDataRef>(data);
    const std::string_view bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(ref)),
                                 static_cast<std::size_t>(CFDataGetLength(ref)));
    const auto found = data_.find(bytes);
    if (found != data_.end()) {
        return found->second;
    }
    Object object;
    object.data = data;
    const std::uint32_t index = newObject(object);
    data_.emplace(bytes, index);
    return index;
}

std::uint32_t BinaryPlistWriter::addContainer(CFTypeRef value, bool is_dictionary, int depth) {
    checkWriteDepth(depth);
    std::vector<CFTypeRef> keys;
    std::vector<CFTypeRef> values;
    if (is_dictionary) {
        dictionaryEntries(value, keys, values);
    } else {
        arrayValues(value, values);
    }
    Object object;
    object.container_type = is_dictionary ? bplist::kDictionary : bplist::kArray;
    object.element_count = values.size();
    object.ref_count = keys.size() + values.size();
    object.refs_begin = refs_.size();
    const std::uint32_t index = newObject(object);
    refs_.resize(refs_.size() + object.ref_count);
    std::size_t slot = object.refs_begin;
    for (CFTypeRef key : keys) {
        if (kindOf(key) != PlistKind::String) {
            throwUnwritable("A dictionary key of type " + typeName(key) +
                            " cannot be part of a property list; keys must be strings");
        }
        refs_[slot++] = addLeaf(encodeString(key));
    }
    for (CFTypeRef element : values) {
        const std::uint32_t ref = add(element, depth);
        refs_[slot++] = ref;
    }
    return index;
}

std::string BinaryPlistWriter::encodeLeaf(CFTypeRef value) {
    switch (kindOf(value)) {
    case PlistKind::String:
        return encodeString(value);
    case PlistKind::Integer:
        return encodeInteger(integerValue(value));
    case PlistKind::Unsigned:
        return encodeUnsigned(_CFNumberGetUInt64(static_cast<CFNumberRef>(value)));
    case PlistKind::Real32:
        return encodeFixed(bplist::kReal32Marker, std::bit_cast<std::uint32_t>(real32Value(value)),
                           4);
    case PlistKind::Real64:
        return encodeFixed(bplist::kReal64Marker, std::bit_cast<std::uint64_t>(realValue(value)),
                           8);
    case PlistKind::Date:
        return encodeFixed(
            bplist::kDateMarker,
            std::bit_cast<std::uint64_t>(CFDateGetAbsoluteTime(static_cast<CFDateRef>(value))), 8);
    case PlistKind::Boolean:
        return std::string(1, static_cast<char>(CFBooleanGetValue(static_cast<CFBooleanRef>(value))
                                                    ? bplist::kTrue
                                                    : bplist::kFalse));
    default:
        throwUnwritable("A value of type " + typeName(value) + " is not a simple value");
    }
}

std::string BinaryPlistWriter::encodeString(CFTypeRef str) {
    copyCharacters(static_cast<CFStringRef>(str), units_);
    std::string out;
    if (isAscii(units_.data(), units_.size())) {
        appendMarker(out, bplist::kAsciiString, units_.size());
        out.append(units_.begin(), units_.end());
        return out;
    }
    appendMarker(out, bplist::kUtf16String, units_.size());
    out.reserve(out.size() + 2 * units_.size());
    for (const UniChar unit : units_) {
        out.push_back(static_cast<char>(unit >> 8));
        out.push_back(static_cast<char>(unit & 0xFF));
    }
    return out;
}

std::uint64_t BinaryPlistWriter::objectSize(const Object& object, unsigned ref_size) const {
    if (object.encoded != nullptr) {
        return object.encoded->size();
    }
    if (object.data != nullptr) {
        const auto length =
            static_cast<std::uint64_t>(CFDataGetLength(static_cast<CFDataRef>(object.data)));
        return markerSize(length) + length;
    }
    return markerSize(object.element_count) + object.ref_count * ref_size;
}

void BinaryPlistWriter::writeObject(std::string& out, const Object& object,
                                    unsigned ref_size) const {
    if (object.encoded != nullptr) {
        out += *object.encoded;
        return;
    }
    if (object.data != nullptr) {
        const auto ref = static_cast<CFDataRef>(object.data);
        const auto length = static_cast<std::size_t>(CFDataGetLength(ref));
        appendMarker(out, bplist::kData, length);
        out.append(reinterpret_cast<const char*>(CFDataGetBytePtr(ref)), length);
        return;
    }
    appendMarker(out, object.container_type, object.element_count);
    for (std::size_t i = 0; i < object.ref_count; ++i) {
        appendBigEndian(out, refs_[object.refs_begin + i], ref_size);
    }
}

} // namespace plist
