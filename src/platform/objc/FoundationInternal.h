#pragma once
// Shared by the Foundation's own source files.

#include "platform/cf/CFBase.h"
#include "platform/objc/Foundation.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace objc::internal {

// The root class "NSObject"; made once, by RegisterFoundation.
Class MakeRootClass();
void MakeNotificationClass();
void MakeProcessInfoClass();

// MakeClass without registering the Foundation first (for the Foundation's own classes).
Class MakeClassNow(const ClassDefinition& definition);

void CountAllocation();
void CountDeallocation();

// A new string of the UTF-8 text, owned by the caller.
CFStringRef CreateString(std::string_view text);
// An autoreleased string of the text, for a method that hands it out.
CFStringRef AutoreleasedString(std::string_view text);
// The text of a string; "" for nil.
std::string ReadString(CFStringRef string);
// "0x7ffd..." for a description.
std::string Address(const void* object);

} // namespace objc::internal
