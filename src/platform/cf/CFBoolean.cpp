// The two booleans and null: immortal singletons.
#include "platform/cf/CFBoolean.h"

#include "platform/cf/CFRuntime.h"

// Defines the one true, the one false and the one null object, built at compile time and marked
// immortal, and publishes constant pointers to them. Since no others are made, comparing pointers
// is enough to compare values.
struct __CFBoolean : cf::Object {
    constexpr explicit __CFBoolean(bool v) : Object(cf::kBooleanTypeID, false, true), value(v) {}
    bool value;
};

struct __CFNull : cf::Object {
    constexpr __CFNull() : Object(cf::kNullTypeID, false, true) {}
};

namespace cf {
namespace {

constinit __CFBoolean true_object{true};
constinit __CFBoolean false_object{false};
constinit __CFNull null_object;

std::string describeBoolean(CFTypeRef cf) {
    return static_cast<CFBooleanRef>(cf)->value ? "{value = true}" : "{value = false}";
}

} // namespace

// Only the singletons exist, so identity is equality and nothing is ever finalized.
constinit const ClassRecord kBooleanClass = {"CFBoolean", nullptr, nullptr, nullptr,
                                             describeBoolean};
// Null supplies no functions at all, not even a description.
constinit const ClassRecord kNullClass = {"CFNull", nullptr, nullptr, nullptr, nullptr};

} // namespace cf

// Constant initialization makes these pointers usable by the start-up code of any other source
// file.
constinit const CFBooleanRef kCFBooleanTrue = &cf::true_object;
constinit const CFBooleanRef kCFBooleanFalse = &cf::false_object;
constinit const CFNullRef kCFNull = &cf::null_object;

CFTypeID CFBooleanGetTypeID() {
    return cf::kBooleanTypeID;
}

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
    // The type check comes before the read, so another kind of object is refused instead of being
    // read as a boolean.
    return cf::as<__CFBoolean>(boolean, cf::kBooleanTypeID, "CFBooleanGetValue")->value;
}

CFTypeID CFNullGetTypeID() {
    return cf::kNullTypeID;
}
