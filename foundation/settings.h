// Settings and histories: writing numbers and texts to the main settings file, reading a number
// from any INI file, the drop-down histories of combo boxes, and a few values of WIN.INI and the
// registration database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win16/wintypes.h"

// The main settings file: the start-up (foundation/startup) sets it from the program's folder or
// the I= parameter; before that the bare name, which the profile functions find in the Windows
// directory.
extern char SettingsFilePath[MAX_PATH];

// What a history needs of a combo box: its items and its edit text. The combo box of the class
// library provides it; MemoryComboItems keeps both in memory.
class ComboItems {
public:
    virtual ~ComboItems() = default;
    virtual int ItemCount() const = 0;
    virtual std::string Item(int index) const = 0;
    virtual void AddItem(const std::string& text) = 0;
    virtual void InsertItem(int index, const std::string& text) = 0;
    virtual void DeleteItem(int index) = 0;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
};

class MemoryComboItems : public ComboItems {
public:
    int ItemCount() const override { return static_cast<int>(items.size()); }
    std::string Item(int index) const override { return items.at(static_cast<size_t>(index)); }
    void AddItem(const std::string& item) override { items.push_back(item); }
    void InsertItem(int index, const std::string& item) override
    {
        items.insert(items.begin() + index, item);
    }
    void DeleteItem(int index) override { items.erase(items.begin() + index); }
    std::string Text() const override { return text; }
    void SetText(const std::string& value) override { text = value; }

    std::vector<std::string> items;
    std::string text;
};

// A history holds at most this many entries, under the keys "0" to "19", newest first.
constexpr int MaxHistoryEntries = 20;

// Writes a number as decimal text into the main settings file.
BOOL WriteIniInt(std::int32_t value, LPCSTR key, LPCSTR section);
BOOL WriteIniString(LPCSTR section, LPCSTR key, LPCSTR text);
// Reads a key of any INI file as a 32-bit number; a text that is not wholly a number gives 0.
std::int32_t ReadIniLong(LPCSTR section, LPCSTR key, std::int32_t defaultValue, LPCSTR file);

// Adds the keys "0", "1", ... of a section to the box's items, up to the first empty one. A nil
// file means the main settings file.
void LoadHistory(ComboItems& combo, LPCSTR section, LPCSTR file);
// Writes the items as the keys "0", "1", ...; keys from the count up to "19" are deleted, so
// that entries the user removed do not come back.
void SaveHistoryEx(ComboItems& combo, LPCSTR section, LPCSTR file, bool keepBlanks);
void SaveHistory(ComboItems& combo, LPCSTR section, LPCSTR file);
// Puts the box's text at the top of its items (duplicates removed, at most 20 kept), then
// clears the text or sets it back.
void AddToHistoryEx(ComboItems& combo, bool clearText, bool keepBlanks);
void AddToHistory(ComboItems& combo, bool clearText);

// [DriveHints] of a drive letter: the hint the drive bar and the drive tip show.
std::string ReadDriveHint(char letter);
// [Configuration] WmfAllowed, read on the first call and kept.
BYTE WmfAllowed();
// WIN.INI [intl] sDecimal into DecimalSeparator ("." when empty).
void ReadDecimalSeparator();
extern char DecimalSeparator[3];

// The registration database's value of a key's sub-key; on Windows NT a result 13 with a
// non-empty buffer counts as success (0).
LONG ReadRegValue(DWORD key, LPCSTR subKey, LPSTR buffer, LONG* size);
// The default value of a sub-key of HKEY_CLASSES_ROOT; true when read and not empty.
bool ReadHkcrValue(LPCSTR subKey, LPSTR buffer, LONG size);
// A hook for a registry value just read; it leaves the value as it is and answers false.
bool PostProcessRegValue(LPSTR text, LONG size);
