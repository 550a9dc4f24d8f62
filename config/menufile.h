// Menu definition files (".mnu"): POPUP blocks with MENUITEM lines naming internal commands, read
// into a whole main menu whose items carry their command numbers as Tags.
#pragma once

#include "platform/vcl/controls.h"
#include "platform/win16/wintypes.h"

class TMainMenu;
class TMenuItem;

#include <istream>
#include <string>

struct CommandList;

// The menu of a menu file's text (fileName names it in the reports).
TMainMenu* ReadMenuDefinition(std::istream& in, HWND owner, const std::string& fileName, const CommandList& commands,
                              TMenuItem*& startItem, const TNotifyEvent& click);

// Builds the main menu of a menu file; nullptr when the file or the command list cannot be read,
// when a submenu stays open, or when the user gave up at a faulty line. startItem gets the item
// that holds the Start menu (the last STARTMENU line, else one appended at the end). Faulty lines
// are reported to owner with their number; OK goes on, Cancel gives up.
TMainMenu* LoadMenuFile(HWND owner, const char* menuFile, const char* commandListFile, TMenuItem*& startItem,
                        const TNotifyEvent& click);
