// One user command as it is stored: the numbered keys (menu1, cmd1, param1, ...) that a button
// bar file, the Start menu [user] and the directory hotlist [DirMenu] share, how a command text is
// classified, how quoted values survive the settings reader, and the icon reference "file,index".
#pragma once

#include <string>

#include "platform/win16/wintypes.h"

struct CommandList;

// The keys of one entry. The first six are named by numbered texts (a language file may rename
// them); "key%i" is fixed.
enum class EntryKey { Menu, Cmd, Param, Path, Button, Iconic, Key };

// The key's name for entry n (from 1).
std::string EntryKeyName(EntryKey key, int n);
// The key's value (absent and empty read alike), at most room bytes.
std::string ReadEntryValue(LPCSTR file, LPCSTR section, EntryKey key, int n, int room = 259);
int ReadEntryNumber(LPCSTR file, LPCSTR section, EntryKey key, int n);

// The settings reader drops one pair of quotes around a value: a cmd or param that begins with a
// double quote (or is wrapped in single quotes) is stored inside one more pair, so that it reads
// back unchanged.
std::string QuoteEntryValue(EntryKey key, const std::string& value);

// Every key of one entry, as read.
struct CommandEntry {
    std::string menu, cmd, param, path, button;
    int iconic = 0;   // 1 minimized, -1 maximized
    int key = 0;      // Start menu shortcut 1 to 24
};
CommandEntry ReadCommandEntry(LPCSTR file, LPCSTR section, int n);

// Appends the entry's "key=value" lines (each ended by a zero) to a section list for
// WritePrivateProfileSection. Empty texts and iconic/key 0 are left out (a key deleted), except
// the button key with keepButton (a bar file keeps it, empty for a separator); keepEmpty writes
// every text as it is, empty ones included (a pasted entry).
void AppendEntryLines(std::string& list, const CommandEntry& entry, int n, bool keepButton,
                      bool keepEmpty = false);
// Appends one "name=value" line when value is not empty (or keepEmpty).
void AppendSectionLine(std::string& list, const std::string& name, const std::string& value,
                       bool keepEmpty = false);

// An icon reference: "file" or "file,index".
struct IconReference {
    std::string file;
    int index = 0;
};
IconReference SplitIconReference(const std::string& text);
// ",index" only when the index is not 0.
std::string JoinIconReference(const std::string& file, int index);
// The button text an editor writes for an entry: its icon reference; for an entry with a command
// but no icon chosen, the editors' default icon (the icon library's first icon for an internal
// command, the plain program icon for any other), since an empty button text is a separator.
std::string EditedButtonText(const std::string& iconFile, int index, const std::string& cmd);

// Whether the text names a ".bar" file (by its extension) whose Buttoncount is above 0.
bool IsSubBarFile(const std::string& name);
// Whether the text begins with "cd " (any case).
bool IsChangeDirCommand(const std::string& cmd);
