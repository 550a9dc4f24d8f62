// The permission box of a connection panel: the nine Unix permission bits, each as a box with a
// third, gray state that keeps the bit of every file as it was, and the bits as three octal
// digits.
#pragma once

#include <array>

#include "foundation/smallctl.h"
#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/stdctrls.h"

class TChmodForm : public tTovinForm {
public:
    explicit TChmodForm(TComponent* owner);
    const char* WindowClassName() const override { return "TChmodForm"; }
    TGroupBox* OwnerGroup;
    TGroupBox* GroupGroup;
    TGroupBox* WorldGroup;
    TMyCheckBox* O_R;
    TMyCheckBox* O_W;
    TMyCheckBox* O_X;
    TMyCheckBox* G_R;
    TMyCheckBox* G_W;
    TMyCheckBox* G_X;
    TMyCheckBox* WW_R;
    TMyCheckBox* WW_W;
    TMyCheckBox* WW_X;
    TLabel* Hint;
    TEdit* ChmodEdit;
    TButton* Ok;
    TButton* Cancel;
    TButton* id_GlobalHelp;
    TTranslate* Translate1;
    TResolutionFix* ResolutionFix1;
    // Box i stands for bit i of the mode (0 others' execute ... 8 owner's read).
    std::array<TMyCheckBox*, 9> Bits{};

    void O_RClick(TObject* sender);
    void ChmodEditChange(TObject* sender);
};

// 1 on OK, 2 otherwise. setMask -1 on entry: several files, every box gray. On OK setMask holds
// the checked bits and keepMask the gray ones.
int ShowChmodDialog(HWND owner, int& setMask, int& keepMask);
