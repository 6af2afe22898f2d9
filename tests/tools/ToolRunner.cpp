/*
 * Starts a program with its three standard streams tied to temporary files, waits for it to end
 * and returns its exit code with what it wrote. Files let the child write at length without a
 * reader, so the parent can simply wait; the captures are read after that wait, when they are
 * complete.
 */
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

namespace {

// A temporary file for one of the child's standard streams, removed again afterwards.
class StreamFile {
public:
    explicit StreamFile(const std::string& contents = {})
        : path_((std::filesystem::temp_directory_path() / "toolstreamXXXXXX").string()),
          fd_(mkstemp(path_.data())) {
        if (fd_ >= 0 && !contents.empty()) {
            // Written through a separate stream, so the offset of fd_ stays at 0 and the child
            // reads from the start.
            std::ofstream(path_, std::ios::binary) << contents;
        }
    }
    ~StreamFile() {
        if (fd_ >= 0) {
            close(fd_);
            std::remove(path_.c_str());
        }
    }
    // A copy would close the descriptor and remove the file twice.
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;

    int fd() const { return fd_; }
    std::string contents() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    // Must stay declared before fd_: mkstemp fills in the name stored here.
    std::string path_;
    int fd_;
};

} // namespace

ToolResult runTool(const std::string& path, const std::vector<std::string>& arguments,
                   const std::string& input) {
    const StreamFile in(input);
    const StreamFile out;
    const StreamFile err;
    ToolResult result;
    if (in.fd() < 0 || out.fd() < 0 || err.fd() < 0) {
        return result;
    }
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into these strings, so words must not change until the spawn.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fd(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.fd(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.fd(), STDERR_FILENO);
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal has no exit status and reports -1.
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.output = out.contents();
    result.error_output = err.contents();
    return result;
}
