/*
 * Counts the live StoppableOperations of a thread; each step runs the observer, then throws if
 * that count is above zero and a signal waits.
 */
#include "framework/ui/OperationStep.h"

#include "framework/ui/SessionEndSignals.h"

#include <utility>

namespace framework {

namespace {

// A count rather than a flag, so nested operations work: 1, 2, then 1 again, still stoppable.
thread_local int gStoppableDepth = 0;

std::function<void()>& Observer() {
    static std::function<void()> observer;
    return observer;
}

} // namespace

const char* SessionEndingStop::what() const noexcept {
    return "the session is ending";
}

StoppableOperation::StoppableOperation() noexcept {
    ++gStoppableDepth;
}

StoppableOperation::~StoppableOperation() {
    --gStoppableDepth;
}

void OperationStep() {
    if (const std::function<void()>& observer = Observer()) {
        observer();
    }
    if (gStoppableDepth > 0 && SessionEndSignals::Waiting()) {
        throw SessionEndingStop();
    }
}

void SetOperationStepObserver(std::function<void()> fn) {
    Observer() = std::move(fn);
}

} // namespace framework
