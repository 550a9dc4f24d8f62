/*
 * Turns key texts and menu entries from the settings file into two global lookup tables and a
 * menu. BuildStartMenu reads the command list once, passes it to LoadShortcuts for the user's
 * table, then fills the menu and the menu's key table in one pass over the numbered entries.
 * LoadShortcuts can also run alone and leaves the menu's table as it was. FindShortcut answers
 * from both tables, so it finds nothing until they have been loaded.
 */
#include "foundation/userkeys.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/commandentry.h"
#include "foundation/langunit.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainprocs.h"
#include "foundation/startup.h"
#include "platform/host/globalreset.h"
#include "platform/vcl/menus.h"
#include "platform/win16/profile.h"
#include "platform/win16/keystate.h"

std::vector<TUserKey> UserKeyTable;
std::vector<TUserKey> StartMenuKeyTable;

namespace {

struct TNamedKey {
    const char* name;
    WORD key;
};

// Names are in capitals because ParseShortcutKey raises the text before it is compared. The four
// signs give the numeric pad's key codes, not those of the main keyboard.
constexpr TNamedKey kNamedKeys[] = {
    {"INS", 0x2D},  {"DEL", 0x2E},   {"HOME", 0x24}, {"END", 0x23},   {"PGUP", 0x21},
    {"PGDN", 0x22}, {"SPACE", 0x20}, {"BACK", 0x08}, {"TAB", 0x09},   {"+", 0x6B},
    {"-", 0x6D},    {"*", 0x6A},     {"/", 0x6F},    {"ENTER", 0x0D}, {"ESC", 0x1B},
    {"LEFT", 0x25}, {"RIGHT", 0x27}, {"UP", 0x26},   {"DOWN", 0x28},
};

bool ParseKeyPart(const std::string& part, WORD& key)
{
    // Virtual-key codes of digits and capital letters equal their character codes, so the
    // character itself is the key: "A" gives 0x41.
    if (part.size() == 1 && (std::isdigit(static_cast<unsigned char>(part[0])) ||
                             (part[0] >= 'A' && part[0] <= 'Z'))) {
        key = static_cast<WORD>(part[0]);
        return true;
    }
    if (part.size() == 2 && part[0] == 'F' && part[1] >= '1' && part[1] <= '9') {
        key = static_cast<WORD>(0x70 + (part[1] - '1'));
        return true;
    }
    if (part.size() == 3 && part[0] == 'F' && part[1] == '1' && std::isdigit(static_cast<unsigned char>(part[2]))) {
        key = static_cast<WORD>(0x70 + 9 + (part[2] - '0'));   // F10 to F19
        return true;
    }
    for (const TNamedKey& n : kNamedKeys)
        if (part == n.name) {
            key = n.key;
            return true;
        }
    return false;
}

// The [user] key of entry index: the key's format with "%i" replaced by the number.
std::string ReadUser(EntryKey key, int index, int room)
{
    return ReadEntryValue(SettingsFilePath, "user", key, index, room);
}

// The text shown after an item's caption for key%i: Ctrl+Alt(+Shift)+F1..F12. Desktops that
// take Ctrl+Alt+F-keys for themselves never pass them on; the caption tells what the key is and
// the item still works from the menu.
std::string StartKeyText(int code)
{
    if (code >= 1 && code <= 12)
        return "Ctrl+Alt+F" + std::to_string(code);
    if (code >= 13 && code <= 24)
        return "Ctrl+Alt+Shift+F" + std::to_string(code - 12);
    return {};
}

// The key of key%i as a table entry for the item's Tag; false for no key.
bool StartKeyOf(int code, WORD tag, TUserKey& entry)
{
    if (code < 1 || code > 24)
        return false;
    // Codes 13 to 24 repeat the twelve keys with Shift: 14 gives (14 - 1) % 12 = 1, so F2.
    entry.key = static_cast<WORD>(VK_F1 + (code - 1) % 12);
    entry.modifiers = kKeyCtrl | kKeyAlt | (code > 12 ? kKeyShift : 0);
    entry.command = tag;
    return true;
}

void ClearUserKeys() { std::vector<TUserKey>().swap(UserKeyTable); }

const kvhost::GlobalReset kKeysReset(kvhost::ResetStage::Foundation, &ClearShortcuts);

// The main-window procedures' exit routine empties both tables.
[[maybe_unused]] const bool kClearedAtExit = [] {
    AddExitTableClearer(&ClearShortcuts);
    return true;
}();

}  // namespace

bool ParseShortcutKey(const char* text, WORD& key, WORD& modifiers)
{
    if (text == nullptr)
        return false;
    // Only the first 15 characters count; the rest is cut off before parsing.
    std::string t(text, strnlen(text, 15));
    for (char& c : t)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    modifiers = 0;
    std::string part = t;
    // The split is at the first plus, so the key part may itself be one: "C++" leaves Ctrl and
    // "+". "C+" has nothing after the plus, is looked up whole and fails.
    const size_t plus = t.find('+');
    // A "+" that is the whole text (or the key after the modifiers) is the numeric-pad add key.
    if (plus != std::string::npos && plus + 1 < t.size()) {
        for (size_t i = 0; i < plus; ++i) {
            // The letters may come in any order, and a repeated one changes nothing. Another
            // letter refuses the whole text, so "CTRL+F5" fails at its T; modifiers may then
            // already hold bits.
            switch (t[i]) {
            case 'C': modifiers |= kKeyCtrl; break;
            case 'A': modifiers |= kKeyAlt; break;
            case 'S': modifiers |= kKeyShift; break;
            default: return false;
            }
        }
        part = t.substr(plus + 1);
    }
    return ParseKeyPart(part, key);
}

