#pragma once
// The framework's file type: a kind of file that the program opens, by name, extension and type
// identifier. Only the extension decides whether a file is of the type.

#include <string>

namespace framework {

struct FileType {
    std::string name;       // "Property List"
    std::string extension;  // ".plist"
    std::string identifier; // "com.apple.property-list"
    // A type that the system defines, not the program.
    bool imported = false;

    // "Property List (*.plist)", as Qt's file dialogs take a filter.
    std::string NameFilter() const { return name + " (*" + extension + ")"; }
};

} // namespace framework
