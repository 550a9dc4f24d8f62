/*
 * Edits one numbered menu section of the settings file in a modal dialog. The model keeps the
 * entries as a flat, ordered list in which a title "-Name" opens a submenu and "--" closes it, so
 * nesting follows from the order alone. The controls write straight into the selected model entry,
 * while showing_ keeps the dialog's own filling of them from counting as an edit. Changes of the
 * list go to the model first and reach the list box through FillList, since the box holds mere
 * copies of the titles. The section is written back when OK is pressed; Cancel drops the edited
 * model.
 */
#include "config/usermenudlg.h"

#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "config/buttonbardlg.h"
#include "foundation/cmdlist.h"
#include "foundation/comboboxitems.h"
#include "foundation/commandentry.h"
#include "foundation/formbuttons.h"
#include "foundation/inputdlg.h"
#include "foundation/langunit.h"
#include "foundation/layoutcfg.h"
#include "foundation/settings.h"
#include "foundation/translate.h"
#include "config/usercmd.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"

namespace {

constexpr const char* kProgramTitle = "Korvane";

// The placeholder notes of the bottom panel, where a left-to-right form has them.
struct PlaceholderNote {
    const char* name;
    const char* caption;
    int left, top, width;
};
// The constructor and Panel1Resize index this table by the position in PlaceholderLabels, so it
// needs a row for every label in that array, in the same order.
constexpr PlaceholderNote kPlaceholderNotes[] = {
    {"Label1", "? as the first parameter: invokes dialog to enter parameters", 4, 3, 496},
    {"Label2", "%p: inserts actual source path", 4, 18, 240},
    {"Label3", "%n: inserts file name under the cursor", 252, 18, 248},
    {"Label4", "%t: the actual target path", 4, 33, 240},
    {"Label5", "%%: the percent sign", 252, 33, 248},
};
constexpr int kPlaceholderHeight = 14;

// "-Tools" opens a submenu. "--" closes one, and a lone "-" does neither, hence the test for at
// least two characters before the second one is read.
bool OpensSubmenu(const std::string& title)
{
    return title.size() >= 2 && title[0] == '-' && title[1] != '-';
}

// Removes spaces only, not tabs; a title made of nothing but spaces becomes empty, which the
// callers treat as no title.
std::string WithoutTrailingBlanks(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

}  // namespace

// ---- the entries ----

void UserMenuModel::Load(const char* section)
{
    entries.clear();
    // Entries are numbered from 1 in the file but from 0 in the vector, so entry n ends up at
    // index n - 1.
    for (int n = 1; n <= MaxUserMenuEntries; ++n) {
        const CommandEntry e = ReadCommandEntry(SettingsFilePath, section, n);
        // An entry without a title marks the end of the menu, so no empty title gets into the
        // model from here.
        if (e.menu.empty())
            break;
        // The single iconic number is split into two flags: positive means minimized, negative
        // maximized, and 0 leaves both off. Save joins them again.
        entries.push_back(MenuEntryRecord{e.menu, e.cmd, e.param, e.path, e.iconic > 0, e.iconic < 0, e.key});
    }
}

// Builds the whole section as one block of text and replaces the section with it. Numbers are
// given afresh from the position in the list, so moved or deleted entries leave no gaps that would
// end a later Load early. Returns whether the write succeeded.
bool UserMenuModel::Save(const char* section, const std::vector<std::string>& commandItems) const
{
    std::string list;
    for (size_t i = 0; i < entries.size(); ++i) {
        const MenuEntryRecord& r = entries[i];
        CommandEntry e;
        e.menu = r.title;
        e.cmd = StoredBarCommand(r.command, commandItems);
        e.param = r.params;
        e.path = r.path;
        // Minimized wins if both flags are set; the two check boxes of the dialog clear each
        // other, so a user's click does not leave both on.
        e.iconic = r.minimized ? 1 : r.maximized ? -1 : 0;
        e.key = r.shortcut;
        AppendEntryLines(list, e, static_cast<int>(i) + 1, false);
    }
    // WritePrivateProfileSection expects the block to end with two null characters; this one and
    // the terminator that c_str() supplies make sure of the end even when there are no entries.
    list += '\0';
    return WritePrivateProfileSection(section, list.c_str(), SettingsFilePath) != FALSE;
}

// Inserts an entry behind index after and returns its index, or -1 when the menu is full. A plain
// title is kept as typed, so "--" entered as an ordinary item closes a submenu. For a submenu,
// "Tools" becomes "-Tools" and a closing "--" is placed right behind it.
int UserMenuModel::Add(int after, const std::string& title, bool submenu)
{
    if (static_cast<int>(entries.size()) >= MaxUserMenuEntries)
        return -1;
    // A negative or too large index, such as -1 for no selection, appends. Otherwise the entry
    // goes one further: after = 2 among five entries gives index 3.
    const int at = after < 0 || after >= static_cast<int>(entries.size()) ? static_cast<int>(entries.size()) : after + 1;
    MenuEntryRecord r;
    r.title = submenu && (title.empty() || title[0] != '-') ? "-" + title : title;
    entries.insert(entries.begin() + at, r);
    if (submenu && static_cast<int>(entries.size()) < MaxUserMenuEntries) {
        MenuEntryRecord close;
        close.title = "--";
        entries.insert(entries.begin() + at + 1, close);
    }
    return at;
}

void UserMenuModel::Delete(int index)
{
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return;
    // The title has to be examined before the erase, because afterwards the index refers to the
    // following entry.
    const bool opened = OpensSubmenu(entries[static_cast<size_t>(index)].title);
    entries.erase(entries.begin() + index);
    if (!opened)
        return;
    // The search begins at index itself, which after the erase holds the entry that followed the
    // deleted one. Without removing a "--" as well, the list would keep one closing entry too
    // many.
    for (size_t i = static_cast<size_t>(index); i < entries.size(); ++i)
        if (entries[i].title == "--") {
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// Hides the marker of a submenu from the user: "-Tools" is offered as "Tools". ChangeTitle puts
// the "-" back, so the two belong together.
std::string UserMenuModel::EditableTitle(const std::string& title)
{
    return OpensSubmenu(title) ? title.substr(1) : title;
}

// Replaces a title but keeps the kind of entry it was. Returns false and changes nothing for a bad
// index, a closing "--" or an answer that is blank.
bool UserMenuModel::ChangeTitle(int index, std::string answer)
{
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return false;
    std::string& title = entries[static_cast<size_t>(index)].title;
    if (title == "--")
        return false;
    answer = WithoutTrailingBlanks(answer);
    // Leading dashes would change the meaning of the entry, so "--Tools" is cut down to "Tools";
    // whether a "-" goes in front is decided below by the old title.
    while (answer.size() > 1 && answer[0] == '-')
        answer.erase(0, 1);
    if (answer.empty())
        return false;
    title = OpensSubmenu(title) ? "-" + answer : answer;
    return true;
}

// Moves a single entry so that it ends at index to; indexes outside the list are limited to its
// ends. Moving the opening line of a submenu does not take its contents along.
void UserMenuModel::MoveMenuEntry(int from, int to)
{
    const int n = static_cast<int>(entries.size());
    if (n == 0)
        return;
    from = std::clamp(from, 0, n - 1);
    to = std::clamp(to, 0, n - 1);
    if (from == to)
        return;
    MenuEntryRecord moved = entries[static_cast<size_t>(from)];
    // Because the entry is erased first, to is the final index in both directions: with A B C D,
    // moving 0 to 2 leaves B C D and then gives B C A D.
    entries.erase(entries.begin() + from);
    entries.insert(entries.begin() + to, moved);
}

// The entry at index keeps its shortcut and the others that have the same one lose it. Shortcut 0
// means none and may occur any number of times. Returns whether another entry was changed, so that
// the caller knows to redraw.
bool UserMenuModel::KeepShortcutUnique(int index)
{
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return false;
    const int key = entries[static_cast<size_t>(index)].shortcut;
    bool changed = false;
    for (size_t i = 0; key != 0 && i < entries.size(); ++i)
        if (static_cast<int>(i) != index && entries[i].shortcut == key) {
            entries[i].shortcut = 0;
            changed = true;
        }
    return changed;
}

// Returns one nesting depth per entry, by index. A closing "--" steps back before its own depth is
// noted and an opening title steps in afterwards, so both stand at the same depth: "-A", "x",
// "--", "y" gives 0, 1, 0, 0.
std::vector<int> UserMenuModel::Levels() const
{
    std::vector<int> levels;
    int level = 0;
    for (const MenuEntryRecord& r : entries) {
        // The depth stays at 0 when there are more closing entries than open submenus.
        if (r.title == "--")
            level = std::max(0, level - 1);
        levels.push_back(level);
        if (OpensSubmenu(r.title))
            ++level;
    }
    return levels;
}

// ---- the dialog ----

TUSERMENUCHANGE::TUSERMENUCHANGE(TComponent* owner, const char* section) : tTovinForm(owner), Section(section)
{
    SetCaption("Change Start menu");
    SetClientWidth(520);
    SetClientHeight(418);
    HelpContext = 110;
    Startmenu = MakeControl<TLabel>(this, "Startmenu", 8, 8, 200, 16);
    Startmenu->SetCaption("Start &menu:");
    id_menupoints = MakeControl<TListBox>(this, "id_menupoints", 8, 26, 380, 200);
    id_menupoints->Style = TListBoxStyle::lbOwnerDrawFixed;
    id_menupoints->SetItemHeight(16);
    Panel4 = MakeControl<TPanel>(this, "Panel4", 8, 230, 380, 130);
    Panel4->BevelOuter = TPanelBevel::bvNone;
    Command = MakeControl<TLabel>(Panel4, "Command", 0, 8, 90, 16, this);
    Command->SetCaption("&Command:");
    id_cmdline = MakeControl<TComboBox>(Panel4, "id_cmdline", 95, 4, 255, 21, this);
    id_find1 = MakeControl<TButton>(Panel4, "id_find1", 350, 4, 30, 21, this);
    id_find1->SetCaption(">>");
    Parameters = MakeControl<TLabel>(Panel4, "Parameters", 0, 34, 90, 16, this);
    Parameters->SetCaption("&Parameters:");
    id_params = MakeControl<TEdit>(Panel4, "id_params", 95, 30, 285, 21, this);
    id_params->SetMaxLength(255);
    Startpath = MakeControl<TLabel>(Panel4, "Startpath", 0, 60, 90, 16, this);
    Startpath->SetCaption("&Start path:");
    id_userpath = MakeControl<TEdit>(Panel4, "id_userpath", 95, 56, 285, 21, this);
    id_userpath->SetMaxLength(255);
    ShortcutKey = MakeControl<TLabel>(Panel4, "ShortcutKey", 0, 86, 90, 16, this);
    ShortcutKey->SetCaption("Shortcut &key:");
    id_ShortCutCombo = MakeControl<TComboBox>(Panel4, "id_ShortCutCombo", 95, 82, 285, 21, this);
    id_ShortCutCombo->SetStyle(TComboBoxStyle::csDropDownList);
    id_ShortCutCombo->DropDownCount = 12;
    id_assymbol = MakeControl<TCheckBox>(Panel4, "id_assymbol", 95, 108, 130, 18, this);
    id_assymbol->SetCaption("run m&inimized");
    id_FullScreen = MakeControl<TCheckBox>(Panel4, "id_FullScreen", 235, 108, 130, 18, this);
    id_FullScreen->SetCaption("ma&ximized");
    Panel1 = MakeControl<TPanel>(this, "Panel1", 8, 362, 504, 50);
    for (size_t i = 0; i < PlaceholderLabels.size(); ++i) {
        const PlaceholderNote& n = kPlaceholderNotes[i];
        PlaceholderLabels[i] =
            MakeControl<TLabel>(Panel1, n.name, n.left, n.top, n.width, kPlaceholderHeight, this);
        PlaceholderLabels[i]->SetCaption(n.caption);
        PlaceholderLabels[i]->SetEnabled(false);
    }
    Panel2 = MakeControl<TPanel>(this, "Panel2", 396, 26, 116, 200);
    id_addmenu = MakeControl<TButton>(this, "id_addmenu", 400, 26, 112, 25);
    id_addmenu->SetCaption("&Add Item...");
    id_addsubmenu = MakeControl<TButton>(this, "id_addsubmenu", 400, 56, 112, 25);
    id_addsubmenu->SetCaption("Add s&ubmenu...");
    id_deletemenu = MakeControl<TButton>(this, "id_deletemenu", 400, 86, 112, 25);
    id_deletemenu->SetCaption("&Delete Item");
    id_changetitle = MakeControl<TButton>(this, "id_changetitle", 400, 116, 112, 25);
    id_changetitle->SetCaption("Change &Title...");
    Ok = MakeOkButton(this, "Ok", "OK", {400, 156, 112, 25}, mrOk);
    Cancel = MakeCancelButton(this, "Cancel", {400, 186, 112, 25});
    id_globalhelp = MakeControl<TButton>(this, "id_globalhelp", 400, 216, 112, 25);
    id_globalhelp->Tag = 4003;
    id_globalhelp->SetCaption("&Help");
    // HelpContext is read at the click, so the value MakeDirMenuForm sets later is the one used
    // for the directory menu.
    id_globalhelp->OnClick = [this](TObject*) { Application->HelpContext(HelpContext); };
    Panel2->SetVisible(false);
    Translate1 = new TTranslate(this);
    Translate1->Tag = 5780;

    id_menupoints->OnClick = [this](TObject*) { ShowSelectedEntry(); };
    id_menupoints->OnDrawItem = [this](TWinControl* c, int i, TRect r, TOwnerDrawState) { DrawRow(c, i, r); };
    id_menupoints->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { MenuPointsKeyDown(key, shift); };
    id_menupoints->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int, int y) {
        // Only the left button starts a drag. RowAt limits its result to existing rows, so a press
        // in the blank area below the entries takes the last one; an empty list gives -1, which
        // means no drag.
        dragRow_ = b == TMouseButton::mbLeft ? RowAt(y) : -1;
    };
    id_menupoints->OnMouseMove = [this](TObject*, TShiftState, int, int y) { MenuPointsMouseMove(y); };
    id_menupoints->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { dragRow_ = -1; };
    // Ties a text control to one member of the record. The entry is looked up at each change
    // instead of being kept by reference, because the vector's elements move when entries are
    // added, deleted or reordered.
    auto text = [this](auto* control, std::string MenuEntryRecord::*member) {
        control->OnChange = [this, control, member](TObject*) {
            const int i = Selected();
            if (!showing_ && i >= 0)
                Model.entries[static_cast<size_t>(i)].*member = control->Text();
        };
    };
    text(id_cmdline, &MenuEntryRecord::command);
    text(id_params, &MenuEntryRecord::params);
    text(id_userpath, &MenuEntryRecord::path);
    id_assymbol->OnClick = [this](TObject*) {
        const int i = Selected();
        if (showing_ || i < 0)
            return;
        Model.entries[static_cast<size_t>(i)].minimized = id_assymbol->Checked();
        if (id_assymbol->Checked()) {
            Model.entries[static_cast<size_t>(i)].maximized = false;
            // Should this raise the other box's OnClick, that handler merely stores false and does
            // not come back here, as its box is then unchecked.
            id_FullScreen->SetChecked(false);
        }
    };
    id_FullScreen->OnClick = [this](TObject*) {
        const int i = Selected();
        if (showing_ || i < 0)
            return;
        Model.entries[static_cast<size_t>(i)].maximized = id_FullScreen->Checked();
        if (id_FullScreen->Checked()) {
            Model.entries[static_cast<size_t>(i)].minimized = false;
            id_assymbol->SetChecked(false);
        }
    };
    id_ShortCutCombo->OnChange = [this](TObject*) {
        const int i = Selected();
        if (showing_ || i < 0)
            return;
        // The position in the combo box is the stored shortcut number, with "none" first at 0;
        // having no selection (-1) is stored as 0 too. The list is redrawn because DrawRow prints
        // the shortcut.
        Model.entries[static_cast<size_t>(i)].shortcut = std::max(0, id_ShortCutCombo->ItemIndex());
        id_menupoints->Invalidate();
    };
    // Duplicates are cleared on leaving the box rather than on each change; otherwise stepping
    // through the choices with the arrow keys would strip the shortcuts of all entries passed on
    // the way.
    id_ShortCutCombo->OnExit = [this](TObject*) {
        if (Model.KeepShortcutUnique(Selected()))
            id_menupoints->Invalidate();
    };
    id_find1->OnClick = [this](TObject*) {
        // BrowseIntoEdit works on a TEdit while the command is a combo box, so a hidden edit
        // carries the text there and back.
        auto* edit = new TEdit(this);
        edit->SetVisible(false);
        edit->SetText(id_cmdline->Text());
        if (BrowseIntoEdit(edit, "*.*", true)) {
            id_cmdline->SetText(edit->Text());
            // Stored directly, so the model does not depend on SetText raising OnChange.
            if (const int i = Selected(); i >= 0)
                Model.entries[static_cast<size_t>(i)].command = edit->Text();
        }
        delete edit;
    };
    id_addmenu->OnClick = [this](TObject*) { AddMenuClick(false); };
    id_addsubmenu->OnClick = [this](TObject*) { AddMenuClick(true); };
    id_deletemenu->OnClick = [this](TObject*) { DeleteMenuClick(); };
    id_changetitle->OnClick = [this](TObject*) { ChangeTitleClick(); };
    Ok->OnClick = [this](TObject*) {
        // The command list is handed to Save along with the section name, because StoredBarCommand
        // needs it to turn the shown command into its stored form.
        std::vector<std::string> items;
        for (int i = 0; i < id_cmdline->ItemCount(); ++i)
            items.push_back(id_cmdline->Item(i));
        Model.Save(Section.c_str(), items);
    };
    FinishCreate();
    Panel4Resize();
    Panel1Resize();
}

void TUSERMENUCHANGE::Panel4Resize()
{
    // The fields get what the label column leaves, less a gap of 5: 380 - (90 + 5) = 285 with the
    // sizes from the constructor. The command box also gives up the width of the ">>" button while
    // that is visible, so 255.
    const int w = Panel4->Width() - (Command->Width() + 5);
    for (TControl* c : std::initializer_list<TControl*>{id_params, id_userpath, id_ShortCutCombo})
        c->SetWidth(w);
    id_cmdline->SetWidth(id_find1->Visible() ? w - id_find1->Width() : w);
    if (LanguageFile().rightToLeft) {
        for (TLabel* l : {Command, Parameters, Startpath, ShortcutKey})
            l->SetLeft(Panel4->Width() - l->Width());
    } else {
        id_find1->SetLeft(Panel4->Width() - id_find1->Width());
    }
}

void TUSERMENUCHANGE::Panel1Resize()
{
    const bool rightToLeft = LanguageFile().rightToLeft;
    for (size_t i = 0; i < PlaceholderLabels.size(); ++i) {
        const PlaceholderNote& n = kPlaceholderNotes[i];
        TLabel* l = PlaceholderLabels[i];
        // Right to left mirrors each note inside the panel: in a panel 504 wide, the note at 252
        // with width 248 moves to 504 - 252 - 248 = 4.
        l->SetLeft(rightToLeft ? Panel1->Width() - n.left - l->Width() : n.left);
    }
}

// Reduces the finished form to title, command and target path. The hidden controls still exist and
// the model still carries their values, so parameters or shortcuts already in the section are
// written back by Save.
void TUSERMENUCHANGE::MakeDirMenuForm()
{
    for (TControl* c : std::initializer_list<TControl*>{Parameters, id_params, id_assymbol, id_FullScreen, id_find1,
                                                         ShortcutKey, id_ShortCutCombo, Panel1})
        c->SetVisible(false);
    // The path row moves up into the place of the hidden parameters row, and the panel's height is
    // then taken from the label's new position; the order matters.
    Startpath->SetTop(Parameters->Top());
    id_userpath->SetTop(id_params->Top());
    Startpath->SetCaption("Target path:");
    id_cmdline->SetBounds(id_params->Left(), id_cmdline->Top(), id_params->Width(), id_cmdline->Height());
    Panel4->SetHeight(Startpath->Top() + Startpath->Height() + 5);
    SetCaption("Change directory menu");
    Startmenu->SetCaption("Directory &menu:");
    HelpContext = 550;
}

// Returns the selected index only if the model has such an entry, else -1, so callers can index
// the entries after testing the sign alone.
int TUSERMENUCHANGE::Selected()
{
    const int i = id_menupoints->ItemIndex();
    return i >= 0 && i < static_cast<int>(Model.entries.size()) ? i : -1;
}

// Rebuilds the list box from the model and selects a row; -1 or an index past the end selects
// none. The edit fields are not touched, so a caller that changes the selected entry follows up
// with ShowSelectedEntry.
void TUSERMENUCHANGE::FillList(int select)
{
    id_menupoints->Clear();
    for (const MenuEntryRecord& r : Model.entries)
        id_menupoints->AddItem(r.title);
    if (select >= 0 && select < static_cast<int>(Model.entries.size()))
        id_menupoints->SetItemIndex(select);
}

void TUSERMENUCHANGE::FormShow()
{
    char commands[MAX_PATH];
    GetCommandListFileName(commands, sizeof commands);
    // The command box is filled before the first entry is shown, and its items are later passed to
    // Save.
    ComboBoxItems items(id_cmdline);
    FillCommandCombo(commands, items);
    Model.Load(Section.c_str());
    FillList(0);
    ShowSelectedEntry();
}

void TUSERMENUCHANGE::ShowSelectedEntry()
{
    const int i = Selected();
    if (i < 0)
        return;
    // Filling the controls can raise their change events. With showing_ set the handlers ignore
    // them; otherwise emptying the shortcut box, for one, could store 0 in the entry being shown.
    showing_ = true;
    const MenuEntryRecord& r = Model.entries[static_cast<size_t>(i)];
    // Titles beginning with "-" only shape the menu and run nothing, so their fields are disabled.
    const bool editable = r.title.empty() || r.title[0] != '-';
    for (TControl* c : std::initializer_list<TControl*>{id_cmdline, id_params, id_userpath, id_assymbol, id_FullScreen,
                                                         id_find1, Command, Parameters, Startpath, ShortcutKey,
                                                         id_ShortCutCombo})
        c->SetEnabled(editable);
    id_cmdline->SetText(r.command);
    id_params->SetText(r.params);
    id_userpath->SetText(r.path);
    id_assymbol->SetChecked(r.minimized);
    id_FullScreen->SetChecked(r.maximized);
    id_ShortCutCombo->ClearItems();
    id_ShortCutCombo->AddItem(LangStr(667));
    for (int f = 1; f <= 12; ++f)
        id_ShortCutCombo->AddItem("CTRL+ALT+F" + std::to_string(f));
    for (int f = 1; f <= 12; ++f)
        id_ShortCutCombo->AddItem("CTRL+ALT+SHIFT+F" + std::to_string(f));
    // A number outside 0 to 24 is shown as none, but the model keeps it until the user picks
    // something else.
    id_ShortCutCombo->SetItemIndex(r.shortcut >= 0 && r.shortcut <= 24 ? r.shortcut : 0);
    showing_ = false;
}

void TUSERMENUCHANGE::AddMenuClick(bool submenu)
{
    // Tested before the prompt, so nobody types a title that could not be added.
    if (static_cast<int>(Model.entries.size()) >= MaxUserMenuEntries) {
        MessageBeep(MB_ICONHAND);
        return;
    }
    std::string title;
    if (InputLineDialogPlain(Handle(), kProgramTitle, "New title for menu entry:", title, 259) != mrOk)
        return;
    title = WithoutTrailingBlanks(title);
    if (title.empty())
        return;
    const int at = Model.Add(Selected(), title, submenu);
    if (at < 0)
        return;
    FillList(at);
    ShowSelectedEntry();
    if (submenu)
        id_menupoints->SetFocus();
    else
        id_cmdline->SetFocus();
}

void TUSERMENUCHANGE::DeleteMenuClick()
{
    const int i = Selected();
    if (i < 0) {
        MessageBeep(MB_ICONHAND);
        return;
    }
    Model.Delete(i);
    if (Model.entries.empty()) {
        // With no entry left, ShowSelectedEntry would return at once and leave the deleted entry's
        // texts standing, so the fields are cleared here.
        FillList(-1);
        showing_ = true;
        id_cmdline->SetText("");
        id_params->SetText("");
        id_userpath->SetText("");
        id_assymbol->SetChecked(false);
        id_FullScreen->SetChecked(false);
        showing_ = false;
        return;
    }
    // The entry that moved up into the gap is selected, or the new last one: deleting row 4 of
    // rows 0 to 4 selects row 3.
    FillList(std::min(i, static_cast<int>(Model.entries.size()) - 1));
    id_menupoints->SetFocus();
    ShowSelectedEntry();
}

void TUSERMENUCHANGE::ChangeTitleClick()
{
    const int i = Selected();
    if (i < 0) {
        MessageBeep(MB_ICONHAND);
        return;
    }
    // A closing "--" has no title of its own to edit, so no prompt appears.
    if (Model.entries[static_cast<size_t>(i)].title == "--")
        return;
    std::string text = UserMenuModel::EditableTitle(Model.entries[static_cast<size_t>(i)].title);
    if (InputLineDialogPlain(Handle(), kProgramTitle, "New title for menu entry:", text, 258) != mrOk)
        return;
    if (Model.ChangeTitle(i, text))
        FillList(i);
}

void TUSERMENUCHANGE::MenuPointsKeyDown(WORD& key, TShiftState shift)
{
    const int i = Selected();
    if ((shift & ssShift) == 0 || i < 0)
        return;
    if (key == VK_UP && i > 0) {
        Model.MoveMenuEntry(i, i - 1);
        // Row i is selected again, not the entry's new row: key is left unchanged, so the list box
        // still handles the arrow itself and steps to the new row. With Shift+Up on row 3 the
        // entry goes to 2, and the list then moves from 3 to 2.
        FillList(i);
    } else if (key == VK_DOWN && i + 1 < static_cast<int>(Model.entries.size())) {
        Model.MoveMenuEntry(i, i + 1);
        FillList(i);
    }
}

// The row under y, limited to the rows there are.
int TUSERMENUCHANGE::RowAt(int y)
{
    const int n = static_cast<int>(Model.entries.size());
    if (n == 0)
        return -1;
    const TRect first = id_menupoints->ItemRect(id_menupoints->TopIndex());
    // Falls back to the item height set in the constructor when the list reports no usable
    // rectangle, which also avoids dividing by zero.
    const int height = first.bottom - first.top > 0 ? first.bottom - first.top : 16;
    // Integer division rounds towards zero, which would put y = -1 on row 0. The negative branch
    // rounds down instead: with height 16, -1 to -16 give row -1 and -17 gives row -2.
    const int row = y < 0 ? -1 - (-y - 1) / height : y / height;
    return std::clamp(row + id_menupoints->TopIndex(), 0, n - 1);
}

// How often a drag resting past the list's edge moves on, in milliseconds.
constexpr int kDragRepeatMs = 40;

// A row taken along with the left button moves to the row under the mouse; below the list it goes
// one beyond the last row shown, above it one before the first, and the list scrolls with it.
void TUSERMENUCHANGE::MenuPointsMouseMove(int y)
{
    if (dragRow_ < 0)
        return;
    const int n = static_cast<int>(Model.entries.size());
    const int top = id_menupoints->TopIndex();
    const TRect first = id_menupoints->ItemRect(top);
    const int visible = std::max(1, id_menupoints->ClientHeight() / std::max(1, first.bottom - first.top));
    const bool below = y >= id_menupoints->ClientHeight(), above = y < 0;
    int to = RowAt(y), newTop = top;
    // With top 5 and 12 rows visible, rows 5 to 16 show; the entry goes to 17 and the list to top
    // 6, which leaves it on the last visible line.
    if (below) {
        to = std::min(n - 1, top + visible);
        newTop = std::max(0, to - visible + 1);
    } else if (above) {
        // Upwards the list scrolls one row further than the entry moves, so with top 5 the entry
        // lands on 4 and row 3 stays in view above it.
        to = std::max(0, top - 1);
        newTop = std::max(0, to - 1);
    }
    if (to >= 0 && to != dragRow_) {
        Model.MoveMenuEntry(dragRow_, to);
        // dragRow_ follows the entry, so the next mouse move continues from its new place.
        dragRow_ = to;
        FillList(to);
        ShowSelectedEntry();
    }
    if (below || above) {
        // Set after FillList, because clearing and refilling the list does not keep its scroll
        // position.
        id_menupoints->SetTopIndex(newTop);
        // dragRepeat_ allows one waiting timer at a time; without it every mouse move past the
        // edge would start another chain and the scrolling would speed up. The list's widget is
        // the timer's context, so the call is dropped if the widget is destroyed first.
        if (!dragRepeat_ && kvwin::KeyHeld(VK_LBUTTON)) {
            dragRepeat_ = true;
            QTimer::singleShot(kDragRepeatMs, id_menupoints->Widget(), [this] { RepeatMenuDrag(); });
        }
    }
}

// The mouse resting past the list's edge with the button held keeps moving the row along.
void TUSERMENUCHANGE::RepeatMenuDrag()
{
    // Cleared first, so that MenuPointsMouseMove can start the next timer. The chain ends when the
    // button is up or the mouse is back inside the list.
    dragRepeat_ = false;
    if (dragRow_ < 0 || !kvwin::KeyHeld(VK_LBUTTON))
        return;
    POINT screen{};
    // No mouse event arrives while the mouse rests, so the position is asked for and converted to
    // the list's coordinates.
    GetCursorPos(&screen);
    MenuPointsMouseMove(id_menupoints->ScreenToClient(TPoint{screen.x, screen.y}).y);
}

void TUSERMENUCHANGE::DrawRow(TWinControl* list, int index, TRect rect)
{
    QPainter* p = list->Canvas().Painter();
    if (p == nullptr || index < 0 || index >= static_cast<int>(Model.entries.size()))
        return;
    const bool selected = index == id_menupoints->ItemIndex();
    const QRect r(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    p->fillRect(r, selected ? QColor(0, 0, 128) : QColor(Qt::white));
    p->setPen(selected ? Qt::white : Qt::black);
    // Each nesting level indents by the width of "AB" in the current font.
    const int indent = p->fontMetrics().horizontalAdvance("AB") * Model.Levels()[static_cast<size_t>(index)];
    const MenuEntryRecord& e = Model.entries[static_cast<size_t>(index)];
    p->drawText(r.adjusted(indent + 1, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(e.title));
    if (e.shortcut >= 1 && e.shortcut <= 24) {
        // Numbers 1 to 12 are F1 to F12 and 13 to 24 the same keys with SHIFT, so 15 shows as
        // CTRL+ALT+SHIFT+F3. This must match the order in which ShowSelectedEntry fills the combo
        // box.
        const std::string key = e.shortcut <= 12 ? "CTRL+ALT+F" + std::to_string(e.shortcut)
                                                 : "CTRL+ALT+SHIFT+F" + std::to_string(e.shortcut - 12);
        p->drawText(r, Qt::AlignVCenter | Qt::AlignRight, QString::fromStdString(key));
    }
}

namespace {

// The directory form is arranged before the entries are loaded and the window position is
// restored. Both menus share one stored position, which is saved after Cancel as well. Returns
// true when the dialog was closed with OK.
bool RunUserMenuEditor(HWND owner, const char* section, bool dirMenu)
{
    TUSERMENUCHANGE dlg(nullptr, section);
    if (dirMenu)
        dlg.MakeDirMenuForm();
    dlg.FormShow();
    RestoreWindowPos(dlg.Handle(), "MenuChange", dlg.Width(), dlg.Height());
    const bool ok = ShowModalFor(owner, &dlg) == mrOk;
    SaveWindowPos(dlg.Handle(), "MenuChange");
    return ok;
}

}  // namespace

bool EditStartMenu(HWND owner)
{
    return RunUserMenuEditor(owner, "user", false);
}

bool EditDirMenu(HWND owner)
{
    return RunUserMenuEditor(owner, "DirMenu", true);
}
