// Byte data, immutable and mutable; a mutable data made with a capacity never grows past it.
#include "platform/cf/CFData.h"

#include "platform/cf/CFRuntime.h"

#include <algorithm>
#include <cstdio>
#include <vector>

struct __CFData : cf::Object {
    __CFData(std::vector<UInt8> content, bool is_mutable, CFIndex limit)
        : Object(cf::kDataTypeID, is_mutable, false), bytes(std::move(content)), capacity(limit) {
        // Keeps the byte pointer valid (never NULL) while the data is empty.
        bytes.reserve(1);
    }
    std::vector<UInt8> bytes;
    CFIndex capacity; // mutable data: 0 for no limit
};

namespace cf {
namespace {

bool equalData(CFTypeRef a, CFTypeRef b) {
    return static_cast<CFDataRef>(a)->bytes == static_cast<CFDataRef>(b)->bytes;
}

CFHashCode hashData(CFTypeRef cf) {
    // The length and at most the first 80 bytes: equal data hash equally, large data stays cheap.
    const std::vector<UInt8>& bytes = static_cast<CFDataRef>(cf)->bytes;
    std::uint64_t h = 0xcbf29ce484222325ULL ^ bytes.size();
    const size_t n = std::min<size_t>(bytes.size(), 80);
    for (size_t i = 0; i < n; ++i) {
        h = (h ^ bytes[i]) * 0x100000001b3ULL;
    }
    return static_cast<CFHashCode>(h);
}

std::string describeData(CFTypeRef cf) {
    const __CFData* data = static_cast<CFDataRef>(cf);
    std::string text = "{length = " + std::to_string(data->bytes.size()) +
                       ", capacity = " + std::to_string(data->bytes.capacity()) + ", bytes = 0x";
    const size_t shown = std::min<size_t>(data->bytes.size(), 24);
    for (size_t i = 0; i < shown; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", data->bytes[i]);
        text += hex;
    }
    if (shown < data->bytes.size()) {
        text += " ... ";
    }
    return text + "}";
}

const __CFData* checked(CFDataRef data, const char* function) {
    return as<__CFData>(data, kDataTypeID, function);
}

__CFData* checkedMutable(CFMutableDataRef data, const char* function) {
    return asMutable<__CFData>(data, kDataTypeID, function);
}

CFIndex lengthOf(const __CFData* data) {
    return static_cast<CFIndex>(data->bytes.size());
}

void checkBytes(const UInt8* bytes, CFIndex length, const char* function) {
    if (length < 0 || (bytes == nullptr && length > 0)) {
        throwInvalid(function, "bad byte buffer");
    }
}

void checkGrowth(const __CFData* data, CFIndex new_length, const char* function) {
    if (data->capacity > 0 && new_length > data->capacity) {
        throwCapacity(function, data->capacity);
    }
}

CFMutableDataRef makeMutable(std::vector<UInt8> bytes, CFIndex capacity, const char* function) {
    if (capacity < 0) {
        throwInvalid(function, "negative capacity");
    }
    if (capacity > 0 && static_cast<CFIndex>(bytes.size()) > capacity) {
        throwCapacity(function, capacity);
    }
    return create<__CFData>(std::move(bytes), true, capacity);
}

} // namespace

constinit const ClassRecord kDataClass = {"CFData", destroy<__CFData>, equalData, hashData,
                                          describeData};

} // namespace cf

using namespace cf;

CFTypeID CFDataGetTypeID() {
    return kDataTypeID;
}

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
    checkBytes(bytes, length, "CFDataCreate");
    return create<__CFData>(std::vector<UInt8>(bytes, bytes + length), false, 0);
}

CFDataRef CFDataCreateCopy(CFAllocatorRef, CFDataRef data) {
    return create<__CFData>(checked(data, "CFDataCreateCopy")->bytes, false, 0);
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex capacity) {
    return makeMutable({}, capacity, "CFDataCreateMutable");
}

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef, CFIndex capacity, CFDataRef data) {
    return makeMutable(checked(data, "CFDataCreateMutableCopy")->bytes, capacity,
                       "CFDataCreateMutableCopy");
}

CFIndex CFDataGetLength(CFDataRef data) {
    return lengthOf(checked(data, "CFDataGetLength"));
}

const UInt8* CFDataGetBytePtr(CFDataRef data) {
    return checked(data, "CFDataGetBytePtr")->bytes.data();
}

UInt8* CFDataGetMutableBytePtr(CFMutableDataRef data) {
    return checkedMutable(data, "CFDataGetMutableBytePtr")->bytes.data();
}

void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer) {
    const __CFData* source = checked(data, "CFDataGetBytes");
    checkRange(range, lengthOf(source), "CFDataGetBytes");
    checkBytes(buffer, range.length, "CFDataGetBytes");
    std::copy_n(source->bytes.begin() + range.location, range.length, buffer);
}

void CFDataSetLength(CFMutableDataRef data, CFIndex length) {
    __CFData* target = checkedMutable(data, "CFDataSetLength");
    if (length < 0) {
        throwInvalid("CFDataSetLength", "negative length");
    }
    checkGrowth(target, length, "CFDataSetLength");
    target->bytes.resize(static_cast<size_t>(length), 0);
}

void CFDataIncreaseLength(CFMutableDataRef data, CFIndex extra_length) {
    __CFData* target = checkedMutable(data, "CFDataIncreaseLength");
    if (extra_length < 0 || extra_length > (CFIndex{1} << 48)) {
        throwInvalid("CFDataIncreaseLength", "bad extra length");
    }
    checkGrowth(target, lengthOf(target) + extra_length, "CFDataIncreaseLength");
    target->bytes.resize(target->bytes.size() + static_cast<size_t>(extra_length), 0);
}

void CFDataAppendBytes(CFMutableDataRef data, const UInt8* bytes, CFIndex length) {
    CFDataReplaceBytes(data, CFRangeMake(CFDataGetLength(data), 0), bytes, length);
}

void CFDataReplaceBytes(CFMutableDataRef data, CFRange range, const UInt8* new_bytes,
                        CFIndex new_length) {
    __CFData* target = checkedMutable(data, "CFDataReplaceBytes");
    checkRange(range, lengthOf(target), "CFDataReplaceBytes");
    checkBytes(new_bytes, new_length, "CFDataReplaceBytes");
    if (new_length > (CFIndex{1} << 48)) {
        throwInvalid("CFDataReplaceBytes", "bad length");
    }
    checkGrowth(target, lengthOf(target) - range.length + new_length, "CFDataReplaceBytes");
    // Copied first: the new bytes may lie inside the data itself.
    const std::vector<UInt8> replacement(new_bytes, new_bytes + new_length);
    const auto first = target->bytes.begin() + range.location;
    const auto kept = target->bytes.erase(first, first + range.length);
    target->bytes.insert(kept, replacement.begin(), replacement.end());
}

void CFDataDeleteBytes(CFMutableDataRef data, CFRange range) {
    CFDataReplaceBytes(data, range, nullptr, 0);
}
