// Menu walks: main-menu items carry their command number in their Tag, so check marks, captions
// and availability are changed by walking the whole menu tree (depth first, submenus included)
// and matching Tags. Also the two small popup menus: the divider ratio and the copy dialog's
// overwrite mode.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win16/wintypes.h"

class TMenuItem;

// With rightPanel every non-zero number is raised by 100. Items whose Tag equals tag1 or tag2
// are checked, other items with a Tag from first to last unchecked.
void CheckMenuCommands(TMenuItem* menu, int first, int last, int tag1, int tag2, bool rightPanel);
void CheckMenuRadio(TMenuItem* menu, int first, int last, int tag, bool rightPanel);
// Items 552, 554 and 555 (the connection commands).
void EnableConnectionMenuItems(TMenuItem* menu, bool enable);
void RemoveMenuItemByTag(TMenuItem* menu, int tag);
void SetMenuCaptionByTag(TMenuItem* menu, int tag, const std::string& text);
bool GetMenuCaptionByTag(TMenuItem* menu, int tag, char* buffer, int room);

// The divider's ratio popup: ids 31600-31606 arrive as WM_COMMAND at the main form.
constexpr UINT kSplitRatioFirstId = 31600;
void ShowSplitRatioMenu(HWND window, int x, int y);
// When an item of the ratio menu was last chosen (GetTickCount), -1 when the menu closed empty.
extern LONG SplitRatioMenuTime;

// The copy options word's overwrite-mode popup; answers the new word.
DWORD ShowCopyModeMenu(DWORD flags, HWND owner, int x, int y, bool noDefault);
