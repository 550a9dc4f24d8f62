// %TEMP%: a private folder of the user, created with mode 0700.
#pragma once

#include <string>

namespace kvhost {

// $TMPDIR (or /tmp) + "/korvane-<uid>", created 0700; refused (empty) when it exists but is not
// a folder of this user with no access for others, so no one else can place files in it.
std::string TempDirectoryHost();

}  // namespace kvhost
