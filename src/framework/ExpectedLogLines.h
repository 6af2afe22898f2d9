#pragma once
// While it lives, the lines of System::DebugLog that a run provokes on purpose are dropped; every
// other line goes on to the sink that was in place, which it then puts back. For programs that
// show failures on purpose (screenshots, benchmarks), whose output must still carry real ones.

#include "framework/System.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace framework {

class ExpectedLogLines {
public:
    // Lines equal to one of these are expected.
    explicit ExpectedLogLines(std::vector<std::string> lines);
    ~ExpectedLogLines();
    ExpectedLogLines(const ExpectedLogLines&) = delete;
    ExpectedLogLines& operator=(const ExpectedLogLines&) = delete;

    // How many expected lines were dropped.
    std::size_t Dropped() const;

private:
    struct State {
        std::vector<std::string> expected;
        System::LogSink previous;
        std::size_t dropped = 0;
    };
    std::shared_ptr<State> mState;
};

} // namespace framework
