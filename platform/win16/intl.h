// The [intl] section of WIN.INI as the user's locale gives it: what the Control Panel's
// International settings wrote into WIN.INI on Windows comes here from the Linux locale.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kvintl {

// Every [intl] key with its value from the current locale environment (LC_ALL, LC_*, LANG),
// read at each call. A category set to the C or POSIX locale gives the values of a US Windows.
std::vector<std::pair<std::string, std::string>> LocaleIntlSettings();

}  // namespace kvintl
