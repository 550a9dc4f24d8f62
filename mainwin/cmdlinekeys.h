// The command line's Ctrl editing keys, on the text and the caret alone.
#pragma once

#include <string>

#include "platform/win16/wintypes.h"

// Ctrl+Backspace (8), Ctrl+T (84), Ctrl+W (87) delete a word; Ctrl+K (75) cuts at the caret.
// caret is the start of the edit selection; both are updated. True when the text changed.
bool CmdLineEditKey(WORD key, std::string& text, int& caret);
