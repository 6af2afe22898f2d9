#pragma once
// Where the machine's and the user's folders are: the one place that decides it, so that the
// special folders and the preferences store always name the same files.
//
//   VELLUMARK_ROOT unset (or empty): the machine root is "/" and the user's home is $HOME
//   (the password database's home when HOME is unset).
//   VELLUMARK_ROOT=DIR: the machine root is DIR (made absolute) and the home is
//   DIR/Users/<login>.
//
// The environment is read on every call, so a test can move the root at any time. Only the login
// name is kept for the process; ResetForTests forgets it.

#include <filesystem>
#include <optional>
#include <string>

namespace framework {

class StoreRoot {
public:
    static std::filesystem::path MachineRoot();
    // The machine root that VELLUMARK_ROOT chooses, as MachineRoot gives it; nothing when the
    // store is the real one. What another program must be told to work on the same store.
    static std::optional<std::filesystem::path> ChosenMachineRoot();
    static std::filesystem::path UserHome();
    // The user's login name: from the password database, else $USER; a name that could not be one
    // folder name ("", ".", "..", or one with "/") gives "user".
    static std::string LoginName();
    static void ResetForTests();
};

} // namespace framework
