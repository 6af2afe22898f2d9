#include "platform/plist/PlistBuilder.h"

#include "platform/cf/CFArray.h"
#include "platform/cf/CFBoolean.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDate.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"
#include "platform/plist/Utf.h"

namespace plist {

namespace {

OwnedCF immutableString(const UniChar* units, std::size_t count) {
    return adopt(CFStringCreateWithCharacters(nullptr, units, static_cast<CFIndex>(count)));
}

void collect(std::vector<OwnedCF>& owned, std::vector<const void*>& raw) {
    raw.clear();
    raw.reserve(owned.size());
    for (const OwnedCF& value : owned) {
        raw.push_back(value.get());
    }
}

} // namespace

PlistBuilder::PlistBuilder(CFOptionFlags mutability)
    : mutable_containers_(mutability >= kCFPropertyListMutableContainers),
      mutable_leaves_(mutability >= kCFPropertyListMutableContainersAndLeaves) {}

OwnedCF PlistBuilder::leafString(OwnedCF immutable) const {
    if (!mutable_leaves_) {
        return immutable;
    }
    return adopt(CFStringCreateMutableCopy(nullptr, 0, static_cast<CFStringRef>(immutable.get())));
}

OwnedCF PlistBuilder::string(std::string_view text) {
    utf8ToUtf16(text, units_);
    return leafString(immutableString(units_.data(), units_.size()));
}

OwnedCF PlistBuilder::string(const UniChar* units, std::size_t count) const {
    return leafString(immutableString(units, count));
}

OwnedCF PlistBuilder::key(std::string_view text) {
    utf8ToUtf16(text, units_);
    return immutableString(units_.data(), units_.size());
}

OwnedCF PlistBuilder::key(const UniChar* units, std::size_t count) const {
    return immutableString(units, count);
}

OwnedCF PlistBuilder::data(const UInt8* bytes, std::size_t length) const {
    if (!mutable_leaves_) {
        return adopt(CFDataCreate(nullptr, bytes, static_cast<CFIndex>(length)));
    }
    CFMutableDataRef data = CFDataCreateMutable(nullptr, 0);
    OwnedCF owned = adopt(data);
    CFDataAppendBytes(data, bytes, static_cast<CFIndex>(length));
    return owned;
}

OwnedCF PlistBuilder::integer(SInt64 value) const {
    return adopt(CFNumberCreate(nullptr, kCFNumberSInt64Type, &value));
}

OwnedCF PlistBuilder::unsignedInteger(UInt64 value) const {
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
    return retain(value ? kCFBooleanTrue : kCFBooleanFalse);
}

OwnedCF PlistBuilder::null() const {
    return retain(kCFNull);
}

OwnedCF PlistBuilder::array(std::vector<OwnedCF>& values) {
    collect(values, scratch_values_);
    const auto count = static_cast<CFIndex>(scratch_values_.size());
    if (!mutable_containers_) {
        return adopt(CFArrayCreate(nullptr, scratch_values_.data(), count, &kCFTypeArrayCallBacks));
    }
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    OwnedCF owned = adopt(array);
    for (const void* value : scratch_values_) {
        CFArrayAppendValue(array, value);
    }
    return owned;
}

OwnedCF PlistBuilder::dictionary(std::vector<OwnedCF>& keys, std::vector<OwnedCF>& values) {
    collect(keys, scratch_keys_);
    collect(values, scratch_values_);
    const auto count = static_cast<CFIndex>(scratch_keys_.size());
    if (!mutable_containers_) {
        // A repeated key keeps the later value, as with CFDictionarySetValue below.
        return adopt(CFDictionaryCreate(nullptr, scratch_keys_.data(), scratch_values_.data(),
                                        count, &kCFTypeDictionaryKeyCallBacks,
                                        &kCFTypeDictionaryValueCallBacks));
    }
    CFMutableDictionaryRef dict = CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    OwnedCF owned = adopt(dict);
    for (CFIndex i = 0; i < count; ++i) {
        CFDictionarySetValue(dict, scratch_keys_[static_cast<std::size_t>(i)],
                             scratch_values_[static_cast<std::size_t>(i)]);
    }
    return owned;
}

} // namespace plist
