// The built-in key table of the main window.
#include "mainwin/keytable.h"

#include <array>

#include "foundation/commands.h"
#include "foundation/userkeys.h"
#include "mainwin/archivecmds.h"
#include "platform/win16/keystate.h"

namespace {

// Holds the main window's fixed key rows and looks them up in both directions: from a pressed key
// to its row, and from a command to the key text a menu can show. Both directions walk kKeys from
// the top and take the first row that fits, so the order of the rows is part of the behaviour.
// CommandKeyName tries the Start menu's and the user's keys first, then the built-in rows, checks
// that the key found really leads to the command, and lets KeyName spell it. The focus place is
// stored in each row but not tested here.
constexpr WORD C = kKeyCtrl;
constexpr WORD A = kKeyAlt;
constexpr WORD S = kKeyShift;
// As a row's compared mask this asks for an exact match: a modifier held beyond those the row
// names makes the row fail.
constexpr WORD All = C | A | S;

// Relies on the function keys having consecutive codes: F(1) is VK_F1 and F(12) is VK_F1 + 11.
constexpr WORD F(int n)
{
    return static_cast<WORD>(VK_F1 + n - 1);
}
// The row stores the number PanelCommand builds, so CommandKeyName finds such a row by that same
// number, not by the bare command.
constexpr WORD Active(WORD command)
{
    return PanelCommand(command, CommandSide::Active);
}

// The key that types "\" on the main keyboard.
constexpr WORD kBackslashKey = 0xDC;
// Ctrl+Shift+F2 sends a number that no row carries ("Function not implemented!").
constexpr WORD kUnusedNumber300 = 300;

using P = TKeyPlace;

// A row fits when the held modifiers, masked with the third field, equal the second, so the second
// may name only bits that the third contains. Where two rows fit, the stricter must stand first:
// Alt+F7 fits the CmSearch row and also the CmMakeDir row, which looks at Ctrl alone. With those
// two swapped, Alt+F7 would make a directory. Ctrl+Shift+F depends on the order in the same way.
constexpr std::array kKeys{
    // ---- without Ctrl ----
    TBuiltInKey{VK_BACK, 0, C, P::NotCommandLine, CmGoToParent},
    TBuiltInKey{VK_ESCAPE, S, All, P::Anywhere, CmMinimize},
    TBuiltInKey{VK_DELETE, 0, C, P::NotCommandLine, CmDelete},
    TBuiltInKey{VK_DOWN, A, All, P::Anywhere, CmDirHistoryMenu},
    TBuiltInKey{VK_LEFT, A, All, P::Anywhere, CmGoBack},
    TBuiltInKey{VK_RIGHT, A, All, P::Anywhere, CmGoForward},
    TBuiltInKey{VK_MULTIPLY, 0, C | A, P::List, CmInvertSelection},
    TBuiltInKey{VK_ADD, A, C | A, P::NotCommandLine, CmSelectSameExtension},
    TBuiltInKey{VK_SUBTRACT, A, C | A, P::NotCommandLine, CmUnselectSameExtension},
    TBuiltInKey{VK_ADD, 0, C | A, P::NotCommandLine, CmSelectGroup},
    TBuiltInKey{VK_SUBTRACT, 0, C | A, P::NotCommandLine, CmUnselectGroup},
    TBuiltInKey{VK_DIVIDE, 0, C | A, P::List, CmRestoreSelection},
    TBuiltInKey{F(1), 0, C | A, P::Anywhere, CmHelpIndex},
    TBuiltInKey{F(2), 0, All, P::Anywhere, CmRereadSource},
    TBuiltInKey{F(2), S, All, P::Anywhere, CmCompareDirectories},
    TBuiltInKey{F(3), 0, C, P::Anywhere, CmView},
    TBuiltInKey{F(4), A, All, P::Anywhere, CmQuit},
    TBuiltInKey{F(4), 0, C, P::Anywhere, CmEdit},
    TBuiltInKey{F(5), 0, All, P::Anywhere, CmCopy},
    TBuiltInKey{F(5), S, All, P::Anywhere, CmCopyToOtherSession},
    TBuiltInKey{F(5), A, All, P::Anywhere, CmPack},
    TBuiltInKey{F(5), A | S, All, P::Anywhere, CmPack, kPackSecondFlag},
    TBuiltInKey{F(6), 0, All, P::Anywhere, CmRenameMove},
    TBuiltInKey{F(6), S, All, P::Anywhere, CmRenameInPlace},
    TBuiltInKey{F(6), A, All, P::Anywhere, CmUnpack},
    TBuiltInKey{F(6), A | S, All, P::Anywhere, CmTestArchives},
    TBuiltInKey{F(7), A, C | A, P::Anywhere, CmSearch},
    TBuiltInKey{F(7), 0, C, P::Anywhere, CmMakeDir},
    TBuiltInKey{F(8), 0, C | A, P::Anywhere, CmDelete},
    TBuiltInKey{F(9), A, All, P::Anywhere, CmUnpack},
    TBuiltInKey{F(9), A | S, All, P::Anywhere, CmTestArchives},
    TBuiltInKey{F(10), A, C | A, P::Anywhere, CmCdTree},
    TBuiltInKey{F(10), S, All, P::Anywhere, CmContextMenu},
    // ---- with Ctrl and without Alt; Shift only where a row names it ----
    TBuiltInKey{VK_PRIOR, C, C | A, P::Anywhere, CmGoToParent},
    TBuiltInKey{VK_NEXT, C, C | A, P::Anywhere, CmOpenAsArchive},
    TBuiltInKey{VK_LEFT, C, C | A, P::NotCommandLine, CmOpenDirInLeft},
    TBuiltInKey{VK_RIGHT, C, C | A, P::List, CmOpenDirInRight},
    TBuiltInKey{kBackslashKey, C, C | A, P::Anywhere, CmGoToRoot},
    TBuiltInKey{'A', C, C | A, P::ActiveList, CmSelectAll},
    TBuiltInKey{'B', C, C | A, P::Anywhere, CmBranchView},
    TBuiltInKey{'D', C, C | A, P::Anywhere, CmDirectoryHotlist, 0, true},
    TBuiltInKey{'E', C, C | A, P::Anywhere, CmPreviousCommandLine},
    TBuiltInKey{'F', C | S, All, P::Anywhere, CmFtpDisconnect},
    TBuiltInKey{'F', C, C | A, P::Anywhere, CmFtpConnect},
    TBuiltInKey{'L', C, C | A, P::Anywhere, CmCalcOccupiedSpace},
    TBuiltInKey{'M', C | S, All, P::Anywhere, CmFocusTransferMode},
    TBuiltInKey{'M', C, C | A, P::Anywhere, CmMultiRename},
    TBuiltInKey{'N', C, C | A, P::Anywhere, CmFtpNewConnection},
    TBuiltInKey{'P', C, C | A, P::Anywhere, CmAppendPathToCommandLine},
    TBuiltInKey{'R', C, C | A, P::Anywhere, CmRereadSource},
    TBuiltInKey{'U', C, C | A, P::Anywhere, CmSwapPanels},
    TBuiltInKey{'Y', C, C | A, P::Anywhere, CmClearCommandLine},
    TBuiltInKey{VK_ADD, C, C | A, P::Anywhere, CmSelectAll},
    TBuiltInKey{VK_SUBTRACT, C, C | A, P::Anywhere, CmUnselectAll},
    TBuiltInKey{F(1), C, C | A, P::Anywhere, Active(CmBrief)},
    TBuiltInKey{F(2), C | S, All, P::Anywhere, kUnusedNumber300},
    TBuiltInKey{F(2), C, C | A, P::Anywhere, Active(CmFull)},
    TBuiltInKey{F(3), C, C | A, P::Anywhere, Active(CmSortByName)},
    TBuiltInKey{F(4), C, C | A, P::Anywhere, Active(CmSortByExtension)},
    TBuiltInKey{F(5), C | S, All, P::Anywhere, CmCreateShortcuts},
    TBuiltInKey{F(5), C, All, P::Anywhere, Active(CmSortByTime)},
    TBuiltInKey{F(6), C | S, All, P::Anywhere, CmCreateShortcuts},
    TBuiltInKey{F(6), C, All, P::Anywhere, Active(CmSortBySize)},
    TBuiltInKey{F(7), C, C | A, P::Anywhere, Active(CmUnsorted)},
    TBuiltInKey{F(8), C, C | A, P::Anywhere, Active(CmTree)},
    TBuiltInKey{F(9), C, C | A, P::Anywhere, CmPrintFile},
    TBuiltInKey{F(10), C, C | A, P::Anywhere, Active(CmAllFilesFilter)},
    TBuiltInKey{F(11), C, C | A, P::Anywhere, Active(CmProgramsFilter)},
    TBuiltInKey{F(12), C, C | A, P::Anywhere, Active(CmCustomFilter)},
};

}  // namespace

