/*
 * Starts a program, then alternates between draining its output and waiting for more until it ends
 * or the deadline passes. One deadline covers start and run together, so a slow start leaves less
 * time for the run.
 */
#include "framework/ui/ShellRunner.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>

namespace framework {

namespace {

void Drain(QProcess& process, const ShellOptions& options, ShellResult& result) {
    const QByteArray chunk = process.readAll();
    // With a cap of 10 and 8 bytes kept, a chunk of 5 leaves room for 2: two bytes are appended
    // and truncated is set.
    const qint64 room = std::max<qint64>(0, options.outputCap - result.output.size());
    if (chunk.size() > room) {
        result.truncated = true;
    }
    result.output.append(chunk.left(room));
}

} // namespace

ShellResult RunProgramWithLimits(const QString& program, const QStringList& args,
                                 const ShellOptions& options) {
    ShellResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setProcessChannelMode(options.standardOutputOnly ? QProcess::ForwardedErrorChannel
                                                             : QProcess::MergedChannels);
    if (!options.environment.isEmpty()) {
        process.setEnvironment(options.environment);
    }
    if (!options.workingDirectory.isEmpty()) {
        process.setWorkingDirectory(options.workingDirectory);
    }
    const QDeadlineTimer deadline(options.timeLimit);
    process.start(QIODevice::ReadOnly);
    // At least 1 ms, since a negative timeout would wait without limit.
    if (!process.waitForStarted(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
        return result;
    }
    result.started = true;
    while (true) {
        Drain(process, options, result);
        if (process.state() == QProcess::NotRunning) {
            break;
        }
        if (deadline.hasExpired()) {
            process.kill();
            process.waitForFinished(-1);
            result.timedOut = true;
            break;
        }
        // Wakes on new output or on the end of the process.
        process.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    // Picks up what arrived between the last drain and the end.
    Drain(process, options, result);
    // A kill also reports CrashExit, so a timeout is ruled out first.
    result.crashed = !result.timedOut && process.exitStatus() == QProcess::CrashExit;
    result.exitCode = result.timedOut || result.crashed ? -1 : process.exitCode();
    return result;
}

} // namespace framework
