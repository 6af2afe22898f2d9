#pragma once
// What the writers see of a value: its property-list kind and the parts of containers.

#include "platform/cf/CFBase.h"

#include <string>
#include <vector>

namespace plist {

enum class PlistKind {
    String,
    Integer,  // signed 64-bit
    Unsigned, // above INT64_MAX
    Real32,
    Real64,
    Boolean,
    Date,
    Data,
    Array,
    Dictionary,
    Null,  // only the binary format holds it
    Other, // not a property-list type
};

PlistKind kindOf(CFTypeRef value);

// The name of the value's type for error messages.
std::string typeName(CFTypeRef value);

// Each writer's guard against nesting: the container that would go one level deeper than the
// limit makes the write fail.
void checkWriteDepth(int depth);

SInt64 integerValue(CFTypeRef number);
double realValue(CFTypeRef number);
float real32Value(CFTypeRef number);

void arrayValues(CFTypeRef array, std::vector<CFTypeRef>& values);
void dictionaryEntries(CFTypeRef dict, std::vector<CFTypeRef>& keys,
                       std::vector<CFTypeRef>& values);

} // namespace plist
