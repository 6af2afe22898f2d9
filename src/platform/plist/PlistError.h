#pragma once
// The codec's internal failure: a readable description that the public entry points turn into a
// CFError of the Cocoa domain.

#include "platform/cf/CFBase.h"

#include <stdexcept>
#include <string>

namespace plist {

class PlistError : public std::runtime_error {
public:
    PlistError(CFIndex code, const std::string& description)
        : std::runtime_error(description), code_(code) {}
    CFIndex code() const { return code_; }

private:
    CFIndex code_;
};

// A document that cannot be read.
[[noreturn]] void throwCorrupt(const std::string& description);
// A value that cannot be written in the requested format.
[[noreturn]] void throwUnwritable(const std::string& description);

// What the readers and writers say of a value nested deeper than kCFPropertyListMaxDepth.
std::string tooDeepDescription();

// An owned CFError of kCFErrorDomainCocoa whose description is the given text.
CFErrorRef createError(CFIndex code, const std::string& description);

} // namespace plist
