#pragma once
// Immutable byte data. Every transfer to or from a MemoryBlock copies: a value never shares
// storage with a buffer.

#include "corefoundation/CFPropertyList.h"
#include "corefoundation/CFType.h"
#include "framework/MemoryBlock.h"

namespace CoreFoundation {

class CFData : public CFType, public CFPropertyList {
public:
    CFData(CFTypeRef ref, bool owned);
    // A copy of all the buffer's bytes; a nil buffer gives a wrapper that holds nil.
    explicit CFData(const framework::MemoryBlock& bytes);

    static CFTypeID ClassID();
    CFTypeRef Reference() const override;
    // A new buffer with a copy of the bytes; size 0 (never nil) for a wrapper holding nil.
    framework::MemoryBlock Data() const;

protected:
    CFTypeID Event_ClassID() const override;
    framework::Variant Event_VariantValue() const override;
};

} // namespace CoreFoundation
