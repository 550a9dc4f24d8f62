// The "Synchronize" start dialog of a transfer run: how many files go each way and how many are
// deleted on the right, each switched on or off, the two targets, whether overwrites are
// confirmed, and for a connection the transfer mode and lower-case names.
#pragma once

#include <string>

#include "foundation/tovinform.h"
#include "platform/vcl/stdctrls.h"

class TSyncStartForm : public tTovinForm {
public:
    explicit TSyncStartForm(TComponent* owner);
    const char* WindowClassName() const override { return "TSyncStartForm"; }

    TCheckBox *LeftCheck, *RightCheck, *DeleteCheck, *DeleteDirsCheck, *ConfirmCheck, *LowerCase;
    TEdit *LeftEdit, *RightEdit;
    TButton *BrowseBtn1, *BrowseBtn2, *Button1, *Button2;
    TLabel* TransferModeCaption;
    TComboBox* FtpTransferModeBox;

    void BrowseBtn1Click(TObject*);
    void BrowseBtn2Click(TObject*);
};

// The values the dialog shows and gives back (on OK only; the permission word always comes back 0).
struct SyncStartValues {
    bool confirm = true;
    bool toRight = false, toLeft = false, deleteRight = false;
    bool lowerCase = false;
    char transferMode = 'X';  // 'I' binary, 'A' text, 'X' automatic
    int permissions = 0;      // in: bit 0 Windows NT
    int emptyDirs = 0;        // bit 0 offered, bit 1 chosen
    std::string rightTarget;  // the target of left to right
    std::string leftTarget;   // the target of right to left
};

// Runs the dialog over owner; true for OK.
bool ShowSynchronizeStartDialog(HWND owner, const std::string& toRightText, const std::string& toLeftText,
                                const std::string& deleteText, const std::string& caption,
                                const std::string& confirmCaption, SyncStartValues& values);
