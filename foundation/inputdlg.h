// The input dialogs' histories. FIXME: the dialogs themselves (the input line TSTDTREEDLG, the
// combo input TCOMBOINPUT, the check boxes TCheckEditBox and the missing-drive TDRIVEDLG) are not
// built yet; only the combo input's history handling is.
#pragma once

#include <string>
#include <vector>

#include "platform/win16/wintypes.h"

// The keys "0" to "19" of a section up to the first empty one.
std::vector<std::string> ReadComboInputHistory(const char* section, const char* settingsFile);
// After the combo input closed (whatever the button): a text that is not empty and does not
// begin with ">" becomes key "0"; the old entries follow in order until key 20 would be reached
// or an entry equal to the text is met. Keys behind that keep their values.
void StoreComboInputHistory(const std::string& text, const std::vector<std::string>& oldEntries,
                            const char* section, const char* settingsFile);
