/*
 * Reads and writes settings as text through the Windows profile functions, and reads a few values
 * from WIN.INI and the registration database. Where no other file is named, the shared
 * SettingsFilePath is used, so it has to be set before the first read or write. Combo box
 * histories are numbered keys: AddToHistoryEx changes the box only, and SaveHistoryEx has to
 * follow for the change to reach the file. The reset at the end restores the shared path,
 * separator and flag.
 */
#include "foundation/settings.h"

#include <cstdio>
#include <cstring>

#include "foundation/general.h"
#include "foundation/startup.h"
#include "platform/host/globalreset.h"
#include "platform/win16/profile.h"
#include "platform/win16/registry.h"
#include "platform/win16/codepage.h"

char SettingsFilePath[MAX_PATH] = "KALDRITH.INI";
char DecimalSeparator[3] = ".";

// ---- file-local helpers ----

namespace {

// -1 means not read yet; WmfAllowed stores only 0 to 255, so no value from the file can be
// mistaken for it.
std::int16_t g_wmfAllowed = -1;

const char* FileOrSettings(LPCSTR file)
{
    return file != nullptr ? file : SettingsFilePath;
}

std::string KeyName(int i)
{
    return std::to_string(i);
}

void TrimTrailingBlanks(std::string& s)
{
    ::TrimTrailingBlanks(s.data());
    // Trimming the raw characters does not change the string's own length; without the resize,
    // comparisons with other items would fail.
    s.resize(std::strlen(s.c_str()));
}

// A decimal number with leading blanks allowed and nothing after it.
bool ParseLong(const char* text, std::int32_t& value)
{
    while (*text == ' ')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    if (*text < '0' || *text > '9')
        return false;
    std::int64_t v = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        v = v * 10 + (*text - '0');
        // Checked after each digit, so v cannot overflow however long the text is. 2147483648
        // passes here because it is valid after a minus sign; without one, the check below refuses
        // it.
        if (v > 2147483648LL)
            return false;
    }
    if (*text != '\0')
        return false;
    v = negative ? -v : v;
    if (v > 2147483647LL)
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

}  // namespace

// ---- settings ----

BOOL WriteIniInt(std::int32_t value, LPCSTR key, LPCSTR section)
{
    char text[16];
    std::snprintf(text, sizeof text, "%li", static_cast<long>(value));
    return WritePrivateProfileString(section, key, text, SettingsFilePath);
}

BOOL WriteIniString(LPCSTR section, LPCSTR key, LPCSTR text)
{
    return WritePrivateProfileString(section, key, text, SettingsFilePath);
}

std::int32_t ReadIniLong(LPCSTR section, LPCSTR key, std::int32_t defaultValue, LPCSTR file)
{
    char fallback[16];
    std::snprintf(fallback, sizeof fallback, "%li", static_cast<long>(defaultValue));
    char text[MAX_PATH];
    // The default travels as text and replaces a missing key only: with a default of 5, a key
    // holding "7x" gives 0, not 5.
    GetPrivateProfileString(section, key, fallback, text, sizeof text, FileOrSettings(file));
    std::int32_t value = 0;
    return ParseLong(text, value) ? value : 0;
}

// ---- histories ----

void LoadHistory(ComboItems& combo, LPCSTR section, LPCSTR file)
{
    // Items are added after those already in the box, so loading twice would double them.
    for (int i = 0; i < MaxHistoryEntries; ++i) {
        char value[MAX_PATH];
        GetPrivateProfileString(section, KeyName(i).c_str(), "", value, sizeof value,
                                FileOrSettings(file));
        if (value[0] == '\0')
            break;
        combo.AddItem(value);
    }
}

void SaveHistoryEx(ComboItems& combo, LPCSTR section, LPCSTR file, bool keepBlanks)
{
    const int count = combo.ItemCount();
    for (int i = 0; i < count; ++i) {
        std::string text = kvwin::CutUtf8(combo.Item(i), MAX_PATH - 1);
        if (!keepBlanks)
            TrimTrailingBlanks(text);
        // The profile functions drop one pair of enclosing quotes and the surrounding blanks on
        // reading, so such a text gets one more pair of quotes.
        const bool quoted = !text.empty() && text.front() == '"' && text.back() == '"';
        // Where blanks are kept, an entry of a and one blank is written inside quotes and comes
        // back whole.
        const bool blanks = keepBlanks && !text.empty() && (text.front() == ' ' || text.back() == ' ');
        if (quoted || blanks)
            text = '"' + text + '"';
        WritePrivateProfileString(section, KeyName(i).c_str(), text.c_str(), FileOrSettings(file));
    }
    // A null text makes the profile function delete the key: with 3 items, "3" to "19" go.
    for (int i = count; i < MaxHistoryEntries; ++i)
        WritePrivateProfileString(section, KeyName(i).c_str(), nullptr, FileOrSettings(file));
}

