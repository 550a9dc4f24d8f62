// The single-button dialog ("Change single button"): one entry of a bar file edited directly in
// the file, from the bar's context menu; it can turn the entry into a sub-bar.
#pragma once

#include <string>

#include "config/buttonbardlg.h"
#include "foundation/tovinform.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"

class TTranslate;

class TONEBUTTONCHANGEDLG : public tTovinForm, public BarEntryFields {
public:
    explicit TONEBUTTONCHANGEDLG(TComponent* owner);

    TButton* Ok;
    TButton* Cancel;
    TTranslate* Translate1;

    std::string BarFileName;
    int Entry = 1;

    void FormShow();
    void LoadIconList(const std::string& file, int index);
    // Writes the entry's keys in one replace of the bar file.
    bool WriteEntry();

private:
    void OkClick();
    void IconFileExit();
    void Find1Click();
    void FindBarClick();
    std::string listedIconFile_;
    int iconIndex_ = 0;
    bool showing_ = false;
};

// Edits entry `entry` of a bar file; true on OK.
bool EditSingleButton(HWND owner, const char* barFile, int entry);
