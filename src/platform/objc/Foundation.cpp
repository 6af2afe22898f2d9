/*
 * Builds run-time classes from tables, converts between C++ and Core Foundation strings, and holds
 * two process-wide values: the count of live objects and the handler for uncaught exceptions. The
 * look-ups by name and MakeClass call RegisterFoundation first, so the built-in classes exist
 * before their own work starts. MakeClassNow leaves that call out and can therefore run during the
 * registration, where entering the same call_once again would deadlock.
 */
#include "platform/objc/Foundation.h"

#include "platform/cf/CFString.h"
#include "platform/objc/AutoreleasePool.h"
#include "platform/objc/FoundationInternal.h"
#include "platform/objc/Runtime.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace objc {

namespace {

std::atomic<std::int64_t> gLiveObjects{0};

void WriteToStandardError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Uncaught exception: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Uncaught exception\n");
    }
}

// Atomic, since one thread may replace the handler while another reports. It is never null, so it
// is called without a test.
std::atomic<UncaughtExceptionHandler> gUncaughtHandler{&WriteToStandardError};

// Stops at the first refusal and leaves the methods already added in place; the caller has to
// dispose of the class.
bool AddMethods(Class cls, const std::vector<MethodEntry>& methods) {
    for (const MethodEntry& method : methods) {
        if (!AddMethod(cls, Selector(method.selector.c_str()), method.implementation,
                       method.types.c_str())) {
            return false;
        }
    }
    return true;
}

} // namespace

namespace internal {

Class MakeClassNow(const ClassDefinition& definition) {
    const Class superclass = LookUpClass(definition.superclass.c_str());
    const Class cls = AllocateClassPair(superclass, definition.name.c_str());
    if (cls == nullptr) {
        return nullptr;
    }
    bool complete = true;
    for (const IvarEntry& ivar : definition.ivars) {
        // Once one entry is refused, the short circuit skips all the remaining ones.
        complete = complete &&
                   AddIvar(cls, ivar.name.c_str(), ivar.size, ivar.alignment, ivar.types.c_str());
    }
    // Class methods go to the class of the class object itself, where messages to the class are
    // looked up.
    complete = complete && AddMethods(cls, definition.instanceMethods) &&
               AddMethods(ObjectClass(AsId(cls)), definition.classMethods);
    if (!complete) {
        DisposeClassPair(cls);
        return nullptr;
    }
    RegisterClassPair(cls);
    return cls;
}

void CountAllocation() {
    // Relaxed order is enough: the count guards no other memory.
    gLiveObjects.fetch_add(1, std::memory_order_relaxed);
}

void CountDeallocation() {
    gLiveObjects.fetch_sub(1, std::memory_order_relaxed);
}

CFStringRef CreateString(std::string_view text) {
    return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text.data()),
                                   static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

CFStringRef AutoreleasedString(std::string_view text) {
    return static_cast<CFStringRef>(AutoreleaseCF(CreateString(text)));
}

std::string ReadString(CFStringRef string) {
    if (string == nullptr) {
        return {};
    }
    const CFRange whole = CFRangeMake(0, CFStringGetLength(string));
    CFIndex size = 0;
    // The first call only measures, because UTF-8 may need more bytes than the string's length:
    // "é" has length 1 but takes 2 bytes. Both calls must pass the same encoding and the same "?"
    // for characters that cannot be converted, or the sizes would differ.
    CFStringGetBytes(string, whole, kCFStringEncodingUTF8, '?', false, nullptr, 0, &size);
    std::string text(static_cast<std::size_t>(size), '\0');
    CFStringGetBytes(string, whole, kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(text.data()), size, &size);
    return text;
}

std::string Address(const void* object) {
    // Room for "0x", two hex digits for each byte of a pointer and the final zero: 19 characters
    // with 8-byte pointers.
    char text[2 + 2 * sizeof(void*) + 1];
    std::snprintf(text, sizeof text, "%p", object);
    return text;
}

} // namespace internal

void RegisterFoundation() {
    static std::once_flag once;
    // Threads that arrive meanwhile wait until all three calls are done.
    std::call_once(once, [] {
        internal::MakeRootClass();
        internal::MakeNotificationClass();
        internal::MakeProcessInfoClass();
    });
}

Class NSClassFromString(CFStringRef name) {
    RegisterFoundation();
    if (name == nullptr) {
        return nullptr;
    }
    const std::string text = internal::ReadString(name);
    // c_str() would end at an embedded U+0000, so "NSObject" followed by one and more text would
    // wrongly find NSObject.
    return text.find('\0') == std::string::npos ? LookUpClass(text.c_str()) : nullptr;
}

Sel NSSelectorFromString(CFStringRef name) {
    RegisterFoundation();
    const std::string text = internal::ReadString(name);
    // A nil name is read as empty text, so this test covers it too.
    if (text.empty() || text.find('\0') != std::string::npos) {
        return nullptr;
    }
    return Selector(text.c_str());
}

CFStringRef NSStringFromSelector(Sel selector) {
    return selector ? internal::AutoreleasedString(SelectorName(selector)) : nullptr;
}

Class MakeClass(const ClassDefinition& definition) {
    RegisterFoundation();
    return internal::MakeClassNow(definition);
}

void SetUncaughtExceptionHandler(UncaughtExceptionHandler handler) {
    // Null brings back the default handler, which keeps the stored pointer callable.
    gUncaughtHandler.store(handler ? handler : &WriteToStandardError);
}

void ReportUncaughtException(std::exception_ptr error) noexcept {
    try {
        // An exception leaving this noexcept function would end the process, hence the catch-all.
        gUncaughtHandler.load()(error);
    } catch (...) {
        // The handler itself failed; nothing is left that could report it.
    }
}

std::int64_t LiveObjectCount() {
    return gLiveObjects.load(std::memory_order_relaxed);
}

} // namespace objc
