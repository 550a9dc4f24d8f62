/*
 * Shows and edits an ordered list of file types with a colour each, and reads and writes it as
 * numbered keys. The constructor fills the list box from the stored rules; adding, editing,
 * deleting, dragging and Shift+arrows then change only the dialog. The texts live in the list box
 * and the colours in a parallel array, so whatever moves, inserts or removes an item must do the
 * same to the array. OK writes the list, has the file lists reload it and closes; Cancel leaves
 * the keys as they were.
 */
#include "config/custcolr.h"

#include <algorithm>

#include "config/confctl.h"
#include "foundation/formbuttons.h"
#include "foundation/inputdlg.h"
#include "foundation/langunit.h"
#include "foundation/settings.h"
#include "platform/win16/commdlg.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "tools/colorfilters.h"

namespace {

constexpr const char* kColors = "Colors";

std::string FilterKey(int n)
{
    return "ColorFilter" + std::to_string(n);
}

std::string ColorKey(int n)
{
    return FilterKey(n) + "Color";
}

bool SameNoCase(const std::string& a, const std::string& b)
{
    // The lengths are compared first so that std::equal cannot run past the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter because std::tolower is undefined for a negative char other than
               // EOF.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::vector<ColorFilterRule> ReadColorFilters()
{
    std::vector<ColorFilterRule> rules;
    for (int n = 1; n <= MaxColorFilters; ++n) {
        ColorFilterRule rule;
        rule.fileType = ReadKeyText(kColors, FilterKey(n).c_str(), "", 259);
        // The numbers must run without a gap: with rules 1, 2 and 4 stored, reading ends at 3 and
        // rule 4 is not seen.
        if (rule.fileType.empty())
            break;
        std::int64_t v = 0;
        // The default "x" is no number, so a missing colour key ends as -2 just like an unreadable
        // one.
        rule.color = ParseWholeNumber(ReadKeyText(kColors, ColorKey(n).c_str(), "x", 15), v)
                         ? static_cast<LONG>(v)
                         : -2;
        rules.push_back(std::move(rule));
    }
    return rules;
}

void WriteColorFilters(const std::vector<ColorFilterRule>& rules, int upTo)
{
    const int count = static_cast<int>(rules.size());
    // With 3 rules and upTo 5 this writes 1 to 3 and deletes 4 and 5. Keys left behind would be
    // read again as rules, since reading goes on until an empty type.
    for (int n = 1; n <= std::max(count, upTo); ++n) {
        if (n <= count) {
            const ColorFilterRule& rule = rules[static_cast<size_t>(n - 1)];
            WriteKeyText(kColors, FilterKey(n).c_str(), rule.fileType.substr(0, 259));
            WriteKeyNumber(kColors, ColorKey(n).c_str(), rule.color);
        } else {
            DeleteKey(kColors, FilterKey(n).c_str());
            DeleteKey(kColors, ColorKey(n).c_str());
        }
    }
}

TDlgCustomColors::TDlgCustomColors(TComponent* owner) : tTovinForm(owner)
{
    Name = "DlgCustomColors";
    SetCaption("Define colors by file type");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientWidth(372);
    SetClientHeight(262);
    HelpContext = 640;
    Position = TPosition::poScreenCenter;
    OnShow = [this](TObject* s) { FormShow(s); };
    Label1 = PlaceLabel(this, this, "Label1", "&File types (sort by drag&&drop, edit with <spacebar>):", 8, 6, 356);
    TypesList = new TListBox(this);
    TypesList->Name = "TypesList";
    TypesList->SetParent(this);
    TypesList->Style = TListBoxStyle::lbOwnerDrawFixed;
    TypesList->SetBounds(8, 24, 262, 228);
    TypesList->SetItemHeight(16);
    TypesList->OnDrawItem = [this](TWinControl*, int i, TRect r, TOwnerDrawState st) { TypesListDrawItem(i, r, st); };
    TypesList->OnDblClick = [this](TObject* s) { TypesListDblClick(s); };
    TypesList->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { TypesListKeyDown(s, k, sh); };
    TypesList->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int x, int y) { TypesListMouseDown(b, x, y); };
    TypesList->OnMouseMove = [this](TObject*, TShiftState sh, int x, int y) { TypesListMouseMove(sh, x, y); };
    TypesList->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { TypesListMouseUp(); };
    Button1 = PlaceButton(this, this, "Button1", "&Add...", 278, 24, 86, 25);
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button5 = PlaceButton(this, this, "Button5", "&Edit...", 278, 54, 86, 25);
    Button5->OnClick = [this](TObject* s) { TypesListDblClick(s); };
    Button2 = PlaceButton(this, this, "Button2", "&Delete", 278, 84, 86, 25);
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    // mrNone leaves the closing to Button3Click, which sets ModalResult only after the rules are
    // written.
    Button3 = MakeOkButton(this, "Button3", "OK", {278, 196, 86, 25}, mrNone);
    Button3->OnClick = [this](TObject* s) { Button3Click(s); };
    Button4 = MakeCancelButton(this, "Button4", {278, 227, 86, 25});
    Translate1 = new TTranslate(this);
    Translate1->Tag = 6500;
    // The stored rules.
    const std::vector<ColorFilterRule> rules = ReadColorFilters();
    // The index stays inside colors, because reading stops at MaxColorFilters rules, the array's
    // size.
    for (size_t i = 0; i < rules.size(); ++i) {
        TypesList->AddItem(rules[i].fileType);
        colors[i] = rules[i].color;
    }
    countAtOpen = static_cast<int>(rules.size());
    if (!rules.empty())
        TypesList->SetItemIndex(0);
    FinishCreate();
}

void TDlgCustomColors::FormShow(TObject*)
{
    // Done on showing rather than in the constructor, because ShowCustomColorsDialog sets
    // background only after the dialog has been made.
    TypesList->SetColor(background);
}

void TDlgCustomColors::TypesListDrawItem(int index, TRect rect, TOwnerDrawState state)
{
    TCanvas& c = TypesList->Canvas();
    // On a selected row the highlight shows only around the text. The text stands on the list
    // background, so its colour looks the same as on the other rows.
    c.Brush.Color = (state & ODS_SELECTED) != 0 ? clHighlight : background;
    c.FillRect(rect);
    if (index < 0 || index >= TypesList->Count())
        return;
    TRect text = rect;
    text.left += 2;
    text.right -= 2;
    c.Brush.Color = background;
    c.Font = TypesList->Font();
    c.Font.Color = colors[static_cast<size_t>(index)] >= 0 ? colors[static_cast<size_t>(index)] : clWindowText;
    TRect inner{text.left, text.top + 1, text.left + c.TextWidth(TypesList->Item(index)) + 2, text.bottom - 1};
    c.FillRect(inner);
    c.Brush.Style = TBrushStyle::bsClear;
    c.DrawText(TypesList->Item(index), text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    c.Brush.Style = TBrushStyle::bsSolid;
}

// An empty given text means adding, any other means editing. Both the input and the colour dialog
// come before the first change, so cancelling either one leaves the list and the colours as they
// were.
void EditColorFilter(TDlgCustomColors& d, const std::string& given, LONG color)
{
    std::string text = given.substr(0, 259);
    if (ShowComboInputDialog(d.Handle(), LangStr(16), "", LangStr(1339), LangStr(1340), text, 259, "Selection",
                             "searches", SettingsFilePath) != 1 ||
        text.empty())
        return;
    const int count = d.TypesList->Count();
    int replace = -1;
    // A rule of the same type wins over the selection: with *.txt in row 0 and row 2 selected,
    // entering *.TXT replaces row 0.
    for (int i = 0; i < count; ++i)
        if (SameNoCase(d.TypesList->Item(i), text))
            replace = i;
    const int selected = d.TypesList->ItemIndex();
    int insertAt = -1;
    if (replace < 0) {
        if (!given.empty())
            replace = selected;
        else
            insertAt = selected >= 0 ? selected + 1 : 0;
    }
    if (replace < 0 && insertAt >= 0 && count >= MaxColorFilters) {
        // The table has a hundred places, and the file lists read no more.
        MessageBeep(0);
        return;
    }
    // Reached when editing was asked for with no row selected and no rule of the same type.
    if (replace < 0 && insertAt < 0)
        return;
    CHOOSECOLOR cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = d.Handle();
    cc.lpCustColors = d.customColors.data();
    cc.Flags = CC_FULLOPEN | (color >= 0 ? CC_RGBINIT : 0);
    cc.rgbResult = color >= 0 ? static_cast<DWORD>(color) : 0;
    if (!ChooseColor(&cc))
        return;
    const LONG chosen = static_cast<LONG>(cc.rgbResult);
    if (replace >= 0) {
        // LB_INSERTSTRING puts the text at exactly this index without sorting. The selection is
        // lost with the deleted item and has to be set again.
        d.TypesList->DeleteItem(replace);
        d.TypesList->Perform(LB_INSERTSTRING, static_cast<WPARAM>(replace), reinterpret_cast<LPARAM>(text.c_str()));
        d.colors[static_cast<size_t>(replace)] = chosen;
        d.TypesList->SetItemIndex(replace);
        return;
    }
    // Colours from insertAt on move up one place, copied from the back so that none is
    // overwritten: with 3 rules and insertAt 1, entries 1 and 2 go to 2 and 3. The full-table test
    // above leaves room for the extra entry.
    std::copy_backward(d.colors.begin() + insertAt, d.colors.begin() + count, d.colors.begin() + count + 1);
    d.colors[static_cast<size_t>(insertAt)] = chosen;
    d.TypesList->Perform(LB_INSERTSTRING, static_cast<WPARAM>(insertAt), reinterpret_cast<LPARAM>(text.c_str()));
    d.TypesList->SetItemIndex(insertAt);
}

void MoveColorFilter(TDlgCustomColors& d, int from, int to)
{
    const int count = d.TypesList->Count();
    if (from < 0 || to < 0 || from >= count || to >= count || from == to)
        return;
    const std::string text = d.TypesList->Item(from);
    const LONG color = d.colors[static_cast<size_t>(from)];
    // Because the item is removed before it is inserted, `to` is its final index in both
    // directions.
    d.TypesList->DeleteItem(from);
    d.TypesList->Perform(LB_INSERTSTRING, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(text.c_str()));
    // From 1 to 3, colours 2 and 3 go to 1 and 2; from 3 to 1, colours 1 and 2 go to 2 and 3,
    // copied from the back because the ranges overlap. The selection is left to the callers.
    if (from < to)
        std::copy(d.colors.begin() + from + 1, d.colors.begin() + to + 1, d.colors.begin() + from);
    else
        std::copy_backward(d.colors.begin() + to, d.colors.begin() + from, d.colors.begin() + from + 1);
    d.colors[static_cast<size_t>(to)] = color;
}

void TDlgCustomColors::Button1Click(TObject*)
{
    EditColorFilter(*this, "", -1);
}

// Also serves the Edit button and the space bar; without a selection there is nothing to edit.
void TDlgCustomColors::TypesListDblClick(TObject*)
{
    const int i = TypesList->ItemIndex();
    if (i >= 0)
        EditColorFilter(*this, TypesList->Item(i), colors[static_cast<size_t>(i)]);
}

void TDlgCustomColors::Button2Click(TObject*)
{
    const int i = TypesList->ItemIndex();
    const int count = TypesList->Count();
    if (i < 0 || i >= count)
        return;
    // The colours close up by the count from before the deletion.
    std::copy(colors.begin() + i + 1, colors.begin() + count, colors.begin() + i);
    TypesList->DeleteItem(i);
    // Deleting row 3, the last of 4, selects row 2; deleting row 1 keeps 1 selected, which is now
    // the following rule.
    if (count > 1)
        TypesList->SetItemIndex(std::min(i, count - 2));
}

void TDlgCustomColors::TypesListKeyDown(TObject*, WORD& key, TShiftState shift)
{
    const int i = TypesList->ItemIndex();
    if ((key == VK_UP || key == VK_DOWN) && (shift & ssShift) != 0) {
        const int to = key == VK_UP ? i - 1 : i + 1;
        if (i >= 0 && to >= 0 && to < TypesList->Count()) {
            MoveColorFilter(*this, i, to);
            TypesList->SetItemIndex(to);
        }
        // The key is used up even at the ends of the list, so that the list box does not move the
        // selection as well.
        key = 0;
        return;
    }
    if (key == VK_SPACE) {
        key = 0;
        TypesListDblClick(TypesList);
    }
}

void TDlgCustomColors::TypesListMouseDown(TMouseButton button, int x, int y)
{
    // Measured at each press for the division in TypesListMouseMove, and at least 1 so that it
    // cannot divide by zero.
    if (TypesList->Count() > 0)
        itemHeight = std::max(1, static_cast<int>(TypesList->ItemRect(0).bottom - TypesList->ItemRect(0).top));
    if (button != TMouseButton::mbLeft)
        return;
    // The press selects the row under the pointer, which is the one dragged.
    const int row = TypesList->ItemAtPos(TPoint{x, y}, true);
    if (row >= 0 && row != TypesList->ItemIndex())
        TypesList->SetItemIndex(row);
    dragIndex = TypesList->ItemIndex();
}

void TDlgCustomColors::TypesListMouseMove(TShiftState shift, int x, int y)
{
    if (dragIndex < 0 || (shift & ssLeft) == 0)
        return;
    const int last = TypesList->Count() - 1;
    const int top = TypesList->TopIndex();
    const int visible = std::max(1, TypesList->ClientRect().bottom / itemHeight);
    int row;
    // Below the list the rule moves down one row for each mouse message and the list scrolls with
    // it: with 14 visible rows, going from row 13 to 14 makes row 1 the top one. Above the list it
    // moves up in the same way.
    if (y >= TypesList->ClientRect().bottom) {
        row = std::min(last, dragIndex + 1);
        TypesList->SetTopIndex(std::max(0, row - visible + 1));
    } else if (y <= 0) {
        row = std::max(0, dragIndex - 1);
        TypesList->SetTopIndex(std::max(0, std::min(top, row)));
    } else {
        row = TypesList->ItemAtPos(TPoint{x, y}, false);
    }
    row = std::clamp(row, 0, last);
    if (row != dragIndex) {
        MoveColorFilter(*this, dragIndex, row);
        dragIndex = row;
        TypesList->SetItemIndex(row);
    }
}

void TDlgCustomColors::TypesListMouseUp()
{
    dragIndex = -1;
}

void TDlgCustomColors::Button3Click(TObject*)
{

    std::vector<ColorFilterRule> rules;
    for (int i = 0; i < TypesList->Count(); ++i)
        rules.push_back({TypesList->Item(i), colors[static_cast<size_t>(i)]});
    // countAtOpen lets the keys of rules deleted in the dialog go too. Writing comes before the
    // reload, so that the file lists get the new rules.
    WriteColorFilters(rules, countAtOpen);
    LoadColorFilters(false);
    ModalResult = mrOk;
}

bool ShowCustomColorsDialog(HWND owner, LONG background)
{
    TDlgCustomColors dialog(nullptr);
    dialog.background = background;
    return ShowModalFor(owner, &dialog) == mrOk;
}
