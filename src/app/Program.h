#pragma once
// What the program sets up before its application object exists: the Objective-C bridge, and the
// windows of the layers above the shell (the domain window, the chooser and the choice among
// preference files) installed where the shell opens them. main() and everything that runs the
// program whole (the screenshots, the test from start to quit) share it.

namespace Program {

void Prepare();

} // namespace Program
