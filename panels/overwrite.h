// The questions of every file operation that meets an existing or protected target, and the flag
// word that keeps the answers which hold for the rest of one operation.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/startconfig.h"
#include "platform/win16/wintypes.h"

// Bits of one operation's OverwriteFlags word (low 16 bits used).
constexpr DWORD owReadOnlyNoAsk = 0x0001;     // overwrite/delete read-only targets without asking
constexpr DWORD owHidSysNoAsk = 0x0002;       // the same for hidden and system targets
constexpr DWORD owOverwriteAll = 0x0004;
constexpr DWORD owSkipAll = 0x0008;
constexpr DWORD owOverwriteOlder = 0x0010;
constexpr DWORD owReadOnlyConfirmed = 0x0020;
constexpr DWORD owHidSysConfirmed = 0x0040;
constexpr DWORD owSkipAllErrors = 0x0080;     // unreadable sources, undeletable files
constexpr DWORD owRenameCopied = 0x0100;      // the copy gets the next numbered name
constexpr DWORD owRenameExisting = 0x0200;    // the existing target moves to the next numbered name
constexpr DWORD owMenuNotUsed = 0x8000;

// Answers: 100 + the button's position, 2 when the box was closed.
constexpr int oaClosed = 2;
constexpr int oaOverwrite = 101, oaOverwriteAll = 102, oaSkip = 103, oaCancel = 104,
              oaOverwriteOlder = 105, oaSkipAll = 106, oaRename = 107, oaAppend = 108;

// The kinds of a file operation.
constexpr int fokCopy = 1, fokMove = 3, fokShortcut = 4;

// The start value of the flag word from [Confirmation] of the settings file.
void ReadOverwriteConfirmations(DWORD& flags);

// The question for an existing target; may change target (260 bytes) on 107.
int AskOverwrite(HWND owner, char* target, LPCSTR source, bool programsOnly, bool sourceGiven,
                 bool targetGiven, std::int64_t sourceSize, DWORD sourceTime, std::int64_t targetSize,
                 DWORD targetTime, bool allowRename, bool allowAppend, DWORD& flags);
// Read-only (text 82) or hidden/system (text 83) target: 101, 102 all, 103, 104, 2.
int AskOverwriteProtected(HWND owner, LPCSTR target, bool hiddenOrSystem);
// A new name for the target (260 bytes); true on OK.
bool AskRenameTarget(HWND owner, char* target, bool owned);
// A target that cannot be written: 0 skip, 1 retry, -1 abort.
int AskWriteError(HWND owner, LPCSTR path);
// Skip, Retry / Skip all, Abort: 101, 102, 103, 104.
std::string AddSkipAllButton();

// report.txt -> report(2).txt, report(2).txt -> report(3).txt. Always true.
bool NextNumberedName(char* path);
bool IsSourceNewer(DWORD sourceVersionMS, DWORD sourceVersionLS, DWORD targetVersionMS,
                   DWORD targetVersionLS, DWORD sourceTime, DWORD targetTime);
// ", Version a.b.c.d" appended to text when the file has a version resource.
void GetFileVersionText(LPCSTR path, std::string& text, bool programsOnly, DWORD& versionMS,
                        DWORD& versionLS);
bool IsProgramFile(LPCSTR path);

// Settings read at program start (and by tests).
void ReadOverwriteStartSettings();
