// The drive choice behind the Drives button of Find Files: the roots of the drives picked replace
// the search-in text.
#pragma once

#include <string>

#include "foundation/tovinform.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"

class TTranslate;

class TDriveSelBox : public tTovinForm {
public:
    explicit TDriveSelBox(TComponent* owner);
    const char* WindowClassName() const override { return "TDriveSelBox"; }
    TLabel* Label1;
    TListBox* DriveLbox;
    TButton *id_AllHardisks, *Button1, *Button2;
    TTranslate* Translate1;

    // Fills the rows ("[-c-]") and selects those the search-in text names.
    void FillDrives(const std::string& searchIn);
    // The search-in text of the selected rows: "c:\;d:\".
    std::string SelectedRoots();
    void AllHardisksClick(TObject*);
};

// Runs the dialog for the search-in box; OK replaces its text.
void ShowDriveSelectDialog(HWND owner, TComboBox* searchInCombo);
