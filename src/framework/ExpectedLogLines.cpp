/*
 * Installs a filter in front of the current sink. The filter and this object share one state, so
 * Dropped() sees the filter's count, and the former sink stays reachable for forwarding until the
 * destructor moves it back.
 */
#include "framework/ExpectedLogLines.h"

#include <algorithm>

namespace framework {

ExpectedLogLines::ExpectedLogLines(std::vector<std::string> lines)
    : mState(std::make_shared<State>()) {
    mState->expected = std::move(lines);
    mState->previous = System::SetDebugLogSink([state = mState](const std::string& line) {
        if (std::find(state->expected.begin(), state->expected.end(), line) !=
            state->expected.end()) {
            ++state->dropped;
            return;
        }
        state->previous(line);
    });
}

ExpectedLogLines::~ExpectedLogLines() {
    System::SetDebugLogSink(std::move(mState->previous));
}

std::size_t ExpectedLogLines::Dropped() const {
    return mState->dropped;
}

} // namespace framework
