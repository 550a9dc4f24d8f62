// The split dialog: the target folder with its tree button, the part size (a table of media
// sizes or a typed size) and the box that empties a removable target disk first.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/smallctl.h"
#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/stdctrls.h"

class TSplitEditBox : public tTovinForm {
public:
    explicit TSplitEditBox(TComponent* owner);
    const char* WindowClassName() const override { return "TSplitEditBox"; }
    TLabel* InfoText;
    TEdit* Edit1;
    TLabel* Label1;
    TComboBox* BytesPerFile;
    TCheckBox* EraseTargetDisk;
    TButton* BtnOK;
    TButton* BtnTree;
    TButton* BtnCancel;
    TTranslate* Translate1;

    void Edit1Change(TObject* sender);
    void Edit1KeyDown(TObject* sender, WORD& key, TShiftState shift);
    void BtnTreeClick(TObject* sender);
};

// The combo box's entries, in their order: "Automatic" then the media sizes (the inch sign is the
// double quote; the two disk sizes take the [intl] decimal separator).
std::string SplitSizeEntry(int index);
constexpr int SplitSizeEntries = 9;

// 1 on OK, 2 otherwise. targetDir is cut to room characters.
int ShowSplitDialog(HWND owner, const std::string& prompt, const std::string& caption, std::string& targetDir,
                    int room, std::int64_t& bytesPerFile, bool& eraseTarget);
