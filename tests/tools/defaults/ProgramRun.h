#pragma once
// Runs a program with an argument list (no shell in between) and the test's environment, and
// collects its exit status and output.

#include <cerrno>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

namespace program_run_detail {

inline std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return text;
}

} // namespace program_run_detail

// Standard error goes to a file while standard output is read, so neither pipe can fill up.
inline ProgramRun RunProgram(const std::vector<std::string>& argv) {
    ProgramRun run;
    int outPipe[2];
    if (pipe(outPipe) != 0) {
        return run;
    }
    FILE* errFile = tmpfile();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(errFile), STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    std::vector<char*> args;
    for (const std::string& word : argv) {
        args.push_back(const_cast<char*>(word.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    run.out = program_run_detail::Drain(outPipe[0]);
    if (spawned == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    rewind(errFile);
    run.err = program_run_detail::Drain(dup(fileno(errFile)));
    fclose(errFile);
    return run;
}
