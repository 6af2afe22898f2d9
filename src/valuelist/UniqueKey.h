#pragma once
// A key that a dictionary does not hold yet, made from the key the user wanted: a blank key
// becomes "New item"; a taken key ending in " - " and a count gets the next count, any other taken
// key " - 2". The count is a canonical decimal number (no sign, no leading zero) counted up as an
// integer; one too large to count up is treated as no count, so the search always ends.

#include <functional>
#include <string>

// taken answers whether the dictionary holds a key (compared exactly).
std::string UniqueKey(const std::function<bool(const std::string&)>& taken, std::string key);
