#pragma once
// The `defaults` command over the preferences store:
//
//   defaults domains                   the current user's domains, separated by ", ", one line
//   defaults read DOMAIN [KEY]         the domain, or one value (a string as it is)
//   defaults write DOMAIN KEY VALUE    see ValueArguments.h for the value forms
//   defaults delete DOMAIN [KEY]       one key, or every key of the domain
//
// DOMAIN is a domain name, an absolute path inside the store root (".plist" may be given or left
// out), or -g, -globalDomain or NSGlobalDomain for the global domain. Wrong usage prints the usage
// and exits with 2; a failure prints why and exits with 1. Nothing is written unless the whole
// command is valid.

#include <ostream>
#include <string>
#include <vector>

namespace defaults {

// words: the arguments after the program's name.
int Run(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

} // namespace defaults
