/*
 * Creates the Core Foundation objects for parsed values and settles who owns each reference.
 * Leaves are made immutable or mutable according to the flags fixed in the constructor, while keys
 * bypass that choice and are hashed at once. Containers adopt retained references instead of
 * adding retains: the vector overloads move theirs into scratch stacks and then use the same path
 * as the stack overloads. The scratch stacks and the UTF-16 buffer are reused between calls, so
 * one builder must not be used by two threads at once.
 */
#include "platform/plist/PlistBuilder.h"

#include "platform/cf/AsciiBytes.h"
#include "platform/cf/CFArray.h"
#include "platform/cf/CFBoolean.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDate.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"
#include "platform/plist/Utf.h"

#include <functional>
#include <utility>

namespace plist {

namespace {

// count is in UTF-16 units, so a character beyond U+FFFF counts as two.
OwnedCF stringFromUnits(const UniChar* units, std::size_t count) {
    return adopt(CFStringCreateWithCharacters(nullptr, units, static_cast<CFIndex>(count)));
}

// A key is hashed as soon as it is made, while it is at hand: its dictionary needs the hash,
// which the string keeps.
OwnedCF hashed(OwnedCF key) {
    // Called only for its effect on the string; the result is not needed here.
    CFHash(key.get());
    return key;
}

bool isAsciiText(std::string_view text) {
    return cf::isAsciiBytes(text.data(), text.size());
}

// Data values at least this large may share the document's bytes.
constexpr std::size_t kSharedDataMinimum = 64 * 1024;

// Leaves a stack of references at a height when it goes: the references above have been taken
// over.
struct Truncation {
    ReferenceStack& stack;
    std::size_t height;
    // Runs on a normal return and on an exception alike. The height must not exceed the stack's
    // size, or resize would add null entries instead of dropping any.
    ~Truncation() { stack.resize(height); }
};

// Hands the retains of owned over to raw, for the functions that adopt them.
void handOver(std::vector<OwnedCF>& owned, ReferenceStack& raw) {
    raw.clear();
    // Room is made before the first release: if push_back had to allocate and threw, the reference
    // just released would have no owner.
    raw.reserve(owned.size());
    for (OwnedCF& value : owned) {
        raw.push_back(value.release());
    }
    owned.clear();
}

} // namespace

// The mutability options are ordered, so asking for mutable leaves turns on mutable containers as
// well. document is kept without a retain and has to stay alive while data is being made from it.
PlistBuilder::PlistBuilder(CFOptionFlags mutability, CFDataRef document)
    : mutable_containers_(mutability >= kCFPropertyListMutableContainers),
      mutable_leaves_(mutability >= kCFPropertyListMutableContainersAndLeaves),
      document_(document) {}

OwnedCF PlistBuilder::leafString(OwnedCF immutable) const {
    if (!mutable_leaves_) {
        return immutable;
    }
    // A capacity of 0 sets no limit on the length of the copy. The immutable original is released
    // when the parameter goes.
    return adopt(CFStringCreateMutableCopy(nullptr, 0, static_cast<CFStringRef>(immutable.get())));
}

OwnedCF PlistBuilder::immutableString(std::string_view text) {
    // Each ASCII byte is the same character in Latin-1, so such text needs no conversion to UTF-16
    // first.
    if (isAsciiText(text)) {
        return adopt(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                             static_cast<CFIndex>(text.size()),
                                             kCFStringEncodingISOLatin1, false));
    }
    utf8ToUtf16(text, units_);
    return stringFromUnits(units_.data(), units_.size());
}

OwnedCF PlistBuilder::string(std::string_view text) {
    return leafString(immutableString(text));
}

OwnedCF PlistBuilder::string(const UniChar* units, std::size_t count) const {
    return leafString(stringFromUnits(units, count));
}

OwnedCF PlistBuilder::key(std::string_view text) {
    // Does not go through leafString, which would make the key mutable when leaves are.
    return hashed(immutableString(text));
}

OwnedCF PlistBuilder::key(const UniChar* units, std::size_t count) const {
    return hashed(stringFromUnits(units, count));
}

OwnedCF PlistBuilder::data(const UInt8* bytes, std::size_t length) const {
    const auto count = static_cast<CFIndex>(length);
    if (mutable_leaves_) {
        CFMutableDataRef data = CFDataCreateMutable(nullptr, 0);
        // Owned before the bytes are appended, so that it is released if appending throws.
        OwnedCF owned = adopt(data);
        CFDataAppendBytes(data, bytes, count);
        return owned;
    }
    // The null test has to come first, since sharesDocument reads the document's bytes and length.
    if (document_ != nullptr && sharesDocument(bytes, length)) {
        const CFIndex offset = bytes - CFDataGetBytePtr(document_);
        return adopt(_CFDataCreateSharingRange(document_, CFRangeMake(offset, count)));
    }
    return adopt(CFDataCreate(nullptr, bytes, count));
}

