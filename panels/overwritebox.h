// The overwrite, protected-target and rename boxes as the archive questions call them today, with
// the boxes' int answers; the file operations ask through their run instead (panels/filedialogs.h
// answers them with the same boxes).
#pragma once

#include <cstdint>
#include <string>

#include "platform/win16/wintypes.h"


// Answers: 100 + the button's position, 2 when the box was closed.
constexpr int oaClosed = 2;
constexpr int oaOverwrite = 101, oaOverwriteAll = 102, oaSkip = 103, oaCancel = 104,
              oaOverwriteOlder = 105, oaSkipAll = 106, oaRename = 107, oaAppend = 108;

// The question for an existing target; may change target (260 bytes) on 107.
int AskOverwrite(HWND owner, char* target, LPCSTR source, bool programsOnly, bool sourceGiven,
                 bool targetGiven, std::int64_t sourceSize, DWORD sourceTime, std::int64_t targetSize,
                 DWORD targetTime, bool allowRename, bool allowAppend, DWORD& flags);
// Read-only (text 82) or hidden/system (text 83) target: 101, 102 all, 103, 104, 2.
int AskOverwriteProtected(HWND owner, LPCSTR target, bool hiddenOrSystem);
// A new name for the target (260 bytes); true on OK.
bool AskRenameTarget(HWND owner, char* target, bool owned);
// Skip, Retry / Skip all, Abort: 101, 102, 103, 104.
std::string AddSkipAllButton();
