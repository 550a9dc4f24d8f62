// The file viewer's menu bar and keys, kept as data: each menu row names its item and the
// action it runs, each key row the key, the modifiers it asks for and the action; the pane
// finds the row and runs its action.
#pragma once

#include <array>
#include <span>

#include "platform/vcl/forms.h"
#include "platform/win16/keystate.h"
#include "platform/win16/wintypes.h"

class TLister;

enum class ItemAction {
    none, open, help, next, previous, close, copy, selectAll, find, findNext,
    mode1, mode2, mode3, mode4, mode5, mode6, mode7, ansi, ascii, variable, wrap, fitImage,
    saveAs, print, printSetup, configure, savePosition,
};

struct TMenuRow {
    int menu;  // 0 File, 1 Edit, 2 Options, 3 Help; -1 the percent item on the bar
    const char* name;
    const char* caption;
    ItemAction action;
};

inline constexpr std::array<const char*, 4> kMenuCaptions{"&File", "&Edit", "&Options", "&Help"};
inline constexpr std::array<const char*, 7> kModeItems{"OptionsText",    "OptionsBinary",  "OptionsHex",
                                                       "OptionsPicture", "OptionsHTML",    "OptionsUnicode",
                                                       "OptionsUnicodeUTF8"};
inline constexpr std::array<const char*, 3> kFontItems{"OptionsANSI", "OptionsASCII", "OptionsVariable"};

// The viewer window's menu items, menu by menu in their order.
std::span<const TMenuRow> ListerMenuRows();
// Runs the action of a menu item in the pane v.
void RunItem(TLister& v, ItemAction action);

enum class KeyAction {
    reread, findNext, findNextOrDialog, findDialog, closeAltF4, home, end, pageUp, pageDown, space, lineUp,
    lineDown, left, right, close, copy, quickAnsi, quickAscii, quickVariable, quickNext, quickPrevious,
    previous, next, wrap, fitImage, selectAll, videoFullScreen, print,
};

// Which modifiers a row asks for: any, none, Ctrl alone, Alt alone, or Ctrl without Shift.
enum class Mods { any, none, ctrl, alt, ctrlNoShift };

struct TKeyRow {
    WORD key;
    Mods mods;
    KeyAction action;
    int where;  // 0 both, 1 the viewer window only, 2 the quick view only
};

constexpr WORD VK_F(int n) { return static_cast<WORD>(VK_F1 + n - 1); }

// The pane's keys; the first row whose key, modifiers and window fit is the key's.
std::span<const TKeyRow> ListerKeyRows();
[[nodiscard]] bool ModsMatch(Mods m, TShiftState shift);
