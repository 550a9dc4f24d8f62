// The command list file korvane.inc (names beginning "cm_" for command numbers) and the names of
// the other files beside the program.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win16/wintypes.h"

class ComboItems;

// The most entries the lookup tables take from the command list file.
constexpr int MaxCommandListEntries = 500;

// The two parallel lookup tables of the command list file.
struct CommandList {
    std::vector<std::string> names;
    std::vector<std::int16_t> numbers;
    int count() const { return static_cast<int>(names.size()); }
};

// The program file's full name (the folder of the program file is the program folder).
void GetProgramFileName(LPSTR buffer, int room);

// The program file's name with its file part replaced by korvane.inc.
void GetCommandListFileName(LPSTR buffer, int room);
// Reads the entries of a command list file (at most 500); an unreadable file gives none.
int LoadCommandList(LPCSTR fileName, CommandList& list);
// 0 for an empty text, the number itself for a decimal text, the number of the first name that
// equals the text without regard to case, -1 for anything else.
int FindCommand(LPCSTR text, const CommandList& list);
void FreeCommandList(CommandList& list);
// Adds one item per entry line: the name, and " (comment)" when a comment follows.
void FillCommandCombo(LPCSTR fileName, ComboItems& combo);

// [Buttonbar] Buttonbar of the settings file, else the user's default.bar in the Windows
// directory, else the one shipped in the program folder.
void GetButtonBarFileName(LPSTR buffer, int room);
// The program folder is not the user's to write: a bar file that lies there is written (and its
// picture cache kept) under its name in the Windows directory. Other names stay as they are.
std::string UserBarPlace(const std::string& barFile);
// The file a bar is read from: the user's copy of a shipped bar when there is one, else the name.
std::string CurrentBarFile(const std::string& barFile);
// The file a change of a bar goes to: UserBarPlace, made a copy of the shipped bar when it does
// not exist yet.
std::string WritableBarFile(const std::string& barFile);
// The bar file name (in its user's place) with the extension ".br1".
void GetBarCacheName(LPCSTR barFile, LPSTR buffer);
// [Configuration] Mainmenu: empty for the built-in menu; a bare name lies in the program's
// "language" folder.
void GetMenuFileName(LPSTR buffer, int room);
void GetIconLibraryName(LPSTR buffer, int room);
// The same as a text, for the editors that put it into a field or a bar entry.
std::string IconLibraryName();

namespace kvfoundation {
// Tests put the program file elsewhere; nothing restores the real one.
void OverrideProgramFileName(std::optional<std::string> windowsName);
}  // namespace kvfoundation
