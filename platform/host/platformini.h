// platform.ini in the Windows directory: the platform's own settings (drive table, the Windows
// version it reports, programs for Windows-only names). It is an INI file like any other and is
// read and written through the profile functions, so it follows their rules (names without
// case, the first of two equal keys wins, a pair of quotes around a value is dropped).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kvhost {

// Every key = value of a section in file order (each key name once); empty when the file or
// the section is missing.
std::vector<std::pair<std::string, std::string>> ReadPlatformSection(const std::string& section);

// One value, or the default when it is missing.
std::string ReadPlatformValue(const std::string& section, const std::string& key,
                              const std::string& defaultValue);

// Sets one key, keeping the rest of the file; the file is replaced only once the new one is
// complete. False when it cannot be written.
bool WritePlatformValue(const std::string& section, const std::string& key,
                        const std::string& value);

}  // namespace kvhost
