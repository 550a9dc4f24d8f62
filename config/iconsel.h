// The icon chooser: an icon file and the index of one of its icons, picked from a list of all
// the file's icons.
#pragma once

#include <string>

#include "foundation/tovinform.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"

class TTranslate;

class TChooseIcon : public tTovinForm {
public:
    explicit TChooseIcon(TComponent* owner);
    const char* WindowClassName() const override { return "TChooseIcon"; }

    TEdit* edt_IconFileName;
    TButton* btn_IconFileBrowse;
    TListBox* lbx_iconlist;
    TButton* OK;
    TButton* Button2;
    TTranslate* Translate1;

    std::string IconFile;
    int IconIndex = 0;

    void FormShow();
    // Lists the icons of a file and selects one.
    void LoadIconList(const std::string& file, int index);
    // What OK hands back: the field's file and the selected index (0 for none, an empty file or
    // "%1", the file itself).
    void TakeChoice();

private:
    void DrawIconItem(TWinControl* list, int index, TRect rect);
    void BrowseClick();
    std::string listed_;
};

bool ShowChooseIconDialog(HWND owner, std::string& iconFile, int& iconIndex);
