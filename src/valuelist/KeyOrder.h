#pragma once
// The order in which the value list shows the entries of a dictionary: by key ignoring case (as
// the framework folds text), keys that are equal so in their exact order, so that the rows never
// swap places from one rebuild to the next.

#include "platform/cf/CFBase.h"

#include <cstdint>
#include <span>
#include <vector>

// The places of keys (dictionary keys, each alive throughout the call) in that order. What the
// sort holds besides the answer is a few dozen bytes a key, and the folded text of the keys that
// folding changes.
std::vector<std::uint32_t> KeyOrder(std::span<const void* const> keys);
