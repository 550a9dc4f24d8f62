// The progress window of every long operation, and its percent bar.
//
// An operation drives the window with WM_COMMAND messages to its handle (the ProgressCommand
// protocol below) and asks it whether the user aborted. Windows opened over one another form a
// stack: closing the top one makes the one it covered current again.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/mainmsgs.h"
#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"

// ProgressCommand, the wParam of a WM_COMMAND to the progress window (PC_SETPERCENT and the
// others), is in foundation/mainmsgs.h with the other message numbers.

// The percent bar.
class TPercentPanel : public TCustomPanel {
public:
    explicit TPercentPanel(TComponent* owner);
    WORD Percent() const { return percent_; }
    void SetPercent(int p);
    // The width of the filled part for the current percent (rounded to nearest, halves to even).
    int FillWidth() const;

protected:
    void Paint() override;

private:
    WORD percent_ = 0;
};

using TCancelPressedEvent = std::function<void(TObject* sender)>;

class TDLG2FILEACTIONMIN : public tTovinForm {
public:
    explicit TDLG2FILEACTIONMIN(TComponent* owner);
    const char* WindowClassName() const override { return "TDLG2FILEACTIONMIN"; }

    TLabel* Action;
    TLabel* TextField;
    TButton* CancelButton;
    TPercentPanel* SecondPercentBar;
    TPercentPanel* PercentBar;
    TTranslate* Translate1;

    WORD Layout = 0;
    TCancelPressedEvent OnCancelPressed;
    BYTE CancelHandlerInstalled = 0;
    std::int64_t TotalBytes = 0;
    std::int64_t BytesBefore = 0;
    std::int64_t CurrentFileSize = 0;
    bool UsesSecondBar = false;
    HWND OwnerWindow = 0;
    int LastPercent2 = 0;

    void FormCreate(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void CancelButtonClick(TObject* sender);
    void ShowProgressPercent(int p);
    void ShowProgressPercent2(int p);
    void WndProc(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;

private:
    void Abort();
    void WMCommand(TMessage& m);
    void WMSysCommand(TMessage& m);
};

extern TDLG2FILEACTIONMIN* CurrentProgressWindow;
extern TDLG2FILEACTIONMIN* PreviousProgressWindow;
// The user's stop: set by a progress window (Esc, Cancel, its close box), cleared when a window
// opens and, when a window took it, when the last open window closes.
extern BYTE ProgressAbort;
extern BYTE ProgressActive;
extern HWND LastProgressHandle;
extern HWND ProgressOwnerWindow;

// A tool window (synchronize, multi-rename) that was minimised while it runs counts as the current
// operation's window, so that the restored main window brings it back; 0 clears it (the tool
// closed). The current progress window, when one is open, comes first.
void SetCurrentToolWindow(HWND window);
HWND CurrentOperationWindow();

HWND OpenProgressWindow(HWND owner, WORD layout, bool showNow);
HWND OpenProgressWindowFor(HWND owner, WORD layout);
HWND OpenFileProgress(bool minimizable);
HWND OpenBusyWindow(HWND owner, const char* title, const char* text);
int CloseProgressWindow(HWND& handle);
void FreeProgressWindow();
void CloseCurrentProgressWindow();
bool IsProgressWindowOpen();

bool ProgressSetText(HWND handle, const char* text);
void ProgressSetAction(HWND handle, const char* text);
bool ProgressSetPercent(HWND handle, int percent, bool synchronous);
void ProgressSetPercent2(HWND handle, int percent);
void ProgressSetTotal(HWND handle, std::int64_t total);
void ProgressSetFileBytes(HWND handle, std::int64_t bytesBefore, std::int64_t fileSize);
bool IsProgressAborted(HWND handle);
bool GetProgressAbort();
void ClearProgressAbort();
void ProgressSetCancelHandler(TCancelPressedEvent handler);
bool ProgressHasCancelHandler();

