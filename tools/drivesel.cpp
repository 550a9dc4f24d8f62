/*
 * Lets the user pick drives from a list and turns the choice into a search-in text of root
 * folders. ShowDriveSelectDialog has FillDrives make the rows and preselect them from the combo's
 * present text, and after OK writes back what SelectedRoots joins. The row text itself carries the
 * drive letter, so the row format and RowLetter must change together.
 */
#include "tools/drivesel.h"

#include <QApplication>

#include "foundation/fileio.h"
#include "foundation/formbuttons.h"
#include "foundation/panelaccess.h"
#include "foundation/translate.h"
#include "platform/win16/codepage.h"

namespace {

constexpr int kTextBase = 5520;
constexpr WORD kFixedDisk = 3;

// The letter of a row "[-x-]".
char RowLetter(const std::string& row) { return row.size() > 2 ? row[2] : '\0'; }

}  // namespace

TDriveSelBox::TDriveSelBox(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Select drives");
    Tag = 1;
    SetClientWidth(220);
    SetClientHeight(250);
    Position = TPosition::poScreenCenter;
    Label1 = new TLabel(this);
    Label1->Name = "Label1";
    Label1->Tag = 2;
    Label1->SetParent(this);
    Label1->SetBounds(8, 6, 200, 16);
    Label1->SetCaption("Drives to search:");
    DriveLbox = new TListBox(this);
    DriveLbox->Name = "DriveLbox";
    DriveLbox->SetParent(this);
    DriveLbox->SetBounds(8, 24, 110, 218);
    DriveLbox->SetMultiSelect(true);
    // With multiple selection on and extended selection off, a plain click toggles one row and
    // leaves the others alone.
    DriveLbox->SetExtendedSelect(false);
    DriveLbox->OnDblClick = [this](TObject*) { ModalResult = mrOk; };
    id_AllHardisks = new TButton(this);
    id_AllHardisks->Name = "id_AllHardisks";
    id_AllHardisks->Tag = 3;
    id_AllHardisks->SetParent(this);
    id_AllHardisks->SetBounds(124, 24, 90, 24);
    id_AllHardisks->SetCaption("&local harddisks");
    id_AllHardisks->OnClick = [this](TObject* s) { AllHardisksClick(s); };
    Button1 = MakeOkButton(this, "Button1", "OK", {124, 188, 90, 24});
    Button2 = MakeCancelButton(this, "Button2", {124, 218, 90, 24});
    Button2->SetCaption("&Cancel");
    Translate1 = new TTranslate(this);
    Translate1->Tag = kTextBase;
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

void TDriveSelBox::FillDrives(const std::string& searchIn)
{
    std::string kept = searchIn;
    // The row letters are lower case, so the text is lowered first: "C:\Work" then contains "c:\"
    // and selects row c. SelectedRoots later gives back the root alone, without the folder.
    AnsiLowerBuff(kept.data(), static_cast<UINT>(kept.size()));
    DriveLbox->Clear();
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        if (FsDriveType(letter - 'a') <= 1 || !IsDriveAllowed(letter))
            continue;
        DriveLbox->AddItem(std::string("[-") + letter + "-]");
        // Letters can be skipped above, so a row's index is not its drive number; the row just
        // added is the last.
        if (kept.find(std::string(1, letter) + ":\\") != std::string::npos)
            DriveLbox->SetSelected(DriveLbox->Count() - 1, true);
    }
}

std::string TDriveSelBox::SelectedRoots()
{
    std::string text;
    for (int i = 0; i < DriveLbox->Count(); ++i)
        if (DriveLbox->Selected(i)) {
            if (!text.empty())
                text += ";";
            text += std::string(1, RowLetter(DriveLbox->Item(i))) + ":\\";
        }
    return text;
}

void TDriveSelBox::AllHardisksClick(TObject*)
{
    for (int i = 0; i < DriveLbox->Count(); ++i) {
        const char letter = static_cast<char>(RowLetter(DriveLbox->Item(i)) - 'a' + 'A');
        // Sets each row either way, so a row picked by hand that is no fixed disk is deselected.
        // Row "[-c-]" gives C, thus drive number 2.
        DriveLbox->SetSelected(i, FsDriveType(letter - 'A') == kFixedDisk);
    }
}

void ShowDriveSelectDialog(HWND owner, TComboBox* searchInCombo)
{
    if (QApplication::instance() == nullptr || searchInCombo == nullptr)
        return;
    TDriveSelBox box(nullptr);
    box.FillDrives(searchInCombo->Text());
    if (ShowModalFor(owner, &box) == mrOk)
        searchInCombo->SetText(box.SelectedRoots());
}
