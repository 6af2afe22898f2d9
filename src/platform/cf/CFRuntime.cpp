// The run time shared by every type: retain counts, type IDs, equality, hashing, descriptions.
#include "platform/cf/CFRuntime.h"

#include "platform/cf/CFString.h"
#include "platform/cf/CFStringInternal.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace cf {

namespace {

CFIndex live_objects = 0;

// Built on the first call, so it also works when another file's static initializer asks for a
// class. It stores only the addresses of the records. IDs without a type, such as 0 and 14 to 31,
// keep a null entry, which classRecord passes on.
const std::array<const ClassRecord*, kTypeIDLimit>& classTable() {
    static const std::array<const ClassRecord*, kTypeIDLimit> table = [] {
        std::array<const ClassRecord*, kTypeIDLimit> t{};
        t[kNullTypeID] = &kNullClass;
        t[kBooleanTypeID] = &kBooleanClass;
        t[kStringTypeID] = &kStringClass;
        t[kNumberTypeID] = &kNumberClass;
        t[kDataTypeID] = &kDataClass;
        t[kDateTypeID] = &kDateClass;
        t[kArrayTypeID] = &kArrayClass;
        t[kDictionaryTypeID] = &kDictionaryClass;
        t[kErrorTypeID] = &kErrorClass;
        t[kBundleTypeID] = &kBundleClass;
        t[kURLTypeID] = &kURLClass;
        t[kLocaleTypeID] = &kLocaleClass;
        t[kNumberFormatterTypeID] = &kNumberFormatterClass;
        return t;
    }();
    return table;
}

// Descriptions of nested containers stop at this depth, so a container that holds itself still
// describes in finite time.
constexpr int kMaxDescriptionDepth = 600;
// Counts the nested descriptionText calls of this thread alone, so threads describing objects at
// the same time do not use up each other's limit.
thread_local int description_depth = 0;

} // namespace

const ClassRecord* classRecord(CFTypeID type_id) {
    // The bound is tested before the lookup, so an ID of 32 or more answers nullptr instead of
    // reading past the table.
    return type_id < kTypeIDLimit ? classTable()[type_id] : nullptr;
}

void die(const char* function, const std::string& what) {
    std::fprintf(stderr, "Core Foundation misuse in %s: %s\n", function, what.c_str());
    // abort() does not promise to flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

void throwInvalid(const char* function, const std::string& what) {
    throw std::invalid_argument(std::string(function) + ": " + what);
}

void throwRange(const char* function, const std::string& what) {
    throw std::out_of_range(std::string(function) + ": " + what);
}

void throwImmutable(const char* function) {
    throw std::logic_error(std::string(function) + ": the object is immutable");
}

void throwCapacity(const char* function, CFIndex capacity) {
    // std::length_error derives from std::logic_error, as do the types thrown by throwInvalid and
    // throwRange, so one handler for std::logic_error catches all four helpers.
    throw std::length_error(std::string(function) + ": would grow past the fixed capacity " +
                            std::to_string(capacity));
}

// Compares the length with the room left instead of adding location and length, which could
// overflow. For length 10, {8, 3} throws because 3 is more than 10 - 8, while the empty range {10,
// 0} passes. The earlier tests keep the subtraction from going negative.
void checkRange(CFRange range, CFIndex length, const char* function) {
    if (range.location < 0 || range.length < 0 || range.location > length ||
        range.length > length - range.location) {
        throwRange(function, "range {" + std::to_string(range.location) + ", " +
                                 std::to_string(range.length) + "} outside 0.." +
                                 std::to_string(length));
    }
}

const Object* header(CFTypeRef cf, const char* function) {
    if (cf == nullptr) {
        throwInvalid(function, "NULL object");
    }
    const Object* object = static_cast<const Object*>(cf);
    // destroy<T>() writes kDeadMagic before it runs the destructor, which is how the message tells
    // a freed object from a foreign pointer. retain_count comes first in Object, so the free-list
    // link that the pool writes into a returned block lands there; with magic in front, the link
    // would overwrite it.
    if (object->magic != kLiveMagic) {
        die(function,
            object->magic == kDeadMagic ? "use of a freed object" : "not a Core Foundation object");
    }
    return object;
}

void noteCreated() {
    ++live_objects;
}
void noteFinalized() {
    --live_objects;
}

std::string addressText(const void* pointer) {
    // The longest text is "0x", 16 digits and the closing zero, 19 bytes in all.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer)));
    return buffer;
}

std::string descriptionText(CFTypeRef cf) {
    const Object* object = header(cf, "CFCopyDescription");
    const ClassRecord* record = classRecord(object->type_id);
    std::string text = "<";
    text.append(record->name).append(" ").append(addressText(cf)).append(">");
    if (record->describe != nullptr) {
        // The limit lies above kCFPropertyListMaxDepth (512), so a property list of full depth is
        // still described to its innermost value.
        if (description_depth >= kMaxDescriptionDepth) {
            return text.append("{...}");
        }
        ++description_depth;
        try {
            text += record->describe(cf);
        } catch (...) {
            // Without this, each description that throws would leave the count higher, and later
            // ones on this thread would be cut short too early.
            --description_depth;
            throw;
        }
        --description_depth;
    }
    return text;
}

// Falls back to the bare address when there is no callback or when the callback answers NULL.
std::string valueDescription(CFStringRef (*copy_description)(const void*), const void* value) {
    if (copy_description == nullptr) {
        return std::string("<").append(addressText(value)).append(">");
    }
    if (copy_description == CFCopyDescription) {
        return descriptionText(value); // the same text without a round trip through a string
    }
    const CFStringRef description = copy_description(value);
    if (description == nullptr) {
        return std::string("<").append(addressText(value)).append(">");
    }
    // The text is copied out before the release, because the callback's string is owned here and
    // may be freed by it.
    std::string text = utf8Text(description);
    CFRelease(description);
    return text;
}

} // namespace cf

