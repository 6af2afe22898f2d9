#pragma once
// The framework's System module: the system log and the run-time lookup of functions by name.

#include <functional>
#include <string>
#include <string_view>

namespace framework::System {

// Writes the text as one plain line to the system log (standard error, unless a test has put its
// own sink in place). Line breaks inside the text become blanks, so one call is one line.
void DebugLog(std::string_view text);

// Where log lines go. Answers the sink that was in place; an empty function restores standard
// error. Tests use DebugLogCapture rather than calling this directly.
using LogSink = std::function<void(const std::string& line)>;
LogSink SetDebugLogSink(LogSink sink);

// True when a library has registered a function of that name (FunctionRegistry) and no test hides
// it. The library name compares ignoring case.
bool IsFunctionAvailable(std::string_view name, std::string_view library);

} // namespace framework::System
