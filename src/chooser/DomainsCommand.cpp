/*
 * Runs the `defaults` tool that lies beside the executable and returns its standard output, or
 * nothing and one log line. Run hands the path, the argument and Options to the framework's
 * services, and OutputOf judges the finished run. CommandText builds the wording used in the log
 * from the same path, so the log names the program that was run.
 */
#include "chooser/DomainsCommand.h"

#include "framework/StoreRoot.h"
#include "framework/ui/Services.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>

namespace DomainsCommand {

namespace {

constexpr const char* kRootVariable = "VELLUMARK_ROOT";

void Log(const std::string& problem) {
    const QString line = QStringLiteral("'") + QString::fromStdString(CommandText()) +
                         QStringLiteral("' ") + QString::fromStdString(problem);
    framework::Services::SystemLog(line);
}

} // namespace

QString ToolPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("defaults"));
}

std::string CommandText() {
    return ToolPath().toStdString() + " domains";
}

framework::ShellOptions Options() {
    framework::ShellOptions options;
    options.timeLimit = kTimeLimit;
    options.outputCap = kOutputCap;
    options.standardOutputOnly = true;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (const auto root = framework::StoreRoot::ChosenMachineRoot()) {
        // The tool reads the same store as the program, wherever it is started from.
        environment.insert(QString::fromLatin1(kRootVariable),
                           QString::fromStdString(root->string()));
    } else {
        // Without a chosen root, a value inherited from this program's environment must not reach
        // the tool, so it is taken out of the copy.
        environment.remove(QString::fromLatin1(kRootVariable));
    }
    options.environment = environment.toStringList();
    if (options.environment.isEmpty()) {
        // An empty list would stand for this program's own environment.
        options.environment = {QStringLiteral("PATH=/usr/bin:/bin")};
    }
    return options;
}

std::optional<std::string> OutputOf(const framework::ShellResult& run) {
    // The first test that applies decides the one log line. A run that never started has no exit
    // status worth reading, and one stopped for time is reported as such before a crash or exit
    // status is looked at.
    if (!run.started) {
        Log("could not be run: the program is missing or cannot be started");
    } else if (run.timedOut) {
        Log("did not finish within " + std::to_string(kTimeLimit.count()) + " seconds");
    } else if (run.crashed) {
        Log("crashed");
    } else if (run.exitCode != 0) {
        Log("failed with exit status " + std::to_string(run.exitCode));
    } else if (run.truncated) {
        // Output that was cut is refused whole, since its last name could be half a name.
        Log("printed more than " + std::to_string(kOutputCap) + " bytes");
    } else {
        return run.output.toStdString();
    }
    return std::nullopt;
}

std::optional<std::string> Run() {
    return OutputOf(
        framework::Services::RunProgram(ToolPath(), {QStringLiteral("domains")}, Options()));
}

} // namespace DomainsCommand
