// The program group of the setup. On Windows it asked Program Manager by DDE for a group and its
// items; here the group becomes a submenu of the desktop's application menu: a Desktop Entry per
// item in $XDG_DATA_HOME/applications (Exec the installed file, Path the target), the group's
// .directory in $XDG_DATA_HOME/desktop-directories and a merge file in
// $XDG_CONFIG_HOME/menus/applications-merged. Every value is escaped, so no item text can add a
// key or a field code.
#pragma once

#include <string>

// Program Manager answers when the menu folders can be made; otherwise the "does not answer" box.
bool InitiateProgmanDde();
// The group and its items (at most 20; items whose files are missing are dropped). Shows the
// could-not-create box when no conversation is open.
void CreateProgramGroup(const std::string& groupName);
void TerminateProgmanDde();

// The launcher ~/.local/bin/<name>: a symbolic link to the installed program. A link into an
// earlier Korvane install is replaced; anything else standing there is left alone (false).
bool WriteLauncher(const std::string& programWindowsPath, const std::string& name = "korvane");

// The most items of a group.
constexpr int MaxGroupItems = 20;
