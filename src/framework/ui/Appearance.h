#pragma once
// The system's light or dark appearance, asked afresh at every call: the application palette's
// window colour is dark in the dark appearance.

namespace framework {

bool IsDarkAppearance();

} // namespace framework
