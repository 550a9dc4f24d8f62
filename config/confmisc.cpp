/*
 * Runs the Misc. page: the confirmation boxes and a small editor for hotkeys. Choosing a key or
 * modifier looks the combination up in [Shortcuts] and selects its command; choosing a command
 * enables the store button, and that button writes or deletes the entry at once. The enabled
 * button doubles as the mark of an assignment not yet stored, which SaveMiscPage stores as well.
 * The dialog keeps the chosen key and command in hotKeyIndex and hotCommandIndex, so that loading
 * the page again restores them.
 */
#include "config/confmisc.h"

#include <array>

#include "config/confall.h"
#include "config/confctl.h"
#include "foundation/cmdlist.h"
#include "foundation/comboboxitems.h"
#include "foundation/langunit.h"

namespace {

constexpr const char* kConfirmation = "Confirmation";
// These names fill the key list and become part of the entry names in [Shortcuts]. Changing a
// spelling would cut off bindings already stored under the old one.
constexpr std::array<const char*, 67> kKeyNames = {
    "F1",  "F2",  "F3",  "F4",   "F5",   "F6",   "F7",    "F8",   "F9",  "F10", "F11", "F12",
    "A",   "B",   "C",   "D",    "E",    "F",    "G",     "H",    "I",   "J",   "K",   "L",
    "M",   "N",   "O",   "P",    "Q",    "R",    "S",     "T",    "U",   "V",   "W",   "X",
    "Y",   "Z",   "0",   "1",    "2",    "3",    "4",     "5",    "6",   "7",   "8",   "9",
    "INS", "DEL", "HOME", "END", "PGUP", "PGDN", "SPACE", "BACK", "TAB", "+",   "-",   "*",
    "/",   "ENTER", "ESC", "LEFT", "RIGHT", "UP", "DOWN",
};

// One confirmation box: where the dialog keeps its pointer, its control name and caption, and its
// key in [Confirmation].
struct ConfirmRow {
    TCheckBox* TDLGCONFIGALL::*box;
    const char* name;
    const char* caption;
    const char* key;
};
constexpr ConfirmRow kConfirmRows[] = {
    {&TDLGCONFIGALL::confirm_dirs, "confirm_dirs", "Deleting &non-empty directories", "deleteDirs"},
    {&TDLGCONFIGALL::confirm_overwrite, "confirm_overwrite", "&Overwriting files", "OverwriteFiles"},
    {&TDLGCONFIGALL::confirm_readonly, "confirm_readonly", "Overwriting/Deleting &read-only files",
     "OverwriteReadonly"},
    {&TDLGCONFIGALL::confirm_hidsys, "confirm_hidsys", "Overwriting/Deleting &hidden/system files",
     "OverwriteHidSys"},
    {&TDLGCONFIGALL::confirm_mouse, "confirm_mouse", "&Drag&&Drop (copying files with mouse)", "MouseActions"},
};

// Needs a selected key, since the list is asked for the item at its current index. Both callers
// rule out a negative index first.
std::string ChosenKeyName(TDLGCONFIGALL& d)
{
    return ShortcutsSection(d.HOT_Control->Checked(), d.HOT_Alt->Checked(), d.HOT_Shift->Checked(),
                            d.HOT_Keys->Item(d.HOT_Keys->ItemIndex()));
}

// An empty prefix matches any text, so HOT_KeysChange handles an empty value before it searches.
bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    // Also keeps text[i] in the loop within the string.
    if (prefix.size() > text.size())
        return false;
    // The casts matter: std::tolower is undefined for negative values, which a signed char above
    // 127 would give.
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

}  // namespace

// The fixed order C, A, S gives a combination a single spelling, whichever box was ticked first.
// The plus key with Alt gives "A++": separator, then key name.
std::string ShortcutsSection(bool control, bool alt, bool shift, const std::string& keyName)
{
    std::string key;
    if (control)
        key += 'C';
    if (alt)
        key += 'A';
    if (shift)
        key += 'S';
    if (!key.empty())
        key += '+';
    return key + keyName;
}

