// The input dialogs' histories.
#include "foundation/inputdlg.h"

#include "platform/win16/profile.h"

std::vector<std::string> ReadComboInputHistory(const char* section, const char* settingsFile)
{
    std::vector<std::string> entries;
    for (int i = 0; i < 20; ++i) {
        char value[MAX_PATH] = {0};
        GetPrivateProfileString(section, std::to_string(i).c_str(), "", value, sizeof value, settingsFile);
        if (value[0] == '\0')
            break;
        entries.emplace_back(value);
    }
    return entries;
}

void StoreComboInputHistory(const std::string& text, const std::vector<std::string>& oldEntries,
                            const char* section, const char* settingsFile)
{
    if (text.empty() || text[0] == '>')
        return;
    WritePrivateProfileString(section, "0", text.c_str(), settingsFile);
    int key = 1;
    for (const std::string& entry : oldEntries) {
        if (key >= 20 || entry == text)
            break;
        WritePrivateProfileString(section, std::to_string(key).c_str(), entry.c_str(), settingsFile);
        ++key;
    }
}
