// Arrays, immutable and mutable, holding values through their callbacks.
#include "platform/cf/CFArray.h"

#include "platform/cf/CFOwned.h"
#include "platform/cf/CFRuntime.h"

#include <algorithm>
#include <span>

#include <vector>

// Keeps an array as a vector of untyped pointers plus the callbacks that say how a value is
// retained, released, described and compared. The public functions check the object first, then
// the index, range or buffer, and only then touch the vector. Most new arrays come from makeArray,
// which retains what it stores; _CFArrayCreateAdopting takes over retains the caller already
// holds. Functions that drop a value take it out of the vector before releasing it, since a
// release can run other code. kArrayClass hands destruction, equality, hashing and description to
// the run-time functions shared by every type.
struct __CFArray : cf::Object {
    // The callbacks are copied, so the caller's struct need not outlive the array. NULL gives a
    // zeroed set, whose null members the helpers below test for.
    __CFArray(const CFArrayCallBacks* cbs, bool is_mutable)
        : Object(cf::kArrayTypeID, is_mutable, false),
          callbacks(cbs != nullptr ? *cbs : CFArrayCallBacks{}) {}
    ~__CFArray() {
        // Each value is read where it lies in memory: fetched a few ahead, as dictionaries do.
        constexpr std::size_t kAhead = 16;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // With 20 values, steps 0 to 3 fetch values 16 to 19 and later steps fetch nothing.
            // The test also keeps the read of values[i + kAhead] inside the vector.
            if (i + kAhead < values.size()) {
                // The 1 asks for memory ready to be written. A prefetch is only a hint and does
                // not fault, so values that are not real addresses do no harm here.
                __builtin_prefetch(values[i + kAhead], 1);
            }
            release(values[i]);
        }
    }
    __CFArray(const __CFArray&) = delete;
    __CFArray& operator=(const __CFArray&) = delete;

    // Gives back the pointer to store, which a callback may make different from the one passed in.
    // Callers must keep the result, not their argument.
    const void* retain(const void* value) const {
        return callbacks.retain != nullptr ? callbacks.retain(nullptr, value) : value;
    }
    void release(const void* value) const {
        if (callbacks.release != nullptr) {
            callbacks.release(nullptr, value);
        }
    }
    // Identity is tried first, so the same pointer matches without a call. With no equal callback,
    // identity is the whole test.
    bool same(const void* a, const void* b) const {
        return a == b || (callbacks.equal != nullptr && callbacks.equal(a, b));
    }

    CFArrayCallBacks callbacks;
    std::vector<const void*> values;
};

namespace cf {
namespace {

// The casts are unchecked, so both arguments must already be known to be arrays. Values are
// compared with the callbacks of a; those of b play no part.
bool equalArrays(CFTypeRef a, CFTypeRef b) {
    const __CFArray* x = static_cast<CFArrayRef>(a);
    const __CFArray* y = static_cast<CFArrayRef>(b);
    if (x->values.size() != y->values.size()) {
        return false;
    }
    for (size_t i = 0; i < x->values.size(); ++i) {
        if (!x->same(x->values[i], y->values[i])) {
            return false;
        }
    }
    return true;
}

// Two arrays of two values both hash to 2 whatever they hold, and appending to a mutable array
// changes its hash.
CFHashCode hashArray(CFTypeRef cf) {
    // The count only: cheap, and equal arrays have equal counts.
    return static_cast<CFHashCode>(static_cast<CFArrayRef>(cf)->values.size());
}

std::string describeArray(CFTypeRef cf) {
    const __CFArray* array = static_cast<CFArrayRef>(cf);
    std::string text = std::string("{type = ") +
                       (array->mutable_object ? "mutable-small" : "immutable") +
                       ", count = " + std::to_string(array->values.size()) + ", values = (\n";
    for (size_t i = 0; i < array->values.size(); ++i) {
        text.append("\t").append(std::to_string(i)).append(" : ");
        text.append(valueDescription(array->callbacks.copyDescription, array->values[i]));
        text.append("\n");
    }
    return text.append(")}");
}

const __CFArray* checked(CFArrayRef array, const char* function) {
    return as<__CFArray>(array, kArrayTypeID, function);
}

__CFArray* checkedMutable(CFMutableArrayRef array, const char* function) {
    return asMutable<__CFArray>(array, kArrayTypeID, function);
}

// The signed result lets callers compare it with a CFIndex that may be negative.
CFIndex countOf(const __CFArray* array) {
    return static_cast<CFIndex>(array->values.size());
}

// The limit is exclusive. For an array of 3, reading passes 3 and accepts 0 to 2, while inserting
// passes 4 and so also accepts 3, the end.
void checkIndex(CFIndex idx, CFIndex limit, const char* function) {
    if (idx < 0 || idx >= limit) {
        throwRange(function,
                   "index " + std::to_string(idx) + " outside 0.." + std::to_string(limit - 1));
    }
}

// The caller owns the result, which has its own retain on every value, taken through the new
// array's callbacks. Copies pass the callbacks of their source, so they treat values the same way.
__CFArray* makeArray(const CFArrayCallBacks* callbacks, bool is_mutable,
                     const std::vector<const void*>& values) {
    __CFArray* array = create<__CFArray>(callbacks, is_mutable);
    array->values.reserve(values.size());
    for (const void* value : values) {
        array->values.push_back(array->retain(value));
    }
    return array;
}

} // namespace

constinit const ClassRecord kArrayClass = {"CFArray", destroy<__CFArray>, equalArrays, hashArray,
                                           describeArray};

} // namespace cf

