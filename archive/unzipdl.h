// The "Unpack files" dialog of the selected entries of an archive panel: the target folder and
// whether path names are unpacked and existing files overwritten. It only collects the answers.
#pragma once

#include <initializer_list>
#include <string>

#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/stdctrls.h"

namespace unpackdlg {

// What both unpack dialogs share: the prompt, the target folder's edit, the overwrite box, the
// button row (OK, Tree, Cancel, Help) and the Tree button's folder choice, also on F10.
class TUnpackForm : public tTovinForm {
public:
    TLabel* Prompt = nullptr;
    TEdit* UnzipText = nullptr;
    TCheckBox* Overwrite = nullptr;
    TButton* Ok = nullptr;
    TButton* id_calltree = nullptr;
    TButton* Cancel = nullptr;
    TButton* Button1 = nullptr;
    TTranslate* Translate1 = nullptr;

    // The folder tree starting at the edit's text; the edit keeps its text when the user cancels;
    // the focus goes back to the edit.
    void id_calltreeClick(TObject* sender);
    // F10 acts as the Tree button.
    void UnzipTextKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void Button1Click(TObject* sender);
    // Shows the dialog for owner with the caption, the prompt and the target (cut to maxLength on
    // the way back) and the overwrite box; true for OK. The caller sets and reads its other boxes.
    bool Ask(HWND owner, const std::string& caption, const std::string& prompt, std::string& target, int maxLength,
             bool& overwrite);

protected:
    TUnpackForm(TComponent* owner, int clientHeight);
    TLabel* AddLabel(const char* name, const char* caption, int y);
    TEdit* AddEdit(const char* name, int y);
    TCheckBox* AddBox(const char* name, const char* caption, int y, int width);
    // The button row at the given height, the translation with its tag, the buttons' clicks, and
    // F10 on the controls given and on the buttons.
    void FinishForm(int buttonTop, int translateTag, std::initializer_list<TWinControl*> controls);
    TKeyEvent TreeKey();
};

}  // namespace unpackdlg

class TDLGUNZIP : public unpackdlg::TUnpackForm {
public:
    explicit TDLGUNZIP(TComponent* owner);
    const char* WindowClassName() const override { return "TDLGUNZIP"; }
    TCheckBox* PathExtract;
};

// 1 OK (target cut to maxLength, the two flags written back), 2 cancel (nothing written).
WORD ShowUnzipDialog(HWND owner, const std::string& caption, const std::string& prompt, std::string& target,
                     int maxLength, bool& withPaths, bool& overwrite);
