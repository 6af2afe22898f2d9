#pragma once
// URLs. Only the type is known so far: its ID is reserved so code above can recognise URLs.

#include "platform/cf/CFBase.h"

CFTypeID CFURLGetTypeID();
