// The command line under the panels: running what was typed there (changing directories and
// drives, making and removing directories, starting a program, or handing the command
// interpreter's words and redirections to the user's shell in the desktop's terminal), and the
// keys and commands that edit it (the name under the cursor, the panel path, the history).
//
// A line starts one program, split by the Windows rules, without a shell. Only a line with the
// interpreter's own words ("dir", "ren", "del", "copy", "type", "date", "time"), a redirection or
// pipe ("<", ">", "|"), or one run with Shift goes to the user's shell ($SHELL -c line, in the
// desktop's terminal; with Shift the terminal stays open). Names the program writes into the line
// are quoted (QuoteCmdLineName), and each double-quoted span reaches the shell single-quoted.
#pragma once

#include <string>

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

// Runs a command text, or (nullptr) the command line's own text, which then goes into its
// history. True only when a "cd" read the new directory or a started program was accepted.
bool ExecuteCommandLine(const char* text = nullptr);
// Ctrl+Enter and Ctrl+J: appends the name under the cursor (with Shift the panel's path or URL
// before it), quoted as the line needs it, and a blank; a text that does not end in a separator
// is completed from the history instead.
void AppendNameToCmdLine();
// Command 2019: the active panel's path (in tree view with the directory under the tree cursor),
// cut to 255 characters, then quoted as the line needs it.
std::string AppendPathToCmdLine(PanelSide side);
// Ctrl+Up and Ctrl+Down: the history's drop-down list (the key becomes 0 when consumed).
void CmdLineHistoryKey(WORD& key, bool focused);
// Commands 2005 (newer = true: one entry toward the newest) and 2006 (one toward the oldest; a
// text not in the history selects the newest entry).
void CmdLineHistoryCommand(bool newer);

// Registers rows 2005, 2006 and 2019 (one call from InstallCommandUnits).
void InstallCommandLine();
// Sets the command line's text (cut to its room) with the caret at its end, as typing would.
void SetCommandLineText(const std::string& text);
