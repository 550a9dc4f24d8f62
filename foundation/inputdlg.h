// The input dialogs for simple questions: the input line (TSTDTREEDLG, with optional tree and
// browse buttons), the combo input with its history and saved search templates (TCOMBOINPUT).
// The check-box dialog and the missing-drive dialog are in inputdlg2.h. All answer 1 for OK and
// 2 for Cancel.
//
// A text longer than the room the caller gives is never cut on the way back: OK is refused with
// a beep and the part beyond the room is selected, so that a cut path or command never comes
// back as if the user had typed it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/smallctl.h"
#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"

// Posted by the input line's FormShow: bring the dialog to the top once it is up.
constexpr UINT WM_STDTREEACTIVATE = WM_USER + 151;

// ---- the input line ----

class TSTDTREEDLG : public tTovinForm {
public:
    explicit TSTDTREEDLG(TComponent* owner);
    const char* WindowClassName() const override { return "TSTDTREEDLG"; }
    TLabel* TextField;
    TEdit* InputLine;
    TButton* OK;
    TButton* id_calltree;
    TButton* Cancel;
    TButton* BrowseButton;
    TTranslate* Translate1;
    TResolutionFix* ResolutionFix1;
    // The window the dialog belongs to (the last active popup of the caller's window); 0 leaves
    // it to the modal base form.
    HWND ParentWindow = 0;
    // The most characters OK accepts; 0 = no limit.
    int MaxLen = 0;

    void FormShow(TObject* sender);
    void InputLineKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void id_calltreeClick(TObject* sender);
    void BrowseButtonClick(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void WndProc(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
};

WORD InputLineDialog(HWND owner, const char* caption, const char* prompt, std::string& text, int maxLen,
                     bool treeButton, bool password, bool browseButton, LONG helpContext);
WORD InputLineDialogOpts(HWND owner, const char* caption, const char* prompt, std::string& text, int maxLen,
                         bool treeButton, bool password, bool browseButton);
WORD InputLineDialogTree(HWND owner, const char* caption, const char* prompt, std::string& text, int maxLen);
WORD InputLineDialogTreeHelp(HWND owner, const char* caption, const char* prompt, std::string& text,
                             int maxLen, LONG helpContext);
WORD InputLineDialogPlain(HWND owner, const char* caption, const char* prompt, std::string& text, int maxLen);
WORD InputPasswordDialog(HWND owner, const char* caption, const char* prompt, std::string& text, int maxLen);
// The input line read-only: the user selects part of the text; on OK first and last are the
// character positions (from 0) of the selection's first and last character.
WORD PickNameRangeDialog(HWND owner, const char* caption, const char* prompt, const std::string& text,
                         int& first, int& last);

// ---- the combo input ----

class TCOMBOINPUT : public tTovinForm {
public:
    explicit TCOMBOINPUT(TComponent* owner);
    const char* WindowClassName() const override { return "TCOMBOINPUT"; }
    TLabel* Prompt;
    TComboBox* ComboEdit;
    TLabel* lbText;
    TListBox* ListPredefined;
    TButton* DefineButton;
    TButton* OK;
    TButton* Cancel;
    TTranslate* Translate1;
    TResolutionFix* ResolutionFix1;
    std::string InitialText;      // at most 255 characters
    std::string TemplateSection;  // at most 259 characters
    std::string SettingsFile;     // at most 259 characters
    int MaxLen = 0;

    void FormShow(TObject* sender);
    void ListPredefinedClick(TObject* sender);
    void ListPredefinedDblClick(TObject* sender);
    void DefineButtonClick(TObject* sender);
    void CancelClick(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);
    // Fills ListPredefined with the saved searches of the template section.
    void FillTemplateList();
};

WORD ShowComboInputDialog(HWND owner, const char* caption, const char* prompt, const char* listLabel,
                          const char* defineCaption, std::string& text, int maxLen, const char* historySection,
                          const char* templateSection, const char* settingsFile);

// The keys "0" to "19" of a section up to the first empty one.
std::vector<std::string> ReadComboInputHistory(const char* section, const char* settingsFile);
// After the combo input closed (whatever the button): a text that is not empty and does not
// begin with ">" becomes key "0"; the old entries follow in order until key 20 would be reached
// or an entry equal to the text is met. Keys behind that keep their values.
void StoreComboInputHistory(const std::string& text, const std::vector<std::string>& oldEntries,
                            const char* section, const char* settingsFile);
// The saved searches a template list offers: every key "<name>_SearchFor" of the section,
// except searches for duplicate files.
std::vector<std::string> ReadSearchTemplates(const char* section, const char* settingsFile);

// ---- shared by the input dialogs ----

namespace inputdlg {

// Replaces the input-line dialog (tests, scripted runs): answers 1 or 2 and may change the text.
// Nil restores the dialog.
using InputLineHook =
    std::function<WORD(const std::string& caption, const std::string& prompt, std::string& text, int maxLen)>;
void SetInputLineHook(InputLineHook hook);

// The directory-tree dialog for an edit line, through the panels' registration (chooseDirectory):
// text in (start) and out (choice); false when cancelled, and when no panels registered it.
bool ChooseDirectory(HWND owner, std::string& text, int room, HWND edit);

// The length of a text in characters (UTF-8).
int CharCount(const std::string& text);
// Whether a text fits a room of maxLen characters (0 = any room); when it does not, the edit
// beeps and selects what lies beyond the room.
bool TextFitsOrFlag(TEdit* edit, int maxLen);

}  // namespace inputdlg
