// Replacing a small settings file in one step, so a reader or a crash never sees half of it.
#pragma once

#include <string>

namespace kvhost {

// Writes data under a new name beside the file, syncs it and renames it over the file, then
// syncs the folder. A link to the file stays a link (its target is replaced). privateMode: the
// file is mode 0600 whatever it was; otherwise an existing file keeps its mode and a new one is
// 0600. False when anything failed; the old file is then untouched.
bool ReplaceFileContents(const std::string& hostPath, const std::string& data, bool privateMode);

}  // namespace kvhost
