#pragma once
// Umbrella header of the Core Foundation stand-in.

#include "platform/cf/CFBase.h"
#include "platform/cf/CFArray.h"
#include "platform/cf/CFBoolean.h"
#include "platform/cf/CFBundle.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDate.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFError.h"
#include "platform/cf/CFLocale.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFNumberFormatter.h"
#include "platform/cf/CFPreferencesConstants.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"
