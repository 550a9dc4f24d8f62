// The built-in key table of the main window: a key with its modifiers, where the focus must be,
// and the command it names. The user's own keys (foundation/userkeys.h) come first; keys whose
// meaning depends on the focus in other ways or on settings (the command line's text, quick
// search, the view modes) are rules of the form's key handler (mainkeys.cpp).
#pragma once

#include <span>
#include <string>

#include "platform/win16/wintypes.h"

// Where the focus must be for a key's row to apply.
enum class TKeyPlace : BYTE {
    Anywhere,
    NotCommandLine,  // anywhere but the command line
    List,            // one of the two lists
    ActiveList,      // the active panel's list
};

struct TBuiltInKey {
    WORD key;        // virtual key
    WORD modifiers;  // kKeyCtrl | kKeyAlt | kKeyShift (foundation/userkeys.h) that must be held
    WORD compared;   // the modifiers looked at; the others may be held or not
    TKeyPlace place;
    WORD command;
    LONG extra = 0;
    bool posted = false;  // the command is posted (runs after the key), not run at once
};

// Every row, the first matching row of a key wins.
std::span<const TBuiltInKey> BuiltInKeys();

// The first row for the key with these modifiers held, whatever the focus; nullptr for none.
const TBuiltInKey* FindBuiltInKey(WORD key, WORD modifiers);

// A key as a menu shows it: "Ctrl+Shift+F", "Alt+F7", "Num +"; empty for a key without a name.
std::string KeyName(WORD key, WORD modifiers);
// The key that runs a command now, as a menu shows it: the user's first key for it, else the
// first built-in row that names it and that neither a user key nor an earlier row takes; empty
// when no key runs it.
std::string CommandKeyName(WORD command);

class TMenuItem;
// Every item of a menu (but those of `skipped`, the Start menu, whose items carry their own)
// shows the key that runs its command now.
void ShowMenuKeys(TMenuItem* menu, const TMenuItem* skipped);
