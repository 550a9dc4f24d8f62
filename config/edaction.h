// The action editor: one verb of a file type in the registration database, with its
// context-menu text, its command and its DDE settings. DDE is kept for the sake of what other
// programs stored; nothing on this system sends DDE messages.
#pragma once

#include <string>

#include "foundation/tovinform.h"
#include "platform/vcl/stdctrls.h"

class TTranslate;

class TEdActionForm : public tTovinForm {
public:
    explicit TEdActionForm(TComponent* owner);
    const char* WindowClassName() const override { return "TEdActionForm"; }

    TEdit* edt_verb;
    TEdit* edt_descript;
    TEdit* edt_program;
    TButton* btm_ProgramSearch;
    TCheckBox* Check_Use_DDE;
    TGroupBox* GroupBox1;
    TEdit* edt_DDE_Message;
    TEdit* edt_DDE_App;
    TEdit* edt_DDE_App_NotRunning;
    TEdit* edt_DDE_Topic;
    TButton* btn_OK;
    TButton* btn_Cancel;
    TTranslate* Translate1;

    std::string TypeName;
    std::string Verb;        // in: the verb edited ("" for a new one); out: the verb entered
    bool DdeOnly = false;

    void FormShow();
    // Stores the action; false (with text 1412) when the verb or the command is empty.
    bool Save();

private:
    void ShowDdePart(bool shown);
    void ProgramSearchClick();
    int fullHeight_ = 0;
};

// Runs the action editor for a verb of a type ("" for a new verb); on OK the verb entered is
// written back. ddeOnly opens it with the DDE part shown and focused.
bool ShowEditActionDialog(HWND owner, const std::string& typeName, std::string& verb, bool ddeOnly);

// Deletes a verb key's DDE settings: "ddeexec\Application", "ddeexec\Topic", "ddeexec\ifexec"
// and then "ddeexec" itself, each with all its subkeys. The verb key is a path below
// HKEY_CLASSES_ROOT.
void DeleteDdeExec(const std::string& verbKey);

// The default value of a key below HKEY_CLASSES_ROOT, or a named value of it; "" when missing.
std::string ClassesValue(const std::string& subKey, const std::string& valueName = "");
// Sets it, creating the key; false when the database refuses.
bool SetClassesValue(const std::string& subKey, const std::string& value, const std::string& valueName = "");
bool ClassesKeyExists(const std::string& subKey);
