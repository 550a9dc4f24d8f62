// The Misc. page of the options dialog: the safety questions of the file operations, and keys
// bound to internal commands in [Shortcuts].
#pragma once

#include <string>

class TDLGCONFIGALL;

void BuildMiscPage(TDLGCONFIGALL& dialog);
void LoadMiscPage(TDLGCONFIGALL& dialog);
void SaveMiscPage(TDLGCONFIGALL& dialog);
void HOT_KeysChange(TDLGCONFIGALL& dialog);
void HOT_CommandsChange(TDLGCONFIGALL& dialog);
void HOT_OKBTNClick(TDLGCONFIGALL& dialog);

// The [Shortcuts] key of a key combination: "C", "A", "S" for the modifiers ticked, "+" when
// there is one, then the key's name ("CS+F5", "A+X", "F5", "+").
std::string ShortcutsSection(bool control, bool alt, bool shift, const std::string& keyName);
