// The one place where a Windows path of the program becomes a path of the host, and back.
#pragma once

#include <optional>
#include <string>

namespace kvhost {

// The Windows directory on the host: $XDG_CONFIG_HOME/korvane (or ~/.config/korvane), created
// with mode 0700 when missing. Read from the environment at each call, so tests can move it.
std::string WindowsDirectoryHost();

// A Windows path ("C:\Docs\a.txt", "/" accepted as a separator) as a host path, through the
// drive table; nothing when the drive is not mapped.
std::optional<std::string> HostPathOf(const std::string& windowsPath);

}  // namespace kvhost
