// How a file operation asks about an existing target through its run: both files' sizes, times
// and version texts looked up, the copy options that rename without asking, and the flag word
// of the copy dialog as the run's start values.
#pragma once

#include <string>

#include "foundation/enginequestions.h"
#include "platform/win16/wintypes.h"

// A run's start values from the flag word.
[[nodiscard]] RunStart RunStartFromFlags(DWORD flags);

// The target exists: asks through the run, after what holds for all files and the copy options
// that rename without asking (a numbered name for the copy, or the existing target moved to one).
// Overwrite, Skip, Cancel, Rename (target, 260 bytes, holds the new name: try again) or Append.
// programsOnly: version texts only for program files.
[[nodiscard]] OverwriteAnswer AskOverwriteThrough(EngineRun& run, char* target, LPCSTR source, bool programsOnly,
                                                  bool allowRename, bool allowAppend);
// The question with both files' sizes, times and (when wanted) version texts looked up.
[[nodiscard]] OverwriteQuestion DescribeOverwrite(LPCSTR target, LPCSTR source, bool programsOnly, bool wantVersion);

