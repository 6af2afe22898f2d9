#pragma once
// A long operation (a paste or an undo of many entries, the rebuild of many rows that follows)
// runs inside a StoppableOperation and calls OperationStep() between its steps. Once a signal
// that ends the session has come, the operation stops at its next step: OperationStep throws
// SessionEndingStop, which Guard lets go without a report, and the next pass of the event loop
// ends the program as the signal asks. What the operation wrote before stays written; a step
// never stops halfway. Outside a StoppableOperation (a window being made, say) nothing stops.
//
//     void List::Paste() {
//         const framework::StoppableOperation operation;
//         Parse();
//         framework::OperationStep();
//         WriteTheFile();
//         framework::OperationStep();
//         MakeTheRowsAgain();
//     }

#include <exception>
#include <functional>

namespace framework {

class SessionEndingStop : public std::exception {
public:
    const char* what() const noexcept override;
};

// While one lives on this thread, OperationStep may stop what runs.
class StoppableOperation {
public:
    StoppableOperation() noexcept;
    ~StoppableOperation();
    StoppableOperation(const StoppableOperation&) = delete;
    StoppableOperation& operator=(const StoppableOperation&) = delete;
};

// Throws SessionEndingStop inside a StoppableOperation when a session-end signal waits for the
// event loop.
void OperationStep();

// Tests: fn runs at each step, before the signal is looked at (an empty fn: nothing runs).
void SetOperationStepObserver(std::function<void()> fn);

} // namespace framework