bool PlistBuilder::sharesDocument(const UInt8* bytes, std::size_t length) const {
    // Sharing keeps the whole document alive, so only a value that is most of it shares.
    const UInt8* start = CFDataGetBytePtr(document_);
    const auto document_length = static_cast<std::size_t>(CFDataGetLength(document_));
    // The value may lie in a buffer unrelated to the document, and for such pointers the built-in
    // comparisons promise no order; the std function objects do.
    const bool inside = std::greater_equal<const UInt8*>()(bytes, start) &&
                        std::less_equal<const UInt8*>()(bytes + length, start + document_length);
    // In a document of 200 KiB a value of 100 KiB shares and one of 99 KiB is copied. In one of
    // 100 KiB a value of 60 KiB is copied too, being below the minimum.
    return inside && length >= kSharedDataMinimum && length * 2 >= document_length;
}

OwnedCF PlistBuilder::dataTakenFrom(CFMutableDataRef source, CFRange range) const {
    // Taking the bytes over is kept for immutable results; a mutable one is a fresh copy made by
    // data, and source is left as it was.
    if (mutable_leaves_) {
        return data(CFDataGetBytePtr(source) + range.location,
                    static_cast<std::size_t>(range.length));
    }
    return adopt(_CFDataCreateTakingRange(source, range));
}

OwnedCF PlistBuilder::filledData(std::size_t max_length,
                                 CFIndex (*fill)(UInt8* bytes, void* context),
                                 void* context) const {
    OwnedCF filled = adopt(_CFDataCreateFilled(static_cast<CFIndex>(max_length), fill, context));
    // An empty result means that fill gave up. It is passed on as it is, because there is nothing
    // to copy.
    if (!filled || !mutable_leaves_) {
        return filled;
    }
    return adopt(CFDataCreateMutableCopy(nullptr, 0, static_cast<CFDataRef>(filled.get())));
}

OwnedCF PlistBuilder::integer(SInt64 value) const {
    return adopt(CFNumberCreate(nullptr, kCFNumberSInt64Type, &value));
}

OwnedCF PlistBuilder::unsignedInteger(UInt64 value) const {
    // Values above 9223372036854775807 do not fit the signed type that integer uses and would turn
    // negative there.
    return adopt(_CFNumberCreateWithUInt64(nullptr, value));
}

OwnedCF PlistBuilder::real(Float64 value) const {
    return adopt(CFNumberCreate(nullptr, kCFNumberFloat64Type, &value));
}

OwnedCF PlistBuilder::real32(Float32 value) const {
    return adopt(CFNumberCreate(nullptr, kCFNumberFloat32Type, &value));
}

OwnedCF PlistBuilder::date(Float64 seconds_since_2001) const {
    return adopt(CFDateCreate(nullptr, seconds_since_2001));
}

OwnedCF PlistBuilder::boolean(bool value) const {
    // The constants are only lent, so the handle needs a retain of its own to balance its later
    // release.
    return retain(value ? kCFBooleanTrue : kCFBooleanFalse);
}

OwnedCF PlistBuilder::null() const {
    return retain(kCFNull);
}

OwnedCF PlistBuilder::array(std::vector<OwnedCF>& values) {
    // The scratch stack can serve nested containers because it is filled and emptied within one
    // call: an inner array is complete before the outer one hands its values over.
    handOver(values, scratch_values_);
    return arrayFrom(scratch_values_, 0);
}

OwnedCF PlistBuilder::dictionary(std::vector<OwnedCF>& keys, std::vector<OwnedCF>& values) {
    handOver(keys, scratch_keys_);
    handOver(values, scratch_values_);
    return dictionaryFrom(scratch_keys_, 0, scratch_values_, 0);
}

OwnedCF PlistBuilder::arrayFrom(ReferenceStack& values, std::size_t from) {
    // Whether it succeeds or throws, the array has taken every reference over.
    const Truncation truncation{values, from};
    // Only the top of the stack goes in: with five references and from at 3, the array gets the
    // last two, and the three below stay for the enclosing containers.
    return adopt(_CFArrayCreateAdopting(
        values.data() + from, static_cast<CFIndex>(values.size() - from), mutable_containers_));
}

OwnedCF PlistBuilder::dictionaryFrom(ReferenceStack& keys, std::size_t keys_from,
                                     ReferenceStack& values, std::size_t values_from) {
    // Both guards are set before the dictionary is made, so that a throw leaves neither stack with
    // references that have been taken over.
    const Truncation keys_truncation{keys, keys_from};
    const Truncation values_truncation{values, values_from};
    // A repeated key keeps the later value.
    OwnedCF dict = adopt(_CFDictionaryCreateAdopting(
        keys.data() + keys_from, values.data() + values_from,
        static_cast<CFIndex>(keys.size() - keys_from), mutable_containers_));
    // Entries that are still non-null were not stored. For { a = 1; a = 2; } these are the spare
    // key object and the value 1, which move to left_out_ before the guards cut the stacks.
    for (auto [handed, from] : {std::pair{&keys, keys_from}, std::pair{&values, values_from}}) {
        for (auto left_out = handed->begin() + static_cast<std::ptrdiff_t>(from);
             left_out != handed->end(); ++left_out) {
            if (*left_out != nullptr) {
                left_out_.push_back(adopt(std::exchange(*left_out, nullptr)));
            }
        }
    }
    return dict;
}

} // namespace plist
