/*
 * Swaps in a sink that shares ownership of the line vector, so a copy of the sink that outlives
 * this object still appends to live memory.
 */
#include "framework/DebugLogCapture.h"

namespace framework {

DebugLogCapture::DebugLogCapture() : mLines(std::make_shared<std::vector<std::string>>()) {
    mPrevious = System::SetDebugLogSink(
        [lines = mLines](const std::string& line) { lines->push_back(line); });
}

DebugLogCapture::~DebugLogCapture() {
    System::SetDebugLogSink(std::move(mPrevious));
}

} // namespace framework
