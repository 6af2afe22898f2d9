/*
 * Carries a codec failure from where it is found to the caller of the entry points. The throw
 * functions raise a PlistError that pairs the description with a Cocoa code, one for reading and
 * one for writing; createError later packs such a pair into a CFError that its caller owns.
 */
#include "platform/plist/PlistError.h"

#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFError.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"
#include "platform/plist/OwnedCF.h"
#include "platform/plist/Utf.h"

namespace plist {

void throwCorrupt(const std::string& description) {
    throw PlistError(kCFPropertyListReadCorruptError, description);
}

void throwUnwritable(const std::string& description) {
    throw PlistError(kCFPropertyListWriteStreamError, description);
}

std::string tooDeepDescription() {
    return "The property list is nested deeper than " + std::to_string(kCFPropertyListMaxDepth) +
           " levels";
}

CFErrorRef createError(CFIndex code, const std::string& description) {
    // The description may quote the document; whatever it quotes, it must become a string.
    std::string text_utf8 = description;
    // Each pass turns one bad byte into '?' and searches again, so "a\xFFb" becomes "a?b". A '?'
    // is valid by itself, so the loop ends after at most one pass per byte.
    while (const auto bad = findInvalidUtf8(text_utf8)) {
        text_utf8[*bad] = '?';
    }
    const OwnedCF text = adopt(CFStringCreateWithBytes(
        nullptr, reinterpret_cast<const UInt8*>(text_utf8.data()),
        static_cast<CFIndex>(text_utf8.size()), kCFStringEncodingUTF8, false));
    // One string serves both keys, and the dictionary keeps its own reference to it.
    const void* keys[] = {kCFErrorDescriptionKey, kCFErrorDebugDescriptionKey};
    const void* values[] = {text.get(), text.get()};
    const OwnedCF info =
        adopt(CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks,
                                 &kCFTypeDictionaryValueCallBacks));
    return CFErrorCreate(nullptr, kCFErrorDomainCocoa, code,
                         static_cast<CFDictionaryRef>(info.get()));
}

} // namespace plist
