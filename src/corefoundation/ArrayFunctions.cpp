/*
 * Reads array elements as wrappers or as text. CFArray::Value only lends a reference, so the
 * functions wrap it with owned set to false. The overloads taking a pointer pass through Checked
 * first, and StringValues builds on CFStringRefValue, so one element of another type ends the
 * whole conversion with an exception.
 */
#include "corefoundation/ArrayFunctions.h"

#include "corefoundation/CFString.h"
#include "corefoundation/Detail.h"

namespace CoreFoundation {

namespace {

// Only a null pointer raises here. A wrapper holding nil passes, and StringValues then sees a
// count of 0 and returns an empty list.
const CFArray& Checked(const std::shared_ptr<const CFArray>& array) {
    if (!array) {
        throw framework::NilObjectException();
    }
    return *array;
}

} // namespace

std::shared_ptr<CFType> CFValue(const CFArray& array, std::int64_t index, Mutability mutability) {
    return CFType::NewObject(array.Value(index), false, mutability);
}

std::shared_ptr<CFType> CFValue(const std::shared_ptr<const CFArray>& array, std::int64_t index,
                                Mutability mutability) {
    return CFValue(Checked(array), index, mutability);
}

std::shared_ptr<CFString> CFStringRefValue(const std::shared_ptr<const CFArray>& array,
                                           std::int64_t index) {
    // An array wrapper holding nil has no elements at all.
    if (IsNil(Checked(array))) {
        throw framework::OutOfBoundsException();
    }
    const CFTypeRef element = array->Value(index);
    if (CFGetTypeID(element) != CFString::ClassID()) {
        throw framework::TypeMismatchException(
            "Value &h" + detail::HexAddress(element) + " at index " + std::to_string(index) +
            " has unexpected type " + CFType::TypeDescription(CFGetTypeID(element)) + ".");
    }
    return std::make_shared<CFString>(element, false);
}

std::vector<std::string> StringValues(const std::shared_ptr<const CFArray>& array) {
    std::vector<std::string> texts;
    const std::int64_t count = Checked(array).Count();
    texts.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        texts.push_back(CFStringRefValue(array, i)->StringValue());
    }
    return texts;
}

} // namespace CoreFoundation