using namespace cf;

CFTypeRef CFRetain(CFTypeRef cf) {
    const Object* object = header(cf, "CFRetain");
    if (object->immortal) {
        // Relaxed order is enough: an immortal object is never finalized, so no other memory
        // access depends on the count.
        std::atomic_ref(object->retain_count).fetch_add(1, std::memory_order_relaxed);
    } else {
        ++object->retain_count;
    }
    return cf;
}

void CFRelease(CFTypeRef cf) {
    const Object* object = header(cf, "CFRelease");
    if (object->immortal) {
        const CFIndex before =
            std::atomic_ref(object->retain_count).fetch_sub(1, std::memory_order_relaxed);
        if (before <= 1) {
            die("CFRelease", "a constant object was released more often than retained");
        }
        return;
    }
    // before is the count ahead of this release. A new object starts at 1; after one retain, the
    // first release sees 2 and only counts down, and the second sees 1 and finalizes.
    const CFIndex before = object->retain_count--;
    if (before <= 0) {
        die("CFRelease", "retain count underflow");
    }
    if (before == 1) {
        // The object's memory is gone after this call, so nothing may touch it here. Finalizing a
        // container can come back into CFRelease for the values it held.
        classRecord(object->type_id)->finalize(cf);
    }
}

CFIndex CFGetRetainCount(CFTypeRef cf) {
    const Object* object = header(cf, "CFGetRetainCount");
    if (object->immortal) {
        // For an immortal object this is kImmortalRetainCount plus the retains not yet released,
        // not a small number.
        return std::atomic_ref(object->retain_count).load(std::memory_order_relaxed);
    }
    return object->retain_count;
}

CFTypeID CFGetTypeID(CFTypeRef cf) {
    return header(cf, "CFGetTypeID")->type_id;
}

// Takes an ID, not an object, so nothing is checked for life; an ID without a type answers NULL.
// The caller owns the string.
CFStringRef CFCopyTypeIDDescription(CFTypeID type_id) {
    const ClassRecord* record = classRecord(type_id);
    if (record == nullptr) {
        return nullptr;
    }
    return makeStringFromUTF8(record->name);
}

// Both arguments must be live objects: NULL throws even when both are NULL. Objects of different
// types are never equal, and a type without an equal function compares by identity.
Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2) {
    const Object* a = header(cf1, "CFEqual");
    const Object* b = header(cf2, "CFEqual");
    if (a == b) {
        return true;
    }
    if (a->type_id != b->type_id) {
        return false;
    }
    const ClassRecord* record = classRecord(a->type_id);
    return record->equal != nullptr && record->equal(cf1, cf2);
}

CFHashCode CFHash(CFTypeRef cf) {
    const Object* object = header(cf, "CFHash");
    const ClassRecord* record = classRecord(object->type_id);
    if (record->hash == nullptr) {
        // Matches identity equality: two distinct objects of such a type are never equal, so their
        // hashes may differ.
        return static_cast<CFHashCode>(reinterpret_cast<std::uintptr_t>(cf));
    }
    return record->hash(cf);
}

CFStringRef CFCopyDescription(CFTypeRef cf) {
    return makeStringFromUTF8(descriptionText(cf));
}

// Unlike most calls here, this accepts NULL. A string prints as its bare text, without the type
// name and address that other objects get.
void CFShow(CFTypeRef cf) {
    if (cf == nullptr) {
        std::fputs("(null)\n", stderr);
        return;
    }
    const std::string text = header(cf, "CFShow")->type_id == kStringTypeID
                                 ? utf8Text(static_cast<CFStringRef>(cf))
                                 : descriptionText(cf);
    std::fprintf(stderr, "%s\n", text.c_str());
}

CFIndex _CFGetLiveObjectCount() {
    return live_objects;
}

Boolean _CFIsMutable(CFTypeRef cf) {
    // Reads the flag that freeze() clears, so an object built as mutable and then frozen answers
    // 0.
    return header(cf, "_CFIsMutable")->mutable_object ? 1 : 0;
}
