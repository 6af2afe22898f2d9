#pragma once
// Stand-ins for the windows that ShellWindows reaches until the real ones are installed:
// - a domain chooser window with "Open File…" and, while the option "keep domains window open"
//   is off, "Cancel"; Present, Dismiss and OptionsChanged act on it as on the real chooser;
// - no choice among several preference files: the choice is cancelled.

#include "app/ShellWindows.h"

#include <cstdint>
#include <memory>

namespace StandIns {

void PresentChooser();
void DismissChooser();
void ChooserOptionsChanged();
std::shared_ptr<const PrefsID> ChoosePrefsFile(const ShellWindowTable::PrefsIDs& ids);

} // namespace StandIns
