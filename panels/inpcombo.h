// The copy target dialog: the target with a tree button, a file-type filter with its history and
// the saved searches, and the Options button with the copy-mode menu.
#pragma once

#include <string>

#include "foundation/smallctl.h"
#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/stdctrls.h"

class TInpComboDlg : public tTovinForm {
public:
    explicit TInpComboDlg(TComponent* owner);
    const char* WindowClassName() const override { return "TInpComboDlg"; }
    TLabel* TextField;
    TEdit* InputLine;
    TLabel* TypeField;
    TComboBox* ComboEdit;
    TButton* OK;
    TButton* Cancel;
    TButton* id_calltree;
    TButton* CopyOptionsBtn;
    TButton* id_Background;
    TCheckBox* PermissionsBox;
    TTranslate* Translate1;
    TResolutionFix* ResolutionFix1;
    // The caller's OverwriteFlags word, changed by the copy-mode menu.
    DWORD Flags = 0;
    int MaxLen = 0;

    void InputLineKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void id_calltreeClick(TObject* sender);
    void CopyOptionsBtnClick(TObject* sender);
    void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void id_BackgroundClick(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);
};

// 1 OK, 2 Cancel, 6 Queue; target and filter come back on 1 and 6. kind is not read.
WORD InpComboDialog(HWND owner, const char* caption, const char* typeLabel, const std::string& prompt,
                    std::string& target, std::string& filter, int maxLen, DWORD& options, bool treeButton,
                    DWORD& flags, bool optionsButton, int kind);
