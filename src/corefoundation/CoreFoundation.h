#pragma once
// The Core Foundation value layer: wrappers over platform values and the module's functions.
//
// Naming. A class and a module function never share a name: the module function that turns a
// plain value into a wrapper of that class is spelled Make<Class> (MakeCFString, MakeCFBoolean,
// MakeCFNumber). Conversions of a wrapper to a plain value are <Kind>Value() (StringValue,
// BooleanValue, DateValue, Data for bytes); the assignment form of an accessor is Set<Name>
// (CFMutableArray::SetValue, CFMutableDictionary::SetCFValue). Extension methods are free
// functions taking the extended object first (Clone, XMLValue, CFValue, StringValues,
// CFStringRefValue, FileManager::POSIXPath).
//
// Nil. A wrapper that holds no reference is an ordinary value. Ask IsNil(x), which is true for a
// null pointer and for a wrapper holding nil alike; identity is Operator_Compare (or
// IsSameReference), value equality is Equals.
//
// Ownership. Every wrapper owns one retain of its reference: pass owned = true for a reference
// from a Create or Copy call (the wrapper takes that retain over) and false for one from a Get
// call or a constant (the wrapper retains). The factory CFType::NewObject picks the class.

#include "corefoundation/ArrayFunctions.h"
#include "corefoundation/CFArray.h"
#include "corefoundation/CFBoolean.h"
#include "corefoundation/CFBundle.h"
#include "corefoundation/CFData.h"
#include "corefoundation/CFDate.h"
#include "corefoundation/CFDictionary.h"
#include "corefoundation/CFError.h"
#include "corefoundation/CFMutableArray.h"
#include "corefoundation/CFMutableData.h"
#include "corefoundation/CFMutableDictionary.h"
#include "corefoundation/CFMutableString.h"
#include "corefoundation/CFNull.h"
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFPreferences.h"
#include "corefoundation/CFPropertyList.h"
#include "corefoundation/CFString.h"
#include "corefoundation/CFType.h"
#include "corefoundation/CFURL.h"
#include "corefoundation/FileManager.h"
#include "corefoundation/PlatformStrings.h"
#include "corefoundation/PropertyListFunctions.h"
#include "corefoundation/SystemBundles.h"
