#pragma once
#include "platform/cf/CFBase.h"

// Singletons: every path that produces a boolean answers one of these two objects.
extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;

CFTypeID CFBooleanGetTypeID();
Boolean CFBooleanGetValue(CFBooleanRef boolean);

// The null singleton.
extern const CFNullRef kCFNull;
CFTypeID CFNullGetTypeID();
