#pragma once
// Stand-ins for the windows that ShellWindows reaches until the real ones are installed:
// - a domain window that says which domain it would show (it joins the recent list as the real
//   one does, and answers Close);
// - a domain chooser window with "Open File…" and, while the option "keep domains window open"
//   is off, "Cancel"; Present, Dismiss and OptionsChanged act on it as on the real chooser;
// - no choice among several preference files: the choice is cancelled.

#include "app/ShellWindows.h"

#include <cstdint>
#include <memory>

namespace StandIns {

QWidget* NewDefaultsWin(const std::shared_ptr<const PrefsID>& id, std::int64_t instance);
void PresentChooser();
void DismissChooser();
void ChooserOptionsChanged();
std::shared_ptr<const PrefsID> ChoosePrefsFile(const ShellWindowTable::PrefsIDs& ids);

} // namespace StandIns
