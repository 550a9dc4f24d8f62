// The check-box dialog (TCheckEditBox: up to three check boxes and an optional edit line, with
// a checksum-name mode for the checksum creator) and the missing-drive dialog (TDRIVEDLG).
// Both answer 1 for OK and 2 for Cancel.
#pragma once

#include <string>

#include "foundation/inputdlg.h"

// ---- the check boxes ----

class TCheckEditBox : public tTovinForm {
public:
    explicit TCheckEditBox(TComponent* owner);
    const char* WindowClassName() const override { return "TCheckEditBox"; }
    TLabel* InfoText;
    TEdit* Edit1;
    TCheckBox* CheckBox1;
    TCheckBox* CheckBox2;
    TCheckBox* CheckBox3;
    TButton* BtnOK;
    TButton* BtnTree;
    TButton* BtnCancel;
    TResolutionFix* ResolutionFix1;
    TTranslate* Translate1;
    // Checksum-name mode: the first box turns the name into "*" and back, the second switches
    // the extension between ".md5" and ".sfv".
    bool ChecksumNameMode = false;
    std::string RememberedBaseName;   // at most 259 characters
    bool F2Pressed = false;
    int MaxLen = 0;
    bool HasEdit = true;

    void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void Edit1KeyDown(TObject* sender, WORD& key, TShiftState shift);
    void CheckBox1Click(TObject* sender);
    void CheckBox2Click(TObject* sender);
    void BtnTreeClick(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);
};

// Check2Caption or Check3Caption nil: that box is hidden; editText nil: no edit line;
// checksumName not nil: checksum-name mode with that base name. The check states come back
// whatever button closed the dialog (0 or 1; check1 is 2 when F2 closed it), the edit text only
// on OK.
WORD ShowCheckEditBox(HWND owner, const char* info, const char* caption, const char* check1Caption,
                      const char* check2Caption, const char* check3Caption, int& check1, int* check2,
                      int* check3, std::string* editText, int maxLen, bool treeButton,
                      const char* checksumName, LONG helpContext);
WORD ShowCheckEditBox1(HWND owner, const char* info, const char* caption, const char* check1Caption,
                       int& check1, std::string* editText, int maxLen, bool treeButton);
WORD ShowCheckEditBox2(HWND owner, const char* info, const char* caption, const char* check1Caption,
                       const char* check2Caption, int& check1, int& check2, std::string* editText,
                       int maxLen, bool treeButton);
WORD ShowCheckEditBox3(HWND owner, const char* info, const char* caption, const char* check1Caption,
                       const char* check2Caption, const char* check3Caption, int& check1, int& check2,
                       int& check3, std::string* editText, int maxLen, bool treeButton);
WORD ShowCheckEditBoxEx(HWND owner, const char* info, const char* caption, const char* check1Caption,
                        const char* check2Caption, int& check1, int& check2, std::string* editText,
                        int maxLen, bool treeButton, const char* checksumName, LONG helpContext);

// ---- the missing drive ----

class TDRIVEDLG : public tTovinForm {
public:
    explicit TDRIVEDLG(TComponent* owner);
    ~TDRIVEDLG() override;
    const char* WindowClassName() const override { return "TDRIVEDLG"; }
    TLabel* Drivenotfound;
    TLabel* Pleasechooseanother;
    TComboBox* id_drivedlgchoose;
    TButton* Ok;
    TButton* Cancel;
    TTranslate* Translate1;
    bool TimerRunning = false;

    // Fills the list with the drives there are and selects the entry of a drive letter.
    void FillDrives(char drive);
    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void id_drivedlgchooseChange(TObject* sender);
    void id_drivedlgchooseKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void OkClick(TObject* sender);
    void CancelClick(TObject* sender);
    void WndProc(TMessage& message) override;

private:
    bool filling_ = false;
    void StopTimer();
};

// Drive: a lower-case drive letter in and out; on 1 the chosen letter, or a blank when the
// choice is shorter than three characters.
WORD ShowDriveNotFoundDialog(char& drive);
