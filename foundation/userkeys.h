// The user's own keys ([Shortcuts]: a key text bound to a command) and the user's Start menu
// ([user]: menu%i, cmd%i, key%i, ...). The key handling of the main form looks every key up here
// before its built-in keys; the Start menu is rebuilt at start, after the Start-menu editor and
// when the main menu is reloaded.
#pragma once

#include <functional>
#include <vector>

#include "foundation/cmdlist.h"
#include "platform/win16/wintypes.h"

class TMenuItem;
class TObject;

// Modifier bits of a user key.
constexpr WORD kKeyCtrl = 1;
constexpr WORD kKeyAlt = 2;
constexpr WORD kKeyShift = 4;

struct TUserKey {
    WORD key = 0;         // virtual key
    WORD modifiers = 0;   // kKeyCtrl | kKeyAlt | kKeyShift
    WORD command = 0;
};
// The bound keys in the order they were read (the first binding of a key wins).
extern std::vector<TUserKey> UserKeyTable;
// The Start menu items' Ctrl+Alt(+Shift)+F1..F12 keys, each bound to its item's Tag; as a menu's
// own shortcuts they take a key before the user's keys.
extern std::vector<TUserKey> StartMenuKeyTable;

// "C+F5", "CS+F10", "A+UP", "C++", "F12", any letter case; false when no key results.
bool ParseShortcutKey(const char* text, WORD& key, WORD& modifiers);
void AddShortcut(const char* text, WORD command);
// The command of the first entry with that key and exactly those modifiers (the Start menu's keys
// first); 0 when none.
WORD FindShortcut(WORD key, WORD modifiers);
// Empties both tables (at exit).
void ClearShortcuts();
// Reads [Shortcuts] anew; without a command list the command list file is read for this call.
void LoadShortcuts(const CommandList* commands);

// What the Start menu's items do when clicked: a command number item goes to the form's menu
// click handler, a user entry (Tag 700 + i) to the Start-menu click handler.
struct TStartMenuHandlers {
    std::function<void(TObject*)> menuClick;
    std::function<void(TObject*)> startClick;
};
// Rebuilds startMenu from [user] (with the user keys and the items' keys); nothing but hiding it
// when [Configuration] RestrictInterface has bit 1.
void BuildStartMenu(TMenuItem* startMenu, const TStartMenuHandlers& handlers);
