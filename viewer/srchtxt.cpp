/*
 * Asks for a search text and its options in a modal dialog and hands the answers back through the
 * caller's variables. The constructor creates the controls and finishes the form last, once they
 * all exist. The function then fills them from the caller's values and the stored history, places
 * the dialog, runs it, and copies results out only after OK.
 */
#include "viewer/srchtxt.h"

#include <algorithm>
#include <cstring>

#include "foundation/formbuttons.h"
#include "foundation/mainform.h"
#include "foundation/settings.h"
#include "foundation/translate.h"
#include "platform/win16/user.h"

namespace {

constexpr const char* kHistory = "SearchText";

// The form passed as owner frees the box, so callers keep only a plain pointer. Rows differ only
// in their top, which the constructor steps by 22.
TCheckBox* Box(TSEARCHTEXT* form, const char* name, const char* caption, int top)
{
    auto* c = new TCheckBox(form);
    c->Name = name;
    c->SetParent(form);
    c->SetBounds(8, top, 200, 17);
    c->SetCaption(caption);
    return c;
}

}  // namespace

TSEARCHTEXT::TSEARCHTEXT(TComponent* owner) : tTovinForm(owner)
{
    SetClientWidth(330);
    SetClientHeight(170);
    HelpContext = 430;
    idSearchText = new TComboBox(this);
    idSearchText->Name = "idSearchText";
    idSearchText->SetParent(this);
    idSearchText->SetBounds(8, 8, 314, 21);
    idSearchText->DropDownCount = 10;
    WholeWords = Box(this, "WholeWords", "Whole &words only", 40);
    CaseSensitive = Box(this, "CaseSensitive", "&Case sensitive", 62);
    Backwards = Box(this, "Backwards", "Search &backwards", 84);
    HexString = Box(this, "HexString", "Search &hex string", 106);
    Ok = MakeOkButton(this, "Ok", "OK", {30, 136, 85, 25});
    Cancel = MakeCancelButton(this, "Cancel", {122, 136, 85, 25});
    MakeHelpButton(this, "id_globalhelp", {214, 136, 85, 25});
    Translate1 = new TTranslate(this);
    Translate1->Tag = 5860;
    SetActiveControl(idSearchText);
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

bool ShowViewerFindDialog(TWinControl* owner, const char* caption, char* text, int capacity, bool& wholeWords,
                          bool& caseSensitive, bool& backwards, bool& hex, bool& regex, bool /*wantRegex*/)
{
    TSEARCHTEXT dlg(nullptr);
    dlg.SetCaption(caption != nullptr ? caption : "");
    // Declared after the dialog, so it is destroyed first, while the combo box it refers to still
    // exists.
    ComboBoxItems history(dlg.idSearchText);
    LoadHistory(history, kHistory, nullptr);
    dlg.idSearchText->SetText(text != nullptr ? text : "");
    dlg.WholeWords->SetChecked(wholeWords);
    dlg.CaseSensitive->SetChecked(caseSensitive);
    dlg.Backwards->SetChecked(backwards);
    dlg.HexString->SetChecked(hex);
    HWND ownerWindow = MainFormHandle();
    RECT area{};
    if (owner != nullptr) {
        ownerWindow = owner->Handle();
        const TPoint corner = owner->ClientToScreen(TPoint{0, 0});
        area = RECT{corner.x, corner.y, corner.x + owner->Width(), corner.y + owner->Height()};
    } else {
        GetWindowRect(ownerWindow, &area);
    }
    // Half the spare room goes on each side: an area 800 wide starting at 100 puts a 340 wide
    // dialog at 100 + 460 / 2 = 330. A dialog larger than the area gets a negative offset and
    // overlaps it on both sides.
    dlg.SetBounds(area.left + ((area.right - area.left) - dlg.Width()) / 2,
                  area.top + ((area.bottom - area.top) - dlg.Height()) / 2, dlg.Width(), dlg.Height());
    if (ShowModalFor(ownerWindow, &dlg) != mrOk)
        return false;
    AddToHistory(history, false);
    SaveHistory(history, kHistory, nullptr);
    wholeWords = dlg.WholeWords->Checked();
    caseSensitive = dlg.CaseSensitive->Checked();
    backwards = dlg.Backwards->Checked();
    hex = dlg.HexString->Checked();
    regex = false;
    if (text != nullptr && capacity > 0) {
        // One byte is kept for the terminator, so longer text is cut: a capacity of 8 takes 7
        // characters, and the copy of size + 1 bytes brings the closing zero along.
        const std::string chosen = dlg.idSearchText->Text().substr(0, static_cast<size_t>(capacity - 1));
        std::memcpy(text, chosen.c_str(), chosen.size() + 1);
    }
    return true;
}
