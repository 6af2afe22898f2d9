#pragma once
// Mutable byte data; the factory makes one at mutability 2. Every range is checked against the
// current length: a range outside the data raises OutOfBoundsException and changes nothing.

#include "corefoundation/CFData.h"

#include <cstdint>
#include <memory>
#include <string>

namespace CoreFoundation {

class CFMutableData : public CFData {
public:
    CFMutableData(CFTypeRef ref, bool owned);
    // Empty mutable data.
    CFMutableData();
    // A mutable copy of the source; empty when the source is nil.
    explicit CFMutableData(const std::shared_ptr<const CFData>& source);

    // Each does nothing on a wrapper holding nil. Append does nothing for a nil pointer.
    void Append(const void* bytes, std::int64_t length);
    // The text's stored bytes, all of them.
    void Append(const std::string& text);
    void Delete(std::int64_t offset, std::int64_t length);
    // Replaces the range by new_length bytes; a nil pointer deletes the range.
    void Replace(std::int64_t offset, std::int64_t length, const void* bytes,
                 std::int64_t new_length);

private:
    CFMutableDataRef MutableRef() const;
    void CheckRange(std::int64_t offset, std::int64_t length) const;
};

} // namespace CoreFoundation
