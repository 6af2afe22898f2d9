/*
 * Runs small system programs for real to check how arguments, limits and environment reach them,
 * and how their output, exit code and failures come back.
 */
#include "framework/ui/Shell.h"
#include "framework/ui/ShellRunner.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using framework::RunProgramWithLimits;
using framework::ShellOptions;

TEST(ShellRunnerTest, ArgumentsReachTheProgramVerbatim) {
    // printf repeats its format for each further argument, so the eight after the format give
    // eight lines. A shell in between would change several of them, such as $HOME or the star.
    const QStringList args = {"%s\n",  "two words", "\"double\" 'single'",
                              "$HOME", "*",         "; rm -rf /",
                              "`id`",  "",          "back\\slash"};
    const auto result = RunProgramWithLimits("printf", args, {});
    ASSERT_TRUE(result.Succeeded());
    QStringList lines = QString::fromUtf8(result.output).split('\n');
    // The output ends with a newline, so the split leaves one empty piece at the end.
    ASSERT_EQ(lines.takeLast(), "");
    EXPECT_EQ(lines, args.mid(1));
}

TEST(ShellRunnerTest, HangingProgramIsStoppedAtTheTimeLimit) {
    ShellOptions options;
    options.timeLimit = std::chrono::milliseconds(200);
    // Ten minutes of sleep against a limit of 200 milliseconds.
    const auto result = RunProgramWithLimits("sleep", {"600"}, options);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.Succeeded());
}

TEST(ShellRunnerTest, OutputBeyondTheCapIsDroppedAndTheProgramStillEnds) {
    ShellOptions options;
    options.outputCap = 1000;
    // A program blocks once its pipe is full, so what lies beyond the 1000 bytes kept must still
    // be read for head to finish.
    const auto result = RunProgramWithLimits("head", {"-c", "300000", "/dev/zero"}, options);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_TRUE(result.truncated);
    EXPECT_EQ(result.output.size(), 1000);
}

TEST(ShellRunnerTest, MissingProgramAndFailingProgramAreReported) {
    const auto missing = RunProgramWithLimits("/nonexistent/program", {}, {});
    EXPECT_FALSE(missing.started);
    // By default the error stream is part of the output, which is where "oops" comes from.
    const auto failing = RunProgramWithLimits("sh", {"-c", "echo oops >&2; exit 3"}, {});
    EXPECT_TRUE(failing.started);
    EXPECT_EQ(failing.exitCode, 3);
    EXPECT_EQ(failing.output, "oops\n");
}

TEST(ShellRunnerTest, StandardOutputAloneAndAnEnvironmentOfItsOwn) {
    ShellOptions options;
    options.standardOutputOnly = true;
    // This list replaces the inherited environment, so HOME is unset and the script prints its
    // fallback. PATH has to be given again.
    options.environment = {"VELLUMARK_PROBE=given", "PATH=/usr/bin:/bin"};
    const auto result = RunProgramWithLimits(
        "sh", {"-c", "echo \"$VELLUMARK_PROBE ${HOME:-no home}\"; echo noise >&2"}, options);
    ASSERT_TRUE(result.Succeeded());
    EXPECT_EQ(result.output, "given no home\n");
}

TEST(ShellTest, ExecuteKeepsResultAndExitCode) {
    framework::Shell shell;
    shell.Execute("printf", {"%s", "domains"});
    EXPECT_EQ(shell.Result(), "domains");
    EXPECT_EQ(shell.ExitCode(), 0);
}

} // namespace