void AddShortcut(const char* text, WORD command)
{
    TUserKey entry;
    // A text that yields no key is dropped silently. A key already bound is added again, but
    // FindShortcut stops at the earlier entry.
    if (!ParseShortcutKey(text, entry.key, entry.modifiers))
        return;
    entry.command = command;
    UserKeyTable.push_back(entry);
}

WORD FindShortcut(WORD key, WORD modifiers)
{
    for (const std::vector<TUserKey>* table : {&StartMenuKeyTable, &UserKeyTable})
        for (const TUserKey& e : *table)
            if (e.key == key && e.modifiers == modifiers)
                return e.command;
    return 0;
}

void ClearShortcuts()
{
    ClearUserKeys();
    std::vector<TUserKey>().swap(StartMenuKeyTable);
}

void LoadShortcuts(const CommandList* commands)
{
    CommandList own;
    if (commands == nullptr) {
        char file[MAX_PATH];
        GetCommandListFileName(file, sizeof file);
        LoadCommandList(file, own);
        commands = &own;
    }
    ClearUserKeys();
    // With no key name the call returns the section's key names, each ended by a zero byte and the
    // last by two. The two spare zero bytes beyond the 4096 passed keep the walk below inside the
    // buffer.
    std::vector<char> names(4096 + 2, '\0');
    GetPrivateProfileString("Shortcuts", nullptr, "", names.data(), 4096, SettingsFilePath);
    for (const char* k = names.data(); *k != '\0'; k += std::strlen(k) + 1) {
        if (k[0] == ';')
            continue;
        char value[260];
        GetPrivateProfileString("Shortcuts", k, "", value, sizeof value, SettingsFilePath);
        if (value[0] == '\0')
            continue;
        const int command = FindCommand(value, *commands);
        if (command > 0)
            AddShortcut(k, static_cast<WORD>(command));
    }
}

void BuildStartMenu(TMenuItem* startMenu, const TStartMenuHandlers& handlers)
{
    if (startMenu == nullptr)
        return;
    CommandList commands;
    char file[MAX_PATH];
    GetCommandListFileName(file, sizeof file);
    LoadCommandList(file, commands);
    // Done before the restriction is checked, so the user's own keys are loaded even when the menu
    // is hidden; the menu's keys are then emptied and stay so.
    LoadShortcuts(&commands);
    StartMenuKeyTable.clear();
    if ((RestrictInterface & 1) != 0) {
        startMenu->Visible = false;
        return;
    }
    startMenu->Visible = true;
    startMenu->Clear();
    constexpr int kMaxDepth = 9;
    TMenuItem* parent = startMenu;
    int depth = 0;
    int read = 0;
    // Numbering starts at 1 and ends at the first empty caption: with menu1 and menu3 but no
    // menu2, only menu1 is read.
    for (int i = 1;; ++i) {
        const std::string caption = ReadUser(EntryKey::Menu, i, 259);
        if (caption.empty())
            break;
        ++read;
        // "--" closes the current submenu; at the top level it does nothing. It still uses up a
        // number.
        if (caption == "--") {
            if (parent != startMenu && parent->Parent() != nullptr) {
                parent = parent->Parent();
                --depth;
            }
            continue;
        }
        const bool submenu = caption.size() > 1 && caption[0] == '-';
        auto* item = new TMenuItem(startMenu);
        item->Caption = submenu ? caption.substr(1) : caption;
        const int keyCode = std::atoi(ReadUser(EntryKey::Key, i, 15).c_str());
        const std::string keyText = StartKeyText(keyCode);
        if (!keyText.empty())
            item->Caption += "\t" + keyText;
        if (caption == "-") {
            item->Tag = 0;
        } else {
            const int command = FindCommand(ReadUser(EntryKey::Cmd, i, 259).c_str(), commands);
            if (command >= 1) {
                item->Tag = command;
                item->OnClick = handlers.menuClick;
            } else {
                item->Tag = 700 + i;
                item->OnClick = handlers.startClick;
            }
        }
        // The item's key runs what a click runs: its Tag goes to the dispatcher, whose rows
        // 701-898 run the user entries.
        TUserKey entry;
        if (caption != "-" && !submenu && StartKeyOf(keyCode, static_cast<WORD>(item->Tag), entry))
            StartMenuKeyTable.push_back(entry);
        parent->Add(item);
        // The item is already in its parent, so the entries that follow now go into it. At depth 9
        // parent stays and they land beside it.
        if (submenu && depth < kMaxDepth) {
            parent = item;
            ++depth;
        }
    }
    if (read > 0) {
        auto* line = new TMenuItem(startMenu);
        line->Caption = "-";
        startMenu->Add(line);
    }
    // These go to startMenu, not parent, so a submenu left open does not swallow them. Tag 700
    // collides with no user entry, as those begin at 701.
    for (auto [tag, text] : {std::pair<LONG, WORD>{700, 128}, {900, 137}}) {
        auto* item = new TMenuItem(startMenu);
        item->Caption = LangStr(text);
        item->Tag = tag;
        item->OnClick = handlers.menuClick;
        startMenu->Add(item);
    }
}
