// The attribute command: the dialog that asks which attributes to set or clear and which date or
// time to give, and the command that applies them to the selection.
#pragma once

#include <string>

#include "foundation/smallctl.h"
#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/stdctrls.h"

class tfilecollection;

class TATTRIBDLG : public tTovinForm {
public:
    explicit TATTRIBDLG(TComponent* owner);
    const char* WindowClassName() const override { return "TATTRIBDLG"; }
    TCheckBox* AttribRecurse;
    TMyCheckBox* aArchive;
    TMyCheckBox* rReadonly;
    TMyCheckBox* hHidden;
    TMyCheckBox* sSystem;
    TLabel* UnchangedSetClear;
    TCheckBox* AttrChangeDate;
    TLabel* Date;
    TLabel* Time;
    TEdit* AttrDate;
    TEdit* AttrTime;
    TButton* AttrCurrent;
    TButton* Ok;
    TButton* Cancel;
    TButton* id_GlobalHelp;
    TTranslate* Translate1;
    TResolutionFix* ResolutionFix1;

    void OkClick(TObject* sender);
    void AttrDateEnter(TObject* sender);
    void AttrChangeDateClick(TObject* sender);
    void AttrCurrentClick(TObject* sender);
    void id_GlobalHelpClick(TObject* sender);
};

// 1 OK, 2 Cancel; OK fills AttributeChangeOptions.
int AttribDialog(HWND owner);
// The command over the active panel's selection.
void ChangeAttributes(HWND main, tfilecollection* list);
