// The choice box: the program's message box for questions with more than two answers. The
// buttons come from one text split at ";", a TAB starting a new row; the answer is 101 to 108 for
// the button chosen, 2 for Esc or the close box.
#pragma once

#include <string>

#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/stdctrls.h"

constexpr UINT WM_EXTMSGACTIVATE = WM_USER + 250;
constexpr UINT WM_EXTMSGIDENTIFY = WM_USER + 261;
// The answer to WM_USER+261 that tells the choice box apart from other windows.
constexpr LRESULT ExtMsgFormIdentification = 0x4558;   // "EX"

// ExtMessageBox flags.
constexpr DWORD EXTMSG_LEFTALIGN = 1;
constexpr DWORD EXTMSG_CENTERSCREEN = 2;

class TExtMsgForm : public tTovinForm {
public:
    explicit TExtMsgForm(TComponent* owner);
    const char* WindowClassName() const override { return "TExtMsgForm"; }
    TLabel* TextField;
    TButton* B[8];
    TTranslate* Translate1;
    WORD Row1Count = 0;
    WORD Row2Count = 0;

    void FormShow(TObject* sender);
    void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void ButtonExit(TObject* sender);
    void WndProc(TMessage& message) override;
};

WORD ExtMessageBox(HWND owner, const char* text, const char* caption, const char* buttons,
                   DWORD flags, DWORD helpContext);
WORD ExtMessageBoxNoHelp(HWND owner, const char* text, const char* caption, const char* buttons,
                         DWORD flags);

namespace extmsg {
// The layout ExtMessageBox gives (tests look at it without running the box): captions per row,
// the button width and places, the client size (at least as wide as the box's caption asks).
struct Layout {
    std::vector<std::string> captions;
    int n1 = 0, n2 = 0, n3 = 0;
    int buttonWidth = 0;
    int clientWidth = 0, clientHeight = 0;
    int gap = 0, margin = 0;
    std::vector<TRect> buttons;
};
Layout ComputeLayout(TExtMsgForm& form, const std::string& text, const std::string& buttons,
                     const std::string& caption);
}  // namespace extmsg
