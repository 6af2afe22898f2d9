#pragma once
// Runs a command-line tool for a test: no shell, arguments as given, standard input fed from a
// text, standard output and standard error captured.

#include <string>
#include <vector>

struct ToolResult {
    int exit_code = -1; // -1 when the tool could not be started or did not exit normally
    std::string error_output;
    std::string output;
};

ToolResult runTool(const std::string& path, const std::vector<std::string>& arguments,
                   const std::string& input = {});
