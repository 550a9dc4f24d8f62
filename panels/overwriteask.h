// How a file operation asks about an existing target through its run: both files' sizes, times
// and version texts looked up, the copy options that rename without asking, and the flag word
// of the copy dialog as the run's start values.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/enginequestions.h"
#include "platform/win16/wintypes.h"

// The sizes and times of both files as a caller read them from what it holds (the existing target
// in its held folder, the source it has open): the question shows these and looks no path up.
struct HeldDetails {
    std::int64_t existingSize = 0, newSize = 0;
    DWORD existingTime = 0, newTime = 0;
};
// One file's size and time as a search shows them (a size for a regular file only; a link's from
// where it leads, a broken link's its own): entry `name` of the held folder dirFd, or the open file
// fd; zero for both when it cannot be read.
void DetailsAt(int dirFd, const char* name, std::int64_t& size, DWORD& time);
void DetailsOfOpen(int fd, std::int64_t& size, DWORD& time);

// A run's start values from the flag word.
[[nodiscard]] RunStart RunStartFromFlags(DWORD flags);

// The target exists: asks through the run, after what holds for all files and the copy options
// that rename without asking (a numbered name for the copy, or the existing target moved to one).
// Overwrite, Skip, Cancel, Rename (target, 260 bytes, holds the new name: try again) or Append.
// programsOnly: version texts only for program files. held: the sizes and times to show, read by
// the caller from what it holds (nullptr: looked up by the paths).
[[nodiscard]] OverwriteAnswer AskOverwriteThrough(EngineRun& run, char* target, LPCSTR source, bool programsOnly,
                                                  bool allowRename, bool allowAppend,
                                                  const HeldDetails* held = nullptr);
// The question with both files' sizes, times (held's when given) and, when wanted, version texts.
[[nodiscard]] OverwriteQuestion DescribeOverwrite(LPCSTR target, LPCSTR source, bool programsOnly, bool wantVersion,
                                                  const HeldDetails* held = nullptr);