void BuildMiscPage(TDLGCONFIGALL& d)
{
    TPage* page = d.Notebook->Page(PageMisc);
    d.Getconfirmationbefore =
        PlaceGroup(&d, page, "Getconfirmationbefore", " Get confirmation before ", 4, 0, 420, 112);
    int top = 16;
    // Rows are 18 apart, so the five boxes stand at 16, 34, 52, 70 and 88 in a group 112 high. A
    // further row needs a taller group and the groups below moved.
    for (const ConfirmRow& row : kConfirmRows) {
        TCheckBox* box = PlaceCheck(&d, d.Getconfirmationbefore, row.name, row.caption, 8, top, 400);
        box->OnClick = [&d](TObject* s) { d.IDAnyButtonClick(s); };
        d.*row.box = box;
        top += 18;
    }
    d.GroupBox9 =
        PlaceGroup(&d, page, "GroupBox9", " Redefine hotkeys (Keyboard remapping) ", 4, 116, 420, 96);
    TGroupBox* g = d.GroupBox9;
    PlaceLabel(&d, g, "Label9", "Hot&key:", 8, 20, 50);
    d.HOT_Control = PlaceCheck(&d, g, "HOT_Control", "Control +", 60, 18, 74);
    d.HOT_Alt = PlaceCheck(&d, g, "HOT_Alt", "Alt +", 136, 18, 54);
    d.HOT_Shift = PlaceCheck(&d, g, "HOT_Shift", "Shift +", 192, 18, 64);
    d.HOT_Keys = PlaceList(&d, g, "HOT_Keys", 260, 16, 100);
    d.HOT_Keys->DropDownCount = 16;
    // The modifiers are part of the entry's name, so changing one needs the same new lookup as
    // changing the key.
    for (TCheckBox* box : {d.HOT_Control, d.HOT_Alt, d.HOT_Shift})
        box->OnClick = [&d](TObject*) { HOT_KeysChange(d); };
    d.HOT_Keys->OnChange = [&d](TObject*) { HOT_KeysChange(d); };
    PlaceLabel(&d, g, "Label10", "&Command:", 8, 56, 60);
    d.HOT_Commands = PlaceList(&d, g, "HOT_Commands", 70, 52, 310);
    d.HOT_Commands->DropDownCount = 16;
    d.HOT_Commands->OnChange = [&d](TObject*) { HOT_CommandsChange(d); };
    d.HOT_OKBTN = PlaceButton(&d, g, "HOT_OKBTN", "", 384, 51, 26, 23);
    d.HOT_OKBTN->Hint = "Store this key";
    d.HOT_OKBTN->ShowHint = true;
    d.HOT_OKBTN->OnClick = [&d](TObject*) { HOT_OKBTNClick(d); };
    d.SND_CustomGroup = PlaceGroup(&d, page, "SND_CustomGroup", " Custom sounds ", 4, 216, 420, 48);
    d.SND_Configure = PlaceButton(&d, d.SND_CustomGroup, "SND_Configure", "Configure...", 8, 16, 90);
    d.SND_onlylong = PlaceCheck(&d, d.SND_CustomGroup, "SND_onlylong", "Only long operations", 104, 18, 160);
    d.SND_Delay = PlaceEdit(&d, d.SND_CustomGroup, "SND_Delay", 270, 16, 40);
}

