#pragma once
// Internal to the Core Foundation stand-in: the header every object starts with, the type-ID
// table, the per-type class records and the helpers the type files share. Code outside
// platform/cf uses the public headers only.

#include "platform/cf/CFBase.h"
#include "platform/cf/CFObjectPool.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace cf {

// Small, stable and never 0. Reserved IDs keep their number until their type is built.
enum TypeID : CFTypeID {
    kNullTypeID = 1,
    kBooleanTypeID = 2,
    kStringTypeID = 3,
    kNumberTypeID = 4,
    kDataTypeID = 5,
    kDateTypeID = 6,
    kArrayTypeID = 7,
    kDictionaryTypeID = 8,
    kErrorTypeID = 9,
    kBundleTypeID = 10,
    kURLTypeID = 11,
    kLocaleTypeID = 12,
    kNumberFormatterTypeID = 13,
    kTypeIDLimit = 32,
};

struct ClassRecord {
    const char* name;
    // Frees an object whose last retain went; NULL for types that only have immortal instances.
    void (*finalize)(CFTypeRef cf);
    // Value equality of two objects of this type; NULL means identity.
    bool (*equal)(CFTypeRef a, CFTypeRef b);
    // Consistent with equal; NULL means the address.
    CFHashCode (*hash)(CFTypeRef cf);
    // The text after "<CFName 0x...>" in the description, UTF-8; NULL means none.
    std::string (*describe)(CFTypeRef cf);
};

// The record of each type, defined in the type's own file.
extern const ClassRecord kNullClass;
extern const ClassRecord kBooleanClass;
extern const ClassRecord kStringClass;
extern const ClassRecord kNumberClass;
extern const ClassRecord kDataClass;
extern const ClassRecord kDateClass;
extern const ClassRecord kArrayClass;
extern const ClassRecord kDictionaryClass;
extern const ClassRecord kErrorClass;
extern const ClassRecord kBundleClass;
extern const ClassRecord kURLClass;
extern const ClassRecord kLocaleClass;
extern const ClassRecord kNumberFormatterClass;

// The class record of a type ID, or nullptr when no type has that ID (yet).
const ClassRecord* classRecord(CFTypeID type_id);

inline constexpr std::uint32_t kLiveMagic = 0xCF0B1EC7u;
inline constexpr std::uint32_t kDeadMagic = 0xDEADCF00u;
// Immortal objects start with this many retains and are never freed; a release that would take
// one below it means the count was lost.
inline constexpr CFIndex kImmortalRetainCount = CFIndex{1} << 40;

// Ordinary objects belong to one thread at a time, so their retain counts are plain integers;
// only the immortal ones, which any thread may share, count atomically.
struct Object {
    constexpr Object(CFTypeID type, bool is_mutable, bool is_immortal)
        : retain_count(is_immortal ? kImmortalRetainCount : 1),
          type_id(static_cast<std::uint16_t>(type)), mutable_object(is_mutable),
          immortal(is_immortal) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    mutable CFIndex retain_count;
    mutable std::uint32_t magic = kLiveMagic;
    std::uint16_t type_id;
    bool mutable_object;
    bool immortal;
};

// Reports a broken invariant that leaves memory in doubt (a freed or foreign pointer, an
// over-release) on standard error and aborts: nothing can safely go on.
[[noreturn]] void die(const char* function, const std::string& what);
// Misuse that is caught before anything changes: throws std::invalid_argument.
[[noreturn]] void throwInvalid(const char* function, const std::string& what);
// A range or index outside the object: throws std::out_of_range.
[[noreturn]] void throwRange(const char* function, const std::string& what);
// A change to an immutable object, or growth past a fixed capacity: throws std::logic_error.
[[noreturn]] void throwImmutable(const char* function);
[[noreturn]] void throwCapacity(const char* function, CFIndex capacity);
// Throws std::out_of_range unless the range lies inside [0, length).
void checkRange(CFRange range, CFIndex length, const char* function);

// The header of a live object; NULL throws, a pointer that is no live object aborts.
const Object* header(CFTypeRef cf, const char* function);

// The object as its type; NULL or another type throws std::invalid_argument.
template <class T> const T* as(CFTypeRef cf, CFTypeID type_id, const char* function) {
    const Object* object = header(cf, function);
    if (object->type_id != type_id) {
        const ClassRecord* expected = classRecord(type_id);
        throwInvalid(function, std::string("expected a ") + (expected ? expected->name : "?") +
                                   ", got a " + classRecord(object->type_id)->name);
    }
    return static_cast<const T*>(object);
}

// As as(), and the object must be mutable.
template <class T> T* asMutable(const void* cf, CFTypeID type_id, const char* function) {
    const T* object = as<T>(cf, type_id, function);
    if (!object->mutable_object) {
        throwImmutable(function);
    }
    return const_cast<T*>(object);
}

// Makes an object that is still being built immutable before it is handed out.
inline void freeze(CFTypeRef cf) {
    const_cast<Object*>(static_cast<const Object*>(cf))->mutable_object = false;
}

// Counts the objects that are alive, immortal ones excluded.
void noteCreated();
void noteFinalized();

// A new object with one retain, owned by the caller.
template <class T, class... Args> T* create(Args&&... args) {
    static_assert(alignof(T) <= ObjectPool::kGranule);
    void* memory = allocateObject(sizeof(T));
    T* object = nullptr;
    try {
        object = ::new (memory) T(std::forward<Args>(args)...);
    } catch (...) {
        freeObject(memory, sizeof(T));
        throw;
    }
    noteCreated();
    return object;
}

// The finalize function of a class record for objects made by create<T>().
template <class T> void destroy(CFTypeRef cf) {
    T* object = static_cast<T*>(const_cast<Object*>(static_cast<const Object*>(cf)));
    object->magic = kDeadMagic;
    object->~T();
    freeObject(object, sizeof(T));
    noteFinalized();
}

// A process-wide value built on first use and never destroyed, so that code running while the
// process exits still finds it.
template <class T> class Immortal {
public:
    template <class... Args> explicit Immortal(Args&&... args) {
        ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
    }
    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }
    T* operator->() { return &get(); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

// "0x" and the address in lower-case hexadecimal.
std::string addressText(const void* pointer);
// The description of cf as UTF-8 text, or "<0x...>" when describe is false (no callbacks).
std::string descriptionText(CFTypeRef cf);

// The description of a value held by a container, through the container's description callback;
// "<0x...>" when it has none.
std::string valueDescription(CFStringRef (*copy_description)(const void*), const void* value);

// Mixes a hash so that its low bits are usable as a table index.
inline std::uint64_t mixHash(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

} // namespace cf
