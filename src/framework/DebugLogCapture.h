#pragma once
// Collects the lines of System::DebugLog while it lives (for tests), then puts the previous sink
// back.

#include "framework/System.h"

#include <memory>
#include <string>
#include <vector>

namespace framework {

class DebugLogCapture {
public:
    DebugLogCapture();
    ~DebugLogCapture();
    DebugLogCapture(const DebugLogCapture&) = delete;
    DebugLogCapture& operator=(const DebugLogCapture&) = delete;

    const std::vector<std::string>& Lines() const { return *mLines; }

private:
    std::shared_ptr<std::vector<std::string>> mLines;
    System::LogSink mPrevious;
};

} // namespace framework
