// What the file operations know of an existing or protected target before they ask: both files'
// sizes, times and version texts, the numbered names of the copy options, and the flag word the
// copy dialog hands over with its options.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/startconfig.h"
#include "platform/win16/wintypes.h"

// Bits of the flag word the copy dialog returns with its options (low 16 bits used); an
// operation's run starts from them (panels/overwriteask.h) and keeps its answers itself.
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

// The kinds of a file operation.
constexpr int fokCopy = 1, fokMove = 3, fokShortcut = 4;

// The start value of the flag word from [Confirmation] of the settings file.
void ReadOverwriteConfirmations(DWORD& flags);
// report.txt -> report(2).txt, report(2).txt -> report(3).txt. Always true.
bool NextNumberedName(char* path);
// ", Version a.b.c.d" appended to text when the file has a version resource.
void GetFileVersionText(LPCSTR path, std::string& text, bool programsOnly, DWORD& versionMS,
                        DWORD& versionLS);
bool IsProgramFile(LPCSTR path);
