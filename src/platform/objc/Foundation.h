#pragma once
// A small Foundation over the run time: the root class "NSObject" with reference counting and
// autorelease, "NSNotification", "NSProcessInfo", the look-up functions over Core Foundation
// strings, and a maker for classes described by a table. Strings and dictionaries cross messages
// as Core Foundation objects (type encoding "@"); a method that hands one out without a retain
// autoreleases it.
//
// The Foundation registers itself on first use; the program also registers it at start-up.
//
// The root class answers, for instances:
//   alloc, new (class methods); init, retain, release, autorelease, retainCount, dealloc, class,
//   superclass, description, isEqual:, hash, respondsToSelector:, copy, mutableCopy,
//   performSelectorOnMainThread:withObject:waitUntilDone:
// and for classes: class, superclass, description, isEqual:, hash, respondsToSelector:,
//   instancesRespondToSelector:, retain, release, autorelease.

#include "platform/cf/CFBase.h"
#include "platform/objc/ObjCTypes.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace objc {

// Registers the Foundation's classes with the run time, once per process.
void RegisterFoundation();

// The registered class of the name; null for nil or an unknown name.
Class NSClassFromString(CFStringRef name);
// The selector of the name; null for nil, an empty name or a name holding U+0000.
Sel NSSelectorFromString(CFStringRef name);
// The selector's name as a string that the caller does not own (autoreleased); nil for null.
CFStringRef NSStringFromSelector(Sel selector);

// A class described in one place: its name, its superclass's name, and tables of methods and
// instance variables.
struct MethodEntry {
    std::string selector; // with its colons: "controlTextDidChange:"
    Imp implementation;   // objc::AsImp(&Function)
    std::string types;    // the type encoding: "v@:@"
};
struct IvarEntry {
    std::string name;
    std::size_t size;
    std::size_t alignment;
    std::string types;
};
struct ClassDefinition {
    std::string name;
    std::string superclass = "NSObject";
    std::vector<MethodEntry> instanceMethods = {};
    std::vector<MethodEntry> classMethods = {};
    std::vector<IvarEntry> ivars = {};
};
// Makes and registers the class; null when the name is taken, the superclass is not a
// registered class, or the run time refuses an instance variable or a method (two entries for
// one selector, say). A refused class is disposed of, so its name stays free.
Class MakeClass(const ClassDefinition& definition);

// Where exceptions go that leave work the Foundation does on its own behalf (a queued
// performSelectorOnMainThread, a release when an event-loop pass drains the autorelease pool).
// The default handler writes the exception to standard error.
using UncaughtExceptionHandler = void (*)(std::exception_ptr);
void SetUncaughtExceptionHandler(UncaughtExceptionHandler handler);
void ReportUncaughtException(std::exception_ptr error) noexcept;

// Instances of the root class and its subclasses now alive (alloc counts in, dealloc out); tests
// compare it before and after.
std::int64_t LiveObjectCount();

} // namespace objc
