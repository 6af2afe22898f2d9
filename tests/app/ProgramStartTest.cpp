// The program started where no display can be reached says so in one line and exits with 1,
// instead of Qt's abort with a page of plugin advice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct StartResult {
    int status = -1;
    std::string err;
};

// Runs the program with the test's environment less its display variables, plus extra.
StartResult StartProgram(const std::vector<std::string>& extra) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (!text.starts_with("DISPLAY=") && !text.starts_with("WAYLAND_DISPLAY=") &&
            !text.starts_with("QT_QPA_PLATFORM=")) {
            environment.push_back(text);
        }
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (std::string& text : environment) {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);
    std::string program = VELLUMARK_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    FILE* errFile = std::tmpfile();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fileno(errFile), STDERR_FILENO);
    StartResult result;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::rewind(errFile);
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, errFile)) > 0;) {
        result.err.append(buffer, got);
    }
    std::fclose(errFile);
    return result;
}

TEST(ProgramStart, WithoutAReachableDisplayItSaysSoInOneLine) {
    const std::vector<std::vector<std::string>> environments = {
        {},                      // no display named at all
        {"QT_QPA_PLATFORM=xcb"}, // X11 asked for, no display named
        {"DISPLAY=:987"},        // a display named that nothing serves
    };
    for (const auto& extra : environments) {
        SCOPED_TRACE(extra.empty() ? std::string("nothing") : extra.front());
        const StartResult result = StartProgram(extra);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err.rfind("vellumark: ", 0), 0U) << result.err;
        EXPECT_NE(result.err.find("screenshots"), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

} // namespace
