#pragma once
// The framework's run-time exception family. Code that expects a failure catches the specific
// class; anything uncaught ends in the application's handler.

#include <stdexcept>
#include <string>

namespace framework {

class RuntimeException : public std::runtime_error {
public:
    explicit RuntimeException(std::string message = {}) : std::runtime_error(std::move(message)) {}
    std::string Message() const { return what(); }
};

class NilObjectException : public RuntimeException {
    using RuntimeException::RuntimeException;
};
class OutOfBoundsException : public RuntimeException {
    using RuntimeException::RuntimeException;
};
class TypeMismatchException : public RuntimeException {
    using RuntimeException::RuntimeException;
};
class KeyNotFoundException : public RuntimeException {
    using RuntimeException::RuntimeException;
};
class UnsupportedOperationException : public RuntimeException {
    using RuntimeException::RuntimeException;
};
class FunctionNotFoundException : public RuntimeException {
    using RuntimeException::RuntimeException;
};
class IllegalCastException : public RuntimeException {
    using RuntimeException::RuntimeException;
};

} // namespace framework
