// The log window: one modeless window of lines for operations that report line by line (an FTP
// connection's dialogue, a checksum check), with one button that reads "Abort" while the
// operation runs and "Close" afterwards.
#pragma once

#include <string>

#include "foundation/smallctl.h"
#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"

// What the log window's button aborts (the connections' transfer objects).
class TLogAbortTarget {
public:
    virtual ~TLogAbortTarget() = default;
    virtual void Abort() = 0;
};

class TProgressDialog : public tTovinForm {
public:
    explicit TProgressDialog(TComponent* owner);
    // A log window that goes with its owner (the main form) leaves no pointer to itself behind.
    ~TProgressDialog() override;
    const char* WindowClassName() const override { return "TProgressDialog"; }
    TListBox* ListBox1;
    TButton* Button1;
    TResolutionFix* ResolutionFix1;
    TTranslate* Translate1;
    TLogAbortTarget* AbortTarget = nullptr;
    BYTE AbortEndsBusy = 1;

    void Button1Click(TObject* sender);
    void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void ListBox1KeyDown(TObject* sender, WORD& key, TShiftState shift);
    void WndProc(TMessage& message) override;
};

extern TProgressDialog* ProgressLogForm;
extern HWND ProgressLogOwner;
extern BYTE LogBusy;

// At most this many lines are kept; past it the oldest hundred go.
constexpr int MaxLogLines = 1000;

HWND OpenProgressLog(HWND owner, bool busy, TLogAbortTarget* abortTarget, const char* caption);
void CloseProgressLog();
void ProgressLogSetBusy(bool busy);
void ProgressLogSetAbortEnds(bool flag);
void ProgressLogSetHelp(LONG context);
void ProgressLogAddLine(const std::string& line);
void ProgressLogReplaceLine(const std::string& line);
void ProgressLogDeleteLine();
// The selected lines joined with CR LF, cut to 255 characters (what Ctrl+C puts on the clipboard).
std::string ProgressLogSelectedText();
