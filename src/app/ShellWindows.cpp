#include "app/ShellWindows.h"

#include "app/StandInWindows.h"

ShellWindowTable& ShellWindows::Table() {
    static ShellWindowTable table;
    return table;
}

QWidget* ShellWindows::NewDefaultsWin(const std::shared_ptr<const PrefsID>& id,
                                      std::int64_t instance) {
    const auto& make = Table().newDefaultsWin;
    return make ? make(id, instance) : nullptr;
}

void ShellWindows::PresentChooser() {
    const auto& present = Table().presentChooser;
    present ? present() : StandIns::PresentChooser();
}

void ShellWindows::DismissChooser() {
    const auto& dismiss = Table().dismissChooser;
    dismiss ? dismiss() : StandIns::DismissChooser();
}

void ShellWindows::ChooserOptionsChanged() {
    const auto& changed = Table().chooserOptionsChanged;
    changed ? changed() : StandIns::ChooserOptionsChanged();
}

std::shared_ptr<const PrefsID>
ShellWindows::ChoosePrefsFile(const ShellWindowTable::PrefsIDs& ids) {
    const auto& choose = Table().choosePrefsFile;
    return choose ? choose(ids) : StandIns::ChoosePrefsFile(ids);
}

ScopedShellWindows::ScopedShellWindows() : saved_(ShellWindows::Table()) {}

ScopedShellWindows::~ScopedShellWindows() {
    ShellWindows::Table() = std::move(saved_);
}
