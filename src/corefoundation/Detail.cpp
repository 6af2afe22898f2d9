/*
 * Formats a reference as hexadecimal text and gathers the references of wrappers into one block.
 */
#include "corefoundation/Detail.h"

#include <cinttypes>
#include <cstdio>

namespace CoreFoundation::detail {

std::string HexAddress(CFTypeRef ref) {
    // Two digits for each byte and the terminator: 17 characters with 8-byte pointers.
    char text[2 * sizeof(void*) + 1];
    std::snprintf(text, sizeof text, "%" PRIXPTR, reinterpret_cast<std::uintptr_t>(ref));
    return text;
}

std::vector<const void*> ReferenceBlock(const std::vector<std::shared_ptr<CFType>>& values) {
    std::vector<const void*> block;
    block.reserve(values.size());
    for (const auto& value : values) {
        if (IsNil(value)) {
            throw framework::NilObjectException();
        }
        // The block holds plain pointers, so the wrappers must outlive its use.
        block.push_back(value->Reference());
    }
    return block;
}

} // namespace CoreFoundation::detail
