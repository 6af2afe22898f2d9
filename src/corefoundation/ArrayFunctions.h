#pragma once
// The module's extension methods on arrays: element index as a retained wrapper, as a retained
// string, and every element as text.

#include "corefoundation/CFArray.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace CoreFoundation {

class CFString;

// Element index wrapped by the factory at the mutability (retained: the wrapper keeps it alive).
std::shared_ptr<CFType> CFValue(const CFArray& array, std::int64_t index, Mutability mutability);
std::shared_ptr<CFType> CFValue(const std::shared_ptr<const CFArray>& array, std::int64_t index,
                                Mutability mutability);
// Element index as a string with a retain of its own. An element of another type raises
// TypeMismatchException "Value &h<address> at index <i> has unexpected type <type>.".
std::shared_ptr<CFString> CFStringRefValue(const std::shared_ptr<const CFArray>& array,
                                           std::int64_t index);
// Every element as text, in order; the first element that is no string raises as above.
std::vector<std::string> StringValues(const std::shared_ptr<const CFArray>& array);

} // namespace CoreFoundation