void SaveHistory(ComboItems& combo, LPCSTR section, LPCSTR file)
{
    SaveHistoryEx(combo, section, file, false);
}

void AddToHistoryEx(ComboItems& combo, bool clearText, bool keepBlanks)
{
    // This copy also goes back into the box at the end, cut to length but not trimmed.
    const std::string taken = kvwin::CutUtf8(combo.Text(), MAX_PATH - 1);
    if (!taken.empty()) {
        std::string entry = taken;
        if (!keepBlanks)
            TrimTrailingBlanks(entry);
        if (!entry.empty() && entry != " ") {
            // Counts down because a deletion moves the later items up by one; counting up would
            // skip an item.
            for (int i = combo.ItemCount() - 1; i >= 0; --i)
                if (combo.Item(i) == entry)
                    combo.DeleteItem(i);
            combo.InsertItem(0, entry);
            for (int i = combo.ItemCount() - 1; i >= MaxHistoryEntries; --i)
                combo.DeleteItem(i);
        }
    }
    combo.SetText(clearText ? std::string() : taken);
}

void AddToHistory(ComboItems& combo, bool clearText)
{
    AddToHistoryEx(combo, clearText, false);
}

// ---- other settings ----

std::string ReadDriveHint(char letter)
{
    const char key[2] = {letter, '\0'};
    char value[MAX_PATH];
    GetPrivateProfileString("DriveHints", key, "", value, sizeof value, SettingsFilePath);
    value[255] = '\0';
    return value;
}

BYTE WmfAllowed()
{
    // The mask keeps the low byte, so 256 in the file gives 0. Later changes to the file go unseen
    // until the reset.
    if (g_wmfAllowed == -1)
        g_wmfAllowed = static_cast<std::int16_t>(
            GetPrivateProfileInt("Configuration", "WmfAllowed", 0, SettingsFilePath) & 0xFF);
    return static_cast<BYTE>(g_wmfAllowed);
}

void ReadDecimalSeparator()
{
    GetProfileString("intl", "sDecimal", ".", DecimalSeparator, sizeof DecimalSeparator);
    if (DecimalSeparator[0] == '\0')
        std::strcpy(DecimalSeparator, ".");
}

LONG ReadRegValue(DWORD key, LPCSTR subKey, LPSTR buffer, LONG* size)
{
    // Emptied first, because the test below takes a non-empty buffer as the sign that this call
    // filled it.
    if (buffer != nullptr)
        buffer[0] = '\0';
    const LONG result = RegQueryValue(key, subKey, buffer, size);
    // Windows NT answers 13 when the value was longer than the room, after filling the room:
    // the caller asked for no more, so that is a value read.
    if (result == ERROR_INVALID_DATA && IsWinNT && buffer != nullptr && buffer[0] != '\0')
        return ERROR_SUCCESS;
    return result;
}

bool ReadHkcrValue(LPCSTR subKey, LPSTR buffer, LONG size)
{
    if (buffer != nullptr && size > 0)
        buffer[0] = '\0';
    HKEY key = 0;
    if (RegOpenKey(HKEY_CLASSES_ROOT, subKey, &key) != ERROR_SUCCESS)
        return false;
    LONG room = size;
    const bool read = ReadRegValue(key, nullptr, buffer, &room) == ERROR_SUCCESS && buffer[0] != '\0';
    RegCloseKey(key);
    return read;
}

bool PostProcessRegValue(LPSTR /*text*/, LONG /*size*/)
{
    return false;
}

namespace {
// The settings file names and the values read once go back to what a fresh process has.
const kvhost::GlobalReset kSettingsResetRegistered(
    kvhost::ResetStage::Foundation, [] {
        // The flag goes back to -1 along with the path, so the next WmfAllowed reads the file
        // again.
        std::strcpy(SettingsFilePath, "KALDRITH.INI");
        std::strcpy(DecimalSeparator, ".");
        g_wmfAllowed = -1;
    });
}  // namespace
