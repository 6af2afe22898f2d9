#pragma once
// Plain values that describe one run of an external program.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

namespace framework {

struct ShellOptions {
    // A program still running after this long is killed.
    std::chrono::milliseconds timeLimit{30000};
    // Output beyond this many bytes is read and thrown away, so the child never blocks on a full
    // pipe and a chatty program cannot exhaust memory.
    qint64 outputCap = 4 * 1024 * 1024;
    QString workingDirectory;
    // True: only standard output is kept; standard error goes on to this program's own.
    bool standardOutputOnly = false;
    // The program's whole environment ("NAME=value" entries); empty: this program's own.
    QStringList environment;
};

struct ShellResult {
    bool started = false;
    bool timedOut = false;
    bool crashed = false;
    bool truncated = false;
    int exitCode = -1;
    // Standard output and standard error, interleaved as the program wrote them (standard output
    // alone with standardOutputOnly).
    QByteArray output;

    bool Succeeded() const { return started && !timedOut && !crashed && exitCode == 0; }
};

struct OpenFileRequest {
    QString title;
    // A line of text shown in the dialog that says what to choose.
    QString prompt;
    // Qt name filters, for example "Property List (*.plist)".
    QStringList nameFilters;
    QString directory;
    bool multiple = false;
    // Folders whose names end in one of these (ignoring case, ".app" say) are chosen as one item
    // instead of being entered.
    QStringList packageSuffixes;
};

} // namespace framework
