/*
 * Gives the writers a plain view of Core Foundation values. A writer first asks kindOf what a
 * value is and then calls the accessor for that kind; the accessors cast without checking, so
 * calling one for another kind breaks that contract. Container contents are handed out as borrowed
 * references, which hold only while the container lives and is unchanged.
 */
#include "platform/plist/PlistValue.h"

#include "platform/cf/CFArray.h"
#include "platform/cf/CFBoolean.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDate.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"
#include "platform/plist/OwnedCF.h"
#include "platform/plist/PlistError.h"
#include "platform/plist/Utf.h"

namespace plist {

namespace {

// Type ids come from function calls and are not constants, so they are compared one by one and not
// in a switch.
struct TypeIds {
    CFTypeID string = CFStringGetTypeID();
    CFTypeID number = CFNumberGetTypeID();
    CFTypeID boolean = CFBooleanGetTypeID();
    CFTypeID date = CFDateGetTypeID();
    CFTypeID data = CFDataGetTypeID();
    CFTypeID array = CFArrayGetTypeID();
    CFTypeID dictionary = CFDictionaryGetTypeID();
    CFTypeID null = CFNullGetTypeID();
};

const TypeIds& typeIds() {
    // Filled on the first call and shared by later ones; the language makes this initialisation
    // happen once even between threads.
    static const TypeIds ids;
    return ids;
}

PlistKind numberKind(CFNumberRef number) {
    // Only the 32-bit float type counts as Real32; other floating types are treated as Real64.
    if (CFNumberIsFloatType(number)) {
        return CFNumberGetType(number) == kCFNumberFloat32Type ? PlistKind::Real32
                                                               : PlistKind::Real64;
    }
    // Values above INT64_MAX need a kind of their own because integerValue returns a signed
    // number.
    return _CFNumberIsUnsigned64(number) ? PlistKind::Unsigned : PlistKind::Integer;
}

} // namespace

PlistKind kindOf(CFTypeRef value) {
    const TypeIds& ids = typeIds();
    const CFTypeID type = CFGetTypeID(value);
    if (type == ids.string) {
        return PlistKind::String;
    }
    if (type == ids.number) {
        return numberKind(static_cast<CFNumberRef>(value));
    }
    if (type == ids.dictionary) {
        return PlistKind::Dictionary;
    }
    if (type == ids.array) {
        return PlistKind::Array;
    }
    if (type == ids.boolean) {
        return PlistKind::Boolean;
    }
    if (type == ids.date) {
        return PlistKind::Date;
    }
    if (type == ids.data) {
        return PlistKind::Data;
    }
    if (type == ids.null) {
        return PlistKind::Null;
    }
    // An unmatched type is reported as a kind and not thrown here, which leaves the response to
    // the caller.
    return PlistKind::Other;
}

std::string typeName(CFTypeRef value) {
    const OwnedCF name = adopt(CFCopyTypeIDDescription(CFGetTypeID(value)));
    if (!name) {
        return "an unknown type";
    }
    std::vector<UniChar> units;
    copyCharacters(static_cast<CFStringRef>(name.get()), units);
    std::string text;
    appendUtf16AsUtf8(text, units.data(), units.size());
    return text;
}

void checkWriteDepth(int depth) {
    // A depth equal to the limit still passes; the first one beyond it throws.
    if (depth > kCFPropertyListMaxDepth) {
        throwUnwritable(tooDeepDescription());
    }
}

SInt64 integerValue(CFTypeRef number) {
    // Starts at zero so that the result is defined even if the call stores nothing.
    SInt64 value = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt64Type, &value);
    return value;
}

double realValue(CFTypeRef number) {
    double value = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberFloat64Type, &value);
    return value;
}

// Reads at 32 bits, so a Real32 can be written at its own width without a detour through double.
float real32Value(CFTypeRef number) {
    float value = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberFloat32Type, &value);
    return value;
}

void arrayValues(CFTypeRef array, std::vector<CFTypeRef>& values) {
    const auto ref = static_cast<CFArrayRef>(array);
    const CFIndex count = CFArrayGetCount(ref);
    // Resizing to the exact count lets a caller reuse one vector: what an earlier container left
    // is cut off or overwritten.
    values.resize(static_cast<std::size_t>(count));
    if (count > 0) {
        CFArrayGetValues(ref, CFRangeMake(0, count), values.data());
    }
}

void dictionaryEntries(CFTypeRef dict, std::vector<CFTypeRef>& keys,
                       std::vector<CFTypeRef>& values) {
    const auto ref = static_cast<CFDictionaryRef>(dict);
    const auto count = static_cast<std::size_t>(CFDictionaryGetCount(ref));
    // keys[i] and values[i] belong together. The order is whatever the dictionary gives, so a
    // caller that wants sorted output must move both alike.
    keys.resize(count);
    values.resize(count);
    if (count > 0) {
        CFDictionaryGetKeysAndValues(ref, keys.data(), values.data());
    }
}

} // namespace plist