// The span views static storage, so rows may be kept by address; CommandKeyName relies on this
// when it compares row pointers.
std::span<const TBuiltInKey> BuiltInKeys()
{
    return kKeys;
}

namespace {

struct TKeyName {
    WORD key;
    const char* name;
};

// Keys that KeyName can't derive from their code. A key outside this table that is no letter,
// digit or function key has no name.
constexpr TKeyName kKeyNames[] = {
    {VK_BACK, "Backspace"}, {VK_TAB, "Tab"},       {VK_RETURN, "Enter"},  {VK_ESCAPE, "Esc"},
    {VK_SPACE, "Space"},    {VK_PRIOR, "PgUp"},    {VK_NEXT, "PgDn"},     {VK_END, "End"},
    {VK_HOME, "Home"},      {VK_LEFT, "Left"},     {VK_UP, "Up"},         {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"},      {VK_INSERT, "Ins"},    {VK_DELETE, "Del"},    {VK_MULTIPLY, "Num *"},
    {VK_ADD, "Num +"},      {VK_SUBTRACT, "Num -"}, {VK_DIVIDE, "Num /"}, {kBackslashKey, "\\"},
};

}  // namespace

std::string KeyName(WORD key, WORD modifiers)
{
    std::string name;
    // Virtual key codes of letters and digits equal their ASCII capitals and digits, so the code
    // itself serves as the text.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        name = std::string(1, static_cast<char>(key));
    else if (key >= VK_F1 && key <= VK_F1 + 23)
        name = "F" + std::to_string(key - VK_F1 + 1);
    for (const TKeyName& k : kKeyNames)
        if (k.key == key)
            name = k.name;
    // Leaves before the prefixes are added; otherwise a nameless key would show as a bare "Ctrl+".
    if (name.empty())
        return name;
    return std::string((modifiers & C) != 0 ? "Ctrl+" : "") + ((modifiers & A) != 0 ? "Alt+" : "") +
           ((modifiers & S) != 0 ? "Shift+" : "") + name;
}

std::string CommandKeyName(WORD command)
{
    // The Start menu's keys and the user's keys are looked at before the built-in table.
    for (const std::vector<TUserKey>* table : {&StartMenuKeyTable, &UserKeyTable})
        for (const TUserKey& k : *table)
            if (k.command == command && FindShortcut(k.key, k.modifiers) == command)
                return KeyName(k.key, k.modifiers);
    // Rows with an extra value are passed over because they run a variant: Alt+Shift+F5 isn't
    // offered for CmPack, Alt+F5 is. The address comparison drops a row whose key an earlier row
    // catches. With no user keys in the way, CmUnpack shows "Alt+F6", as that row stands before
    // Alt+F9.
    for (const TBuiltInKey& row : BuiltInKeys())
        if (row.command == command && row.extra == 0 && FindShortcut(row.key, row.modifiers) == 0 &&
            FindBuiltInKey(row.key, row.modifiers) == &row)
            return KeyName(row.key, row.modifiers);
    return {};
}

const TBuiltInKey* FindBuiltInKey(WORD key, WORD modifiers)
{
    // Shift+F3 gives the CmView row, since that row looks at Ctrl alone. Ctrl+Alt+F3 fits neither
    // F3 row and gives nullptr. The caller still has to check the row's place against the focus.
    for (const TBuiltInKey& row : BuiltInKeys())
        if (row.key == key && (modifiers & row.compared) == row.modifiers)
            return &row;
    return nullptr;
}
