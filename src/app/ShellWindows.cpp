/*
 * Forwards each of the shell's window requests to the matching entry of one shared table. The
 * entry is looked up on every call, so a replaced one takes effect at the next request.
 */
#include "app/ShellWindows.h"

ShellWindowTable& ShellWindows::Table() {
    static ShellWindowTable table;
    return table;
}

QWidget* ShellWindows::NewDefaultsWin(const std::shared_ptr<const PrefsID>& id,
                                      std::int64_t instance) {
    const auto& make = Table().newDefaultsWin;
    // An empty std::function would throw when called, hence the test; callers must expect null.
    return make ? make(id, instance) : nullptr;
}

void ShellWindows::PresentChooser() {
    if (const auto& present = Table().presentChooser) {
        present();
    }
}

void ShellWindows::DismissChooser() {
    if (const auto& dismiss = Table().dismissChooser) {
        dismiss();
    }
}

void ShellWindows::ChooserOptionsChanged() {
    if (const auto& changed = Table().chooserOptionsChanged) {
        changed();
    }
}

std::shared_ptr<const PrefsID>
ShellWindows::ChoosePrefsFile(const ShellWindowTable::PrefsIDs& ids) {
    const auto& choose = Table().choosePrefsFile;
    return choose ? choose(ids) : nullptr;
}

// Copies the table instead of moving it, so entries that a test leaves alone keep working. Nested
// scopes must end in reverse order.
ScopedShellWindows::ScopedShellWindows() : saved_(ShellWindows::Table()) {}

ScopedShellWindows::~ScopedShellWindows() {
    ShellWindows::Table() = std::move(saved_);
}
