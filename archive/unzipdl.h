// The "Unpack files" dialog of the selected entries of an archive panel: the target folder and
// whether path names are unpacked and existing files overwritten. It only collects the answers.
#pragma once

#include <string>

#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/stdctrls.h"

class TDLGUNZIP : public tTovinForm {
public:
    explicit TDLGUNZIP(TComponent* owner);
    const char* WindowClassName() const override { return "TDLGUNZIP"; }
    TLabel* Prompt;
    TEdit* UnzipText;
    TCheckBox* PathExtract;
    TCheckBox* Overwrite;
    TButton* Ok;
    TButton* id_calltree;
    TButton* Cancel;
    TButton* Button1;
    TTranslate* Translate1;

    void id_calltreeClick(TObject* sender);
    void UnzipTextKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void Button1Click(TObject* sender);
};

// 1 OK (target cut to maxLength, the two flags written back), 2 cancel (nothing written).
WORD ShowUnzipDialog(HWND owner, const std::string& caption, const std::string& prompt, std::string& target,
                     int maxLength, bool& withPaths, bool& overwrite);

namespace unpackdlg {
// The Tree button of both unpack dialogs: the folder tree starting at the edit's text; the edit
// keeps its text when the user cancels; the focus goes back to the edit.
void ChooseIntoEdit(tTovinForm& dialog, TEdit* edit);

// The button row both unpack dialogs end with: OK, Tree, Cancel and Help at the given height.
struct TButtonRow {
    TButton* ok;
    TButton* tree;
    TButton* cancel;
    TButton* help;
};
TButtonRow MakeButtonRow(tTovinForm& dialog, int top);
}  // namespace unpackdlg
