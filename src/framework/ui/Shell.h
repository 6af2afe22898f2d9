#pragma once
// The framework's shell object: runs one program and keeps what it answered. The command is a
// program and its arguments, never a command line for a shell.

#include "framework/ui/ShellTypes.h"

namespace framework {

class Shell {
public:
    explicit Shell(ShellOptions options = {}) : options_(std::move(options)) {}

    // Blocks until the program has ended or the time limit has stopped it.
    void Execute(const QString& program, const QStringList& args = {});

    // Output of the last run as UTF-8 text.
    QString Result() const { return QString::fromUtf8(last_.output); }
    int ExitCode() const { return last_.exitCode; }
    const ShellResult& LastRun() const { return last_; }

private:
    ShellOptions options_;
    ShellResult last_;
};

} // namespace framework
