// The desktop's side of an association: which application the desktop opens an extension's
// files with, and, only when the user asks for it, making Korvane's program the desktop's
// default too ($XDG_CONFIG_HOME/mimeapps.list, [Default Applications]).
#pragma once

#include <string>
#include <vector>

// The MIME type the desktop gives files with this extension (without its dot); "" for none
// better than the generic binary type.
std::string DesktopMimeOf(const std::string& extension);
// The Name of the application the desktop opens such files with; "" when it has none.
std::string DesktopDefaultName(const std::string& extension);

// A mimeapps.list text with the MIME type's line of [Default Applications] set to a desktop id
// (the group is added when missing); every other line stays as it was.
std::string WithDefaultApplication(const std::string& text, const std::string& mime, const std::string& id);
// A mimeapps.list text without Korvane's own entries (korvane-*.desktop) in the MIME type's line
// of [Default Applications]; the line goes when nothing else is left on it.
std::string WithoutOwnDefault(const std::string& text, const std::string& mime);

// The desktop entry Korvane writes for an extension's program: hidden from menus, its Exec the
// program's argv with the file as %f (an argument holding the file with other text cannot be
// said in an Exec line: "" then).
std::string OwnDesktopEntry(const std::string& mime, const std::vector<std::string>& argv,
                            const std::string& fileMarker);

// Makes the program Korvane associated with the extension the desktop's default: a desktop
// entry that runs it, else korvane-EXT.desktop written into $XDG_DATA_HOME/applications.
// False when nothing could be written.
bool MakeDesktopDefault(const std::string& extension);
// Gives the desktop its own default back when the line names Korvane's entry.
bool DropOwnDesktopDefault(const std::string& extension);
