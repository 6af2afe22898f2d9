/*
 * Sends each log text as one line to a replaceable sink held in a function-local static, and
 * answers function lookups from FunctionRegistry.
 */
#include "framework/System.h"

#include "framework/FunctionRegistry.h"

#include <algorithm>
#include <cstdio>

namespace framework::System {

namespace {

void WriteToStandardError(const std::string& line) {
    std::fputs((line + "\n").c_str(), stderr);
    std::fflush(stderr);
}

LogSink& CurrentSink() {
    static LogSink sink = WriteToStandardError;
    return sink;
}

} // namespace

void DebugLog(std::string_view text) {
    std::string line(text);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    CurrentSink()(line);
}

LogSink SetDebugLogSink(LogSink sink) {
    // The old sink is moved out before the slot is overwritten; the assignment would otherwise
    // destroy the function to be answered.
    LogSink previous = std::move(CurrentSink());
    CurrentSink() = sink ? std::move(sink) : LogSink(WriteToStandardError);
    return previous;
}

bool IsFunctionAvailable(std::string_view name, std::string_view library) {
    return FunctionRegistry::Find(name, library) != nullptr;
}

} // namespace framework::System