using namespace cf;

namespace {

// Adapts CFRetain, which takes no allocator, to the two-argument callback type; releaseValue does
// the same for CFRelease.
const void* retainValue(CFAllocatorRef, const void* value) {
    return CFRetain(value);
}
void releaseValue(CFAllocatorRef, const void* value) {
    CFRelease(value);
}

} // namespace

constinit const CFArrayCallBacks kCFTypeArrayCallBacks = {0, retainValue, releaseValue,
                                                          CFCopyDescription, CFEqual};

CFTypeID CFArrayGetTypeID() {
    return kArrayTypeID;
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex count,
                         const CFArrayCallBacks* callbacks) {
    // NULL with a count of 0 is allowed and makes an empty array.
    if (count < 0 || (values == nullptr && count > 0)) {
        throwInvalid("CFArrayCreate", "bad value buffer");
    }
    return makeArray(callbacks, false, std::vector<const void*>(values, values + count));
}

// Once the buffer check has passed, the caller's retains are used up whether this returns or
// throws, so the caller must not release the values after an exception. A failure of the buffer
// check itself releases nothing.
CFArrayRef _CFArrayCreateAdopting(const void** values, CFIndex count, Boolean is_mutable) {
    if (count < 0 || (values == nullptr && count > 0)) {
        throwInvalid("_CFArrayCreateAdopting", "bad value buffer");
    }
    const auto taken = std::span(values, static_cast<size_t>(count));
    Owned<CFArrayRef> array;
    try {
        if (std::find(taken.begin(), taken.end(), nullptr) != taken.end()) {
            throwInvalid("_CFArrayCreateAdopting", "NULL value");
        }
        array = Owned<CFArrayRef>(create<__CFArray>(&kCFTypeArrayCallBacks, is_mutable != 0));
        // Space is reserved inside the try block, so that running out of memory still reaches the
        // handler.
        const_cast<__CFArray*>(array.get())->values.reserve(taken.size());
    } catch (...) {
        // The array is still empty here, so destroying it releases no value and this loop is the
        // only release. For A, NULL, B it releases A and B, then the exception goes on.
        for (const void* value : taken) {
            if (value != nullptr) {
                CFRelease(value);
            }
        }
        throw;
    }
    // The pointers fit the reserved space, so this step cannot fail after the handler has been
    // left. No retain is added.
    const_cast<__CFArray*>(array.get())->values.assign(taken.begin(), taken.end());
    return array.release();
}

CFArrayRef CFArrayCreateCopy(CFAllocatorRef, CFArrayRef array) {
    const __CFArray* source = checked(array, "CFArrayCreateCopy");
    return makeArray(&source->callbacks, false, source->values);
}

// The capacity is only checked for its sign: it neither reserves space nor limits growth.
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex capacity,
                                       const CFArrayCallBacks* callbacks) {
    if (capacity < 0) {
        throwInvalid("CFArrayCreateMutable", "negative capacity");
    }
    return makeArray(callbacks, true, {});
}

CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef, CFIndex capacity, CFArrayRef array) {
    const __CFArray* source = checked(array, "CFArrayCreateMutableCopy");
    if (capacity < 0) {
        throwInvalid("CFArrayCreateMutableCopy", "negative capacity");
    }
    return makeArray(&source->callbacks, true, source->values);
}

CFIndex CFArrayGetCount(CFArrayRef array) {
    return countOf(checked(array, "CFArrayGetCount"));
}

// The value is lent. A caller that needs it after the array drops it must retain it first.
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex idx) {
    const __CFArray* source = checked(array, "CFArrayGetValueAtIndex");
    checkIndex(idx, countOf(source), "CFArrayGetValueAtIndex");
    return source->values[static_cast<size_t>(idx)];
}

void CFArrayGetValues(CFArrayRef array, CFRange range, const void** values) {
    const __CFArray* source = checked(array, "CFArrayGetValues");
    checkRange(range, countOf(source), "CFArrayGetValues");
    if (values == nullptr && range.length > 0) {
        throwInvalid("CFArrayGetValues", "NULL buffer");
    }
    // Range {1, 2} writes values 1 and 2 to slots 0 and 1 of the buffer, without retaining them.
    for (CFIndex i = 0; i < range.length; ++i) {
        values[i] = source->values[static_cast<size_t>(range.location + i)];
    }
}

Boolean CFArrayContainsValue(CFArrayRef array, CFRange range, const void* value) {
    const __CFArray* source = checked(array, "CFArrayContainsValue");
    checkRange(range, countOf(source), "CFArrayContainsValue");
    for (CFIndex i = range.location; i < range.location + range.length; ++i) {
        if (source->same(source->values[static_cast<size_t>(i)], value)) {
            return true;
        }
    }
    return false;
}

void CFArrayApplyFunction(CFArrayRef array, CFRange range, CFArrayApplierFunction applier,
                          void* context) {
    const __CFArray* source = checked(array, "CFArrayApplyFunction");
    checkRange(range, countOf(source), "CFArrayApplyFunction");
    if (applier == nullptr) {
        throwInvalid("CFArrayApplyFunction", "NULL applier");
    }
    // Indexes are checked again at each step, so an applier that changes the array cannot make
    // this read outside it.
    for (CFIndex i = range.location; i < range.location + range.length && i < countOf(source);
         ++i) {
        // If the applier removes the value at index 2 while i is 2, the value that was at 3 moves
        // down to 2 and is skipped.
        applier(source->values[static_cast<size_t>(i)], context);
    }
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value) {
    __CFArray* target = checkedMutable(array, "CFArrayAppendValue");
    target->values.push_back(target->retain(value));
}

void CFArrayInsertValueAtIndex(CFMutableArrayRef array, CFIndex idx, const void* value) {
    __CFArray* target = checkedMutable(array, "CFArrayInsertValueAtIndex");
    checkIndex(idx, countOf(target) + 1, "CFArrayInsertValueAtIndex");
    // An index equal to the count gives the end position, so the value is appended.
    target->values.insert(target->values.begin() + idx, target->retain(value));
}

void CFArraySetValueAtIndex(CFMutableArrayRef array, CFIndex idx, const void* value) {
    __CFArray* target = checkedMutable(array, "CFArraySetValueAtIndex");
    checkIndex(idx, countOf(target) + 1, "CFArraySetValueAtIndex");
    // The index just past the end appends, and there is no old value to release.
    if (idx == countOf(target)) {
        target->values.push_back(target->retain(value));
        return;
    }
    const void* stored = target->retain(value); // before the release: value may be the old one
    // The new value is in place before the old one is released, so code run by the release finds
    // no dead pointer in the array.
    const void* old = std::exchange(target->values[static_cast<size_t>(idx)], stored);
    target->release(old);
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex idx) {
    __CFArray* target = checkedMutable(array, "CFArrayRemoveValueAtIndex");
    checkIndex(idx, countOf(target), "CFArrayRemoveValueAtIndex");
    const void* old = target->values[static_cast<size_t>(idx)];
    target->values.erase(target->values.begin() + idx);
    target->release(old);
}

void CFArrayRemoveAllValues(CFMutableArrayRef array) {
    __CFArray* target = checkedMutable(array, "CFArrayRemoveAllValues");
    std::vector<const void*> old;
    // The array is already empty when the first release runs, so a callback that looks at it sees
    // no values.
    old.swap(target->values);
    for (const void* value : old) {
        target->release(value);
    }
}
