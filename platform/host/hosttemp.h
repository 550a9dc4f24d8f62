// %TEMP%: a private folder of the user, created with mode 0700, and the random part of every
// temporary name the platform makes.
#pragma once

#include <cstddef>
#include <string>

namespace kvhost {

// $TMPDIR (or /tmp) + "/korvane-<uid>", created 0700; refused (empty) when it exists but is not
// a folder of this user with no access for others, so no one else can place files in it.
std::string TempDirectoryHost();

// Fills out with bytes from the kernel's random source (getrandom). False only when the kernel
// cannot give them; callers then make no name at all rather than a guessable one.
[[nodiscard]] bool FillRandom(void* out, std::size_t size);

// length letters and digits from FillRandom, for the unique part of a temporary name; empty
// when no random bytes could be had.
std::string RandomNamePart(std::size_t length);

}  // namespace kvhost