// The lists and confirmation boxes are filled on the first call only; the hotkey selection is
// restored on each call.
void LoadMiscPage(TDLGCONFIGALL& d)
{
    if (!d.pageLoaded[PageMisc]) {
        d.pageLoaded[PageMisc] = true;
        // A missing key counts as 1, so the program asks unless the question was turned off.
        for (const ConfirmRow& row : kConfirmRows)
            (d.*row.box)->SetChecked(ReadKeyNumber(kConfirmation, row.key, 1) == 1);
        for (const char* name : kKeyNames)
            d.HOT_Keys->AddItem(name);
        char listFile[MAX_PATH];
        GetCommandListFileName(listFile, MAX_PATH);
        ComboBoxItems commands(d.HOT_Commands);
        FillCommandCombo(listFile, commands);
        // Entry 0 has a fixed meaning, no command: HOT_KeysChange selects it for an unbound key
        // and HOT_OKBTNClick deletes the binding for it. The commands therefore start at index 1.
        d.HOT_Commands->InsertItem(0, LangStr(1356));
        d.HOT_Commands->SetItemIndex(0);
        d.SND_CustomGroup->Hide();
    }
    d.HOT_Keys->SetItemIndex(d.hotKeyIndex);
    d.HOT_Commands->SetItemIndex(d.hotCommandIndex);
    d.HOT_Commands->SetEnabled(d.HOT_Keys->ItemIndex() >= 0);
    // A restored selection is not a new assignment, so there is nothing to store.
    d.HOT_OKBTN->SetEnabled(false);
}

void HOT_KeysChange(TDLGCONFIGALL& d)
{
    if (d.loading)
        return;
    d.hotKeyIndex = d.HOT_Keys->ItemIndex();
    d.HOT_Commands->SetEnabled(d.hotKeyIndex >= 0);
    // The button stays off until a command is picked for this combination; otherwise the command
    // shown for the previous key could be stored under the new one.
    d.HOT_OKBTN->SetEnabled(false);
    if (!d.HOT_Commands->Enabled())
        return;
    const std::string value = ReadKeyText("Shortcuts", ChosenKeyName(d).c_str(), "", 259);
    if (value.empty()) {
        d.HOT_Commands->SetItemIndex(0);
        d.hotCommandIndex = 0;
        return;
    }
    // The combo box's own search by prefix: from the second entry on, then round to the first.
    const int count = d.HOT_Commands->ItemCount();
    // With 5 entries the order is 1, 2, 3, 4, 0, so the entry for no command is tried last. With
    // an empty list the loop doesn't run, and the remainder by zero never arises.
    for (int k = 1; k <= count; ++k) {
        const int i = k % count;
        if (StartsWithNoCase(d.HOT_Commands->Item(i), value)) {
            d.HOT_Commands->SetItemIndex(i);
            d.hotCommandIndex = i;
            return;
        }
    }
}

// Stores nothing yet: it only remembers the choice and enables the button.
void HOT_CommandsChange(TDLGCONFIGALL& d)
{
    d.hotCommandIndex = d.HOT_Commands->ItemIndex();
    d.HOT_OKBTN->SetEnabled(d.hotCommandIndex >= 0);
}

void HOT_OKBTNClick(TDLGCONFIGALL& d)
{
    const int key = d.HOT_Keys->ItemIndex();
    const int command = d.HOT_Commands->ItemIndex();
    if (key < 0 || command < 0)
        return;
    const std::string name = ChosenKeyName(d);
    if (command == 0) {
        DeleteKey("Shortcuts", name.c_str());
    } else {
        const std::string entry = d.HOT_Commands->Item(command);
        // Only the text before the first space is stored: "abc def" gives "abc". Without a space,
        // find returns npos and substr takes the whole entry.
        WriteKeyText("Shortcuts", name.c_str(), entry.substr(0, entry.find(' ')));
    }
    // Marks the assignment as stored, so that SaveMiscPage does not store it a second time.
    d.HOT_OKBTN->SetEnabled(false);
    d.shortcutsChanged = true;
}

void SaveMiscPage(TDLGCONFIGALL& d)
{
    if (!d.pageLoaded[PageMisc])
        return;
    for (const ConfirmRow& row : kConfirmRows)
        WriteKeySwitch(kConfirmation, row.key, (d.*row.box)->Checked());
    // A command chosen but not confirmed with the small button is stored too, instead of being
    // lost when the page is saved.
    if (d.HOT_OKBTN->Enabled())
        HOT_OKBTNClick(d);
}
