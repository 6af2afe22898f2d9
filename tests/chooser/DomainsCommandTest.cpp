// The `defaults domains` command: where it is run from and with what, which runs count, and that
// the real tool, run with these options, lists the store that the program uses.
#include "chooser/DomainsCommand.h"

#include "TemporaryStoreRoot.h"
#include "framework/ui/Services.h"
#include "framework/ui/ShellRunner.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using framework::ShellResult;

// Builds the result of a run in one line, so that the table below can name each way a run ends
// without starting a program.
ShellResult Finished(bool started, bool timedOut, bool crashed, int exitCode, bool truncated,
                     const char* output) {
    ShellResult run;
    run.started = started;
    run.timedOut = timedOut;
    run.crashed = crashed;
    run.exitCode = exitCode;
    run.truncated = truncated;
    run.output = output;
    return run;
}

class DomainsCommandTest : public ::testing::Test {
protected:
    // Lines for the system log are collected in the fixture instead, where the tests can compare
    // them.
    DomainsCommandTest() {
        fake->systemLog = [this](const QString& line) { logLines << line; };
    }
    framework::ScopedServices fake;
    QStringList logLines;
};

// An exit status of zero is not enough by itself: a run whose output was cut off is refused too,
// since a list of names that breaks off would look complete.
TEST_F(DomainsCommandTest, OnlyAWholeRunThatExitedWithZeroCounts) {
    const std::string command = DomainsCommand::CommandText();
    struct Case {
        ShellResult run;
        std::optional<std::string> output;
        std::string logged;
    };
    // A good run that printed nothing gives an empty text and logs nothing, while a failed run
    // gives no value and one line with the reason. The output cap named in the last case is 16 *
    // 1024 * 1024 = 16777216 bytes.
    const Case cases[] = {
        {Finished(true, false, false, 0, false, "a, b\n"), "a, b\n", ""},
        {Finished(true, false, false, 0, false, ""), "", ""},
        {Finished(false, false, false, -1, false, ""), std::nullopt,
         "'" + command + "' could not be run: the program is missing or cannot be started"},
        {Finished(true, true, false, -1, false, "a, "), std::nullopt,
         "'" + command + "' did not finish within 10 seconds"},
        {Finished(true, false, true, -1, false, "a"), std::nullopt, "'" + command + "' crashed"},
        {Finished(true, false, false, 1, false, "a, b\n"), std::nullopt,
         "'" + command + "' failed with exit status 1"},
        {Finished(true, false, false, 0, true, "a, b"), std::nullopt,
         "'" + command + "' printed more than 16777216 bytes"},
    };
    for (const Case& c : cases) {
        logLines.clear();
        EXPECT_EQ(DomainsCommand::OutputOf(c.run), c.output);
        EXPECT_EQ(logLines,
                  c.logged.empty() ? QStringList() : QStringList{QString::fromStdString(c.logged)});
    }
}

TEST_F(DomainsCommandTest, TheToolBesideTheProgramRunsWithArgumentsLimitsAndTheStoreRoot) {
    const TemporaryStoreRoot root;
    QString program;
    QStringList args;
    framework::ShellOptions options;
    // Stands in for the start of the program and keeps what it was called with, so the checks
    // below see exactly what Run asked for.
    fake->runProgram = [&](const QString& p, const QStringList& a,
                           const framework::ShellOptions& o) {
        program = p;
        args = a;
        options = o;
        return Finished(true, false, false, 0, false, "com.a\n");
    };
    EXPECT_EQ(DomainsCommand::Run(), "com.a\n");
    // The tool is named by its full path in the program's own folder, so the search path has no
    // say in which one runs.
    EXPECT_EQ(program, QDir(QCoreApplication::applicationDirPath()).filePath("defaults"));
    EXPECT_EQ(args, QStringList{"domains"});
    EXPECT_EQ(options.timeLimit, DomainsCommand::kTimeLimit);
    EXPECT_EQ(options.outputCap, DomainsCommand::kOutputCap);
    // The output is read as names, so anything the tool prints to standard error must not be mixed
    // into it.
    EXPECT_TRUE(options.standardOutputOnly);
    // The tool is a process of its own and learns through its environment which store to read.
    // Without this entry it would not be told of the temporary one.
    EXPECT_TRUE(options.environment.contains("VELLUMARK_ROOT=" +
                                             QString::fromStdString(root.Root().string())));
}

// Runs the built tool with the program's own options, which checks that both agree on the store
// and on the form of the list: sorted, parted by a comma and a space, on one line.
TEST_F(DomainsCommandTest, TheRealToolListsTheProgramsStore) {
    const TemporaryStoreRoot root;
    std::filesystem::create_directories(root.UserPreferences());
    for (const char* name : {"com.example.B", "com.example.A"}) {
        std::ofstream(root.UserPreferences() / (std::string(name) + ".plist"))
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
               "version=\"1.0\"><dict/></plist>\n";
    }
    // Started from another folder, the tool still reads the same store.
    const QString here = QDir::currentPath();
    QDir::setCurrent(QDir::tempPath());
    const ShellResult run = framework::RunProgramWithLimits(QStringLiteral(VELLUMARK_DEFAULTS_TOOL),
                                                            {"domains"}, DomainsCommand::Options());
    // The folder belongs to the whole process, so it is put back before the check, and a failure
    // there cannot leave later tests in the wrong place.
    QDir::setCurrent(here);
    EXPECT_EQ(DomainsCommand::OutputOf(run), "com.example.A, com.example.B\n");
}

} // namespace
