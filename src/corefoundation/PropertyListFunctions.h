#pragma once
// Whole property-list values: deep copy, parse and XML text.

#include "corefoundation/CFPropertyList.h"
#include "corefoundation/CFType.h"

#include <memory>
#include <string>

namespace CoreFoundation {

class CFData;

// A deep copy that shares nothing with the value, wrapped to match the mutability; nil for a nil
// value or when the platform makes no copy.
std::shared_ptr<CFPropertyList> Clone(const std::shared_ptr<const CFPropertyList>& value,
                                      Mutability mutability);
// Parses XML or binary property-list data. A parse error answers nil and puts the platform's
// description of it in message; a success sets message to "". Never a partial value.
std::shared_ptr<CFPropertyList> NewCFPropertyList(const std::shared_ptr<const CFData>& data,
                                                  Mutability mutability, std::string& message);
// The same, parsing the bytes where they lie: a large text is not copied first. What the data
// holds afterwards is the parser's.
std::shared_ptr<CFPropertyList>
NewCFPropertyListInPlace(CFMutableDataRef data, Mutability mutability, std::string& message);
// The value as an XML property-list document in UTF-8; "" when none can be made.
std::string XMLValue(const std::shared_ptr<const CFPropertyList>& value);

} // namespace CoreFoundation
