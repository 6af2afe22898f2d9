// Deep copy and validity of property lists. Strings, data, numbers, dates, booleans, arrays and
// dictionaries with string keys are property-list values; null is copied as itself.
#include "platform/cf/CFPropertyList.h"

#include "platform/cf/CFArray.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDictionaryInternal.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CFRuntime.h"
#include "platform/cf/CFString.h"

#include <vector>

namespace cf {
namespace {

// One context serves a whole deep copy. It travels through the untyped context argument of
// copyDictionaryEntries, so values inside dictionaries see the same option and nesting count as
// values inside arrays.
struct CopyContext {
    CFOptionFlags mutability;
    int depth; // containers on the path to the value being copied
};

// Declared early because the copy is recursive: deepCopy hands containers to copyContainer, which
// comes back here for each element or value. A non-null result carries a retain that the caller
// owns.
CFTypeRef deepCopy(CFTypeRef value, void* context);

// Keys stay immutable at every level: a key that changed would be lost in its dictionary.
CFTypeRef copyKey(CFTypeRef key, void*) {
    // Null is tested first because CFGetTypeID throws on it.
    if (key == nullptr || CFGetTypeID(key) != kStringTypeID) {
        return nullptr;
    }
    return CFStringCreateCopy(nullptr, static_cast<CFStringRef>(key));
}

// Copies element by element into a new array. One element that cannot be copied makes the whole
// array fail, so a caller never gets a shortened copy.
CFTypeRef copyArray(CFArrayRef source, CopyContext& context) {
    const CFIndex count = CFArrayGetCount(source);
    Owned<CFMutableArrayRef> copy(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (CFIndex i = 0; i < count; ++i) {
        // The new array takes its own retain through kCFTypeArrayCallBacks, so the one from
        // deepCopy is dropped at the end of each pass.
        const Owned<CFTypeRef> element(deepCopy(CFArrayGetValueAtIndex(source, i), &context));
        if (!element) {
            // Leaving here releases the half-filled array, and with it the elements copied so far.
            return nullptr;
        }
        CFArrayAppendValue(copy.get(), element.get());
    }
    // Freezing has to wait until the loop is done, since the array must still be mutable while
    // elements are appended.
    if (context.mutability == kCFPropertyListImmutable) {
        freeze(copy.get());
    }
    return copy.release();
}

// Guards the recursion for both container types. The outermost container arrives with depth 0, so
// the 512th nested one arrives with 511 and is copied, while a 513th arrives with 512 and answers
// null, which fails the copy. A container that holds itself ends the same way.
CFTypeRef copyContainer(CFTypeRef value, CFTypeID type, CopyContext& context) {
    if (context.depth >= kCFPropertyListMaxDepth) {
        return nullptr;
    }
    ++context.depth;
    CFTypeRef copy = nullptr;
    try {
        copy = type == kArrayTypeID
                   ? copyArray(static_cast<CFArrayRef>(value), context)
                   : copyDictionaryEntries(static_cast<CFDictionaryRef>(value),
                                           context.mutability != kCFPropertyListImmutable, copyKey,
                                           deepCopy, &context);
    } catch (...) {
        // The context is shared by the whole copy, so the count must drop again on every way out;
        // otherwise later siblings would seem to lie deeper than they do.
        --context.depth;
        throw;
    }
    --context.depth;
    return copy;
}

CFTypeRef deepCopy(CFTypeRef value, void* raw_context) {
    CopyContext& context = *static_cast<CopyContext*>(raw_context);
    if (value == nullptr) {
        return nullptr;
    }
    // Only the strongest option makes strings and data mutable. With
    // kCFPropertyListMutableContainers just arrays and dictionaries are, and their leaves are
    // copied as in the immutable case.
    const bool leaves = context.mutability == kCFPropertyListMutableContainersAndLeaves;
    switch (const CFTypeID type = CFGetTypeID(value)) {
    case kStringTypeID: {
        const auto str = static_cast<CFStringRef>(value);
        return leaves ? CFStringCreateMutableCopy(nullptr, 0, str)
                      : CFStringCreateCopy(nullptr, str);
    }
    case kDataTypeID: {
        const auto data = static_cast<CFDataRef>(value);
        if (leaves) {
            return CFDataCreateMutableCopy(nullptr, 0, data);
        }
        // Immutable data cannot change, so the copy may share it.
        return header(value, "CFPropertyListCreateDeepCopy")->mutable_object
                   ? CFDataCreateCopy(nullptr, data)
                   : CFRetain(value);
    }
    case kNumberTypeID:
    case kDateTypeID:
    case kBooleanTypeID:
    case kNullTypeID:
        return CFRetain(value); // immutable, and booleans and null stay the singletons
    case kArrayTypeID:
    case kDictionaryTypeID:
        return copyContainer(value, type, context);
    default:
        // Types that no property list can hold, such as errors and URLs, end up here.
        return nullptr;
    }
}

// Walks both values side by side. The same pointer, or null on both sides, counts as equal at once
// and at any depth, before the depth limit is looked at.
bool equalExactly(CFTypeRef a, CFTypeRef b, int depth) {
    if (a == b) {
        return true;
    }
    if (a == nullptr || b == nullptr || CFGetTypeID(a) != CFGetTypeID(b)) {
        return false;
    }
    switch (CFGetTypeID(a)) {
    case kNumberTypeID:
        // Integer 1 and real 1.0 differ here whatever CFEqual says about their values, because the
        // kind of number must match as well.
        return CFNumberIsFloatType(static_cast<CFNumberRef>(a)) ==
                   CFNumberIsFloatType(static_cast<CFNumberRef>(b)) &&
               CFEqual(a, b);
    case kArrayTypeID: {
        const auto first = static_cast<CFArrayRef>(a);
        const auto second = static_cast<CFArrayRef>(b);
        const CFIndex count = CFArrayGetCount(first);
        // The limit also ends the walk for two distinct arrays that each contain themselves.
        if (depth >= kCFPropertyListMaxDepth || count != CFArrayGetCount(second)) {
            return false;
        }
        for (CFIndex i = 0; i < count; ++i) {
            if (!equalExactly(CFArrayGetValueAtIndex(first, i), CFArrayGetValueAtIndex(second, i),
                              depth + 1)) {
                return false;
            }
        }
        return true;
    }
    case kDictionaryTypeID: {
        const auto first = static_cast<CFDictionaryRef>(a);
        const auto second = static_cast<CFDictionaryRef>(b);
        const CFIndex count = CFDictionaryGetCount(first);
        if (depth >= kCFPropertyListMaxDepth || count != CFDictionaryGetCount(second)) {
            return false;
        }
        // These are borrowed pointers without retains of their own; they hold only while the
        // dictionary keeps its entries.
        std::vector<const void*> keys(static_cast<size_t>(count));
        std::vector<const void*> values(static_cast<size_t>(count));
        CFDictionaryGetKeysAndValues(first, keys.data(), values.data());
        for (CFIndex i = 0; i < count; ++i) {
            const void* other = nullptr;
            // With equal counts and distinct keys, finding every key of the first dictionary in
            // the second is enough; no pass the other way is needed. The IfPresent form tells a
            // missing key from one whose value is null.
            if (!CFDictionaryGetValueIfPresent(second, keys[i], &other) ||
                !equalExactly(values[i], other, depth + 1)) {
                return false;
            }
        }
        return true;
    }
    default:
        return CFEqual(a, b);
    }
}

// Checks types, key types and nesting only.
bool isValid(CFTypeRef value, CFPropertyListFormat format, int depth) {
    if (value == nullptr) {
        return false;
    }
    const CFTypeID type = CFGetTypeID(value);
    switch (type) {
    case kStringTypeID:
    case kDataTypeID:
        // The characters of a string are not looked at, so a string with a character that XML 1.0
        // cannot carry still passes for the XML format.
        return true;
    case kNumberTypeID:
    case kDateTypeID:
    case kBooleanTypeID:
        return format != kCFPropertyListOpenStepFormat;
    case kNullTypeID:
        // The binary format holds null, so a file that held one can be written back.
        return format == kCFPropertyListBinaryFormat_v1_0;
    case kArrayTypeID:
    case kDictionaryTypeID:
        break;
    default:
        return false;
    }
    // Only containers reach this test. A string inside 512 nested arrays is therefore valid, but
    // another array in its place is not, even an empty one.
    if (depth >= kCFPropertyListMaxDepth) {
        return false;
    }
    if (type == kArrayTypeID) {
        const auto array = static_cast<CFArrayRef>(value);
        for (CFIndex i = 0, n = CFArrayGetCount(array); i < n; ++i) {
            if (!isValid(CFArrayGetValueAtIndex(array, i), format, depth + 1)) {
                return false;
            }
        }
        return true;
    }
    const auto dict = static_cast<CFDictionaryRef>(value);
    const CFIndex count = CFDictionaryGetCount(dict);
    std::vector<const void*> keys(static_cast<size_t>(count));
    std::vector<const void*> values(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    for (CFIndex i = 0; i < count; ++i) {
        if (keys[i] == nullptr || CFGetTypeID(keys[i]) != kStringTypeID ||
            !isValid(values[i], format, depth + 1)) {
            return false;
        }
    }
    return true;
}

} // namespace
} // namespace cf

// The allocator is ignored. The caller owns the result.
CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef, CFPropertyListRef plist,
                                               CFOptionFlags mutability_option) {
    if (mutability_option > kCFPropertyListMutableContainersAndLeaves) {
        cf::throwInvalid("CFPropertyListCreateDeepCopy", "unknown mutability option");
    }
    // Called for its checks alone: a NULL plist throws here, so a NULL answer from this function
    // means that something inside the list could not be copied.
    cf::header(plist, "CFPropertyListCreateDeepCopy");
    cf::CopyContext context{mutability_option, 0};
    return cf::deepCopy(plist, &context);
}

// NULL is allowed on either side: two NULLs are equal, and NULL differs from any object.
Boolean _CFPropertyListEqualExactly(CFPropertyListRef a, CFPropertyListRef b) {
    return cf::equalExactly(a, b, 0);
}

// An unknown format or a NULL plist answers false instead of throwing.
Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format) {
    if (format != kCFPropertyListOpenStepFormat && format != kCFPropertyListXMLFormat_v1_0 &&
        format != kCFPropertyListBinaryFormat_v1_0) {
        return false;
    }
    return cf::isValid(plist, format, 0);
}
