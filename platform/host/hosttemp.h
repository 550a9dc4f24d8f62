// %TEMP%: a private folder of the user, created with mode 0700, and the random part of every
// temporary name the platform makes.
#pragma once

#include <cstddef>
#include <string>

namespace kvhost {

// $TMPDIR (or /tmp) + "/korvane-<uid>", created 0700. When that name is taken by what is not a
// folder of this user with no access for others (another user's folder, a link), no one else may
// place files in ours: $XDG_RUNTIME_DIR/korvane or a new folder of a random name is used instead
// for the run, and a line on stderr says so once. Empty only when no private folder can be had
// (said on stderr too).
std::string TempDirectoryHost();

// Fills out with bytes from the kernel's random source (getrandom). False only when the kernel
// cannot give them; callers then make no name at all rather than a guessable one.
[[nodiscard]] bool FillRandom(void* out, std::size_t size);

// length letters and digits from FillRandom, for the unique part of a temporary name; empty
// when no random bytes could be had.
std::string RandomNamePart(std::size_t length);

}  // namespace kvhost
