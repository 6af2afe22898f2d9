#include "ToolRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

ToolResult runTool(const std::string& path, const std::vector<std::string>& arguments) {
    std::string stderr_path =
        (std::filesystem::temp_directory_path() / "toolstderrXXXXXX").string();
    const int stderr_fd = mkstemp(stderr_path.data());
    ToolResult result;
    if (stderr_fd < 0) {
        return result;
    }
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stderr_fd, STDERR_FILENO);
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(stderr_fd);
    std::ifstream in(stderr_path);
    std::ostringstream text;
    text << in.rdbuf();
    result.error_output = text.str();
    std::remove(stderr_path.c_str());
    return result;
}
