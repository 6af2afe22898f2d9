// The `defaults` command: reads and writes the preferences store from the command line.
#include "DefaultsCommand.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    return defaults::Run(words, std::cout, std::cerr);
}
