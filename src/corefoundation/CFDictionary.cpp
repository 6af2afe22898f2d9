/*
 * Wraps a platform dictionary for reading: each query first tests the wrapper and its argument for
 * nil, then asks the platform with the bare reference. Keys and values come out as borrowed
 * references that are wrapped without being copied. Conversion to a variant lists the keys and
 * looks each one up again through the same public methods. The callback getters and MutableRef
 * serve creation and the mutable subclass.
 */
#include "corefoundation/CFDictionary.h"

#include "corefoundation/Detail.h"
#include "corefoundation/SystemBundles.h"

namespace CoreFoundation {

namespace {

// The copy has its own table but holds the same key and value objects as the source.
CFDictionaryRef CreateCopy(const std::shared_ptr<const CFDictionary>& source) {
    if (IsNil(source)) {
        return nullptr;
    }
    return CFDictionaryCreateCopy(kCFAllocatorDefault,
                                  detail::As<CFDictionaryRef>(source->Reference()));
}

} // namespace

CFDictionary::CFDictionary(CFTypeRef ref, bool owned) : CFType(ref, owned, ClassID()) {}

CFDictionary::CFDictionary(const std::shared_ptr<const CFDictionary>& source)
    : CFDictionary(CreateCopy(source), true) {}

CFDictionary::CFDictionary(const std::vector<std::shared_ptr<CFType>>& keys,
                           const std::vector<std::shared_ptr<CFType>>& values)
    : CFDictionary(
          [&] {
              // The checks sit in a lambda because the delegated constructor needs a finished
              // reference. Two keys with one value stop here, before the platform would read a
              // second value past the end of the shorter block.
              if (keys.size() != values.size()) {
                  throw framework::OutOfBoundsException();
              }
              // The blocks hold bare references and need to live only until the create call
              // returns, since the standard callbacks retain each key and value for the new
              // dictionary.
              std::vector<const void*> key_block = detail::ReferenceBlock(keys);
              std::vector<const void*> value_block = detail::ReferenceBlock(values);
              return CFDictionaryCreate(kCFAllocatorDefault, key_block.data(), value_block.data(),
                                        static_cast<CFIndex>(key_block.size()), KeyCallbacks(),
                                        ValueCallbacks());
          }(),
          true) {}

CFTypeID CFDictionary::ClassID() {
    static const CFTypeID id = CFDictionaryGetTypeID();
    return id;
}

CFTypeRef CFDictionary::Reference() const {
    return CFType::Reference();
}

std::int64_t CFDictionary::Count() const {
    return IsNil(*this) ? 0 : CFDictionaryGetCount(detail::As<CFDictionaryRef>(Reference()));
}

bool CFDictionary::HasKey(const std::shared_ptr<const CFType>& key) const {
    return !IsNil(*this) && !IsNil(key) &&
           CFDictionaryContainsKey(detail::As<CFDictionaryRef>(Reference()), key->Reference()) != 0;
}

// Takes a bare reference, which the caller must keep alive during the call.
void CFDictionary::Prefetch(CFTypeRef key, bool entry) const {
    if (!IsNil(*this) && key != nullptr) {
        _CFDictionaryPrefetch(detail::As<CFDictionaryRef>(Reference()), key, entry);
    }
}

bool CFDictionary::HasValue(const std::shared_ptr<const CFType>& value) const {
    return !IsNil(*this) && !IsNil(value) &&
           CFDictionaryContainsValue(detail::As<CFDictionaryRef>(Reference()),
                                     value->Reference()) != 0;
}

std::vector<std::shared_ptr<CFType>> CFDictionary::Keys() const {
    std::vector<std::shared_ptr<CFType>> keys;
    const std::int64_t count = Count();
    if (count <= 0) {
        return keys;
    }
    // The platform fills the block without being told its size, so it must have room for exactly
    // the current count of keys. The null second argument skips the values.
    std::vector<const void*> block(static_cast<std::size_t>(count));
    CFDictionaryGetKeysAndValues(detail::As<CFDictionaryRef>(Reference()), block.data(), nullptr);
    keys.reserve(block.size());
    for (const void* key : block) {
        // The dictionary owns the key, so it is passed as not owned and the wrapper takes a retain
        // of its own.
        keys.push_back(NewObject(key, false, kImmutable));
    }
    return keys;
}

std::shared_ptr<CFType> CFDictionary::CFLookup(const std::shared_ptr<const CFType>& key,
                                               const std::shared_ptr<CFType>& fallback,
                                               Mutability mutability) const {
    if (IsNil(*this) || IsNil(key)) {
        return fallback;
    }
    // Presence is judged by the result of the call and not by the pointer, so the fallback is
    // returned only when there is no entry for the key.
    const void* value = nullptr;
    if (CFDictionaryGetValueIfPresent(detail::As<CFDictionaryRef>(Reference()), key->Reference(),
                                      &value) == 0) {
        return fallback;
    }
    return NewObject(value, false, mutability);
}

std::shared_ptr<CFType> CFDictionary::CFValue(const std::shared_ptr<const CFType>& key,
                                              Mutability mutability) const {
    return CFLookup(key, nullptr, mutability);
}

CFTypeID CFDictionary::Event_ClassID() const {
    return ClassID();
}

// A wrapper holding nil has no keys and so converts to an empty dictionary. The looked-up value is
// used without a null test because its key was just listed from this dictionary, which relies on
// no entry being removed during the loop.
framework::Variant CFDictionary::Event_VariantValue() const {
    auto result = std::make_shared<framework::Dictionary>();
    for (const auto& key : Keys()) {
        result->SetValue(key->VariantValue(), CFValue(key, kImmutable)->VariantValue());
    }
    return framework::Variant(result);
}

// These standard callbacks retain and release the keys and compare them by the objects' own
// equality and hash.
const CFDictionaryKeyCallBacks* CFDictionary::KeyCallbacks() {
    return detail::RequiredCallbacks<CFDictionaryKeyCallBacks>(Carbon::Bundle(),
                                                               "kCFTypeDictionaryKeyCallBacks");
}

const CFDictionaryValueCallBacks* CFDictionary::ValueCallbacks() {
    return detail::RequiredCallbacks<CFDictionaryValueCallBacks>(Carbon::Bundle(),
                                                                 "kCFTypeDictionaryValueCallBacks");
}

// Changes only the static type: the object itself must have been created mutable.
CFMutableDictionaryRef CFDictionary::MutableRef() const {
    return detail::As<CFMutableDictionaryRef>(Reference());
}

} // namespace CoreFoundation
