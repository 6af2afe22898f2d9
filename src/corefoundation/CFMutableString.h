#pragma once
// A mutable platform string; the factory makes one at mutability 2.

#include "corefoundation/CFString.h"

#include <cstdint>
#include <string>

namespace CoreFoundation {

class CFMutableString : public CFString {
public:
    CFMutableString(CFTypeRef ref, bool owned);
    // An empty mutable string; capacity 0 means no limit.
    explicit CFMutableString(std::int64_t capacity);
    explicit CFMutableString(const std::string& text);

    // Appends the UTF-8 text; nothing happens for a wrapper holding nil or text that is not UTF-8.
    void Append(const std::string& text);
    // Case mapping in place with the system locale; nothing happens without one.
    void ToLowercase();
    void ToUppercase();
};

} // namespace CoreFoundation
