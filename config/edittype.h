// The file type editor: one file type of the registration database as the shell uses it, with
// its description, icon, "open" command and further actions (verbs).
#pragma once

#include <string>

#include "foundation/tovinform.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"

class TTranslate;

class TEditTypeForm : public tTovinForm {
public:
    explicit TEditTypeForm(TComponent* owner);
    const char* WindowClassName() const override { return "TEditTypeForm"; }

    TImage* Image1;
    TButton* btn_ChangeIcon;
    TEdit* edt_typename;
    TEdit* edt_Type;
    TLabel* OpenLabel;
    TEdit* edt_open;
    TButton* btn_open;
    TCheckBox* chk_DDE;
    TListBox* lst_actions;
    TButton* btn_new;
    TButton* btn_edit;
    TButton* btn_remove;
    TButton* BtnSetDefault;
    TButton* btn_OK;
    TButton* btn_cancel;
    TTranslate* Translate1;

    std::string TypeName;
    std::string IconFile;
    int IconIndex = 0;
    std::string LoadedIconFile;
    int LoadedIconIndex = 0;
    std::string DefaultVerb = "open";
    int DefaultIndex = -1;          // the default action's line; -1: "open"
    bool DescriptionChanged = false;
    bool OpenChanged = false;

    void FormShow();
    // Adds the line of a verb of the type's "\shell" key, or with replace puts it in place of the
    // verb's line; "open" fills the open field instead.
    void AddActionLine(const std::string& shellKey, const std::string& verb, bool replace);
    // Reads a verb again after the action editor stored it.
    void ReloadAction(const std::string& verb);
    // The verb of a list line.
    std::string LineVerb(int index);
    void LoadIconPreview();

    void NewClick();
    void EditClick();
    void RemoveClick();
    void SetDefaultClick();
    void OpenBrowseClick();
    void DdeClick();
    void ChangeIconClick();
    void OkClick();

private:
    void SaveOpenCommand();
    void SetOpenBold(bool bold);
    void DrawActionLine(int index, TRect rect, TOwnerDrawState state);
    bool attached_ = false;         // the change handlers answer only after loading
};

void ShowEditFileTypeDialog(HWND owner, const std::string& typeName);

// A DefaultIcon value split into file and index: at its last ',', the index 0 when the text
// after it is no number; no ',' gives the whole value and 0.
void SplitDefaultIcon(const std::string& value, std::string& file, int& index);
// The program a command starts: the text inside its leading quotes, else up to the first blank.
std::string CommandProgram(const std::string& command);
