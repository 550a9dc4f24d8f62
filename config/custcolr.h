// Colours by file type: the ordered list of rules by which the file lists draw names in colours
// of their own. Each rule is a file type (file masks, or ">" and a saved search's name) with a
// text colour; the first rule that matches wins, so the user orders them by dragging or with
// Shift+Up/Down. The rules live in [Colors] ColorFilter<n> and ColorFilter<n>Color, n = 1..100.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"
#include "tools/colorfilters.h"

// The stored rules as the file lists read them: at most 100, up to the first missing or empty
// file type; a colour that is no number is -2.
struct ColorFilterRule {
    std::string fileType;
    LONG color = -2;
};
std::vector<ColorFilterRule> ReadColorFilters();
// Writes rules 1..count and removes the keys of rules count+1..upTo.
void WriteColorFilters(const std::vector<ColorFilterRule>& rules, int upTo);

class TDlgCustomColors : public tTovinForm {
public:
    explicit TDlgCustomColors(TComponent* owner);
    const char* WindowClassName() const override { return "TDlgCustomColors"; }

    TLabel* Label1;
    TListBox* TypesList;
    TButton* Button1;
    TButton* Button5;
    TButton* Button2;
    TButton* Button3;
    TButton* Button4;
    TTranslate* Translate1;

    LONG background = 0xFFFFFF;
    // The colour of each rule, entry i belonging to item i.
    std::array<LONG, MaxColorFilters> colors{};
    int countAtOpen = 0;
    int dragIndex = -1;
    int itemHeight = 16;
    std::array<DWORD, 16> customColors{};

    void FormShow(TObject* sender);
    void TypesListDrawItem(int index, TRect rect, TOwnerDrawState state);
    void Button1Click(TObject* sender);
    void TypesListDblClick(TObject* sender);
    void Button2Click(TObject* sender);
    void TypesListKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void TypesListMouseDown(TMouseButton button, int x, int y);
    void TypesListMouseMove(TShiftState shift, int x, int y);
    void TypesListMouseUp();
    void Button3Click(TObject* sender);
};

// Asks for a file type and a colour and puts the rule in the list: an existing rule of that file
// type (letter case ignored) is replaced; else editing replaces the selected rule and adding
// inserts after it. A 101st rule is refused with a beep.
void EditColorFilter(TDlgCustomColors& dialog, const std::string& text, LONG color);
// Moves one rule and its colour; nothing when either index lies outside the list.
void MoveColorFilter(TDlgCustomColors& dialog, int from, int to);
// True when the user pressed OK (the rules are then written and the file lists reload them).
bool ShowCustomColorsDialog(HWND owner, LONG background);
