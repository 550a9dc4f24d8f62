// The Start menu and hotlist editor: the entries of [user] or [DirMenu] of the settings file as a
// list of titles ("-" a separator, "-name" opens a submenu, "--" closes it), each with its
// command, parameters, folder, window state and shortcut; written on OK in one replace.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "foundation/tovinform.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"

class TTranslate;
class TPanel;

// The most entries a user menu holds.
constexpr int MaxUserMenuEntries = 199;

struct MenuEntryRecord {
    std::string title, command, params, path;
    bool minimized = false, maximized = false;
    int shortcut = 0;   // 1..12 Ctrl+Alt+F1..F12, 13..24 with Shift
};

// The entries of a user menu and what the editor does with them, without a window.
struct UserMenuModel {
    std::vector<MenuEntryRecord> entries;

    // Entries 1, 2, ... up to the first empty title (at most 199).
    void Load(const char* section);
    // The section in one replace; a command chosen from the list items keeps its name alone.
    bool Save(const char* section, const std::vector<std::string>& commandItems) const;
    // A new entry after `after` (-1: at the end) with a title; a submenu gets "-" in front and a
    // closing "--" when there is room. Answers the new entry's index, -1 when the menu is full.
    int Add(int after, const std::string& title, bool submenu);
    // Removes an entry; a submenu's opening row takes its closing "--" along.
    void Delete(int index);
    // A new title for an entry: "--" stays; a submenu keeps its "-"; an item cannot become a
    // submenu ("-" alone makes a separator). False when nothing changed.
    bool ChangeTitle(int index, std::string answer);
    // The title to edit for an entry: the name of a submenu, else the whole title.
    static std::string EditableTitle(const std::string& title);
    void MoveMenuEntry(int from, int to);
    // The shortcut of `index` taken from every other entry; true when any lost it.
    bool KeepShortcutUnique(int index);
    // The indent level of each row: submenu contents one level deeper.
    std::vector<int> Levels() const;
};

class TUSERMENUCHANGE : public tTovinForm {
public:
    TUSERMENUCHANGE(TComponent* owner, const char* section);

    TPanel* Panel1;
    TPanel* Panel2;
    TPanel* Panel4;
    // The placeholder notes of Panel1: "?", %p, %n, %t, %%.
    std::array<TLabel*, 5> PlaceholderLabels{};
    TLabel* Startmenu;
    TListBox* id_menupoints;
    TLabel* Command;
    TComboBox* id_cmdline;
    TButton* id_find1;
    TLabel* Parameters;
    TEdit* id_params;
    TLabel* Startpath;
    TEdit* id_userpath;
    TLabel* ShortcutKey;
    TComboBox* id_ShortCutCombo;
    TCheckBox* id_assymbol;
    TCheckBox* id_FullScreen;
    TButton* id_addmenu;
    TButton* id_addsubmenu;
    TButton* id_deletemenu;
    TButton* id_changetitle;
    TButton* Ok;
    TButton* Cancel;
    TButton* id_globalhelp;
    TTranslate* Translate1;

    std::string Section;
    UserMenuModel Model;

    void FormShow();
    void ShowSelectedEntry();
    // The hotlist's form: no parameters, flags or shortcut.
    void MakeDirMenuForm();
    // The fields' widths follow the panel; the labels or the browse button keep to the edge the
    // reading order gives them.
    void Panel4Resize();
    // The placeholder notes placed for the reading order.
    void Panel1Resize();

private:
    void AddMenuClick(bool submenu);
    void DeleteMenuClick();
    void ChangeTitleClick();
    void MenuPointsKeyDown(WORD& key, TShiftState shift);
    void MenuPointsMouseMove(int y);
    void RepeatMenuDrag();
    int RowAt(int y);
    void DrawRow(TWinControl* list, int index, TRect rect);
    void FillList(int select);
    int Selected();
    bool showing_ = false;
    int dragRow_ = -1;   // the row the left button took along, -1 when none
    bool dragRepeat_ = false;   // a drag past the list's edge goes on scrolling
};

// The editors of the Start menu ([user]) and the hotlist ([DirMenu]); true on OK.
bool EditStartMenu(HWND owner);
bool EditDirMenu(HWND owner);
